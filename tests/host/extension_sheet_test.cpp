// A driver extension installed as a vendor's installer installs it, through the UI library's
// export (trvuihost --install-extension), then seen where a user meets it: its page in the
// document sheet trvuihost opens and its rendering module's line in the job trvhost prints.
// The extension, "Tallow Stamp" (tests/host/plugins/pageextension.cpp, QXPAGE.DLL), names its
// own library for its page and QXRENDER.DLL (renderextension.cpp) as the rendering library's
// module; both lie in one driver folder with the two libraries of the driver, as an
// installation has them, and the printer's store is kept from one run to the next.
#include "tests/host/chosen_job.h"
#include "tests/host/sheet_reader.h"
#include "tests/host/ui_picture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

constexpr const char* kPageLibrary = "QXPAGE.DLL";
constexpr const char* kRenderModule = "QXRENDER.DLL";
constexpr const char* kTabTitle = "Tallow Stamp";
constexpr const char* kLineStampOn = "@PJL COMMENT TLSTAMP stamp=on";
constexpr const char* kLineStampOff = "@PJL COMMENT TLSTAMP stamp=off";

// Dialog units to pixels in a snapshot: a unit is 6/4 pixels across and 13/8 down, and the
// page stands 6 pixels in, below the row of tabs.
LONG PixelX(LONG units) { return 6 + (units * 6 + 2) / 4; }
LONG PixelY(LONG units) { return 32 + (units * 13 + 4) / 8; }

class ExtensionSheetTest : public ChosenJobTest {
 protected:
  void SetUp() override {
    driverFolder_ = dir_.File("driver");
    std::filesystem::create_directory(driverFolder_);
    const std::string uiLibrary = TRV_UIE_LIBRARY;
    PlaceInFolder(uiLibrary, driverFolder_);
    PlaceInFolder(uiLibrary.substr(0, uiLibrary.rfind('/')) + "/TRVRES.DLL", driverFolder_);
    PlaceInFolder(TRV_REND_LIBRARY, driverFolder_);
    const std::string plugins = TRV_PLUGIN_DIR;
    for (const std::string& name :
         {std::string(kPageLibrary), std::string(kPageLibrary) + ".trvres", std::string(kRenderModule)}) {
      PlaceInFolder(plugins + "/" + name, driverFolder_);
    }
    ui_ = driverFolder_ + "/" + std::filesystem::path(uiLibrary).filename().string();
    driver_ = driverFolder_ + "/" + std::filesystem::path(TRV_REND_LIBRARY).filename().string();
    extensionStore_ = dir_.File("store");
  }

  std::string UiCommand() const {
    return Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(ui_) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) +
           " --store " + Quoted(extensionStore_);
  }
  ProgramRun Extension(const char* option, const std::string& name) {
    return Execute(UiCommand() + " " + option + " " + Quoted(name), "");
  }
  // The document sheet with the script played on it; its DEVMODE goes to `out`.
  ProgramRun Sheet(const std::string& script, const std::string& out) {
    const std::string scriptPath = dir_.File("sheet.ui");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::remove(out.c_str());
    return Execute(UiCommand() + " --snapshots " + Quoted(dir_.Path()) + " " + Quoted(scriptPath) + " " + Quoted(out),
                   out);
  }
  // One page printed through the rendering library in the driver folder.
  ProgramRun Job(const std::string& devmode) {
    const std::string scriptPath = dir_.File("job.trv");
    std::ofstream(scriptPath, std::ios::binary) << sheets::MarkerScript(1);
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    return Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(driver_) + " --data " +
                       Quoted(TRV_DRIVER_DATA_FILE) + " --store " + Quoted(extensionStore_) + " --clock " + kClock +
                       " --devmode " + Quoted(devmode) + " " + Quoted(scriptPath) + " " + Quoted(out),
                   out);
  }

  std::string driverFolder_;
  std::string ui_;
  std::string driver_;
  std::string extensionStore_;
};

