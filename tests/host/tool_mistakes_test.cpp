// The mistakes a new user makes with the tools, and what each meets: one line that says what was
// wrong and what to do, the exit status of its group in the tool's --help (2 a mistake of usage,
// of the script or of OUT; 3 a driver or printer that cannot be set up), and nothing written
// where nothing was meant.  What is no mistake (an escape the driver refuses, a DEVMODE whose
// settings cannot be read) goes on and says so.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kClock = "1767225600000";
constexpr const char* kBlankJob = "start-doc\nstart-page\nsend-page\nend-doc\n";
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kTypeOneFace = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ToolMistakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fonts by family are looked up among a few known faces only, so that the nearest names are
    // the same on every machine: DejaVu Sans, its bold face, and a Type 1 face when there is one.
    std::filesystem::create_directory(dir_.File("fonts"));
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      std::filesystem::copy_file(std::string(kFontFolder) + "/" + face, dir_.File("fonts/") + face);
    }
    std::error_code missing;
    typeOne_ = std::filesystem::copy_file(kTypeOneFace, dir_.File("fonts/NimbusRoman-Regular.t1"), missing);
    // Arial stands for its metric twin as the desktop's configuration has it (there Liberation
    // Sans; here the one face there is).
    Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + dir_.File("fonts") + "</dir>\n<cachedir>" +
                            dir_.File("fontcache") +
                            "</cachedir>\n<alias binding=\"same\"><family>Arial</family><accept><family>DejaVu Sans"
                            "</family></accept></alias>\n</fontconfig>\n");
  }

  Outcome Shell(const std::string& command) {
    const std::string full = "cd " + Quoted(dir_.Path()) + " && FONTCONFIG_FILE=" + Quoted(dir_.File("fonts.conf")) +
                             " " + command + " >" + Quoted(dir_.File("stdout")) + " 2>" + Quoted(dir_.File("stderr"));
    const int raw = std::system(full.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = FileBytes(dir_.File("stdout"));
    outcome.err = FileBytes(dir_.File("stderr"));
    return outcome;
  }
  // trvhost with the library and model of the build; a later --data takes the model's place.
  std::string Host(const std::string& options) {
    return Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
           Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock + " " + options;
  }
  std::string UiHost(const std::string& options) {
    return Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) +
           " " + options;
  }
  std::string Settings(const std::string& options) {
    return Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + options;
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.File(name), std::ios::binary) << text;
    return dir_.File(name);
  }
  // A one-page job drawing a line of text in the font.
  std::string TextJob(const std::string& name, const std::string& font) {
    return Write(name, "start-doc\nstart-page\ntext \"Hamburgefonts\" x=300 y=600 size=200 font=\"" + font +
                           "\"\nsend-page\nend-doc\n");
  }

  TempDir dir_{"toolmistakes"};
  bool typeOne_ = false;
};

