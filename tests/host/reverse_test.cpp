// Reverse order with the shipped model: a DEVMODE from trvsettings, a five-page job printed by
// trvhost through the rendering library, its sheets read back last first, the application's
// pass-through declined while the pages are held, and nothing of the spooled pages left in the
// temporary directory afterwards; a one-page job printed in reverse order is the plain job, byte
// for byte, on the PCL 5e and the PCL XL models.
#include "tests/host/chosen_job.h"
#include "tests/host/filtered_job.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ReverseJobTest : public ChosenJobTest {
 protected:
  // trvhost with the temporary directory the test gives it.
  ProgramRun PrintWithTemp(const std::string& devmode, const std::string& script, const std::string& temp) {
    temp_ = temp;
    ProgramRun run = Print(devmode, script);
    temp_.clear();
    return run;
  }
};

std::vector<int> PageNumbers(const std::string& job) {
  std::vector<int> numbers;
  for (const sheets::Sheet& sheet : sheets::ReadSheets(job)) {
    for (const sheets::PlacedPage& page : sheet.pages) numbers.push_back(page.number);
  }
  return numbers;
}

TEST_F(ReverseJobTest, FivePagesPrintFiveToOneAndLeaveNoSpoolFiles) {
  const std::string temp = dir_.File("temp");
  ASSERT_TRUE(std::filesystem::create_directory(temp));
  // The PASSTHROUGH escape is declined while the filter holds the document (flags 4).
  const std::string escapes = "escape code=19 data=\"\\x07\\0\\x1b&l1S!!\"\n";
  ProgramRun run = PrintWithTemp(ChosenDevMode({"reverse-order=1"}), sheets::MarkerScript(5, escapes), temp);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("escape 19 answered 0 (nothing was sent: pass-through is off for this job)\n"),
            std::string::npos)
      << run.stdoutText;
  EXPECT_EQ(run.output.find("\x1b&l1S!!"), std::string::npos);
  EXPECT_EQ(PageNumbers(run.output), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(sheets::SplitAtFormFeeds(run.output).size(), 5u);
  // No page file, no font file, no spool folder.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp)) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

// The pages and their fonts are held in files of the temporary folder as the host names it: a
// folder named with "ü" or "日本" holds them as an ASCII one does, and the job is the same.
TEST_F(ReverseJobTest, ATemporaryFolderNamedBeyondAsciiHoldsThePagesAsAnAsciiOneDoes) {
  const std::string devmode = ChosenDevMode({"reverse-order=1"});
  const std::string job = filteredjob::FilteredJob(false);
  std::string ascii;
  for (const char* name : {"temp", "temp \u00fc", "temp \u65e5\u672c"}) {
    SCOPED_TRACE(name);
    const std::string temp = dir_.File(name);
    ASSERT_TRUE(std::filesystem::create_directory(temp));
    ProgramRun run = PrintWithTemp(devmode, job, temp);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    if (ascii.empty()) ascii = run.output;
    EXPECT_GT(run.output.size(), 5000u);
    EXPECT_TRUE(run.output == ascii) << run.output.size() << " bytes, from an ASCII folder " << ascii.size();
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
}

TEST_F(ReverseJobTest, WithoutTheChoiceThePagesKeepTheirOrder) {
  const std::string temp = dir_.File("plain");
  ASSERT_TRUE(std::filesystem::create_directory(temp));
  ProgramRun reversedOff = PrintWithTemp(ChosenDevMode({"reverse-order=0"}), sheets::MarkerScript(3), temp);
  ASSERT_EQ(reversedOff.status, 0) << reversedOff.stderrText;
  EXPECT_EQ(PageNumbers(reversedOff.output), (std::vector<int>{1, 2, 3}));
  // The same bytes as the model's defaults print.
  ProgramRun plain = Print("", sheets::MarkerScript(3));
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  EXPECT_EQ(reversedOff.output, plain.output);
}

TEST_F(ReverseJobTest, PaperTypeAndManualDuplexAreNamedSettings) {
  const std::string devmode = ChosenDevMode({"paper-type=letterhead", "manual-duplex=1", "reverse-order=1"});
  ProgramRun shown = Show(devmode);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("key 907: = 3"), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 905: = 1"), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("key 710: = 1"), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("\"Letterhead\""), std::string::npos) << shown.stdoutText;
  ExpectRefused({
      {"paper-type=Vellum", "paper-type takes Plain, Preprinted, Letterhead, Transparency, Prepunched, Labels, Bond"},
      {"reverse-order=2", "reverse-order takes 0 to 1"},
      {"reverse-order=on", "reverse-order takes 0 to 1"},
      {"manual-duplex=-1", "manual-duplex takes 0 to 1"},
  });
}

// One page held in its page file and played back prints what the page printed at once does:
// its TrueType fonts, its text and its shapes with the halftone and colour map the
// colour-attributes filter gives every drawing (on the PCL XL model that filter works, and it
// stands after the reverse-order filter, so it meets the page in its file).
TEST_F(ReverseJobTest, AOnePageJobPrintsThePlainJobsBytes) {
  const std::string job = filteredjob::FilteredJob(false);
  const std::string onePage = job.substr(0, job.find("send-page\n") + 10) + "end-doc\n";
  for (const char* data : {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL}) {
    SCOPED_TRACE(data);
    settingsData_ = data;
    ProgramRun plain = Print("", onePage, data);
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    ProgramRun reversed = Print(ChosenDevMode({"reverse-order=1"}), onePage, data);
    ASSERT_EQ(reversed.status, 0) << reversed.stderrText;
    EXPECT_GT(plain.output.size(), 5000u);
    EXPECT_TRUE(reversed.output == plain.output)
        << reversed.output.size() << " bytes, the plain job " << plain.output.size();
  }
}

}  // namespace
