// Printer-wide settings: trvsettings writes the device sheet's items into the printer data of
// a store folder, a device bound to that printer reads them back into its printer attributes,
// and trvhost plays with that store, keeping it, or with a scratch store it leaves nothing of.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "tests/host/ddi_pdev.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "winnt/device_nt.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int status = -1;
  std::string errors;
};

// Runs the command line with its messages kept in `scratch`.
ToolRun Execute(const std::string& command, const TempDir& scratch) {
  const std::string errors = scratch.File("stderr");
  const int raw = std::system((command + " >/dev/null 2>" + Quoted(errors)).c_str());
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileBytes(errors)};
}

ToolRun StorePrinterSettings(const std::string& store, const std::vector<std::string>& choices,
                             const TempDir& scratch) {
  std::string command =
      Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(store);
  for (const std::string& choice : choices) command += " " + Quoted(choice);
  return Execute(command, scratch);
}

int16_t ValueAt(const MPersistentObject* parent, int32_t key) {
  const GValueAttribute* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : -1;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The PDEV of the fixture is enabled on the printer whose store trvsettings wrote first.
class StoredPrinterTest : public DdiPdevTest {
 protected:
  void SetUp() override {
    // Two runs: the second must keep what the first stored.
    ToolRun first = StorePrinterSettings(dir_.Path(), {"printer.manual-duplex-mode=1"}, scratch_);
    ASSERT_EQ(first.status, 0) << first.errors;
    ToolRun second = StorePrinterSettings(dir_.Path(), {"printer.Duplex-Unit=0"}, scratch_);
    ASSERT_EQ(second.status, 0) << second.errors;
    DdiPdevTest::SetUp();
  }
  GDeviceNT* Device() const { return reinterpret_cast<GPdevRecord*>(pdev_)->device; }

  TempDir scratch_{"printerwide"};
};

TEST_F(StoredPrinterTest, ADeviceOfThePrinterTakesTheStoredOptionsIntoItsDeviceSettings) {
  ASSERT_FALSE(Names(dir_.Path()).empty());
  const MPersistentObject* attributes = Device()->GetPrinterAttributes();
  ASSERT_NE(attributes, nullptr);
  const MPersistentObject* deviceSettings = attributes->FindByKey(keys::printer::kDeviceSettings);
  ASSERT_NE(deviceSettings, nullptr);
  EXPECT_EQ(ValueAt(deviceSettings, keys::options::kManualDuplex), 1);
  // The duplex unit (308) is what the device settings call the printer's own duplexing (204).
  EXPECT_EQ(ValueAt(deviceSettings, keys::options::kPrinterDuplexes), 0);
  const MPersistentObject* options = Device()->GetJobSettings()->FindByKey(keys::settings::kPrinterOptions);
  EXPECT_EQ(ValueAt(options, keys::options::kManualDuplex), 1);
  EXPECT_EQ(ValueAt(options, keys::options::kDuplexUnit), 0);
}

TEST(PrinterWideSettings, BadChoicesAreRefusedAndStoreNothing) {
  TempDir scratch("printerwide");
  const std::string store = scratch.File("store");
  struct Case {
    std::string arguments;
    const char* message;  // part of what trvsettings says
  };
  const std::string dm = Quoted(scratch.File("out.dm"));
  const Case cases[] = {
      {"printer.manual-duplex-mode=1", "--store"},  // no store to keep them in
      {"--store " + Quoted(store) + " printer.manual-duplex-mode=4", "0 to 3"},
      {"--store " + Quoted(store) + " printer.manual-duplex-mode=-1", "0 to 3"},
      {"--store " + Quoted(store) + " printer.manual-duplex-mode=", "0 to 3"},
      {"--store " + Quoted(store) + " printer.duplex-unit=2", "0 to 1"},
      {"--store " + Quoted(store) + " printer.toner=1", "printer.manual-duplex-mode"},
      {"--store " + Quoted(store) + " printer.manual-duplex-mode", "printer.NAME=VALUE"},
      {"--store " + Quoted(store) + " printer.manual-duplex-mode=1 copies=2", "usage"},  // job choices need OUT
      {"--store " + Quoted(store) + " " + dm + " printer.manual-duplex-mode=1 copies=0", "copies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run =
        Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + c.arguments, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_TRUE(Names(store).empty());
  }
}

// trvhost with --store plays on that store and keeps it; without, the scratch store and the
// page filters' spool folders are gone after the run.  The job spools its pages: the driver
// makes the copies on transparencies.
TEST(PrinterWideSettings, TrvhostKeepsANamedStoreAndLeavesNothingOfAScratchOne) {
  TempDir scratch("printerwide");
  const std::string temporary = scratch.File("tmp");
  const std::string store = scratch.File("store");
  std::filesystem::create_directory(temporary);
  ToolRun stored = StorePrinterSettings(store, {"printer.manual-duplex-mode=1"}, scratch);
  ASSERT_EQ(stored.status, 0) << stored.errors;
  const std::vector<std::string> storeFiles = Names(store);
  ASSERT_FALSE(storeFiles.empty());

  const std::string devmode = scratch.File("copies.dm");
  ToolRun chosen = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " +
                               Quoted(devmode) + " copies=3 collate=off paper-type=Transparency",
                           scratch);
  ASSERT_EQ(chosen.status, 0) << chosen.errors;
  const std::string script = scratch.File("job.trv");
  std::ofstream(script) << "start-doc name=Kept\nstart-page\nsend-page\nstart-page\nsend-page\nend-doc\n";
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "--store" : "scratch store");
    const std::string out = scratch.File(named ? "named.prn" : "scratch.prn");
    ToolRun played = Execute("TMPDIR=" + Quoted(temporary) + " " + Quoted(TRV_HOST_PROGRAM) + " --driver " +
                                 Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) +
                                 (named ? " --store " + Quoted(store) : std::string()) + " --devmode " +
                                 Quoted(devmode) + " " + Quoted(script) + " " + Quoted(out),
                             scratch);
    ASSERT_EQ(played.status, 0) << played.errors;
    EXPECT_NE(FileBytes(out).find("\x1b&l1X"), std::string::npos) << "the driver did not make the copies";
    EXPECT_TRUE(Names(temporary).empty());
  }
  EXPECT_EQ(Names(store), storeFiles);
}

}  // namespace