TEST_F(ToolMistakesTest, EachMistakeSaysWhatWasWrongWithTheStatusOfItsGroup) {
  const std::string out = dir_.File("job.prn");
  const std::string blank = Write("blank.trv", kBlankJob);
  const std::string picture = dir_.File("picture.png");
  std::filesystem::copy_file(std::string(TRV_FIXTURES) + "/../../tools/trvhost/sample.png", picture);
  const std::string drawing = Write("drawing.trv",
                                    "start-doc\nstart-page\nbitmap file=\"picture.png\" x=0 y=0\n"
                                    "send-page\nend-doc\n");
  ASSERT_EQ(Shell(Settings(Quoted(dir_.File("good.dm")) + " copies=2")).status, 0);
  const std::string folder = dir_.File("folder");
  std::filesystem::create_directory(folder);
  const std::string okSheet = Write("ok.ui", "ok\n");
  // A printer's store damaged after it was written (its header overwritten).
  const std::string damagedStore = dir_.File("damaged-store");
  ASSERT_EQ(Shell(Settings("--store " + Quoted(damagedStore) + " printer.duplex-unit=1")).status, 0);
  const std::string storeFile = damagedStore + "/Corvane%209100.trvstore";
  std::string storeBytes = FileBytes(storeFile);
  ASSERT_GT(storeBytes.size(), 60u);
  storeBytes.replace(20, 40, 40, '\xaa');
  std::ofstream(storeFile, std::ios::binary) << storeBytes;
  // The printer models the build wrote beside the tools, named whole from this test's folder.
  const std::string models =
      std::filesystem::canonical(std::filesystem::path(TRV_SETTINGS_PROGRAM).parent_path()).string() + "/data";
  const std::string emptyModel = Write("empty.ddf", "");
  // Watermarks the settings choose: one of the printer's own, and one its list lacks (made in a
  // sheet with another store).
  const std::string confidential = dir_.File("confidential.dm");
  const std::string nowhere = dir_.File("nowhere.dm");
  ASSERT_EQ(Shell(Settings(Quoted(confidential) + " 364/379/382=0 364/379/383=Confidential")).status, 0);
  ASSERT_EQ(Shell(Settings(Quoted(nowhere) + " 364/379/382=0 364/379/383=Nowhere")).status, 0);
  Write("myrend.so", "");
  const std::string cutModel = Write("cut.ddf", FileBytes(TRV_DRIVER_DATA_FILE).substr(0, 600));
  struct Mistake {
    const char* what;
    std::string command;
    int status;
    std::string message;
    std::string untouched;  // a file the run must leave as it was ("" when it was not there)
  };
  std::vector<Mistake> mistakes = {
      {"OUT forgotten before the settings", Settings("orientation=landscape"), 2,
       "trvsettings: OUT \"orientation=landscape\" reads as a setting: name the DEVMODE file first",
       "orientation=landscape"},
      {"a script with nothing but comments",
       Host(Quoted(Write("notes.trv", "# to do\n\n   # later\n")) + " " + Quoted(out)), 2,
       "notes.trv: the script has no commands", "job.prn"},
      {"an empty script", Host(Quoted(Write("empty.trv", "")) + " " + Quoted(out)), 2, "the script has no commands",
       "job.prn"},
      {"a script as the printer model", Host("--data " + Quoted(blank) + " " + Quoted(blank) + " " + Quoted(out)), 3,
       "the driver made no PDEV of the driver data file " + blank, "job.prn"},
      {"a colour setting on the monochrome model", Settings(Quoted(dir_.File("colour.dm")) + " 364/297=0"), 2,
       "hold no value at 364/297 (trvsettings --show on a DEVMODE of it lists its key paths; the colour settings are "
       "those of the colour models, --data " +
           models + "/corvane9100-pclxl-colour.ddf or " + models + "/corvane9100-ps-colour.ddf)",
       "colour.dm"},
      {"an empty driver data file", Host("--data " + Quoted(emptyModel) + " " + Quoted(blank) + " " + Quoted(out)), 3,
       "trvhost: the driver data file " + emptyModel +
           " is empty: it holds no printer model (mkddf writes one); the printer models are " + models +
           "/corvane9100-pclxl-colour.ddf, ",
       "job.prn"},
      {"a driver data file cut short", Host("--data " + Quoted(cutModel) + " " + Quoted(blank) + " " + Quoted(out)), 3,
       "(DrvEnablePDEV failed with Win32 error 122 (ERROR_INSUFFICIENT_BUFFER)): the driver data file is cut or "
       "damaged (ddfdump " +
           cutModel + " names the byte where it stops)",
       "job.prn"},
      {"a bare name of no model", Host("--data corvane.ddf " + Quoted(blank) + " " + Quoted(out)), 3,
       "trvhost: no driver data file corvane.ddf: No such file or directory; the printer models are " + models +
           "/corvane9100-pclxl-colour.ddf, ",
       "job.prn"},
      {"an empty picture",
       Host(Quoted(Write("empty-picture.trv",
                         "start-doc\nstart-page\nbitmap file=\"empty.png\" x=0 y=0\nsend-page\nend-doc\n")) +
            " " + Quoted(out)),
       2, "empty-picture.trv:3: cannot read PNG \"" + Write("empty.png", "") + "\": the file is empty, no PNG picture",
       "job.prn"},
      {"--ui naming no file", Host("--ui libtrvuie.so " + Quoted(blank) + " " + Quoted(out)), 3,
       "trvhost: cannot load the UI library " + dir_.File("libtrvuie.so") +
           ": there is no such file (No such file or directory); --ui takes the path of libtrvuie.so from the "
           "current folder",
       "job.prn"},
      {"trvhost's --store naming a file",
       Host("--store " + Quoted(blank) + " " + Quoted(Write("other.trv", kBlankJob)) + " " + Quoted(out)), 2,
       "trvhost: the store " + blank + " is not a folder: --store takes a folder, made when missing", "blank.trv"},
      {"trvsettings' --store naming a file", Settings("--store " + Quoted(blank) + " printer.duplex-unit=1"), 2,
       "trvsettings: the store " + blank + " is not a folder: --store takes a folder, made when missing", "blank.trv"},
      {"trvuihost's --store naming a file",
       UiHost("--store " + Quoted(blank) + " " + Quoted(okSheet) + " " + Quoted(dir_.File("sheet.dm"))), 2,
       "trvuihost: the store " + blank + " is not a folder: --store takes a folder, made when missing", "sheet.dm"},
      {"an empty printer name", Host("--printer '' " + Quoted(blank) + " " + Quoted(out)), 2,
       "trvhost: --printer takes a name that is not empty", "job.prn"},
      {"trvsettings' empty printer name", Settings("--printer '' " + Quoted(dir_.File("named.dm")) + " copies=2"), 2,
       "trvsettings: --printer takes a name that is not empty", "named.dm"},
      {"a mistyped family", Host(Quoted(TextJob("typo.trv", "DejaVu Snas")) + " " + Quoted(out)), 2,
       "typo.trv:3: cannot use the font \"DejaVu Snas\": no installed font family has this name; the nearest are "
       "\"DejaVu Sans\"",
       "job.prn"},
      {"a style in the family's name", Host(Quoted(TextJob("style.trv", "DejaVu Sans Bold")) + " " + Quoted(out)), 2,
       "a style goes after a colon, \"DejaVu Sans:bold\"", "job.prn"},
      {"a style fontconfig does not read", Host(Quoted(TextJob("badstyle.trv", ":bold")) + " " + Quoted(out)), 2,
       "not a family with a style as fontconfig writes it", "job.prn"},
      {"an unknown quick set", Settings("--store " + Quoted(dir_.File("store")) + " printer.quick-set=Nonexistent"), 2,
       "the printer has no quick set \"Nonexistent\"; its quick sets are \"Two-Sided Printing\", \"Draft Quality\"",
       ""},
      {"a clock that is no number", Host("--clock abc " + Quoted(blank) + " " + Quoted(out)), 2,
       "trvhost: --clock takes whole milliseconds since 1970-01-01 UTC, not 'abc'", "job.prn"},
      {"a word too many", Host(Quoted(blank) + " " + Quoted(out) + " extra"), 2,
       "trvhost: a SCRIPT and an OUT are wanted; 3 were given", "job.prn"},
      {"OUT forgotten in trvhost", Host(Quoted(blank)), 2, "trvhost: a SCRIPT and an OUT are wanted; 1 was given", ""},
      {"OUT is the picture the script draws", Host(Quoted(drawing) + " " + Quoted(picture)), 2,
       "OUT " + picture + " is the same file as " + picture + ", which " + drawing + ":3 draws with", "picture.png"},
      {"OUT is a folder", Host(Quoted(blank) + " " + Quoted(folder)), 2,
       "trvhost: cannot write " + folder + ": it is a folder, not a file", "folder"},
      {"trvsettings' OUT is a folder", Settings(Quoted(folder) + " copies=2"), 2,
       "trvsettings: cannot write " + folder + ": it is a folder, not a file", "folder"},
      {"a script saved in Latin-1",
       Host(Quoted(Write("latin1.trv",
                         "start-doc\nstart-page\ntext \"Gr\xf6\xdf"
                         "e\" x=300 y=600\nsend-page\nend-doc\n")) +
            " " + Quoted(out)),
       2, "latin1.trv:3: the line is not UTF-8 text (byte 0xF6 at column 9); save the script as UTF-8", "job.prn"},
      {"a UI script saved in Latin-1",
       UiHost(Quoted(Write("latin1.ui",
                           "tab \"Gr\xf6\xdf"
                           "e\"\nok\n")) +
              " " + Quoted(dir_.File("sheet.dm"))),
       2, "trvuihost: " + dir_.File("latin1.ui") + ":1: the line is not UTF-8 text (byte 0xF6 at column 8)",
       "sheet.dm"},
      {"a misspelt style", Host(Quoted(TextJob("bolt.trv", "DejaVu Sans:bolt")) + " " + Quoted(out)), 2,
       "bolt.trv:3: cannot use the font \"DejaVu Sans:bolt\": the style \"bolt\" is unknown to fontconfig", "job.prn"},
      {"an extension installed without a store", UiHost("--install-extension QXPAGE.DLL"), 2,
       "trvuihost: an extension's installation is kept in a printer's store: name it with --store DIR", ""},
      {"trvuihost's OUT in a folder that is not there",
       UiHost(Quoted(okSheet) + " " + Quoted(dir_.File("missing/sheet.dm"))), 2,
       "trvuihost: cannot write " + dir_.File("missing/sheet.dm") + ": there is no folder " + dir_.File("missing"),
       "missing"},
      {"a folder as a picture",
       Host(Quoted(Write("folder-picture.trv",
                         "start-doc\nstart-page\nbitmap file=\"folder\" x=0 y=0\nsend-page\nend-doc\n")) +
            " " + Quoted(out)),
       2, "folder-picture.trv:3: cannot read PNG \"" + folder + "\": it is a folder, not a file", "job.prn"},
      {"a damaged printer's store in trvuihost",
       UiHost("--store " + Quoted(damagedStore) + " " + Quoted(okSheet) + " " + Quoted(dir_.File("sheet.dm"))), 2,
       "trvuihost: cannot read the printer's store " + storeFile + "; nothing written", "sheet.dm"},
      {"OUT /dev/fd/3 without a descriptor 3", Host(Quoted(blank) + " /dev/fd/3 3>&-"), 2,
       "trvhost: cannot write /dev/fd/3: no descriptor 3 was open when trvhost started: open it for writing (3>FILE, "
       "3>>FILE) or name a file as OUT",
       ""},
      {"OUT /dev/stdout with standard output closed",
       "bash " + Quoted(Write("closed.sh", Host(Quoted(blank) + " /dev/stdout") + " >&-\n")), 2,
       "trvhost: cannot write /dev/stdout: standard output was closed when trvhost started (>&-): give it one (> FILE, "
       "| lp) or name a file as OUT",
       ""},
      {"a library in the current folder named without ./",
       Host("--driver myrend.so " + Quoted(blank) + " " + Quoted(out)), 3,
       "; a --driver name without a slash is looked for on the library path (LD_LIBRARY_PATH, then the system's "
       "library folders), not in the current folder, where myrend.so lies: name a file in the current folder as "
       "./myrend.so",
       "job.prn"},
      {"a watermark the printer's list lacks, played with --ui",
       Host("--ui " + Quoted(TRV_UIE_LIBRARY) + " --devmode " + Quoted(nowhere) + " " + Quoted(blank) + " " +
            Quoted(out)),
       0,
       "trvhost: the UI library of --ui " + std::string(TRV_UIE_LIBRARY) +
           " ran its document events but drew no watermark: it draws only those in the printer's list (it says above "
           "when the list lacks this one); a watermark made in a sheet is in the list of that sheet's --store: play "
           "the job with the same --store",
       ""},
      {"a watermark played without --ui",
       Host("--devmode " + Quoted(confidential) + " " + Quoted(blank) + " " + Quoted(out)), 0,
       "(watermark): the settings choose the watermark \"Confidential\", which the UI library draws through its "
       "document events; none was drawn on page 1, so the job prints without it\ntrvhost: no UI library was given: "
       "play the job with --ui ",
       ""},
      {"a DEVMODE read as an object stream", Quoted(TRV_DDFDUMP_PROGRAM) + " " + Quoted(dir_.File("good.dm")), 1,
       "; it reads as a DEVMODE: ddfdump --devmode " + dir_.File("good.dm"), "good.dm"},
  };
  if (typeOne_) {
    mistakes.push_back({"a family of Type 1 faces",
                        Host(Quoted(TextJob("type1.trv", "Nimbus Roman")) + " " + Quoted(out)), 2,
                        "cannot use the font \"Nimbus Roman\": fontconfig lists the family's faces as Type 1 fonts, "
                        "not TrueType or OpenType",
                        "job.prn"});
  }
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.what);
    const std::string path = mistake.untouched.empty() ? std::string() : dir_.File(mistake.untouched);
    const bool existed = !path.empty() && std::filesystem::exists(path);
    const std::string before = existed ? FileBytes(path) : std::string();
    const Outcome run = Shell(mistake.command);
    EXPECT_EQ(run.status, mistake.status) << run.err;
    EXPECT_NE(run.err.find(mistake.message), std::string::npos) << run.err;
    if (path.empty()) continue;
    EXPECT_EQ(std::filesystem::exists(path), existed);
    if (existed) {
      EXPECT_EQ(FileBytes(path), before);
    }
  }
}

