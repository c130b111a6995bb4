// trvuihost: the property sheets of the UI library opened as the spooler and an application
// open them, a UI script played on them, and what it writes: the DEVMODE after OK or Cancel,
// the printer-data values the sheet wrote (chunked ones joined), snapshots, and errors that
// name the script's line.  A UI module of the tests' own (tests/host/plugins/uipagemodule.cpp,
// TRVPAGE.DLL) gives the page, so these runs do not depend on the driver's own tabs; it sits
// in a driver folder beside the UI library and its resource module.  One run goes through the
// driver's own Basics tab on the shipped model to the job trvhost prints; others picture the
// driver's own Paper tab with each optional tray.
#include "engine/core/configuration.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "os/spooler/spooler.h"
#include "os/win32/winspool.h"
#include "os/win32k/utf.h"
#include "tests/host/chosen_job.h"
#include "tests/host/sheet_reader.h"
#include "tests/host/ui_picture.h"
#include "tests/support/pcl_commands.h"
#include "tests/ui/font_file_builder.h"
#include "tools/lib/corvane9100.h"
#include "tools/lib/host_printer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kPageModule = "TRVPAGE.DLL";

// Dialog units to pixels: a unit is 6/4 pixels across and 13/8 down, rounded.
LONG UnitsX(LONG units) { return (units * 6 + 2) / 4; }
LONG UnitsY(LONG units) { return (units * 13 + 4) / 8; }

// Where a sheet puts its page: 6 pixels in, below the row of tabs (6 + 20 + 6).
constexpr LONG kPageLeft = 6;
constexpr LONG kPageTop = 32;

// The centre of the box of a radio button or check box of the page at x, y, cy (dialog units)
// in a snapshot of the sheet: the 13-pixel box stands at the control's left, centred down it,
// and the mark fills its middle.
POINTL MarkCentre(LONG x, LONG y, LONG cy) {
  const LONG top = kPageTop + UnitsY(y);
  const LONG height = UnitsY(y + cy) - UnitsY(y);
  return POINTL{kPageLeft + UnitsX(x) + 6, top + (height - 13) / 2 + 6};
}

// The first object of the key in the tree, depth first.
MPersistentObject* FindInTree(MPersistentObject* object, int32_t key) {
  if (!object) return nullptr;
  if (object->GetKey() == key) return object;
  std::unique_ptr<MPersistentIterator> children(object->CreateIterator());
  while (children && children->Next()) {
    if (MPersistentObject* found = FindInTree(children->Current(), key)) return found;
  }
  return nullptr;
}

// Its driver folder is as an installation has it: the UI library, its resource module and the
// test's UI module side by side (the library loads UI modules from its own folder only).
class UiHostTest : public ChosenJobTest {
 protected:
  static void SetUpTestSuite() {
    driverFolder_ = new TempDir("trvuidriver");
    const std::string library = TRV_UIE_LIBRARY;
    PlaceInFolder(library, driverFolder_->Path());
    PlaceInFolder(library.substr(0, library.rfind('/')) + "/TRVRES.DLL", driverFolder_->Path());
    PlaceInFolder(std::string(TRV_PLUGIN_DIR) + "/" + kPageModule, driverFolder_->Path());
    // The NT 4.0 flavour beside it, for the runs that ask it.
    PlaceInFolder(TRV_UIN_LIBRARY, driverFolder_->Path());
  }
  static void TearDownTestSuite() {
    delete driverFolder_;
    driverFolder_ = nullptr;
  }
  void SetUp() override { data_ = DataFileWithModules({kPageModule}); }
  static std::string UiLibrary() { return driverFolder_->File("libtrvuie.so"); }
  // A DEVMODE that trvsettings writes for the printer whose data file the runs use.
  std::string InputDevMode(const std::vector<std::string>& choices, const char* name = "input.dm") {
    std::string devmode = dir_.File(name);
    std::string command = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(data_) + " " + Quoted(devmode);
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    ProgramRun chosen = Execute(command, devmode);
    EXPECT_EQ(chosen.status, 0) << chosen.stderrText;
    return devmode;
  }

  // The shipped model whose printer names these UI modules.
  std::string DataFileWithModules(const std::vector<const char*>& names) {
    std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
    // The printer keeps its configuration beside its children.
    auto* printer = dynamic_cast<GPeripheral*>(FindInTree(model.get(), keys::peripherals::kPrinter));
    MPersistentObject* list = printer ? FindInTree(printer->GetConfiguration(), keys::pages::kModules) : nullptr;
    EXPECT_NE(list, nullptr);
    if (!list) return std::string();
    list->Clear();
    for (const char* name : names) list->AddChild(new GStringAttribute(name, 0));
    std::vector<unsigned char> bytes = SaveDriverData(*model);
    std::string path = dir_.File("modules" + std::to_string(++dataFiles_) + ".ddf");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  ProgramRun Sheet(const std::string& script, const std::string& out, const std::string& options = "") {
    std::string scriptPath = dir_.File("sheet.ui");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::remove(out.c_str());
    return Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) + " " +
                       options + " " + Quoted(scriptPath) + " " + Quoted(out),
                   out);
  }
  ProgramRun Dump(const std::string& file, bool devmode) {
    return Execute(Quoted(TRV_DDFDUMP_PROGRAM) + (devmode ? " --devmode " : " ") + Quoted(file), "");
  }

  static TempDir* driverFolder_;
  std::string data_;
  int dataFiles_ = 0;
};

TempDir* UiHostTest::driverFolder_ = nullptr;

// After a sample's run the OS layer holds no window, GDI object, module or thread of the driver:
// the keep-alive watcher has ended and the UI library is unloaded.  No picture the run took shows
// a label cut by its control.
void ExpectNothingLeftAndNothingCut(const ProgramRun& run) {
  EXPECT_NE(run.stdoutText.find("\nleft: 0 windows, 0 GDI objects, 0 modules, 0 threads\n"), std::string::npos)
      << run.stdoutText;
  EXPECT_EQ(run.stderrText.find("is cut"), std::string::npos) << run.stderrText;
}

TEST_F(UiHostTest, OkKeepsTheInputsSettingsAndWritesThePagesValuesJoined) {
  const std::string input = InputDevMode({"copies=2", "orientation=landscape"});
  const std::string out = dir_.File("ok.dm");
  ProgramRun run =
      Sheet("click 1033  # Rotated: the page writes its values when applied\nok\n", out, "--devmode " + Quoted(input));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("sheet ok\n"), std::string::npos) << run.stdoutText;

  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"dmDeviceName \"Corvane 9100\"\n", "dmOrientation 2\n", "dmCopies 2\n",
                           "GValueAttribute (763) key 291: = 2\n", "GValueAttribute (763) key 265: = 90\n"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }

  // 600 bytes kept in chunks of 248, 248 and 104, joined; the text as it was stored.
  std::string blob;
  for (int i = 0; i < 600; ++i) blob += char(i % 251);
  EXPECT_EQ(FileBytes(out + ".TestPageBlob"), blob);
  EXPECT_EQ(FileBytes(out + ".TestPageNote"), std::string("a\0p\0p\0l\0i\0e\0d\0\0\0", 16));
  EXPECT_NE(
      run.stdoutText.find("printer data \"TestPageBlob\" type 3, 600 bytes in 3 chunks: " + out + ".TestPageBlob\n"),
      std::string::npos)
      << run.stdoutText;
  // The chunks are not files of their own.
  EXPECT_FALSE(std::ifstream(out + ".TestPageBlob%3A0").good());
}

TEST_F(UiHostTest, CancelWritesTheInputUnchangedAndNothingOfThePage) {
  const std::string input = InputDevMode({"copies=4"});
  const std::string out = dir_.File("cancel.dm");
  ProgramRun run = Sheet("click 1033\ncancel\n", out, "--devmode " + Quoted(input));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("sheet cancel\n"), std::string::npos) << run.stdoutText;
  EXPECT_EQ(run.output, FileBytes(input));
  EXPECT_FALSE(std::ifstream(out + ".TestPageBlob").good());
  EXPECT_FALSE(std::ifstream(out + ".TestPageNote").good());

  // Without a DEVMODE the sheet opens with the printer's default, and Cancel writes that.
  ProgramRun plain = Sheet("cancel\n", out);
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("dmCopies 1\n"), std::string::npos) << shown.stdoutText;
  EXPECT_NE(shown.stdoutText.find("dmOrientation 1\n"), std::string::npos) << shown.stdoutText;
}

TEST_F(UiHostTest, DeviceSheetStoresThePrinterWideSettingsInPrinterData) {
  const std::string out = dir_.File("device.dm");
  ProgramRun run = Sheet("ok\n", out, "--sheet device");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // OK on the device sheet keeps the printer-wide items in printer data, each in chunks; the
  // joined bytes are the item's object stream.
  for (const char* item : {"365", "366", "368"}) {
    SCOPED_TRACE(item);
    EXPECT_NE(run.stdoutText.find(std::string("printer data \"") + item + "\" type 3, "), std::string::npos)
        << run.stdoutText;
    ProgramRun dumped = Dump(out + "." + item, false);
    ASSERT_EQ(dumped.status, 0) << dumped.stderrText;
    EXPECT_NE(dumped.stdoutText.find(std::string("key ") + item), std::string::npos) << dumped.stdoutText;
  }
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("dmDeviceName \"Corvane 9100\"\n"), std::string::npos) << shown.stdoutText;

  // Cancel stores nothing printer-wide, nor does OK for a user who may not administer the
  // printer.
  for (const char* how : {"cancel\n", "ok\n"}) {
    SCOPED_TRACE(how);
    ProgramRun kept = Sheet(how, out, std::string("--sheet device") + (how[0] == 'o' ? " --no-admin" : ""));
    ASSERT_EQ(kept.status, 0) << kept.stderrText;
    EXPECT_EQ(kept.stdoutText.find("printer data \"365\""), std::string::npos) << kept.stdoutText;
  }
}

// The outputs go in place together or not at all: when the DEVMODE, put in place last, cannot
// be (a folder holds its name), the printer-data files already replaced get their earlier bytes
// back and those that were not there are removed again.
TEST_F(UiHostTest, AnOutputThatCannotBePutInPlaceLeavesEveryOutputAsItWas) {
  namespace fs = std::filesystem;
  const std::string out = dir_.File("blocked.dm");
  ASSERT_TRUE(fs::create_directory(out));
  std::ofstream(out + "/inside", std::ios::binary) << "keeps the folder from being removed";
  std::ofstream(out + ".365", std::ios::binary) << "the earlier 365";
  const std::string script = dir_.File("device-ok.ui");
  std::ofstream(script, std::ios::binary) << "ok\n";
  // Run as Sheet runs it, without reading OUT back: it is a folder.
  ProgramRun run = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                               " --sheet device " + Quoted(script) + " " + Quoted(out),
                           "");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find("cannot write " + out + ": it is a folder, not a file"), std::string::npos)
      << run.stderrText;
  EXPECT_EQ(FileBytes(out + ".365"), "the earlier 365");
  EXPECT_FALSE(fs::exists(out + ".366"));
  EXPECT_FALSE(fs::exists(out + ".368"));
  EXPECT_TRUE(fs::is_directory(out));
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".trvuihost."), std::string::npos) << entry.path();
  }
}