TEST_F(ExtensionSheetTest, InstalledThroughTheExportTheExtensionsPageIsATabOfTheDocumentSheet) {
  const std::string script = std::string("tab \"") + kTabTitle + "\"\nsnapshot \"stamp.png\"\nok\n";
  // Before the installation the sheet has no such tab: the script stops on its line.
  ProgramRun before = Sheet(script, dir_.File("before.dm"));
  EXPECT_EQ(before.status, 2);
  EXPECT_NE(before.stderrText.find("sheet.ui:1"), std::string::npos) << before.stderrText;

  ProgramRun installed = Extension("--install-extension", kPageLibrary);
  ASSERT_EQ(installed.status, 0) << installed.stderrText;
  EXPECT_EQ(installed.stdoutText, std::string("extension ") + kPageLibrary + " installed\n");

  ProgramRun shown = Sheet(script, dir_.File("shown.dm"));
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  Picture page;
  ASSERT_TRUE(ReadPicture(dir_.File("stamp.png"), &page));
  // The page of the extension's own template (252 x 230 units) is the one shown.
  EXPECT_EQ(page.width, PixelX(252) + 6);
  // Its swatch (7, 44, 60 x 30 units) is painted green by the page's own drawing.
  EXPECT_TRUE(page.Is(PixelX(7 + 30), PixelY(44 + 15), 0, 255, 0));
  EXPECT_TRUE(page.Is(PixelX(7 + 2), PixelY(44 + 2), 0, 255, 0));
  // Its box (7, 24, 10 high) is checked: the default settings string "stamp=on" the
  // installation stored reached the page through the driver's settings call.
  EXPECT_TRUE(page.Is(PixelX(7) + 6, PixelY(24) + (PixelY(34) - PixelY(24) - 13) / 2 + 6, 0, 0, 0));
  // The page follows the driver's own four tabs.
  ASSERT_EQ(
      Sheet("tab 5\nsnapshot \"fifth.png\"\ntab 4\nsnapshot \"fourth.png\"\ncancel\n", dir_.File("fifth.dm")).status,
      0);
  Picture fifth, fourth;
  ASSERT_TRUE(ReadPicture(dir_.File("fifth.png"), &fifth));
  ASSERT_TRUE(ReadPicture(dir_.File("fourth.png"), &fourth));
  EXPECT_TRUE(fifth.Is(PixelX(7 + 30), PixelY(44 + 15), 0, 255, 0));
  EXPECT_FALSE(fourth.Is(PixelX(7 + 30), PixelY(44 + 15), 0, 255, 0));

  // The same identifier again is refused, and nothing the first installation stored is lost.
  ProgramRun again = Extension("--install-extension", kPageLibrary);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.stderrText.find("status 13"), std::string::npos) << again.stderrText;
  // A name with a folder in it is never loaded.
  ProgramRun elsewhere = Extension("--install-extension", std::string("../") + kPageLibrary);
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_NE(elsewhere.stderrText.find("status 1 "), std::string::npos) << elsewhere.stderrText;
  ASSERT_EQ(Sheet(script, dir_.File("kept.dm")).status, 0);

  // Removed, the tab is gone; a second removal finds nothing to remove.
  ProgramRun removed = Extension("--remove-extension", kPageLibrary);
  ASSERT_EQ(removed.status, 0) << removed.stderrText;
  EXPECT_EQ(removed.stdoutText, std::string("extension ") + kPageLibrary + " removed\n");
  EXPECT_EQ(Sheet(script, dir_.File("after.dm")).status, 2);
  ProgramRun twice = Extension("--remove-extension", kPageLibrary);
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.stderrText.find("status 10 (the extension is not installed)"), std::string::npos) << twice.stderrText;
}