TEST_F(ToolMistakesTest, WhatIsNoMistakeGoesOnAndSaysSo) {
  const std::string out = dir_.File("job.prn");
  // An application that gets 0 from an escape goes on with its document: so does the job.
  const Outcome escaped = Shell(Host(Quoted(Write("escape.trv",
                                                  "start-doc\nstart-page\nescape code=21\nsend-page\n"
                                                  "end-doc\n")) +
                                     " " + Quoted(out)));
  EXPECT_EQ(escaped.status, 0) << escaped.err;
  EXPECT_NE(escaped.err.find("escape.trv:3: escape 21 was refused with Win32 error 87 (ERROR_INVALID_PARAMETER); "
                             "the job goes on"),
            std::string::npos)
      << escaped.err;
  const std::string withEscape = FileBytes(out);
  ASSERT_EQ(Shell(Host(Quoted(Write("plain.trv", kBlankJob)) + " " + Quoted(out))).status, 0);
  EXPECT_EQ(withEscape, FileBytes(out)) << "the refused escape sends nothing";

  // A DEVMODE whose settings blob the driver cannot read prints with the printer's default
  // settings under its public fields, and the driver's warning says so.
  const std::string good = dir_.File("good.dm");
  ASSERT_EQ(Shell(Settings(Quoted(good) + " orientation=landscape")).status, 0);
  std::string bytes = FileBytes(good);
  ASSERT_EQ(bytes.size(), 1172u);
  // The blob starts at byte 270 of the private part; its middle is overwritten.
  bytes.replace(300, 300, 300, '\xaa');
  const std::string damaged = Write("damaged.dm", bytes);
  const Outcome warned =
      Shell(Host("--devmode " + Quoted(damaged) + " " + Quoted(dir_.File("plain.trv")) + " " + Quoted(out)));
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.err.find("trvhost: driver: warning 622 (devmode): the DEVMODE's settings blob cannot be read; the "
                            "printer's default settings stand in for it"),
            std::string::npos)
      << warned.err;
  // The sheets open it as the job does, with the UI library's own warning.
  const Outcome opened = Shell(UiHost("--devmode " + Quoted(damaged) + " " + Quoted(Write("opened.ui", "ok\n")) + " " +
                                      Quoted(dir_.File("opened.dm"))));
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.err.find("trvuihost: driver: TRVUIE: warning 622 (devmode): the DEVMODE's settings blob cannot be "
                            "read; the printer's default settings stand in for it"),
            std::string::npos)
      << opened.err;
  // The sound DEVMODE it was made of raises no warning.
  const Outcome sound =
      Shell(Host("--devmode " + Quoted(good) + " " + Quoted(dir_.File("plain.trv")) + " " + Quoted(out)));
  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(sound.err.find("warning"), std::string::npos) << sound.err;

  // A byte-order mark an editor put before the first command is no command: the job is the
  // plain one.
  ASSERT_EQ(Shell(Host(Quoted(dir_.File("plain.trv")) + " " + Quoted(out))).status, 0);
  const std::string plain = FileBytes(out);
  const Outcome marked =
      Shell(Host(Quoted(Write("marked.trv", "\xef\xbb\xbf" + std::string(kBlankJob))) + " " + Quoted(out)));
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(FileBytes(out), plain);

  // A family that is not installed but that fontconfig's configuration gives a stand-in for
  // prints in the stand-in, and says so once.
  ASSERT_EQ(Shell(Host(Quoted(TextJob("twin.trv", "DejaVu Sans")) + " " + Quoted(out))).status, 0);
  const std::string twin = FileBytes(out);
  const Outcome substituted = Shell(Host(Quoted(TextJob("arial.trv", "Arial")) + " " + Quoted(out)));
  EXPECT_EQ(substituted.status, 0) << substituted.err;
  const std::string said =
      "arial.trv:3: no font family \"Arial\" is installed; fontconfig's substitute \"DejaVu Sans\" prints in its "
      "place\n";
  const size_t at = substituted.err.find(said);
  EXPECT_NE(at, std::string::npos) << substituted.err;
  EXPECT_EQ(substituted.err.find(said, at + 1), std::string::npos) << substituted.err;
  EXPECT_EQ(FileBytes(out), twin);

  // The sheet's Help button opens no help viewer here: the call is listed where a user sees it.
  const Outcome help =
      Shell(UiHost(Quoted(Write("help.ui", "tab \"Basics\"\nclick 9\nok\n")) + " " + Quoted(dir_.File("help.dm"))));
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("help: "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("drvtips.hlp, topic 100\n"), std::string::npos) << help.out;
}