TEST_F(UiHostTest, SnapshotShowsTheSheetAndTheCheckedRadioMark) {
  const std::string out = dir_.File("snap.dm");
  ProgramRun run = Sheet("click 1031\nsnapshot \"portrait.png\"\nclick 1032\nsnapshot \"landscape.png\"\ncancel\n", out,
                         "--snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  Picture portrait, landscape;
  ASSERT_TRUE(ReadPicture(dir_.File("portrait.png"), &portrait));
  ASSERT_TRUE(ReadPicture(dir_.File("landscape.png"), &landscape));
  // The page of 252 x 230 dialog units (378 x 374 pixels) with 6 pixels round it, the row of
  // tabs above and the row of buttons (23 high) below.
  EXPECT_EQ(landscape.width, UnitsX(252) + 12);
  EXPECT_EQ(landscape.height, kPageTop + UnitsY(230) + 6 + 23 + 6);
  // A click on Portrait (14, 96, 96 x 10) marks it; a click on Landscape (14, 110, 96 x 10)
  // moves the mark there.
  const POINTL portraitMark = MarkCentre(14, 96, 10);
  const POINTL landscapeMark = MarkCentre(14, 110, 10);
  EXPECT_TRUE(portrait.IsBlack(portraitMark.x, portraitMark.y));
  EXPECT_TRUE(portrait.IsWhite(landscapeMark.x, landscapeMark.y));
  EXPECT_TRUE(landscape.IsWhite(portraitMark.x, portraitMark.y));
  EXPECT_TRUE(landscape.IsBlack(landscapeMark.x, landscapeMark.y));
}

TEST_F(UiHostTest, ErrorsNameTheScriptLineAndLeaveTheOutputAlone) {
  const std::string out = dir_.File("kept.dm");
  struct Case {
    const char* script;
    int status;
    const char* message;
  } cases[] = {
      {"click 1033\nfrobnicate 7\nok\n", 2, "sheet.ui:2: "},
      {"click 1033\n\nclick 4242\nok\n", 2, "sheet.ui:3: "},
      {"click 1033\n", 2, "sheet.ui"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ofstream(out, std::ios::binary) << "before";
    std::string scriptPath = dir_.File("sheet.ui");
    std::ofstream(scriptPath, std::ios::binary) << c.script;
    ProgramRun run = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                                 " " + Quoted(scriptPath) + " " + Quoted(out),
                             out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.output, "before");
  }
}

// Several SCRIPT OUT pairs in one run: each OUT as the pair alone writes it, a sheet opened
// afresh each time (the page's values of the first do not reach the second, which cancels); a
// pair that fails leaves its OUT as it was, says so by its OUT and the next still plays.
TEST_F(UiHostTest, SeveralScriptsPlayOneAfterAnotherEachAsItsOwnRun) {
  const std::string input = InputDevMode({"copies=2"});
  struct Pair {
    const char* script;
    const char* out;
  } pairs[] = {
      {"click 1033\nok\n", "first.dm"}, {"click 1033\nclick 4242\nok\n", "failed.dm"}, {"cancel\n", "second.dm"}};
  std::string command = Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                        " --devmode " + Quoted(input);
  for (const Pair& pair : pairs) {
    const std::string script = dir_.File(std::string(pair.out) + ".ui");
    std::ofstream(script, std::ios::binary) << pair.script;
    std::remove(dir_.File(pair.out).c_str());
    command += " " + Quoted(script) + " " + Quoted(dir_.File(pair.out));
  }
  std::ofstream(dir_.File("failed.dm"), std::ios::binary) << "before";
  ProgramRun run = Execute(command, "");
  EXPECT_EQ(run.status, 2) << run.stderrText;
  EXPECT_EQ(FileBytes(dir_.File("failed.dm")), "before");
  EXPECT_NE(run.stderrText.find("trvuihost: " + dir_.File("failed.dm") + ": " + dir_.File("failed.dm.ui") + ":2: "),
            std::string::npos)
      << run.stderrText;
  EXPECT_NE(run.stderrText.find("trvuihost: " + dir_.File("failed.dm") + ": not written (status 2)\n"),
            std::string::npos)
      << run.stderrText;
  EXPECT_EQ(run.stderrText.find("first.dm: not written"), std::string::npos) << run.stderrText;
  // Each as the pair alone writes it.
  for (const Pair& pair : {pairs[0], pairs[2]}) {
    SCOPED_TRACE(pair.out);
    const std::string many = FileBytes(dir_.File(pair.out));
    ASSERT_FALSE(many.empty());
    ProgramRun alone = Sheet(pair.script, dir_.File("alone.dm"), "--devmode " + Quoted(input));
    ASSERT_EQ(alone.status, 0) << alone.stderrText;
    EXPECT_TRUE(alone.output == many) << "another DEVMODE than the pair alone writes";
  }
  EXPECT_FALSE(FileBytes(dir_.File("first.dm.TestPageBlob")).empty());
  EXPECT_FALSE(std::ifstream(dir_.File("second.dm.TestPageBlob")).good());

  // An odd word is a script without its OUT; side-by-side printers play one script.
  const std::string script = dir_.File("first.dm.ui");
  const std::string start = Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_);
  for (const std::string& words : {" " + Quoted(script) + " " + Quoted(dir_.File("x.dm")) + " " + Quoted(script),
                                   " --printers 2 " + Quoted(script) + " " + Quoted(dir_.File("x.dm")) + " " +
                                       Quoted(script) + " " + Quoted(dir_.File("y.dm"))}) {
    SCOPED_TRACE(words);
    ProgramRun bad = Execute(start + words, "");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.stderrText.find("usage: trvuihost"), std::string::npos) << bad.stderrText;
    EXPECT_FALSE(std::ifstream(dir_.File("x.dm")).good());
  }
}

TEST_F(UiHostTest, BadUsageFilesAndSheetsWithoutPages) {
  const std::string out = dir_.File("bad.dm");
  const std::string shortDevMode = dir_.File("short.dm");
  std::ofstream(shortDevMode, std::ios::binary) << std::string(40, '\0');
  const std::string noPages = DataFileWithModules({"GExtensionUIManager"});
  struct Case {
    std::string options;
    int status;
    const char* message;
  } cases[] = {
      {"--sheet both", 2, "usage: trvuihost"},
      {"--clock soon", 2, "usage: trvuihost"},
      {"--devmode " + Quoted(dir_.File("missing.dm")), 2, "cannot read the DEVMODE"},
      {"--devmode " + Quoted(shortDevMode), 2, "too short for a DEVMODE (40 bytes)"},
      {"--ui " + Quoted(dir_.File("nothing.so")), 3, "cannot load"},
      {"--data " + Quoted(noPages), 1, "no UI module gave a page"},
      {"--sheet device --data " + Quoted(noPages), 1, "no UI module gave a page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ProgramRun run = Sheet("ok\n", out, c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_FALSE(std::ifstream(out).good());
  }
}

// Settings that name only UI modules this machine lacks (a DEVMODE from another machine) show
// the built-in pages, as settings that name none, rather than no sheet at all.
TEST_F(UiHostTest, ModulesThatAreNotThereGiveTheBuiltInPages) {
  const std::string out = dir_.File("fallback.dm");
  for (const std::vector<const char*>& names :
       {std::vector<const char*>{"libmissing.so"}, std::vector<const char*>{"libmissing.so", "libalsomissing.so"}}) {
    SCOPED_TRACE(names.front());
    data_ = DataFileWithModules(names);
    ProgramRun run = Sheet("ok\n", out, "");
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("no UI module gave a page"), std::string::npos) << run.stderrText;
    EXPECT_TRUE(std::ifstream(out).good());
  }
}

// The paper type chosen on the Paper tab reaches the printer: the job's tray-1 temperature is
// the model's word for that type (Transparency LOW, Bond HIGH, Plain NORMAL).
TEST_F(UiHostTest, PaperTypeChosenOnThePaperTabSetsTheTrayTemperatureOfTheJob) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string input = InputDevMode({}, "default.dm");
  const std::string source = std::string(TRV_FIXTURES) + "/../..";
  const struct {
    const char* shown;
    const char* code;
    const char* word;
  } cases[] = {{"Transparency", "4", "LOW"}, {"Bond Paper", "7", "HIGH"}, {"Plain Paper", "1", "NORMAL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string out = dir_.File("type.dm");
    ProgramRun ok =
        Sheet(std::string("tab \"Paper\"\nselect 2018 \"") + c.shown + "\"\nok\n", out, "--devmode " + Quoted(input));
    ASSERT_EQ(ok.status, 0) << ok.stderrText;
    ProgramRun shown = Dump(out, true);
    ASSERT_EQ(shown.status, 0) << shown.stderrText;
    const std::string line = std::string("GValueAttribute (763) key 907: = ") + c.code + "\n";
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << shown.stdoutText;

    const std::string job = dir_.File("type.prn");
    ProgramRun printed =
        Execute("cd " + Quoted(source) + " && " + Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) +
                    " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock + " --devmode " + Quoted(out) +
                    " tools/trvhost/sample.trv " + Quoted(job),
                job);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.output.find(std::string("@PJL SET TRAY1TEMP=") + c.word + "\r\n"), std::string::npos);
  }
}