// One extension, two module names: the document sheet shows the page of the library at 991 and
// the rendering library loads the module at 992, which sees the document start and writes the
// settings string the page left in the DEVMODE into the job's PJL header.
TEST_F(ExtensionSheetTest, ThePageComesFromTheUILibraryAndTheJobLineFromTheRenderingModule) {
  ASSERT_EQ(Extension("--install-extension", kPageLibrary).status, 0);

  const std::string kept = dir_.File("kept.dm");
  ProgramRun untouched = Sheet(std::string("tab \"") + kTabTitle + "\"\nok\n", kept);
  ASSERT_EQ(untouched.status, 0) << untouched.stderrText;
  const std::string changed = dir_.File("changed.dm");
  ProgramRun clicked =
      Sheet(std::string("tab \"") + kTabTitle + "\"\nclick 103\nsnapshot \"unstamped.png\"\nok\n", changed);
  ASSERT_EQ(clicked.status, 0) << clicked.stderrText;
  Picture page;
  ASSERT_TRUE(ReadPicture(dir_.File("unstamped.png"), &page));
  EXPECT_TRUE(page.Is(PixelX(7) + 6, PixelY(24) + (PixelY(34) - PixelY(24) - 13) / 2 + 6, 255, 255, 255));

  for (const auto& [devmode, line, other] :
       {std::make_tuple(kept, kLineStampOn, kLineStampOff), std::make_tuple(changed, kLineStampOff, kLineStampOn)}) {
    SCOPED_TRACE(line);
    ProgramRun job = Job(devmode);
    ASSERT_EQ(job.status, 0) << job.stderrText;
    const size_t at = job.output.find(std::string(line) + "\r\n");
    EXPECT_NE(at, std::string::npos) << job.output.substr(0, 400);
    EXPECT_EQ(job.output.find(other), std::string::npos);
    // In the job's PJL header, before the page description starts.
    EXPECT_LT(at, job.output.find("@PJL ENTER LANGUAGE"));
    EXPECT_NE(job.output.find("PU300,300RQ500,500"), std::string::npos);
  }

  // The job line is the rendering module's alone: without QXRENDER.DLL in the driver folder
  // the job prints without it, and the page library gives the job nothing; the user is told
  // that the extension's choice was not applied, whether the module is missing or damaged.
  const std::string module = driverFolder_ + "/" + kRenderModule;
  std::filesystem::remove(module);
  for (const char* state : {"missing", "damaged"}) {
    SCOPED_TRACE(state);
    if (std::string(state) == "damaged") std::ofstream(module, std::ios::binary) << "MZ not a library";
    ProgramRun without = Job(kept);
    ASSERT_EQ(without.status, 0) << without.stderrText;
    EXPECT_EQ(without.output.find("TLSTAMP"), std::string::npos);
    EXPECT_NE(without.stderrText.find("QXRENDER.DLL is missing or cannot be loaded; the job prints without the "
                                      "extension's choices"),
              std::string::npos)
        << without.stderrText;
  }
}

// An extension whose library was damaged (or deleted) after installing is removed from what the
// installation recorded: its slot and identifier are free again, so the library put back
// installs anew; a library that was never installed still finds nothing to remove.
TEST_F(ExtensionSheetTest, AnExtensionWhoseLibraryBrokeIsRemovedFromWhatWasRecorded) {
  ASSERT_EQ(Extension("--install-extension", kPageLibrary).status, 0);
  const std::string library = driverFolder_ + "/" + kPageLibrary;
  // The folder's file is a link to the build's: a file of its own takes its place.
  std::filesystem::remove(library);
  std::ofstream(library, std::ios::binary) << "MZ damaged";
  ProgramRun removed = Extension("--remove-extension", kPageLibrary);
  ASSERT_EQ(removed.status, 0) << removed.stderrText;
  EXPECT_EQ(removed.stdoutText, std::string("extension ") + kPageLibrary + " removed\n");
  ProgramRun twice = Extension("--remove-extension", kPageLibrary);
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.stderrText.find("status 1 "), std::string::npos) << twice.stderrText;

  std::filesystem::remove(library);
  PlaceInFolder(std::string(TRV_PLUGIN_DIR) + "/" + kPageLibrary, driverFolder_);
  ProgramRun again = Extension("--install-extension", kPageLibrary);
  EXPECT_EQ(again.status, 0) << again.stderrText;
}

// The installer's options are a run of their own: one extension, no script, no other mode.
TEST_F(ExtensionSheetTest, TheExtensionOptionsAreRefusedWhereTheyCannotApply) {
  struct Case {
    const char* options;
    const char* message;
  } cases[] = {
      {"--install-extension ''", "--install-extension cannot take"},
      {"--install-extension QXPAGE.DLL --remove-extension QXPAGE.DLL", "--remove-extension cannot take"},
      {"--install-extension QXPAGE.DLL --capabilities", "one run each"},
      {"--install-extension QXPAGE.DLL sheet.ui out.dm", "usage: trvuihost"},
      {"--remove-extension", "--remove-extension needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ProgramRun run = Execute(UiCommand() + " " + c.options, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
  // Nothing was installed by any of them.
  EXPECT_NE(Extension("--remove-extension", kPageLibrary).stderrText.find("status 10"), std::string::npos);
}

}  // namespace