// OUT that cannot take the whole job is an OUT problem (2), not a failed call (1): here the file
// size limit stops OUT's second document while each spool file fits, as a disk that fills up
// under OUT would.
TEST_F(ToolMistakesTest, AnOutThatCannotTakeTheJobExitsAsAnOutProblem) {
  std::string document = "start-doc\nstart-page\n";
  for (int i = 1; i <= 1500; ++i) {
    document += "path points=\"" + std::to_string(i) + ",100 " + std::to_string(i + 2000) + "," +
                std::to_string(3 * i + 200) + " 10," + std::to_string(i) + "\" pen=0\n";
  }
  document += "send-page\nend-doc\n";
  const std::string out = dir_.File("job.prn");
  ASSERT_EQ(Shell(Host(Quoted(Write("one.trv", document)) + " " + Quoted(out))).status, 0);
  const uintmax_t one = std::filesystem::file_size(out);
  // Limits in KiB with room for one document and not for two.
  const uintmax_t limit = one * 3 / 2 / 1024;
  ASSERT_GT(limit * 1024, one + 4096);
  ASSERT_LT(limit * 1024, 2 * one);
  const std::string earlier = "an earlier job\n";
  Write("job.prn", earlier);
  // The limit's signal ignored, a write beyond it fails with EFBIG instead of ending the program.
  const std::string limited =
      Write("limited.sh", "trap '' XFSZ\nulimit -f " + std::to_string(limit) + "\nexec " +
                              Host(Quoted(Write("two.trv", document + document)) + " " + Quoted(out)) + "\n");
  const Outcome full = Shell("bash " + Quoted(limited));
  EXPECT_EQ(full.status, 2) << full.err;
  EXPECT_NE(full.err.find("cannot write " + out + ": file too large"), std::string::npos) << full.err;
  EXPECT_EQ(FileBytes(out), earlier);
}