// The driver's own tabs on the shipped model: on Basics the user types 3 copies and clicks
// Landscape, then presses OK (or Cancel).
TEST_F(UiHostTest, BasicsCopiesAndLandscapeReachTheDevModeAndThePrintedJob) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string input = InputDevMode({}, "default.dm");
  const std::string out = dir_.File("basics.dm");
  const std::string basics =
      "tab \"Basics\"\n"
      "type 1021 \"3\"\n"
      "leave 1021\n"
      "click 1032  # Landscape\n"
      "snapshot \"basics.png\"\n";
  ProgramRun ok = Sheet(basics + "ok\n", out, "--devmode " + Quoted(input) + " --snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(ok.status, 0) << ok.stderrText;
  EXPECT_NE(ok.stdoutText.find("sheet ok\n"), std::string::npos) << ok.stdoutText;
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"dmOrientation 2\n", "dmCopies 3\n", "GValueAttribute (763) key 291: = 3\n",
                           "GValueAttribute (763) key 265: = 90\n"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }

  // The sample job prints with it: the printer makes the 3 copies, the page is landscape.
  const std::string source = std::string(TRV_FIXTURES) + "/../..";
  const std::string job = dir_.File("basics.prn");
  ProgramRun printed = Execute("cd " + Quoted(source) + " && " + Quoted(TRV_HOST_PROGRAM) + " --driver " +
                                   Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --clock " +
                                   kClock + " --devmode " + Quoted(out) + " tools/trvhost/sample.trv " + Quoted(job),
                               job);
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  EXPECT_NE(printed.output.find("@PJL SET QTY=3\r\n"), std::string::npos);
  EXPECT_NE(printed.output.find("\x1b&l1O"), std::string::npos);

  // The snapshot: the sheet of the four document tabs (each 252 x 230 dialog units) showing
  // Basics, with the mark of the checked Landscape button (14, 110, 96 x 10) and none in
  // Portrait's (14, 96, 96 x 10).
  Picture picture;
  ASSERT_TRUE(ReadPicture(dir_.File("basics.png"), &picture));
  EXPECT_EQ(picture.width, UnitsX(252) + 12);
  EXPECT_EQ(picture.height, kPageTop + UnitsY(230) + 6 + 23 + 6);
  const POINTL landscapeMark = MarkCentre(14, 110, 10);
  const POINTL portraitMark = MarkCentre(14, 96, 10);
  EXPECT_TRUE(picture.IsBlack(landscapeMark.x, landscapeMark.y));
  EXPECT_TRUE(picture.IsWhite(portraitMark.x, portraitMark.y));

  // The same choices cancelled: the DEVMODE the sheet opened with, unchanged.
  ProgramRun cancelled = Sheet(basics + "cancel\n", out, "--devmode " + Quoted(input));
  ASSERT_EQ(cancelled.status, 0) << cancelled.stderrText;
  EXPECT_NE(cancelled.stdoutText.find("sheet cancel\n"), std::string::npos) << cancelled.stdoutText;
  EXPECT_EQ(cancelled.output, FileBytes(input));
}

// The Effects tab on the shipped model: the user types 150 into "% of Normal Size", makes a new
// watermark "Secret" in the Watermark Details dialog and ticks "First Page Only", then presses
// OK.  The document settings go to the DEVMODE; the watermark list is printer-wide and goes to
// the printer data value "366".
TEST_F(UiHostTest, EffectsScaleAndANewWatermarkReachTheDevModeAndThePrinterData) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string input = InputDevMode({}, "default.dm");
  const std::string out = dir_.File("effects.dm");
  const std::string effects =
      "tab \"Effects\"\n"
      "type 6021 \"150\"\n"
      "leave 6021\n"
      "click 6013  # Edit...\n"
      "click 5003  # New\n"
      "type 5006 \"Secret\"\n"
      "ok\n"
      "click 6012  # First Page Only\n"
      "snapshot \"effects.png\"\n";
  ProgramRun ok = Sheet(effects + "ok\n", out, "--devmode " + Quoted(input) + " --snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(ok.status, 0) << ok.stderrText;
  EXPECT_NE(ok.stdoutText.find("sheet ok\n"), std::string::npos) << ok.stdoutText;
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"GValueAttribute (763) key 269: = 150\n", "GValueAttribute (763) key 382: = 1\n",
                           "GStringAttribute (776) key 383: = \"Secret\"\n"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }
  ProgramRun list = Dump(out + ".366", false);
  ASSERT_EQ(list.status, 0) << list.stderrText;
  const std::string& tree = list.stdoutText;
  size_t defaults = tree.find("key 384: = \"Draft\"\n");
  size_t added = tree.find("key 384: = \"Secret\"\n");
  EXPECT_NE(defaults, std::string::npos) << tree;
  ASSERT_NE(added, std::string::npos) << tree;
  EXPECT_LT(defaults, added) << "the new watermark follows the four defaults";
  EXPECT_NE(tree.find("key 385: = \"Secret\"\n", added), std::string::npos) << tree;

  // The snapshot: Effects with the ticked "First Page Only" box (14, 168, 100 x 10) and the
  // empty "Scale to Fit" box (14, 86, 100 x 10).
  Picture picture;
  ASSERT_TRUE(ReadPicture(dir_.File("effects.png"), &picture));
  const POINTL firstPageMark = MarkCentre(14, 168, 10);
  const POINTL scaleToFitMark = MarkCentre(14, 86, 10);
  EXPECT_TRUE(picture.IsBlack(firstPageMark.x, firstPageMark.y));
  EXPECT_FALSE(picture.IsBlack(scaleToFitMark.x, scaleToFitMark.y));

  // Cancelled: the DEVMODE the sheet opened with, unchanged.
  ProgramRun cancelled = Sheet(effects + "cancel\n", out, "--devmode " + Quoted(input));
  ASSERT_EQ(cancelled.status, 0) << cancelled.stderrText;
  EXPECT_EQ(cancelled.output, FileBytes(input));
}

// A Quick Set saved on the Basics tab is kept in the printer's data and offered by the next
// sheet: the first run types 3 copies and saves them under a name; a cancelled run saves
// another, which is kept too; the last, over the same printer store, chooses the first set and
// gets the 3 copies back.
TEST_F(UiHostTest, AQuickSetSavedInOneSheetIsChosenInTheNext) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string input = InputDevMode({}, "default.dm");
  const std::string store = dir_.File("store");
  const std::string out = dir_.File("quickset.dm");
  ProgramRun saved = Sheet(
      "tab \"Basics\"\n"
      "type 1021 \"3\"\n"
      "leave 1021\n"
      "click 1012  # Save: the settings match no set, so the name dialog asks\n"
      "type 11514 \"Three Copies\"\n"
      "ok\n"
      "ok\n",
      out, "--devmode " + Quoted(input) + " --store " + Quoted(store));
  ASSERT_EQ(saved.status, 0) << saved.stderrText;
  EXPECT_NE(saved.stdoutText.find("printer data \"QuicksetPool\""), std::string::npos) << saved.stdoutText;
  const std::string pool = FileBytes(out + ".QuicksetPool");
  EXPECT_NE(pool.find("Three Copies"), std::string::npos);
  EXPECT_EQ(pool.find(" Factory Defaults"), std::string::npos) << "the factory set is made afresh, never stored";

  // The pool is kept even when the sheet is cancelled.
  ProgramRun cancelled = Sheet(
      "tab \"Basics\"\n"
      "type 1021 \"2\"\n"
      "leave 1021\n"
      "click 1012\n"
      "type 11514 \"Two Copies\"\n"
      "ok\n"
      "cancel\n",
      out, "--devmode " + Quoted(input) + " --store " + Quoted(store));
  ASSERT_EQ(cancelled.status, 0) << cancelled.stderrText;
  EXPECT_EQ(cancelled.output, FileBytes(input));
  const std::string kept = FileBytes(out + ".QuicksetPool");
  EXPECT_NE(kept.find("Two Copies"), std::string::npos);
  EXPECT_NE(kept.find("Three Copies"), std::string::npos);

  ProgramRun chosen = Sheet(
      "tab \"Basics\"\n"
      "select 1011 \"Three Copies\"\n"
      "ok\n",
      out, "--devmode " + Quoted(input) + " --store " + Quoted(store));
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"dmCopies 3\n", "GValueAttribute (763) key 291: = 3\n"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }
  EXPECT_NE(shown.stdoutText.find("\"Three Copies\""), std::string::npos) << "the name of the set chosen (376)";

  // The sheet opened again with that DEVMODE shows the set chosen: its button deletes it (the
  // question answered no); a sheet whose settings match no set offers to save them instead.
  const std::string reopen =
      "tab \"Basics\"\n"
      "expect-box 13600 answer=no\n"
      "click 1012  # Delete: the set shown is the one chosen\n"
      "ok\n";
  const std::string again = dir_.File("again.dm");
  ProgramRun reopened = Sheet(reopen, again, "--devmode " + Quoted(out) + " --store " + Quoted(store));
  EXPECT_EQ(reopened.status, 0) << reopened.stderrText;
  ProgramRun unmatched = Sheet(reopen, again, "--devmode " + Quoted(input) + " --store " + Quoted(store));
  EXPECT_NE(unmatched.status, 0) << "the default settings match no saved set";
}

// The printer's quick set for new jobs (the printer-data string "Base", set with trvsettings'
// printer.quick-set) gives the printer's default settings that set's settings: the document
// sheet opened with the printer's defaults shows that Quick Set chosen (its button deletes it,
// which takes it out of the pool and leaves the other), and the job prints with it, toner
// saving on (@PJL SET SPARNIX=ON).  Without it the defaults match " Factory Defaults", whose
// button does nothing.
TEST_F(UiHostTest, ThePrintersQuickSetIsTheOneShownChosenAndPrinted) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string store = dir_.File("quickstore");
  const std::string out = dir_.File("draft.dm");
  const std::string deleteShown =
      "tab \"Basics\"\n"
      "expect-box 13600 answer=ok\n"
      "click 1012  # Delete: the set shown is a saved one\n"
      "ok\n";
  ProgramRun plain = Sheet(deleteShown, out, "--store " + Quoted(store));
  EXPECT_NE(plain.status, 0) << "the defaults show \" Factory Defaults\", which is never deleted";

  ProgramRun chosen = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(data_) + " --store " + Quoted(store) +
                                  " 'printer.quick-set=Draft Quality'",
                              "");
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun sheet = Sheet(deleteShown, out, "--store " + Quoted(store));
  ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
  const std::string pool = FileBytes(out + ".QuicksetPool");
  EXPECT_EQ(pool.find("Draft Quality"), std::string::npos) << "the set shown was deleted";
  EXPECT_NE(pool.find("Two-Sided Printing"), std::string::npos);
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"GValueAttribute (763) key 252: = 1\n", "\"Draft Quality\""}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }

  const std::string job = dir_.File("draft.prn");
  const std::string script = dir_.File("page.trv");
  std::ofstream(script, std::ios::binary) << "start-doc name=Draft\nstart-page\nsend-page\nend-doc\n";
  for (const std::string& devmode : {std::string(), " --devmode " + Quoted(out)}) {
    ProgramRun printed = Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                                     Quoted(data_) + " --store " + Quoted(store) + " --clock " + kClock + devmode +
                                     " " + Quoted(script) + " " + Quoted(job),
                                 job);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.output.find("@PJL SET SPARNIX=ON\r\n"), std::string::npos) << devmode;
  }
}

