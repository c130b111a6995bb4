// Extensions through trvhost: trvsettings names the standalone test extension module as the
// printer's extension in a kept store, the module lies beside the rendering library given to
// trvhost (the driver loads modules from its own folder only), and every page of a job carries
// the module's bytes at its start and its end, also when the pages print last first.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ExtensionJobTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    driverFolder_ = dir_.File("driver");
    std::filesystem::create_directory(driverFolder_);
    const std::filesystem::path library(TRV_REND_LIBRARY);
    driver_ = driverFolder_ + "/" + library.filename().string();
    std::filesystem::copy_file(library, driver_);
    std::filesystem::copy_file(std::string(TRV_PLUGIN_DIR) + "/hostextension.so", driverFolder_ + "/hostextension.so");
    store_ = dir_.File("store");
  }

  ProgramRun StoreChoices(const std::vector<std::string>& choices) {
    std::string command =
        Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(store_);
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    return Execute(command, "");
  }

  ProgramRun PrintStored(const std::string& devmode, const std::string& script) {
    const std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    return Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(driver_) + " --data " +
                       Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(store_) + " --clock " + kClock +
                       (devmode.empty() ? "" : " --devmode " + Quoted(devmode)) + " " + Quoted(scriptPath) + " " +
                       Quoted(out),
                   out);
  }

  // The page numbers of the sheets, each checked for the module's bytes around its marker.
  static std::vector<int> PagesWithExtensionBytes(const std::string& job) {
    std::vector<int> numbers;
    for (const sheets::Sheet& sheet : sheets::ReadSheets(job)) {
      EXPECT_EQ(sheet.pages.size(), 1u);
      if (sheet.pages.size() != 1) continue;
      numbers.push_back(sheet.pages[0].number);
      const std::string marker = "PU" + std::to_string(300 + 700 * (sheet.pages[0].number - 1)) + ",300RQ500,500";
      const size_t start = sheet.bytes.find("<EXT-START>");
      const size_t drawn = sheet.bytes.find(marker);
      const size_t end = sheet.bytes.find("<EXT-END>");
      EXPECT_NE(start, std::string::npos) << sheet.bytes;
      EXPECT_NE(end, std::string::npos) << sheet.bytes;
      EXPECT_LT(start, drawn);
      EXPECT_LT(drawn, end);
      EXPECT_EQ(sheet.bytes.find("<EXT-START>", start + 1), std::string::npos);
      EXPECT_EQ(sheet.bytes.find("<EXT-END>", end + 1), std::string::npos);
    }
    return numbers;
  }

  std::string driverFolder_;
  std::string driver_;
  std::string store_;
};

TEST_F(ExtensionJobTest, EveryPageCarriesTheExtensionsBytesInPageOrder) {
  // Without an extension named the job carries none of its bytes.
  ProgramRun plain = PrintStored("", sheets::MarkerScript(3));
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  EXPECT_EQ(plain.output.find("<EXT-"), std::string::npos);

  ProgramRun stored = StoreChoices({"printer.extension=hostextension.so"});
  ASSERT_EQ(stored.status, 0) << stored.stderrText;
  ProgramRun run = PrintStored("", sheets::MarkerScript(3));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(PagesWithExtensionBytes(run.output), (std::vector<int>{1, 2, 3}));

  ProgramRun reversed = PrintStored(ChosenDevMode({"reverse-order=1"}), sheets::MarkerScript(3));
  ASSERT_EQ(reversed.status, 0) << reversed.stderrText;
  EXPECT_EQ(PagesWithExtensionBytes(reversed.output), (std::vector<int>{3, 2, 1}));
}

// The printer memory of the printer options (what printer.memory-kb sets, 16 MB in the model)
// reaches an extension as job value 262: the module writes the value it was given after each
// page's end bytes.
TEST_F(ExtensionJobTest, ThePrinterMemoryReachesTheExtensionsJobValue) {
  ASSERT_EQ(StoreChoices({"printer.extension=hostextension.so"}).status, 0);
  ProgramRun model = PrintStored("", sheets::MarkerScript(1));
  ASSERT_EQ(model.status, 0) << model.stderrText;
  EXPECT_NE(model.output.find("<EXT-END><MEMORY=16384>"), std::string::npos);

  ProgramRun stored = StoreChoices({"printer.memory-kb=20480"});
  ASSERT_EQ(stored.status, 0) << stored.stderrText;
  ProgramRun chosen = PrintStored("", sheets::MarkerScript(1));
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  EXPECT_NE(chosen.output.find("<EXT-END><MEMORY=20480>"), std::string::npos);
  EXPECT_EQ(chosen.output.find("<MEMORY=16384>"), std::string::npos);
}

TEST_F(ExtensionJobTest, TheExtensionNameIsChecked) {
  struct Case {
    const char* choice;
    const char* message;
  } cases[] = {
      {"printer.extension=", "printer.extension takes"},
      {"printer.extension=../hostextension.so", "printer.extension takes"},
      {"printer.extension=a-module-name-longer-than-the-field.so", "printer.extension takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ProgramRun run = StoreChoices({c.choice});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
}

}  // namespace