// The papers beyond the printer's own that the sheet offers, A3 and Tabloid, are chosen by name
// as there and print fitted on A4 and Letter: the DEVMODE names the large paper (DMPAPER_A3 8,
// DMPAPER_TABLOID 3), the job's PCL page size the paper it prints on (26 A4, 2 Letter).
TEST_F(ToolMistakesTest, TheSheetsLargePapersPrintFittedOnThePrintersOwn) {
  const std::string blank = Write("blank.trv", kBlankJob);
  const struct {
    const char* choice;
    const char* paperSize;
    const char* pageSize;
  } papers[] = {
      {"paper=A3", "dmPaperSize 8\n", "\x1b&l26A"},
      {"paper=Tabloid", "dmPaperSize 3\n", "\x1b&l2A"},
      {"paper=11x17", "dmPaperSize 3\n", "\x1b&l2A"},
  };
  for (const auto& paper : papers) {
    SCOPED_TRACE(paper.choice);
    const std::string devmode = dir_.File("large.dm");
    const Outcome chosen = Shell(Settings(Quoted(devmode) + " " + paper.choice));
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    const Outcome shown = Shell(Settings("--show " + Quoted(devmode)));
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(paper.paperSize), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("key 270: = 1  [362/270]"), std::string::npos) << shown.out;
    const Outcome printed =
        Shell(Host("--devmode " + Quoted(devmode) + " " + Quoted(blank) + " " + Quoted(dir_.File("large.prn"))));
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::string job = FileBytes(dir_.File("large.prn"));
    EXPECT_NE(job.find(paper.pageSize), std::string::npos);
  }
  // A page is fitted only on a paper the printer has.
  const Outcome fitted = Shell(Settings(Quoted(dir_.File("fit.dm")) + " fit-to=A3"));
  EXPECT_EQ(fitted.status, 2);
  EXPECT_NE(fitted.err.find("fit-to takes Letter"), std::string::npos) << fitted.err;
}