// The device sheet's Configure tab on the shipped model: the user chooses the 9100DT, 32 MB of
// memory and the 250-sheet tray, then presses OK.  The printer-wide options reach printer data;
// the printer's default DEVMODE is the one the sheet published, with the first page's source back
// to "by paper type" now that the trays changed.
TEST_F(UiHostTest, ConfigureModelMemoryAndSourceReachPrinterDataAndTheDefault) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string input = InputDevMode({"source=Tray 1", "copies=2"}, "tray1.dm");
  const std::string out = dir_.File("configure.dm");
  const std::string script =
      "select 7081 \"QX Corvane 9100DT\"\n"
      "select 7066 \"32 MB\"\n"
      "select 7037 \"(None)\"\n"
      "snapshot \"none.png\"\n"
      "select 7037 \"QX 250-Sheet Paper Tray\"\n"
      "click-at 2021 78 142  # on the tray: this picture chooses no source\n"
      "snapshot \"configure.png\"\n"
      "ok\n";
  ProgramRun ok =
      Sheet(script, out, "--sheet device --devmode " + Quoted(input) + " --snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(ok.status, 0) << ok.stderrText;
  EXPECT_NE(ok.stdoutText.find("sheet ok\n"), std::string::npos) << ok.stdoutText;

  // Item 365 holds the chosen model, the memory chosen after it and the tray chosen last.
  ProgramRun options = Dump(out + ".365", false);
  ASSERT_EQ(options.status, 0) << options.stderrText;
  for (const char* line : {"GValueAttribute (763) key 927: = 8003\n", "GValueAttribute (763) key 307: = 2240\n",
                           "GValueAttribute (763) key 308: = 1\n", "GStringAttribute (776) key 315: = \"XXXX2\"\n"}) {
    EXPECT_NE(options.stdoutText.find(line), std::string::npos) << line << "\n" << options.stdoutText;
  }
  // The default DEVMODE the sheet left in the store: the input's copies, and both pages' sources
  // "by paper type" (the new tray reset Tray 1).
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  for (const char* line : {"dmCopies 2\n", "GValueAttribute (763) key 258: = 19\n",
                           "GValueAttribute (763) key 263: = 19\n", "GValueAttribute (763) key 264: = 0\n"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }
  ProgramRun before = Dump(input, true);
  ASSERT_EQ(before.status, 0) << before.stderrText;
  EXPECT_NE(before.stdoutText.find("GValueAttribute (763) key 258: = 6\n"), std::string::npos) << before.stdoutText;

  // The snapshot has the page's size (one tab of 252 x 230 dialog units).
  Picture picture, none;
  ASSERT_TRUE(ReadPicture(dir_.File("configure.png"), &picture));
  ASSERT_TRUE(ReadPicture(dir_.File("none.png"), &none));
  EXPECT_EQ(picture.width, UnitsX(252) + 12);
  EXPECT_EQ(picture.height, kPageTop + UnitsY(230) + 6 + 23 + 6);
  // The printer's picture (150 x 165 pixels) stands in the middle of control 2021 (141, 38,
  // 104 x 106); the 250-sheet tray's part of it spans (24, 126) to (126, 152) of the picture.
  // Inside that, the picture with the tray differs from the one without.
  const LONG controlLeft = kPageLeft + UnitsX(141);
  const LONG controlTop = kPageTop + UnitsY(38);
  const LONG originX = controlLeft + (UnitsX(141 + 104) - UnitsX(141) - 150) / 2;
  const LONG originY = controlTop + (UnitsY(38 + 106) - UnitsY(38) - 165) / 2;
  int differing = 0;
  for (LONG y = 130; y < 150; y += 4) {
    for (LONG x = 30; x < 120; x += 10) {
      const size_t at = size_t((originY + y) * picture.width + originX + x) * 3;
      differing += std::equal(&picture.pixels[at], &picture.pixels[at] + 3, &none.pixels[at]) ? 0 : 1;
    }
  }
  EXPECT_GT(differing, 20) << "the tray's overlay shows in its rectangle";
  // Above the tray, the printer itself looks the same in both.
  const size_t above = size_t((originY + 40) * picture.width + originX + 75) * 3;
  EXPECT_TRUE(std::equal(&picture.pixels[above], &picture.pixels[above] + 3, &none.pixels[above]));
}

// Every object of the tree, depth first, with the configurations the peripherals keep beside
// their children.
void ForEachInTree(MPersistentObject* object, const std::function<void(MPersistentObject*)>& visit) {
  if (!object) return;
  visit(object);
  if (auto* peripheral = dynamic_cast<GPeripheral*>(object)) ForEachInTree(peripheral->GetConfiguration(), visit);
  std::unique_ptr<MPersistentIterator> children(object->CreateIterator());
  while (children && children->Next()) ForEachInTree(children->Current(), visit);
}

// The shipped model with the optional input tray of that name installed (none for ""), and
// with the back cover on the Paper tab's page selector.
std::string DataFileWithOptionalTray(const std::string& tray, const std::string& path) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  ForEachInTree(model.get(), [&](MPersistentObject* object) {
    if (auto* unit = dynamic_cast<GPaperHandlingDevice*>(object)) {
      const std::string name = unit->GetName().std();
      if (name == "XXXX1" || name == "XXXX2") unit->SetInstalled(name == tray ? 1 : 0);
    }
    if (object->GetKey() == keys::settings::kPrinterOptions) {
      if (auto* optional = dynamic_cast<GStringAttribute*>(object->FindByKey(keys::options::kOptionalSource))) {
        optional->SetValue(RWCString(tray.c_str()));
      }
    }
    if (auto* pages = dynamic_cast<GValueAttribute*>(object)) {
      if (pages->GetKey() == keys::pages::kSelectorPages) pages->SetValue(3);
    }
  });
  std::vector<unsigned char> bytes = SaveDriverData(*model);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

TEST_F(UiHostTest, PaperTabPicturesTheChosenTrayOnEachPageOfTheSelectorWithEachOptionalTray) {
  // The printer picture (150 x 165 pixels) stands centred in button 2021 (138, 38, 104 x 106
  // dialog units); a tray's point is where the picture floods it green.
  const LONG originX = (UnitsX(104) - 150) / 2;
  const LONG originY = (UnitsY(106) - 165) / 2;
  auto clickAt = [&](POINTL point) {
    return "click-at 2021 " + std::to_string(originX + point.x) + " " + std::to_string(originY + point.y) + "\n";
  };
  auto inSnapshot = [&](POINTL point) {
    return POINTL{kPageLeft + UnitsX(138) + originX + point.x, kPageTop + UnitsY(38) + originY + point.y};
  };
  const POINTL tray1{86, 74};
  const POINTL tray2{85, 110};
  const POINTL optionalTray{74, 135};
  struct Equipment {
    const char* name;
    const char* tray;
    POINTL backCover;
    int16_t backCoverSource;
  };
  const Equipment equipment[] = {
      {"no optional tray", "", tray2, 1},
      {"the 250-sheet tray", "XXXX2", optionalTray, 3},
      {"the 500-sheet tray", "XXXX1", optionalTray, 4},
  };
  for (const Equipment& e : equipment) {
    SCOPED_TRACE(e.name);
    data_ = DataFileWithOptionalTray(e.tray, dir_.File(std::string("tray") + e.tray + ".ddf"));
    const std::string out = dir_.File("paper.dm");
    const std::string script =
        "tab \"Paper\"\n"
        "click 2022  # Use different paper for first page\n" +
        clickAt(tray1) +
        "snapshot \"first.png\"\n"
        "key 2010 right\n"
        "draw 2010  # the strip's redraw shows the other pages\n" +
        clickAt(tray2) +
        "snapshot \"other.png\"\n"
        "key 2010 right\n"
        "draw 2010\n"
        "click 2058  # Use an alternate source:\n" +
        clickAt(e.backCover) + "snapshot \"back.png\"\nok\n";
    ProgramRun run = Sheet(script, out, "--snapshots " + Quoted(dir_.Path()));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ProgramRun shown = Dump(out, true);
    ASSERT_EQ(shown.status, 0) << shown.stderrText;
    for (const std::string& line :
         {std::string("key 264: = 1\n"), std::string("key 258: = 6\n"), std::string("key 263: = 1\n"),
          std::string("key 920: = 2\n"), "key 921: = " + std::to_string(e.backCoverSource) + "\n"}) {
      EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << shown.stdoutText;
    }
    struct Shot {
      const char* file;
      POINTL chosen;
    };
    for (const Shot& shot : {Shot{"first.png", tray1}, Shot{"other.png", tray2}, Shot{"back.png", e.backCover}}) {
      SCOPED_TRACE(shot.file);
      Picture picture;
      ASSERT_TRUE(ReadPicture(dir_.File(shot.file), &picture));
      EXPECT_EQ(picture.width, UnitsX(252) + 12);
      EXPECT_EQ(picture.height, kPageTop + UnitsY(230) + 6 + 23 + 6);
      for (POINTL point : {tray1, tray2, optionalTray}) {
        const POINTL at = inSnapshot(point);
        const bool chosen = point.x == shot.chosen.x && point.y == shot.chosen.y;
        EXPECT_EQ(picture.IsGreen(at.x, at.y), chosen) << point.x << "," << point.y;
      }
    }
  }
}

}  // namespace

// What a user types beyond what a control takes: a copy count that overflows any integer is
// the most copies, never one; a Quick Set name of 100,000 characters is cut at the name
// field's limit before it reaches the printer's data.
TEST_F(UiHostTest, TypingBeyondAControlsRangeOrLimitIsCutNotWrapped) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string input = InputDevMode({}, "default.dm");
  const std::string store = dir_.File("store");
  const std::string out = dir_.File("limits.dm");
  ProgramRun run = Sheet(
      "tab \"Basics\"\n"
      "type 1021 \"99999999999999999999\"\n"
      "leave 1021\n"
      "click 1012  # Save: the name dialog asks\n"
      "type 11514 \"" +
          std::string(100000, 'q') +
          "\"\n"
          "ok\n"
          "ok\n",
      out, "--devmode " + Quoted(input) + " --store " + Quoted(store));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("dmCopies 999\n"), std::string::npos) << shown.stdoutText;
  const std::string pool = FileBytes(out + ".QuicksetPool");
  EXPECT_NE(pool.find(std::string(64, 'q')), std::string::npos);
  EXPECT_EQ(pool.find(std::string(65, 'q')), std::string::npos);
  EXPECT_LT(pool.size(), 20000u);
}

// A four-page job whose pages carry a line each.
std::string FourPageJob() {
  std::string script = "start-doc name=Four\n";
  for (int page = 0; page < 4; ++page) {
    script += "start-page\npath points=\"300," + std::to_string(300 + 200 * page) + " 900," +
              std::to_string(300 + 200 * page) + "\" pen=0 width=4\nsend-page\n";
  }
  return script + "end-doc\n";
}

// The text of each page of a PCL job and whether a font was selected on it: PCL text runs
// after a font selection (ESC ( ... X), and GL/2 labels (LB ... ETX) after a GL/2 font selection
// (SD, or FI of a downloaded font), which is how turned text goes; blanks are left out.
struct PageText {
  std::string text;
  bool fontSelected = false;
};
std::vector<PageText> TextByPage(const std::string& job) {
  std::vector<std::string> commands;
  EXPECT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(job), &commands));
  std::vector<PageText> pages(1);
  auto add = [&pages](const std::string& text) {
    for (char c : text) {
      if (c != ' ') pages.back().text += c;
    }
  };
  for (const std::string& command : commands) {
    if (command == "\f") {
      pages.emplace_back();
      continue;
    }
    if (command.size() > 2 && command[0] == '\x1b' && command[1] == '(' && command.back() == 'X') {
      pages.back().fontSelected = true;
    }
    if (command.compare(0, 2, "\x1b%") == 0) {
      if (command.find("SD") != std::string::npos || command.find("FI") != std::string::npos) {
        pages.back().fontSelected = true;
      }
      for (size_t at = 0; (at = command.find("LB", at)) != std::string::npos;) {
        const size_t end = command.find('\x03', at + 2);
        if (end == std::string::npos) break;
        add(command.substr(at + 2, end - at - 2));
        at = end + 1;
      }
    }
    if (pclcommands::IsText(command)) add(command);
  }
  pages.pop_back();  // after the last form feed: the job's end
  return pages;
}