// Fonts by family take fontconfig's style syntax: the face chosen is the one the style names.
TEST_F(ToolMistakesTest, AFamilyWithAStyleTakesThatFace) {
  const std::string out = dir_.File("job.prn");
  auto play = [&](const std::string& font) {
    const Outcome run = Shell(Host(Quoted(TextJob("text.trv", font)) + " " + Quoted(out)));
    EXPECT_EQ(run.status, 0) << font << ": " << run.err;
    return FileBytes(out);
  };
  const std::string bold = play(dir_.File("fonts/DejaVuSans-Bold.ttf"));
  const std::string regular = play(dir_.File("fonts/DejaVuSans.ttf"));
  ASSERT_NE(bold, regular);
  EXPECT_EQ(play("DejaVu Sans:bold"), bold);
  EXPECT_EQ(play("DejaVu Sans:weight=200"), bold);
  EXPECT_EQ(play("DejaVu Sans"), regular);
}

}  // namespace

// The settings the sheets offer by name are taken by the sheet's names and, as before, by their
// numbers, which --help shows beside the names: the model's whole offer (--raw), since the
// default printer's sheets offer no back cover.
TEST_F(ToolMistakesTest, SettingsWithNamesTakeTheNamesAndTheNumbers) {
  const Outcome help = Shell(Settings("--raw --help"));
  ASSERT_EQ(help.status, 0) << help.err;
  const struct {
    const char* setting;
    const char* listed;
    std::vector<std::string> names;
  } settings[] = {
      {"page-order",
       "page-order (362/329/268): right-then-down (0), down-then-right (1), left-then-down (2), "
       "down-then-left (3)\n",
       {"right-then-down", "down-then-right", "left-then-down", "down-then-left"}},
      {"render-mode",
       "render-mode (364/255): auto (0), direct (1), graphics-as-raster (2), page-as-raster (3)\n",
       {"auto", "direct", "graphics-as-raster", "page-as-raster"}},
      {"booklet",
       "booklet (362/279): off (0), left-binding (1), right-binding (2)\n",
       {"off", "left-binding", "right-binding"}},
      {"back-cover",
       "back-cover (362/920): off (0), first-page-tray (1), chosen-tray (2)\n",
       {"off", "first-page-tray", "chosen-tray"}},
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting.setting);
    EXPECT_NE(help.out.find(setting.listed), std::string::npos) << help.out;
    for (size_t number = 0; number < setting.names.size(); ++number) {
      const std::string byName = dir_.File("name.dm");
      const std::string byNumber = dir_.File("number.dm");
      // A booklet is printed on both sides: the sheets refuse it alone.
      const std::string with = std::string(setting.setting) == "booklet" ? " duplex=long" : "";
      const Outcome named =
          Shell(Settings("--raw " + Quoted(byName) + with + " " + setting.setting + "=" + setting.names[number]));
      ASSERT_EQ(named.status, 0) << named.err;
      ASSERT_EQ(
          Shell(Settings("--raw " + Quoted(byNumber) + with + " " + setting.setting + "=" + std::to_string(number)))
              .status,
          0);
      EXPECT_EQ(FileBytes(byName), FileBytes(byNumber)) << setting.names[number];
    }
  }
}