// The watermark a user chooses on the Effects tab prints on every page when the job is played
// with the UI library's document events, which draw it at each page end; without them it does
// not, and the driver says so, once.
TEST_F(UiHostTest, AWatermarkChosenOnEffectsPrintsOnEveryPageWithTheDocumentEvents) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string store = dir_.File("store");
  const std::string out = dir_.File("watermark.dm");
  ProgramRun ok = Sheet("tab \"Effects\"\nselect 6011 \"Confidential\"\nok\n", out, "--store " + Quoted(store));
  ASSERT_EQ(ok.status, 0) << ok.stderrText;
  ProgramRun shown = Dump(out, true);
  for (const char* line :
       {"GStringAttribute (776) key 383: = \"Confidential\"\n", "GValueAttribute (763) key 381: = 0\n"}) {
    EXPECT_NE(shown.stdoutText.find(line), std::string::npos) << line << "\n" << shown.stdoutText;
  }

  store_ = store;
  ProgramRun plain = Print(out, FourPageJob());
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  for (const PageText& page : TextByPage(plain.output)) EXPECT_EQ(page.text.find("Confidential"), std::string::npos);
  const std::string missing =
      "warning 643 (watermark): the settings choose the watermark \"Confidential\", which the UI library draws "
      "through its document events; none was drawn on page 1, so the job prints without it\n";
  const size_t said = plain.stderrText.find(missing);
  EXPECT_NE(said, std::string::npos) << plain.stderrText;
  EXPECT_EQ(plain.stderrText.find("warning 643", said + 1), std::string::npos) << "said once: " << plain.stderrText;

  hostOptions_ = " --verbose --ui " + Quoted(UiLibrary());
  ProgramRun marked = Print(out, FourPageJob());
  ASSERT_EQ(marked.status, 0) << marked.stderrText;
  std::ofstream(dir_.File("watermark.prn"), std::ios::binary) << marked.output;
  const std::vector<PageText> pages = TextByPage(marked.output);
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pages[i].fontSelected);
    EXPECT_NE(pages[i].text.find("Confidential"), std::string::npos) << pages[i].text;
  }
  // Each page's text is bracketed by the watermark's two escapes.
  size_t brackets = 0;
  for (size_t at = 0; (at = marked.stdoutText.find("ui: escape 809416941 answered", at)) != std::string::npos; ++at) {
    ++brackets;
  }
  EXPECT_EQ(brackets, 8u) << marked.stdoutText;
  EXPECT_EQ(marked.stderrText.find("warning 643"), std::string::npos) << marked.stderrText;
}

// Manual duplex chosen in the UI: the device sheet turns the duplexing unit off and allows
// manual duplexing, the document sheet asks for two-sided printing.  Played with the UI
// library's document events, the job ends its first half at the document end exactly as a job
// script that sends the escape there.
TEST_F(UiHostTest, AManualDuplexJobChosenInTheUiPrintsThroughTheDocumentEvents) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string store = dir_.File("store");
  const std::string device = dir_.File("device.dm");
  ProgramRun configured = Sheet("click 7039\nclick 7023\nok\n", device, "--sheet device --store " + Quoted(store));
  ASSERT_EQ(configured.status, 0) << configured.stderrText;
  const std::string out = dir_.File("duplex.dm");
  ProgramRun chosen = Sheet("tab \"Finishing\"\nclick 3011\nok\n", out, "--store " + Quoted(store));
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun shown = Dump(out, true);
  EXPECT_NE(shown.stdoutText.find("key 253: = 2\n"), std::string::npos) << shown.stdoutText;

  store_ = store;
  // The script sends what the UI library sends: the names at the start, the duplex record at the end.
  std::string declared = FourPageJob();
  declared.insert(declared.find('\n') + 1,
                  "escape code=0x303EB8EF data=\"sample\\0\"\nescape code=0x303EB8EC data=\"TRVHOST\\0\"\n"
                  "escape code=0x303EB8EB data=\"WORKGROUP\\0\"\n");
  declared.insert(declared.rfind("end-doc"), "escape code=0x303EB8EE\n");
  ProgramRun scripted = Print(out, declared);
  ASSERT_EQ(scripted.status, 0) << scripted.stderrText;
  hostOptions_ = " --verbose --ui " + Quoted(UiLibrary());
  ProgramRun ui = Print(out, FourPageJob());
  ASSERT_EQ(ui.status, 0) << ui.stderrText;
  EXPECT_NE(ui.stdoutText.find("ui: escape 809416942 answered 1\n"), std::string::npos) << ui.stdoutText;
  EXPECT_EQ(ui.output, scripted.output);
  EXPECT_NE(ui.output.find("\x1b&l4H"), std::string::npos) << "the backs come from Tray 1";
  EXPECT_NE(ui.output.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
}

// The capabilities an application asks of the shipped model's printer through the UI library,
// every index, worked out by hand from the model (data/corvane9100.md) and the spooler's
// built-in forms: sizes in tenths of a millimetre, extents MulDiv(dots, 254, 600), the custom
// size last, the Windows bins 256 + tray id, and -1 for what the driver does not answer.
TEST_F(UiHostTest, CapabilitiesOfTheModelsPrinterThroughTheLibrary) {
  ProgramRun run = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --capabilities --ui " + Quoted(UiLibrary()) + " --data " +
                               Quoted(TRV_DRIVER_DATA_FILE),
                           "");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const char* const expected[] = {
      // dmFields of the default DEVMODE (the UI tests compare it with the DEVMODE itself).
      "1\tDC_FIELDS\t",
      // With large paper allowed (915 = 1) the oversizes' forms are offered too: 3 (Tabloid,
      // 11 x 17 inches) and 8 (A3, 297 x 420 mm).
      "2\tDC_PAPERS\t14\t1, 3, 5, 7, 8, 9, 11, 13, 20, 27, 28, 34, 37, 256",
      "3\tDC_PAPERSIZE\t14\t2159 x 2794, 2794 x 4318, 2159 x 3556, 1841 x 2667, 2970 x 4200, 2100 x 2970, "
      "1480 x 2100, 1820 x 2570, 1047 x 2413, 1100 x 2200, 1620 x 2290, 1760 x 2500, 984 x 1905, 0 x 0",
      "4\tDC_MINEXTENT\t83231482 (762 x 1270)",
      "5\tDC_MAXEXTENT\t233048175 (2159 x 3556)",
      "6\tDC_BINS\t2\t262, 257",
      "7\tDC_DUPLEX\t1",
      "8\tDC_SIZE\t220",
      "9\tDC_EXTRA\t952",
      "10\tDC_VERSION\t1025",
      "11\tDC_DRIVER\t24",
      "12\tDC_BINNAMES\t2\t\"Tray 1\", \"Tray 2\"",
      "13\tDC_ENUMRESOLUTIONS\t3\t300 x 300, 600 x 600, 1200 x 1200",
      "14\tDC_FILEDEPENDENCIES\t0\twrites nothing: yes",
      "15\tDC_TRUETYPE\t0",
      "16\tDC_PAPERNAMES\t14\t\"Letter\", \"Tabloid\", \"Legal\", \"Executive\", \"A3\", \"A4\", \"A5\", \"B5 (JIS)\", "
      "\"Envelope #10\", \"Envelope DL\", \"Envelope C5\", \"Envelope B5\", \"Envelope Monarch\", \"Custom Size\"",
      "17\tDC_ORIENTATION\t90",
      "18\tDC_COPIES\t999",
      "19\tDC_BINADJUST\t-1",
      "20\tDC_EMF_COMPLIANT\t-1",
      "21\tDC_DATATYPE_PRODUCED\t-1",
      "22\tDC_COLLATE\t1",
      "23\tDC_MANUFACTURER\t-1",
      "24\tDC_MODEL\t-1",
      "25\tDC_PERSONALITY\t1\t\"PCL\"",
      "26\tDC_PRINTRATE\t25",
      "27\tDC_PRINTRATEUNIT\t1",
      "28\tDC_PRINTERMEM\t16384",
      "29\tDC_MEDIAREADY\t0",
      "30\tDC_STAPLE\t0",
      "31\tDC_PRINTRATEPPM\t25",
      "32\tDC_COLORDEVICE\t0",
      "33\tDC_NUP\t5\t2, 4, 6, 9, 16",
      "34\tDC_MEDIATYPENAMES\t-1",
      "22609\tprivate record\t1538\tcode 22610, \"DIRAZ6\" at 2, \"drvtips.hlp\" at 514, \"hints_system\" at 1026",
  };
  std::istringstream lines(run.stdoutText);
  std::string line;
  size_t row = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(row, sizeof expected / sizeof expected[0]) << line;
    if (row == 0) {
      EXPECT_EQ(line.substr(0, line.rfind('\t') + 1), expected[0]);
    } else {
      EXPECT_EQ(line, expected[row]);
    }
    ++row;
  }
  EXPECT_EQ(row, sizeof expected / sizeof expected[0]);
}

// libtrvuin.so, the NT 4.0 flavour, answers the indices 1-18, 22, 32 and the private record as
// libtrvuie.so does, and no other.
TEST_F(UiHostTest, TheNT40FlavourAnswersItsSubsetOfCapabilities) {
  auto answers = [this](const std::string& library) {
    ProgramRun run = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --capabilities --ui " + Quoted(library) + " --data " +
                                 Quoted(TRV_DRIVER_DATA_FILE),
                             "");
    EXPECT_EQ(run.status, 0) << run.stderrText;
    std::vector<std::string> lines;
    std::istringstream text(run.stdoutText);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> full = answers(UiLibrary());
  const std::vector<std::string> nt40 = answers(driverFolder_->File("libtrvuin.so"));
  ASSERT_EQ(full.size(), 35u);
  ASSERT_EQ(nt40.size(), full.size());
  for (size_t i = 0; i < full.size(); ++i) {
    const int index = std::stoi(full[i]);
    const bool answered = (index >= 1 && index <= 18) || index == 22 || index == 32 || index == 22609;
    if (answered) {
      EXPECT_EQ(nt40[i], full[i]);
    } else {
      const std::string head = full[i].substr(0, full[i].find('\t', full[i].find('\t') + 1) + 1);
      EXPECT_EQ(nt40[i], head + "-1");
    }
  }
}

// After OK on the device sheet TRVUIE asks the directory service to update the printer; the NT
// 4.0 flavour, on a system without one, does not.  The printer's store keeps the last action.
TEST_F(UiHostTest, TheNT40FlavoursDeviceSheetAsksNoDirectoryUpdate) {
  auto action = [this](const std::string& library) -> DWORD {
    TempDir store("trvuistore");
    ProgramRun run = Sheet("ok\n", dir_.File("device.dm"),
                           "--sheet device --store " + Quoted(store.Path()) + " --ui " + Quoted(library));
    EXPECT_EQ(run.status, 0) << run.stderrText;
    SpoolPrinterConfig config{u"Corvane 9100", kHostDriverName, kHostPortName, u"", Utf8ToUtf16(data_), store.Path()};
    EXPECT_EQ(Spooler::AddPrinter(config), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    DWORD done = 0xFFFF;
    std::u16string guid;
    if (Spooler::OpenPrinter(u"Corvane 9100", &printer) == ERROR_SUCCESS) {
      EXPECT_EQ(Spooler::GetPublishing(printer, &done, guid), ERROR_SUCCESS);
      EXPECT_EQ(Spooler::ClosePrinter(printer), ERROR_SUCCESS);
    }
    EXPECT_EQ(Spooler::RemovePrinter(u"Corvane 9100"), ERROR_SUCCESS);
    return done;
  };
  EXPECT_EQ(action(UiLibrary()), DSPRINT_UPDATE);
  EXPECT_EQ(action(driverFolder_->File("libtrvuin.so")), 0u);
}

// The Custom Paper Size dialog's name (2050) is a combo box with an edit field: the user types
// "Card57" into it key by key over the offered "Untitled", and Save keeps the size as a form
// of the printer under that name; the next sheet, over the same store, lists it on the Paper
// tab.  A drop-down list (the size list 2015) has no field to type in.
TEST_F(UiHostTest, ACustomPaperSizeSavedUnderATypedNameIsAFormTheNextSheetLists) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string store = dir_.File("store");
  const std::string out = dir_.File("card.dm");
  ProgramRun saved = Sheet(
      "tab \"Paper\"\n"
      "click 2016  # Custom...\n"
      "type 2050 \"Card57\"\n"
      "type 11411 \"5\"\n"
      "leave 11411\n"
      "type 11421 \"7\"\n"
      "leave 11421\n"
      "click 2051  # Save\n"
      "click 8     # Close\n"
      "ok\n",
      out, "--store " + Quoted(store));
  ASSERT_EQ(saved.status, 0) << saved.stderrText;
  // 5 x 7 inches in thousandths of a millimetre; no form under the offered name.
  EXPECT_NE(saved.stdoutText.find("form \"Card57\" 127000 x 177800 (0.001 mm)\n"), std::string::npos)
      << saved.stdoutText;
  EXPECT_EQ(saved.stdoutText.find("Untitled"), std::string::npos) << saved.stdoutText;

  ProgramRun listed = Sheet("tab \"Paper\"\nselect 2015 \"Card57\"\nok\n", out, "--store " + Quoted(store));
  ASSERT_EQ(listed.status, 0) << listed.stderrText;
  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("dmFormName \"Card57\"\n"), std::string::npos) << shown.stdoutText;

  ProgramRun refused = Sheet("tab \"Paper\"\ntype 2015 \"A4\"\nok\n", out);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.stderrText.find("sheet.ui:2: control 2015 is no field to type in"), std::string::npos)
      << refused.stderrText;
}

// 11x17 and A3 lie beyond the shipped printer's limits; with "Allow Scaling from Large Paper"
// on, as by default, the Paper tab lists them by their forms (11x17 under the system's name of
// its form, "Tabloid").  Chosen while "% of Normal Size" is 80, each asks (11014) to reset the
// scaling: OK prints the document at 100 % with "Print Document On" on, scaled to fit, A3 on A4
// (code 23) and 11x17 on the default paper, Letter (code 1); Cancel leaves every setting as it
// was.
TEST_F(UiHostTest, OversizePaperOnTheShippedModelAsksAndPrintsTheDocumentOnPaperItTakes) {
  data_ = TRV_DRIVER_DATA_FILE;
  const struct {
    const char* size;
    const char* code;
    const char* printedOn;
  } sizes[] = {{"A3", "22", "23"}, {"Tabloid", "21", "1"}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.size);
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(ok ? "OK" : "Cancel");
      const std::string out = dir_.File("oversize.dm");
      ProgramRun run =
          Sheet(std::string("tab \"Effects\"\ntype 6021 \"80\"\nleave 6021\ntab \"Paper\"\n") +
                    "expect-box 11014 answer=" + (ok ? "ok" : "cancel") + "\n" + "select 2015 \"" + s.size + "\"\nok\n",
                out);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      ProgramRun shown = Dump(out, true);
      ASSERT_EQ(shown.status, 0) << shown.stderrText;
      const std::vector<std::string> lines =
          ok ? std::vector<std::string>{std::string("key 260: = ") + s.code + "\n", "key 269: = 100\n",
                                        "key 270: = 1\n", "key 271: = 1\n",
                                        std::string("key 272: = ") + s.printedOn + "\n"}
             : std::vector<std::string>{"key 260: = 1\n", "key 269: = 80\n", "key 270: = 0\n"};
      for (const std::string& line : lines) {
        EXPECT_NE(shown.stdoutText.find("(763) " + line), std::string::npos) << line << shown.stdoutText;
      }
    }
  }
}

// A3 chosen on the Paper tab prints, in each language, the job that trvsettings' choice of A3
// prints: the A3 page, scaled to fit on A4.
TEST_F(UiHostTest, A3ChosenInTheSheetPrintsAsTrvsettingsChoiceOfItInEveryLanguage) {
  const std::string page =
      "start-doc name=Large\nstart-page\npath points=\"0,0 6814,0 6814,9720 0,9720\" close pen=0 width=12\n"
      "send-page\nend-doc\n";
  hostOptions_ = " --verbose";
  for (const char* data : {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS}) {
    SCOPED_TRACE(data);
    data_ = data;
    settingsData_ = data;
    const std::string out = dir_.File("a3.dm");
    ProgramRun run = Sheet("tab \"Paper\"\nselect 2015 \"A3\"\nok\n", out);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ProgramRun sheet = Print(out, page, data);
    ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
    EXPECT_NE(sheet.stdoutText.find("(11.69 x 16.54 inches, portrait)"), std::string::npos) << sheet.stdoutText;
    ProgramRun chosen = Print(ChosenDevMode({"paper=A3"}), page, data);
    ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
    EXPECT_EQ(sheet.stdoutText, chosen.stdoutText);
    EXPECT_TRUE(sheet.output == chosen.output) << "another job than trvsettings' choice of A3";
  }
}

// The shipped model's default source is "by paper type" (19); its source list offers the paper
// types after the trays, and opens showing the plain paper that picks the tray: the list's text
// carries ink in the snapshot.
TEST_F(UiHostTest, TheSourceListOpensShowingTheDefaultSource) {
  data_ = TRV_DRIVER_DATA_FILE;
  ProgramRun run = Sheet("tab \"Paper\"\nsnapshot \"source.png\"\ncancel\n", dir_.File("source.dm"),
                         "--snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  Picture picture;
  ASSERT_TRUE(ReadPicture(dir_.File("source.png"), &picture));
  // The list 2020 at (12, 132), 110 units wide: its text field left of the arrow button.
  const LONG left = kPageLeft + UnitsX(12) + 3;
  const LONG right = kPageLeft + UnitsX(12 + 110) - 22;
  const LONG top = kPageTop + UnitsY(132) + 3;
  int ink = 0;
  for (LONG y = top; y < top + 14; ++y) {
    for (LONG x = left; x < right; ++x) ink += picture.IsBlack(x, y) ? 1 : 0;
  }
  EXPECT_GT(ink, 20) << "the list shows a source";
}

// A font DIMM added on the device sheet writes its font-list file and the slots' printer data at
// once; Cancel on the sheet puts both back as they were: no value written, no list file left.
// OK keeps them.
TEST_F(UiHostTest, AFontDimmAddedOnACancelledDeviceSheetLeavesNoTrace) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string fonts = dir_.File("dimmfiles");
  std::filesystem::create_directories(fonts);
  std::ofstream(fonts + "/tallow.pfm", std::ios::binary) << fontfiletest::MakePfm(fontfiletest::PfmFields());
  auto listFiles = [] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(driverFolder_->Path())) {
      if (entry.path().extension() == ".qxd") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listFiles();
  const std::string add =
      "click 7047  # Font DIMM(s): Configure Font DIMMs opens\n"
      "click 7110  # Add...\n"
      "file-dialog \"tallow.pfm\" folder=" +
      fonts +
      "\n"
      "click 7201  # Browse...\n"
      "expect-box 13111\n"
      "ok          # Add Font DIMM\n"
      "ok          # the fonts Windows lacks\n"
      "ok          # Configure Font DIMMs\n";
  const std::string store = dir_.File("dimmstore");
  const std::string out = dir_.File("dimm.dm");
  ProgramRun cancelled = Sheet(add + "cancel\n", out, "--sheet device --store " + Quoted(store));
  ASSERT_EQ(cancelled.status, 0) << cancelled.stderrText;
  EXPECT_NE(cancelled.stdoutText.find("sheet cancel\n"), std::string::npos);
  EXPECT_EQ(cancelled.stdoutText.find("printer data"), std::string::npos) << cancelled.stdoutText;
  EXPECT_EQ(listFiles(), before);

  ProgramRun applied = Sheet(add + "ok\n", out, "--sheet device --store " + Quoted(store));
  ASSERT_EQ(applied.status, 0) << applied.stderrText;
  for (const char* value :
       {"printer data \"DIMMFonts1\"", "printer data \"DisabledMSDs\"", "printer data \"MassStorageFonts\""}) {
    EXPECT_NE(applied.stdoutText.find(value), std::string::npos) << value << "\n" << applied.stdoutText;
  }
  std::vector<std::string> after = listFiles();
  ASSERT_EQ(after.size(), before.size() + 1);
  for (const std::string& name : after) {
    if (std::find(before.begin(), before.end(), name) == before.end()) {
      std::filesystem::remove(driverFolder_->File(name));
    }
  }
}

// The lines of a ddfdump print that are not in the other print.
std::vector<std::string> LinesNotIn(const std::string& print, const std::string& other) {
  std::vector<std::string> lines, otherLines;
  std::istringstream in(print), otherIn(other);
  for (std::string line; std::getline(otherIn, line);) otherLines.push_back(line);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 14, "settings blob ") == 0) continue;  // its size follows the settings
    if (std::find(otherLines.begin(), otherLines.end(), line) == otherLines.end()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The document sample (tools/trvuihost/document.ui) played as print-sample plays it: the DEVMODE
// differs from the printer's default in what the script chose and in nothing else, the printer
// data holds the new watermark and the custom form; printed with the UI library's document
// events, the job carries the copies, the duplex binding, A4, two pages per sheet and the
// watermark on every sheet.
TEST_F(UiHostTest, TheDocumentSampleReachesTheDevModeThePrinterDataAndThePrintedJob) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string store = dir_.File("samplestore");
  const std::string out = dir_.File("document.dm");
  std::remove(out.c_str());
  ProgramRun run = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                               " --store " + Quoted(store) + " --snapshots " + Quoted(dir_.Path()) + " --counts " +
                               Quoted(root + "/tools/trvuihost/document.ui") + " " + Quoted(out),
                           out);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ExpectNothingLeftAndNothingCut(run);
  EXPECT_NE(run.stdoutText.find("form \"Card57\" 127000 x 177800 (0.001 mm)\n"), std::string::npos) << run.stdoutText;
  EXPECT_NE(run.stdoutText.find("printer data \"366\""), std::string::npos) << run.stdoutText;
  ProgramRun list = Dump(out + ".366", false);
  EXPECT_NE(list.stdoutText.find("key 384: = \"Sample Copy\"\n"), std::string::npos) << list.stdoutText;

  ProgramRun shown = Dump(out, true);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  ProgramRun initial = Dump(InputDevMode({}, "default.dm"), true);
  ASSERT_EQ(initial.status, 0) << initial.stderrText;
  const std::string v = "    GValueAttribute (763) key ";
  const std::string s = "    GStringAttribute (776) key ";
  std::vector<std::string> expected = {
      "dmOrientation 2",  // Landscape
      "dmPaperSize 9",    // A4's form
      "dmCopies 2",
      "dmDefaultSource 262",  // Tray 1 (tray 6) for the first page: a bin of its own
      "dmDuplex 2",           // both sides, bound on the long edge
      "dmFormName \"A4\"",
      v + "291: = 2",  // copies
      v + "258: = 6",  // the first page from Tray 1
      v + "263: = 1",  // the other pages from Tray 2
      v + "264: = 1",  // a different first page
      v + "921: = 1",  // the back cover follows Tray 2, chosen for all pages
      v + "923: = 6",  // the source chosen last
      v + "931: = 6",
      s + "261: = \"Bond\"",  // the paper type, chosen before the first page differed
      s + "262: = \"Bond\"",
      s + "605: = \"Bond\"",  // the media type of the first and the later pages the job prints
      s + "608: = \"Bond\"",
      v + "907: = 7",  // Tray 1's temperature for bond paper
      v + "285: = 1",  // the Custom dialog settled the units: inches
      v + "377: = 1",  // the Quick Set the sheet started from (trvsettings named it), now edited
      "      GValueAttribute (763) key 382: = 0",  // the watermark on every page
      "      GStringAttribute (776) key 383: = \"Sample Copy\"",
      v + "253: = 1",                              // long-edge binding
      v + "265: = 90",                             // landscape
      v + "280: = 23",                             // the booklet's paper, A4, kept after booklet was turned off
      "      GValueAttribute (763) key 266: = 2",  // 2 pages per sheet
      v + "260: = 23",                             // A4
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(LinesNotIn(shown.stdoutText, initial.stdoutText), expected) << shown.stdoutText;

  // Printed over the same store with the document events: four pages on two sheets.
  store_ = store;
  hostOptions_ = " --ui " + Quoted(UiLibrary());
  ProgramRun printed = Print(out, sheets::MarkerScript(4));
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  for (const char* part : {"@PJL SET QTY=2\r\n", "@PJL SET DUPLEX=ON\r\n", "@PJL SET BINDING=LONGEDGE\r\n",
                           "@PJL SET PAPER=A4\r\n", "\x1b&l26A"}) {
    EXPECT_NE(printed.output.find(part), std::string::npos) << part;
  }
  // The sheets are cut at the form-feed commands, not at every form-feed byte: the watermark's
  // downloaded font carries such bytes.
  std::vector<std::string> commands;
  ASSERT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(printed.output), &commands));
  std::vector<std::string> sheetBytes(1);
  for (const std::string& command : commands) {
    if (command == "\f") {
      sheetBytes.emplace_back();
    } else {
      sheetBytes.back() += command;
    }
  }
  sheetBytes.pop_back();  // after the last form feed: the job's end
  ASSERT_EQ(sheetBytes.size(), 2u);
  for (size_t i = 0; i < sheetBytes.size(); ++i) {
    SCOPED_TRACE(i);
    // The sheet reader cuts at every form-feed byte, font data's too: the pieces of one sheet
    // together hold its pages.
    std::vector<sheets::PlacedPage> pages;
    for (const sheets::Sheet& piece : sheets::ReadSheets(sheetBytes[i] + "\f")) {
      pages.insert(pages.end(), piece.pages.begin(), piece.pages.end());
    }
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].number, int(2 * i + 1));
    EXPECT_EQ(pages[1].number, int(2 * i + 2));
  }
  const std::vector<PageText> texts = TextByPage(printed.output);
  ASSERT_EQ(texts.size(), 2u);
  for (const PageText& sheet : texts) EXPECT_NE(sheet.text.find("SampleCopy"), std::string::npos) << sheet.text;

  // Each picture has its dialog's size: a sheet of 252 x 230 units with its tabs and buttons, or
  // a dialog's own units.
  const LONG sheetHeight = kPageTop + UnitsY(230) + 6 + 23 + 6;
  const struct {
    const char* file;
    LONG width, height;
  } pictures[] = {{"basics.png", UnitsX(252) + 12, sheetHeight},  {"paper.png", UnitsX(252) + 12, sheetHeight},
                  {"effects.png", UnitsX(252) + 12, sheetHeight}, {"finishing.png", UnitsX(252) + 12, sheetHeight},
                  {"about.png", UnitsX(280), UnitsY(168)},        {"custom-size.png", UnitsX(200), UnitsY(132)},
                  {"details.png", UnitsX(300), UnitsY(228)},      {"watermark-details.png", UnitsX(320), UnitsY(204)}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.file);
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_.File(p.file), &picture));
    EXPECT_EQ(picture.width, p.width);
    EXPECT_EQ(picture.height, p.height);
  }
  // Details shows what the job gets: the presets' edge smoothing (MEDIUM) as "On" (9013 at 166,
  // 90), not "Off" (9014 at 210, 90); a radio button is round, its box's corner the dialog's
  // grey and its dot black.
  EXPECT_NE(printed.output.find("@PJL SET VELMAR=MEDIUM\r\n"), std::string::npos);
  Picture details;
  ASSERT_TRUE(ReadPicture(dir_.File("details.png"), &details));
  auto dot = [](LONG x, LONG y) {
    return POINTL{UnitsX(x) + 6, UnitsY(y) + (UnitsY(y + 10) - UnitsY(y) - 13) / 2 + 6};
  };
  const POINTL on = dot(166, 90), off = dot(210, 90);
  EXPECT_TRUE(details.IsBlack(on.x, on.y));
  EXPECT_TRUE(details.IsWhite(off.x, off.y));
  for (POINTL corner : {POINTL{on.x - 6, on.y - 6}, POINTL{on.x + 6, on.y + 6}, POINTL{off.x - 6, off.y + 6}}) {
    EXPECT_FALSE(details.IsBlack(corner.x, corner.y) || details.IsWhite(corner.x, corner.y))
        << corner.x << "," << corner.y;
  }
}

// The device sample (tools/trvuihost/device.ui): item 365 holds the chosen model, memory and
// optional tray, and the font DIMM is named in printer data; the store's default DEVMODE is the
// one the sheet published, which a document sheet opened afterwards starts from.  That sheet
// offers the new tray in its source list and draws the tray's overlay in the illustration,
// where a printer without it shows none.
TEST_F(UiHostTest, TheDeviceSampleConfiguresThePrinterTheDocumentSheetShows) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string store = dir_.File("devicestore");
  const std::string out = dir_.File("device.dm");
  std::remove(out.c_str());
  ProgramRun run = Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                               " --sheet device --store " + Quoted(store) + " --snapshots " + Quoted(dir_.Path()) +
                               " --counts " + Quoted(root + "/tools/trvuihost/device.ui") + " " + Quoted(out),
                           out);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ExpectNothingLeftAndNothingCut(run);
  ProgramRun options = Dump(out + ".365", false);
  ASSERT_EQ(options.status, 0) << options.stderrText;
  for (const char* line : {"GValueAttribute (763) key 927: = 8003\n", "GValueAttribute (763) key 307: = 2240\n",
                           "GValueAttribute (763) key 308: = 1\n", "GStringAttribute (776) key 315: = \"XXXX2\"\n"}) {
    EXPECT_NE(options.stdoutText.find(line), std::string::npos) << line << "\n" << options.stdoutText;
  }
  EXPECT_NE(run.stdoutText.find("printer data \"DIMMFonts1\""), std::string::npos) << run.stdoutText;
  // The DIMM's font list lies in the driver folder, where the next tests need none.
  std::ifstream named(out + ".DIMMFonts1", std::ios::binary);
  std::string listName;
  for (char16_t unit = 0; named.read(reinterpret_cast<char*>(&unit), 2) && unit != 0;) listName += char(unit);
  ASSERT_FALSE(listName.empty());
  EXPECT_TRUE(std::filesystem::remove(driverFolder_->File(listName))) << listName;

  // A document sheet over the store opens with the published default and lists the new tray.
  const std::string opened = dir_.File("opened.dm");
  const std::string tray = "tab \"Paper\"\nselect 2020 \"Tray 3\"\nsnapshot \"tray3.png\"\ncancel\n";
  ProgramRun document = Sheet(tray, opened, "--store " + Quoted(store) + " --snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(document.status, 0) << document.stderrText;
  EXPECT_EQ(document.output, FileBytes(out)) << "the sheet starts from the store's default";
  ProgramRun plain =
      Sheet("tab \"Paper\"\nsnapshot \"plain.png\"\ncancel\n", opened, "--snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  ProgramRun missing = Sheet(tray, opened);
  EXPECT_NE(missing.stderrText.find("no item \"Tray 3\" in control 2020"), std::string::npos) << missing.stderrText;

  // The illustration (150 x 165 pixels) stands centred in 2021 (138, 38, 104 x 106 units); the
  // 250-sheet tray's part of it spans (24, 126) to (126, 152) of the picture.
  Picture withTray, without;
  ASSERT_TRUE(ReadPicture(dir_.File("tray3.png"), &withTray));
  ASSERT_TRUE(ReadPicture(dir_.File("plain.png"), &without));
  const LONG originX = kPageLeft + UnitsX(138) + (UnitsX(104) - 150) / 2;
  const LONG originY = kPageTop + UnitsY(38) + (UnitsY(106) - 165) / 2;
  int differing = 0;
  for (LONG y = 130; y < 150; y += 4) {
    for (LONG x = 30; x < 120; x += 10) {
      const size_t at = size_t((originY + y) * withTray.width + originX + x) * 3;
      differing += std::equal(&withTray.pixels[at], &withTray.pixels[at] + 3, &without.pixels[at]) ? 0 : 1;
    }
  }
  EXPECT_GT(differing, 20) << "the tray's overlay shows in its rectangle";

  // The long statics of the DIMM dialogs wrap: ink on a second line inside each control, below
  // the first line's height (13 pixels).
  const struct {
    const char* file;
    LONG x, y, cx, cy;
  } statics[] = {{"font-dimms.png", 7, 7, 246, 24},
                 {"add-dimm.png", 7, 7, 226, 24},
                 {"dimm-errors.png", 7, 7, 246, 16},
                 {"dimm-errors.png", 7, 66, 246, 16},
                 {"dimm-errors.png", 7, 125, 246, 16}};
  for (const auto& text : statics) {
    SCOPED_TRACE(std::string(text.file) + " at " + std::to_string(text.y));
    Picture picture;
    ASSERT_TRUE(ReadPicture(dir_.File(text.file), &picture));
    int ink = 0;
    for (LONG y = UnitsY(text.y) + 14; y < UnitsY(text.y + text.cy); ++y) {
      for (LONG x = UnitsX(text.x); x < UnitsX(text.x + text.cx); ++x) ink += picture.IsBlack(x, y) ? 1 : 0;
    }
    EXPECT_GT(ink, 30);
  }
}

// Both tools take the machine's code pages alike: each ANSI page with its OEM page, the
// double-byte pages too; a pair the platform cannot convert (ASMO 708, an Arabic page of DOS
// that neither the C library nor a table of ours holds) is refused by both with the same words,
// and so is a page alone.
TEST_F(UiHostTest, BothToolsTakeEachAnsiPageWithItsOemPage) {
  const std::string out = dir_.File("pages.dm");
  for (const char* pages : {"1250,852", "1251,866", "1252,850", "1253,737", "1254,857", "1255,862", "1256,720",
                            "1257,775", "1258,1258", "874,874", "932,932", "936,936", "949,949", "950,950"}) {
    SCOPED_TRACE(pages);
    ProgramRun sheet = Sheet("cancel\n", out, std::string("--code-pages ") + pages);
    EXPECT_EQ(sheet.status, 0) << sheet.stderrText;
    hostOptions_ = std::string(" --code-pages ") + pages;
    ProgramRun printed = Print("", sheets::MarkerScript(1));
    EXPECT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_FALSE(printed.output.empty());
  }
  ProgramRun sheet = Sheet("cancel\n", out, "--code-pages 1256,708");
  EXPECT_EQ(sheet.status, 2);
  EXPECT_NE(sheet.stderrText.find("the code pages 1256,708 cannot be converted"), std::string::npos)
      << sheet.stderrText;
  hostOptions_ = " --code-pages 1256,708";
  ProgramRun printed = Print("", sheets::MarkerScript(1));
  EXPECT_EQ(printed.status, 2);
  EXPECT_NE(printed.stderrText.find("the code pages 1256,708 cannot be converted"), std::string::npos)
      << printed.stderrText;
  hostOptions_ = " --code-pages 1251";
  printed = Print("", sheets::MarkerScript(1));
  EXPECT_EQ(printed.status, 2);
  EXPECT_NE(printed.stderrText.find("--code-pages takes two code pages ANSI,OEM"), std::string::npos)
      << printed.stderrText;
}

// A folder under `base` whose path is `length` characters long (UTF-16 units, as the sheets
// show it): folders of plain names below `base` until it is.
std::string FolderOfLength(const std::string& base, size_t length) {
  std::string folder = base;
  for (size_t have = Utf8ToUtf16(folder).size(); have < length; have = Utf8ToUtf16(folder).size()) {
    if (length - have < 2) {
      folder += 'x';
      continue;
    }
    folder += "/" + std::string(std::min<size_t>(length - have - 1, 40), 'f');
  }
  return folder;
}

// The device and document samples played and their job printed in reverse order, with the
// driver folder, the samples' folder (the font DIMM's files beside device.ui), the printer's
// store and the temporary folder named with "ü" and "日本", give what the same runs give from
// ASCII folders: the same DEVMODE and the same job, whose font DIMM was read from its list file
// and whose pages were held in files of the temporary folder.  The DIMM's folder is 200
// characters long: the Add Font DIMM dialog shows it compacted, and no label is cut.
TEST_F(UiHostTest, TheSamplesPrintFromFoldersNamedBeyondAsciiAsFromAsciiOnes) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string shipped = std::string(TRV_FIXTURES) + "/../../tools";
  struct Outcome {
    std::string devmode;
    std::string job;
  };
  auto play = [&](const std::string& name) {
    SCOPED_TRACE(name);
    Outcome outcome;
    const std::string base = dir_.File(name);
    const std::string driver = base + "/driver " + name, store = base + "/store " + name;
    const std::string temp = base + "/temp " + name;
    const std::string samples = FolderOfLength(base + "/samples " + name, 200 - 5);
    std::filesystem::create_directories(samples + "/dimm");
    std::filesystem::create_directories(driver);
    std::filesystem::create_directories(temp);
    PlaceInFolder(UiLibrary(), driver);
    PlaceInFolder(driverFolder_->File("TRVRES.DLL"), driver);
    for (const char* file :
         {"trvuihost/device.ui", "trvuihost/document.ui", "trvhost/sample.trv", "trvhost/sample.png"}) {
      std::filesystem::copy_file(shipped + "/" + file, samples + "/" + std::filesystem::path(file).filename().string());
    }
    for (const char* font : {"brisk.pfm", "tallow.pfm"}) {
      std::filesystem::copy_file(shipped + "/trvuihost/dimm/" + font, samples + "/dimm/" + font);
    }
    EXPECT_GE(Utf8ToUtf16(samples + "/dimm").size(), 200u);

    const std::string host = "TMPDIR=" + Quoted(temp) + " " + Quoted(TRV_UIHOST_PROGRAM) + " --ui " +
                             Quoted(driver + "/libtrvuie.so") + " --data " + Quoted(data_) + " --store " +
                             Quoted(store) + " --clock " + kClock + " --snapshots " + Quoted(base) + " --counts ";
    const std::string devmode = base + "/document.dm";
    ProgramRun device =
        Execute(host + "--sheet device " + Quoted(samples + "/device.ui") + " " + Quoted(base + "/device.dm"), "");
    EXPECT_EQ(device.status, 0) << device.stderrText;
    ExpectNothingLeftAndNothingCut(device);
    EXPECT_NE(device.stdoutText.find("printer data \"DIMMFonts1\""), std::string::npos) << device.stdoutText;
    ProgramRun document = Execute(host + Quoted(samples + "/document.ui") + " " + Quoted(devmode), devmode);
    EXPECT_EQ(document.status, 0) << document.stderrText;
    ExpectNothingLeftAndNothingCut(document);
    outcome.devmode = document.output;

    const std::string reversed = base + "/reversed.dm";
    ProgramRun chosen = Choose({"reverse-order=1"}, reversed, devmode);
    EXPECT_EQ(chosen.status, 0) << chosen.stderrText;
    const std::string job = base + "/sample.prn";
    ProgramRun printed =
        Execute("TMPDIR=" + Quoted(temp) + " " + Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) +
                    " --data " + Quoted(data_) + " --store " + Quoted(store) + " --devmode " + Quoted(reversed) +
                    " --ui " + Quoted(driver + "/libtrvuie.so") + " --clock " + kClock + " --tz-bias 0 " +
                    Quoted(samples + "/sample.trv") + " " + Quoted(job),
                job);
    EXPECT_EQ(printed.status, 0) << printed.stderrText;
    outcome.job = printed.output;
    // The held pages' files went with the job.
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    return outcome;
  };
  const Outcome ascii = play("plain");
  ASSERT_GT(ascii.job.size(), 1000u);
  ASSERT_FALSE(ascii.devmode.empty());
  for (const char* name : {"Ordner \u00fc", "\u65e5\u672c"}) {
    const Outcome beyond = play(name);
    EXPECT_TRUE(beyond.devmode == ascii.devmode) << name;
    EXPECT_TRUE(beyond.job == ascii.job) << name << ": " << beyond.job.size() << " bytes, from ASCII folders "
                                         << ascii.job.size();
  }
}

namespace {

// The Paper tab's preview (1070 at 138, 148, 104 x 40 units) names Legal under its sheet whole:
// the label's box shows both its side borders (columns of black as tall as the text) inside the
// control, so no part of "8.5 by 14 inches" is cut at either edge.
TEST_F(UiHostTest, ThePreviewsLabelForLegalReadsWholeInsideThePreview) {
  data_ = TRV_DRIVER_DATA_FILE;
  const std::string out = dir_.File("legal.dm");
  ProgramRun run = Sheet("tab \"Paper\"\nselect 2015 \"Legal\"\nsnapshot \"legal.png\"\ncancel\n", out,
                         "--snapshots " + Quoted(dir_.Path()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("is cut"), std::string::npos) << run.stderrText;
  Picture picture;
  ASSERT_TRUE(ReadPicture(dir_.File("legal.png"), &picture));
  const LONG left = kPageLeft + UnitsX(138), right = kPageLeft + UnitsX(138 + 104);
  const LONG bottom = kPageTop + UnitsY(148 + 40);
  // The columns of the label's rows (the control's lowest 20 pixels) black over 13 rows or more.
  std::vector<LONG> borders;
  for (LONG x = left; x < right; ++x) {
    int black = 0;
    for (LONG y = bottom - 20; y < bottom; ++y) black += picture.IsBlack(x, y) ? 1 : 0;
    if (black >= 13) borders.push_back(x);
  }
  ASSERT_GE(borders.size(), 2u);
  // Text of 16 characters lies between them: a box at least 60 pixels wide.
  EXPECT_GE(borders.back() - borders.front(), 60);
}

// A click on the preview's sheet turns it.  A click at 45, 30 in the control lands where only
// the landscape sheet of Letter lies: it turns the sheet back only when the preview was painted
// after the turn before, as a user aims at what the screen shows.
TEST_F(UiHostTest, AClickOnThePreviewAimsAtThePictureTheLastClickLeft) {
  data_ = TRV_DRIVER_DATA_FILE;
  struct Case {
    const char* clicks;
    const char* orientation;
  };
  const Case cases[] = {
      {"click-at 1070 20 20\n", "dmOrientation 2\n"},
      {"click-at 1070 45 30\n", "dmOrientation 1\n"},
      {"click-at 1070 20 20\nclick-at 1070 45 30\n", "dmOrientation 1\n"},
      // Back in portrait the point lies beside the sheet again.
      {"click-at 1070 20 20\nclick-at 1070 45 30\nclick-at 1070 45 30\n", "dmOrientation 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks);
    const std::string out = dir_.File("turned.dm");
    ProgramRun run = Sheet(std::string("tab \"Paper\"\n") + c.clicks + "ok\n", out);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ProgramRun shown = Dump(out, true);
    EXPECT_NE(shown.stdoutText.find(c.orientation), std::string::npos) << shown.stdoutText;
  }
}

}  // namespace
