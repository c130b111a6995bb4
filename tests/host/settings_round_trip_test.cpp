// Settings as applications and users move them: DEVMODEs of every kind opened in the driver's
// document sheet and closed with OK unchanged come back holding what went in, byte-stable, and
// print it; printer fonts from a font DIMM print at the size asked.  The UI library, its
// resources and the rendering library lie in one driver folder, as an installation has them, so
// that a DIMM's font list the UI writes there is the one the renderer reads.
#include "engine/devices/devmode_format.h"
#include "tests/host/chosen_job.h"
#include "tests/ui/font_file_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace devmode;

typedef std::vector<uint8_t> Bytes;

struct ChoiceCase;

class SettingsRoundTripTest : public ChosenJobTest {
 public:
  // For the table's rows, which make their DEVMODEs through the fixture.
  std::string Chosen(const std::vector<std::string>& choices, const char* name) { return ChosenDevMode(choices, name); }
  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  static Bytes Read(const std::string& path) {
    const std::string text = FileBytes(path);
    return Bytes(text.begin(), text.end());
  }
  // A printer store of the row's own, in which the Paper tab's Custom... dialog saved a paper
  // `name` of `width` x `length` inches, as typed there; then `more` clicks.  The DEVMODE the
  // sheet left, in `file`.
  std::string SavedPaper(const std::string& name, const char* width, const char* length, const std::string& more,
                         const char* file) {
    store_ = dir_.File("saved-store");
    std::filesystem::remove_all(store_);
    std::filesystem::create_directories(store_);
    const std::string out = dir_.File(file);
    const ProgramRun saved =
        Sheet("tab \"Paper\"\nclick 2016\ntype 2050 \"" + name + "\"\ntype 11411 \"" + width +
                  "\"\nleave 11411\ntype 11421 \"" + length + "\"\nleave 11421\nclick 2051\nclick 8\n" + more + "ok\n",
              "", out, "--store " + Quoted(store_));
    EXPECT_EQ(saved.status, 0) << saved.stderrText;
    return out;
  }
  // trvsettings' DEVMODE of `choices` (past the sheets' rules) for the row's printer, then
  // edited as an application edits one: the public paper number with its form name, and the
  // orientation (1 portrait, 2 landscape), over a blob that holds the choices.
  std::string EditedPaper(const std::vector<std::string>& choices, const char* file, uint16_t paper,
                          const std::u16string& form, uint16_t orientation) {
    const std::string chosen = dir_.File(std::string("chosen-") + file);
    std::string command = Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(data_) +
                          (store_.empty() ? "" : " --store " + Quoted(store_)) + " " + Quoted(chosen);
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    const ProgramRun run = Execute(command, chosen);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    Bytes b = Read(chosen);
    if (b.size() < kPublicSize) return Put(file, b);
    PutLittle32(b.data(), kFields, GetLittle32(b.data(), kFields) | kPaperSizeBit | kFormNameBit | kOrientationBit);
    PutLittle16(b.data(), kPaperSize, paper);
    PutLittle16(b.data(), kOrientation, orientation);
    for (size_t i = 0; i < kNameUnits; ++i) PutLittle16(b.data(), kFormName + 2 * i, i < form.size() ? form[i] : 0);
    return Put(file, b);
  }

 protected:
  static void SetUpTestSuite() {
    driverFolder_ = new TempDir("trvroundtrip");
    const std::string library = TRV_UIE_LIBRARY;
    PlaceInFolder(library, driverFolder_->Path());
    PlaceInFolder(library.substr(0, library.rfind('/')) + "/TRVRES.DLL", driverFolder_->Path());
    PlaceInFolder(TRV_REND_LIBRARY, driverFolder_->Path());
  }
  static void TearDownTestSuite() {
    delete driverFolder_;
    driverFolder_ = nullptr;
  }
  static std::string UiLibrary() { return driverFolder_->File("libtrvuie.so"); }
  static std::string RenderLibrary() {
    return driverFolder_->File(std::filesystem::path(TRV_REND_LIBRARY).filename().string());
  }

  // The document sheet (or the device sheet) opened on `input` (none: the printer's default),
  // the script played, its DEVMODE left in `out`.
  ProgramRun Sheet(const std::string& script, const std::string& input, const std::string& out,
                   const std::string& options = "") {
    const std::string scriptPath = dir_.File("sheet.ui");
    std::ofstream(scriptPath, std::ios::binary) << script;
    std::remove(out.c_str());
    return Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                       (input.empty() ? "" : " --devmode " + Quoted(input)) + " " + options + " " + Quoted(scriptPath) +
                       " " + Quoted(out),
                   out);
  }
  // The job played through the driver folder's rendering library, whose folder the font lists
  // of the printer's data are named in, with the UI library's document events.
  ProgramRun PrintFromDriverFolder(const std::string& script, const std::string& devmode = "") {
    const std::string scriptPath = dir_.File("fonts.trv");
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string out = dir_.File("fonts.prn");
    std::remove(out.c_str());
    return Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(RenderLibrary()) + " --ui " + Quoted(UiLibrary()) +
                       " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock + " --store " + Quoted(store_) +
                       (devmode.empty() ? "" : " --devmode " + Quoted(devmode)) + " " + Quoted(scriptPath) + " " +
                       Quoted(out),
                   out);
  }
  ProgramRun Dump(const std::string& devmode) {
    return Execute(Quoted(TRV_DDFDUMP_PROGRAM) + " --devmode " + Quoted(devmode), "");
  }
  // The spooler's question before it prints a job with `devmode`, asked of the UI library.
  ProgramRun Query(const std::string& devmode) {
    return Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(UiLibrary()) + " --data " + Quoted(data_) +
                       " --query --devmode " + Quoted(devmode),
                   "");
  }
  // trvsettings as a user names the choices: through the sheets' option constraints, with the
  // printer's store (printer.NAME choices, or a later DEVMODE's configuration).
  ProgramRun Named(const std::vector<std::string>& choices, const std::string& devmode, const std::string& store) {
    std::string command = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(data_) + " --store " + Quoted(store) +
                          (devmode.empty() ? "" : " " + Quoted(devmode));
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    if (!devmode.empty()) std::remove(devmode.c_str());
    return Execute(command, devmode);
  }
  // The settings of a DEVMODE as ddfdump prints them, without its public part (the form name
  // and fields the sheet and trvsettings may word differently) and serial numbers.
  std::string SettingsOf(const std::string& devmode) {
    ProgramRun dumped = Dump(devmode);
    EXPECT_EQ(dumped.status, 0) << dumped.stderrText;
    const std::string& text = dumped.stdoutText;
    const size_t tree = text.find("GAttributeComposite");
    std::istringstream lines(tree == std::string::npos ? text : text.substr(tree));
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      // The Quick Set the sheet shows (its name and edit state) is the sheet's own note.
      if (line.find(" key 376: ") != std::string::npos || line.find(" key 377: ") != std::string::npos) continue;
      kept += line + "\n";
    }
    return kept;
  }

  // One row of the table of choices by click and by name, on the model of data_.
  void Choice(const ChoiceCase& c);

  static TempDir* driverFolder_;
  // The model the sheet and trvsettings are given.
  std::string data_ = TRV_DRIVER_DATA_FILE;
};

TempDir* SettingsRoundTripTest::driverFolder_ = nullptr;

// A DEVMODE as an application makes one: the public part of `size` bytes and no private part.
Bytes ApplicationDevMode(uint16_t spec, uint16_t size, uint32_t fields,
                         std::initializer_list<std::pair<size_t, uint16_t>> values) {
  Bytes b(size, 0);
  const char16_t name[] = u"Corvane 9100";
  for (size_t i = 0; name[i]; ++i) PutLittle16(b.data(), 2 * i, name[i]);
  PutLittle16(b.data(), kSpecVersion, spec);
  PutLittle16(b.data(), kSize, size);
  PutLittle16(b.data(), kDriverExtraAt, 0);
  PutLittle32(b.data(), kFields, fields);
  for (const auto& [at, value] : values) PutLittle16(b.data(), at, value);
  return b;
}

// Every byte of this driver's private part that is not the blob, as the DEVMODE layout has it,
// and the room after the blob all zero.
void ExpectPrivatePart(const Bytes& b) {
  ASSERT_EQ(b.size(), kTotalSize);
  EXPECT_EQ(GetLittle16(b.data(), kSpecVersion), 0x401);
  EXPECT_EQ(GetLittle16(b.data(), kDriverVersionAt), 24);
  EXPECT_EQ(GetLittle16(b.data(), kSize), 220);
  EXPECT_EQ(GetLittle16(b.data(), kDriverExtraAt), 952);
  EXPECT_EQ(GetLittle16(b.data(), kPrivateTotal), 1172);
  EXPECT_EQ(GetLittle16(b.data(), kPrivateHeader), 46);
  const std::string driver = "Corvane 9100 Series PCL 5e";
  std::string narrow(32, '\0');
  std::copy(driver.begin(), driver.end(), narrow.begin());
  EXPECT_EQ(std::string(b.begin() + long(kNarrowName), b.begin() + long(kNarrowName + 32)), narrow);
  EXPECT_EQ(GetLittle32(b.data(), kAppFlags), 0u);
  EXPECT_EQ(GetLittle16(b.data(), kTimeZoneBias), 0);
  EXPECT_EQ(GetLittle16(b.data(), kPrivateVersionAt), 4);
  EXPECT_EQ(GetLittle16(b.data(), kPrivateConstantAt), 50);
  EXPECT_EQ(GetLittle16(b.data(), kBlobCapacityAt), 902);
  const size_t length = GetLittle16(b.data(), kBlobLength);
  ASSERT_GT(length, 0u);
  ASSERT_LE(length, 902u);
  EXPECT_NE(b[kBlob], 0);
  const size_t stray =
      size_t(std::count_if(b.begin() + long(kBlob + length), b.end(), [](uint8_t v) { return v != 0; }));
  EXPECT_EQ(stray, 0u) << "bytes left after the " << length << "-byte blob";
}

struct RoundTripCase {
  const char* name;
  // The DEVMODE the sheet opens on.
  std::function<std::string(SettingsRoundTripTest&)> input;
  // What the user does before OK: nothing for most.
  std::string script;
  // Public 16-bit fields of the DEVMODE out: offset and value.
  std::vector<std::pair<size_t, int16_t>> fields;
  // Lines of ddfdump's print of the DEVMODE out (the settings of its blob).
  std::vector<std::string> settings;
  // Parts of the job printed with it; a job that must not hold a part names it in `absent`.
  std::vector<std::string> job;
  std::vector<std::string> absent;
  // The model of the sheet and the job.
  const char* model = TRV_DRIVER_DATA_FILE;
  // The DEVMODE that went in is printed as well, and held to the same parts.
  bool inputPrints = false;
};

TEST_F(SettingsRoundTripTest, DevModesThroughTheSheetComeBackAsTheyWentInAndPrintSo) {
  const std::string v = "GValueAttribute (763) key ";
  const std::string s = "GStringAttribute (776) key ";
  // Copies past the printer's 999 in a DEVMODE of trvsettings' with the field patched, and
  // an application's.
  auto copies9999 = [](SettingsRoundTripTest& t) {
    Bytes b = t.Read(t.Chosen({}, "copies.dm"));
    PutLittle16(b.data(), kCopies, 9999);
    PutLittle32(b.data(), kFields, GetLittle32(b.data(), kFields) | kCopiesBit);
    return t.Put("copies9999.dm", b);
  };
  const std::vector<RoundTripCase> cases = {
      {"trvsettings' custom size 150 x 200 mm",
       [](SettingsRoundTripTest& t) {
         return t.Chosen({"paper=custom", "width=1500", "length=2000"}, "custom.dm");
       },
       "",
       {{kPaperSize, 256}, {kPaperLength, 2000}, {kPaperWidth, 1500}},
       {v + "260: = 16384", v + "1260: = 1500", v + "1261: = 2000"},
       // 150 x 200 mm at 600 dpi is 3543 x 4724 dots, 4252 x 5669 decipoints rounded up.
       {"@PJL SET PAPER=CUSTOM\r\n", "\x1b&f4252i5669J\x1b&l101A"},
       {"PAPER=LETTER", "\x1b&l2A"}},
      {"an application's DMPAPER_USER without a private part",
       [](SettingsRoundTripTest& t) {
         return t.Put("user.dm", ApplicationDevMode(0x401, 220, kPaperSizeBit | kPaperLengthBit | kPaperWidthBit,
                                                    {{kPaperSize, 256}, {kPaperLength, 2000}, {kPaperWidth, 1500}}));
       },
       "",
       {{kPaperSize, 256}, {kPaperLength, 2000}, {kPaperWidth, 1500}},
       {v + "260: = 16384", v + "1260: = 1500", v + "1261: = 2000"},
       {"@PJL SET PAPER=CUSTOM\r\n", "\x1b&f4252i5669J\x1b&l101A"},
       {"PAPER=LETTER", "\x1b&l2A"}},
      {"90 % with 2 pages per sheet, greyed out as conflicting",
       [](SettingsRoundTripTest& t) {
         return t.Chosen({"scale=90", "pages-per-sheet=2"}, "conflict.dm");
       },
       "",
       {},
       {v + "269: = 100", v + "266: = 2"},
       {},
       {}},
      {"trvsettings' DEVMODE with dmCopies 9999",
       copies9999,
       "",
       {{kCopies, 999}},
       {v + "291: = 999"},
       {"@PJL SET QTY=999\r\n"},
       {"QTY=9999"}},
      {"an application's dmCopies 9999",
       [](SettingsRoundTripTest& t) {
         return t.Put("appcopies.dm", ApplicationDevMode(0x401, 220, kCopiesBit, {{kCopies, 9999}}));
       },
       "",
       {{kCopies, 999}},
       {v + "291: = 999"},
       // Not collated (no dmCollate bit): the printer makes the copies of each page.
       {"\x1b&l999X"},
       {"QTY=9999", "\x1b&l9999X"}},
      // The factory set binds on the long edge; the change makes the settings those of no set:
      // the sheet shows "Untitled", edit state 1, and the name of the set they came from.
      {"Quick Set \"Two-Sided Printing\", then 2 copies",
       [](SettingsRoundTripTest& t) { return t.Chosen({}, "plain.dm"); },
       "tab \"Basics\"\n"
       "select 1011 \"Two-Sided Printing\"\n"
       "type 1021 \"2\"\n"
       "leave 1021\n",
       {{kDuplex, 2}, {kCopies, 2}},
       {v + "253: = 2", v + "291: = 2", s + "376: = \"Two-Sided Printing\"", v + "377: = 1"},
       {"@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n", "@PJL SET QTY=2\r\n"},
       {"SHORTEDGE"}},
      // Windows bin 260 is Tray 3, which the 9100D lacks: the pages come from the tray the
      // printer picks by paper type (PCL source 7), not from Tray 3 (5).
      {"an application's Tray 3, not installed",
       [](SettingsRoundTripTest& t) {
         return t.Put("tray3.dm", ApplicationDevMode(0x401, 220, kDefaultSourceBit, {{kDefaultSource, 260}}));
       },
       "",
       {},
       {},
       {"\x1b&l7H"},
       {"\x1b&l5H"}},
      {"an older 156-byte DEVMODE: landscape A4, 2 copies",
       [](SettingsRoundTripTest& t) {
         return t.Put("older.dm", ApplicationDevMode(0x400, 156, kOrientationBit | kPaperSizeBit | kCopiesBit,
                                                     {{kOrientation, 2}, {kPaperSize, 9}, {kCopies, 2}}));
       },
       "",
       {{kOrientation, 2}, {kPaperSize, 9}, {kCopies, 2}},
       {v + "265: = 90", v + "260: = 23", v + "291: = 2"},
       {"@PJL SET PAPER=A4\r\n", "\x1b&l26A", "\x1b&l1O"},
       {}},
      // A paper saved in the Custom... dialog is the form the sheet names (the first after the
      // 118 built-in forms).  Its 5.5 x 9 inches are 3300 x 5400 dots at 600 dpi inside margins
      // of 100: two pages go side by side on the sheet turned (9 x 5.5 inches, 648 x 396
      // points), in cells of (5400 - 30 - 200) / 2 - 4 = 2581 by 3300 - 200 - 4 = 3096 dots, at
      // the smaller of 2581 / 3300 and 3096 / 5400: .5733.  Laid out as for Letter they were
      // .4639.
      {"a custom paper saved on the sheet, two pages a sheet",
       [](SettingsRoundTripTest& t) {
         return t.SavedPaper("Card", "5.5", "9", "tab \"Finishing\"\ntype 3015 \"2\"\nleave 3015\n", "card.dm");
       },
       "",
       {{kPaperSize, 119}},
       {v + "260: = 16502", v + "266: = 2"},
       {"/PageSize [648 396]", "\n.5733 .5733 AC\r\n"},
       {".4639 .4639 AC"},
       TRV_DRIVER_DATA_FILE_PS},
      // The same on the PCL model: the GL/2 scaling of each page is .5733 of a dot, 1016 / 600
      // plotter units, .9708 of a unit.
      {"a custom paper saved on the sheet, two pages a sheet, in PCL",
       [](SettingsRoundTripTest& t) {
         return t.SavedPaper("Card", "5.5", "9", "tab \"Finishing\"\ntype 3015 \"2\"\nleave 3015\n", "card.dm");
       },
       "",
       {{kPaperSize, 119}},
       {v + "260: = 16502", v + "266: = 2"},
       {"@PJL SET PAPER=CUSTOM\r\n", "\x1b&f3960i6480J", ",0.9708,"},
       {"PAPER=LETTER"}},
      // An application names a saved 4 x 14 inch form over a blob whose custom size fields still
      // hold 5 x 7 inches (127 x 177.8 mm), the page turned to 270 or 180 degrees on N-up
      // sheets: the printer is asked for the form, 288 x 1008 points (2880 x 10080 decipoints),
      // on the sheet the layout turns it to, never for the 5 x 7 inches of the fields.
      {"an application's form over an earlier custom size, 270 degrees, two pages a sheet",
       [](SettingsRoundTripTest& t) {
         t.SavedPaper("Narrow", "4", "14", "", "narrow-saved.dm");
         return t.EditedPaper({"paper=custom", "width=1270", "length=1778", "pages-per-sheet=2", "orientation=270"},
                              "narrow270.dm", 119, u"Narrow", 2);
       },
       "",
       {{kPaperSize, 119}},
       {v + "260: = 16502", v + "265: = 270", v + "266: = 2"},
       {"\x1b&f2880i10080J"},
       {"\x1b&f3600i5040J", "PAPER=LETTER"},
       TRV_DRIVER_DATA_FILE,
       true},
      {"an application's form over an earlier custom size, 270 degrees, four pages a sheet, in PostScript",
       [](SettingsRoundTripTest& t) {
         t.SavedPaper("Narrow", "4", "14", "", "narrow-saved.dm");
         return t.EditedPaper({"paper=custom", "width=1270", "length=1778", "pages-per-sheet=4", "orientation=270"},
                              "narrow270ps.dm", 119, u"Narrow", 2);
       },
       "",
       {{kPaperSize, 119}},
       {v + "260: = 16502", v + "265: = 270"},
       {"/PageSize [1008 288]"},
       {"/PageSize [504 360]", "/PageSize [360 504]"},
       TRV_DRIVER_DATA_FILE_PS,
       true},
      {"an application's form over an earlier custom size, 180 degrees, sixteen pages a sheet",
       [](SettingsRoundTripTest& t) {
         t.SavedPaper("Narrow", "4", "14", "", "narrow-saved.dm");
         return t.EditedPaper({"paper=custom", "width=1270", "length=1778", "pages-per-sheet=16", "orientation=180"},
                              "narrow180ps.dm", 119, u"Narrow", 1);
       },
       "",
       {{kPaperSize, 119}},
       {v + "260: = 16502", v + "265: = 180", v + "266: = 16"},
       {"/PageSize [288 1008]"},
       {"/PageSize [504 360]", "/PageSize [360 504]"},
       TRV_DRIVER_DATA_FILE_PS,
       true},
  };

  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    data_ = c.model;
    store_.clear();
    const std::string input = c.input(*this);
    // A row that saved a paper plays its sheets and prints with that printer's store.
    const std::string storeOption = store_.empty() ? "" : "--store " + Quoted(store_);
    // The tools read the DEVMODE that went in, whatever its size.
    EXPECT_EQ(Dump(input).status, 0);
    ProgramRun shown = Show(input);
    EXPECT_EQ(shown.status, 0) << shown.stderrText;

    const std::string out = dir_.File("out.dm");
    ProgramRun ok = Sheet(c.script + "ok\n", input, out, storeOption);
    ASSERT_EQ(ok.status, 0) << ok.stderrText;
    const Bytes first = Read(out);
    ExpectPrivatePart(first);
    for (const auto& [at, value] : c.fields) EXPECT_EQ(GetLittleS16(first.data(), at), value) << "field at " << at;
    ProgramRun dumped = Dump(out);
    ASSERT_EQ(dumped.status, 0) << dumped.stderrText;
    for (const std::string& line : c.settings) {
      EXPECT_NE(dumped.stdoutText.find(line + "\n"), std::string::npos) << line << "\n" << dumped.stdoutText;
    }

    // Opened again and closed with OK unchanged: the same bytes.
    const std::string again = dir_.File("again.dm");
    ProgramRun second = Sheet("ok\n", out, again, storeOption);
    ASSERT_EQ(second.status, 0) << second.stderrText;
    EXPECT_EQ(Read(again), first);

    for (const std::string& devmode :
         c.inputPrints ? std::vector<std::string>{out, input} : std::vector<std::string>{out}) {
      SCOPED_TRACE(devmode == out ? "the sheet's DEVMODE" : "the DEVMODE that went in");
      ProgramRun printed = Print(devmode, sheets::MarkerScript(2), data_);
      ASSERT_EQ(printed.status, 0) << printed.stderrText;
      for (const std::string& part : c.job) EXPECT_NE(printed.output.find(part), std::string::npos) << part;
      for (const std::string& part : c.absent) EXPECT_EQ(printed.output.find(part), std::string::npos) << part;
    }
  }
  store_.clear();
}

// Each choice made by clicks in the document sheet and by name with trvsettings, on a printer
// whose configuration allows it and on one that forbids it: where allowed, the two DEVMODEs hold
// the same settings and print the same job, which carries the choice; where the sheets would not
// let the user make it, trvsettings refuses it (exit 2, the reason named) and the sheet's
// DEVMODE does not hold it.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> printer;   // printer.NAME choices stored first; none: the default 9100D
  std::string clicks;                 // what the user does in the sheet before OK
  std::vector<std::string> named;     // the same choices by name
  const char* refusal;                // what trvsettings says when the sheets would not make it
  std::vector<std::string> settings;  // lines of ddfdump's print of the sheet's DEVMODE
  std::vector<std::string> job;       // parts of the job printed with it
  std::vector<std::string> absent;
  // The models it is made on (none: the PCL 5e model's); a case that prints a job of its own is
  // made in each language, a refusal in one, the languages taken in turn.
  std::vector<std::string> models = {};
};

const std::vector<std::string> kLanguages = {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS};

TEST_F(SettingsRoundTripTest, ChoicesByClickAndByNameHoldAndPrintTheSame) {
  const std::string v = "GValueAttribute (763) key ";
  const std::string s = "GStringAttribute (776) key ";
  const std::string staple = "@PJL SET FINISH=STAPLE\r\n";
  const std::vector<ChoiceCase> cases = {
      {"paper type Transparency",
       {},
       "tab \"Paper\"\nselect 2018 \"Transparency\"\n",
       {"paper-type=Transparency"},
       nullptr,
       {s + "261: = \"Transparency\"", s + "262: = \"Transparency\"", s + "605: = \"Transparency\"",
        s + "608: = \"Transparency\""},
       // The model's PCL media-type number of transparencies.
       {"\x1b&l4M"},
       {}},
      {"paper type Bond",
       {},
       "tab \"Paper\"\nselect 2018 \"Bond Paper\"\n",
       {"paper-type=Bond"},
       nullptr,
       {s + "261: = \"Bond\"", s + "605: = \"Bond\""},
       {"\x1b&l1M"},
       {"\x1b&l4M"}},
      {"staple, with a stapler",
       {"printer.stapler=1"},
       "tab \"Finishing\"\nclick 3027\n",
       {"staple=on"},
       nullptr,
       // The stapler staples into its own bin.
       {v + "278: = 1", v + "248: = 3"},
       {staple},
       {"FINISH=NONE"}},
      {"staple, without a stapler",
       {},
       "",
       {"staple=on"},
       "staple takes nothing on this printer (no stapler)",
       {v + "278: = 0"},
       {"@PJL SET FINISH=NONE\r\n"},
       {staple}},
      {"both sides, without a duplex unit",
       {"printer.duplex-unit=0"},
       "",
       {"duplex=long"},
       "duplex takes none (no duplex unit)",
       {v + "253: = 0"},
       {"@PJL SET DUPLEX=OFF\r\n"},
       {"DUPLEX=ON"}},
      {"both sides after Transparency",
       {},
       "tab \"Paper\"\nselect 2018 \"Transparency\"\n",
       {"paper-type=Transparency", "duplex=long"},
       "duplex=long: the sheets do not offer it: Print on Both Sides: This feature is not available with the "
       "currently selected paper type",
       {v + "253: = 0"},
       {"@PJL SET DUPLEX=OFF\r\n"},
       {"DUPLEX=ON"}},
      {"a scale after two pages per sheet",
       {},
       "",
       {"pages-per-sheet=2", "scale=80"},
       "scale=80: the sheets do not offer it: % of Normal Size: To use this feature, set \"Pages Per Sheet\" to 1",
       {v + "269: = 100"},
       {},
       {}},
      {"a booklet without two-sided printing",
       {},
       "",
       {"booklet=1"},
       "booklet=1: the sheets do not offer it: Booklet Printing needs two-sided printing",
       {v + "279: = 0"},
       {},
       {}},
      // The booklet list names the booklet by its paper: "A4 (Left Binding)" for an A4 document.
      {"an A4 booklet",
       {},
       "tab \"Paper\"\nselect 2015 \"A4\"\ntab \"Finishing\"\nclick 3011\nselect 3025 \"A4 (Left Binding)\"\n",
       {"paper=A4", "duplex=long", "booklet=left-binding"},
       nullptr,
       {v + "260: = 23", v + "279: = 1", v + "280: = 23"},
       {"@PJL SET PAPER=A4\r\n", "@PJL SET DUPLEX=ON\r\n"},
       {"PAPER=LETTER"},
       kLanguages},
      // A change of paper size turns booklet printing off, by click and by name alike.
      {"a Letter booklet, then A4",
       {},
       "tab \"Finishing\"\nclick 3011\nselect 3025 \"Letter (Left Binding)\"\ntab \"Paper\"\nselect 2015 "
       "\"A4\"\n",
       {"duplex=long", "booklet=left-binding", "paper=A4"},
       nullptr,
       {v + "279: = 0", v + "260: = 23"},
       {"@PJL SET PAPER=A4\r\n"},
       {},
       {TRV_DRIVER_DATA_FILE_PCLXL}},
      // The model's A3 is printed on A4: its sheets are beyond the largest the printer feeds, and
      // the list offers no A3 booklet.
      {"an A3 booklet of A4 pages",
       {},
       "tab \"Paper\"\nselect 2015 \"A4\"\n",
       {"paper=A4", "duplex=long", "booklet=left-binding", "booklet-paper=A3"},
       "booklet-paper takes Letter, Legal, A4",
       {v + "279: = 0"},
       {},
       {"PAPER=CUSTOM"},
       {TRV_DRIVER_DATA_FILE_PS}},
      {"both sides of an envelope",
       {},
       "tab \"Paper\"\nselect 2015 \"Envelope #10\"\n",
       {"paper=Envelope #10", "duplex=long"},
       // The control is disabled: by name too, both sides are not offered on the envelope.
       "duplex=long: the sheets do not offer it: Print on Both Sides: This feature is not available with the "
       "currently selected paper size",
       {v + "253: = 0"},
       {},
       {"DUPLEX=ON"},
       {TRV_DRIVER_DATA_FILE}},
      // The duplex unit takes no envelope: chosen after both sides, the sheet asks and turns
      // two-sided printing off, as trvsettings answers the question OK.
      {"both sides, then an envelope",
       {},
       "tab \"Finishing\"\nclick 3011\ntab \"Paper\"\nexpect-box 5102 answer=ok\nselect 2015 \"Envelope #10\"\n",
       {"duplex=long", "paper=Envelope #10"},
       nullptr,
       {v + "253: = 0", v + "260: = 8"},
       {"@PJL SET DUPLEX=OFF\r\n"},
       {"DUPLEX=ON"},
       kLanguages},
      // Manual duplex is the printer's to allow; the 9100D's sheets show no "(Manually)".
      {"manual duplex where the printer allows none",
       {},
       "",
       {"duplex=long", "manual-duplex=1"},
       "manual-duplex takes 0 (this printer does not allow manual duplex",
       {v + "905: = 0"},
       {},
       {},
       {TRV_DRIVER_DATA_FILE_PCLXL}},
      {"a PIN by key path of two digits",
       {"printer.job-storage=1"},
       "",
       {"job-retention=private", "362/284=12"},
       "362/284 is job-pin, which takes 4 digits",
       {},
       {},
       {"HOLDKEY"},
       {TRV_DRIVER_DATA_FILE_PS}},
      // The 9100D's Paper tab lists the first page and the other pages: no back cover.
      {"a back cover where the sheets offer none",
       {},
       "tab \"Paper\"\n",
       {"back-cover=first-page-tray"},
       "back-cover takes off (this printer's sheets offer no back cover)",
       {v + "920: = 0"},
       {},
       {},
       {TRV_DRIVER_DATA_FILE}},
      // A booklet's binding and paper are one entry of the list: named apart, in any order, by
      // name or by key path, they make the entry the sheet selects, and the job names its paper.
      {"a Legal booklet, its paper named before two-sided printing",
       {},
       "tab \"Finishing\"\nclick 3011\nselect 3025 \"Legal (Left Binding)\"\n",
       {"booklet-paper=Legal", "duplex=long", "booklet=left-binding"},
       nullptr,
       {v + "279: = 1", v + "280: = 6"},
       {"@PJL SET PAPER=LEGAL\r\n"},
       {"PAPER=LETTER"},
       kLanguages},
      {"a Legal booklet by key paths, its paper first",
       {},
       "tab \"Finishing\"\nclick 3011\nselect 3025 \"Legal (Left Binding)\"\n",
       {"362/280=6", "duplex=long", "362/279=1"},
       nullptr,
       {v + "279: = 1", v + "280: = 6"},
       {"@PJL SET PAPER=LEGAL\r\n"},
       {"PAPER=LETTER"},
       {TRV_DRIVER_DATA_FILE_PCLXL}},
      {"a right-bound Legal booklet, the binding chosen twice",
       {},
       "tab \"Finishing\"\nclick 3011\nselect 3025 \"Legal (Right Binding)\"\n",
       {"duplex=long", "booklet=right-binding", "booklet-paper=Legal", "booklet=right-binding"},
       nullptr,
       {v + "279: = 2", v + "280: = 6"},
       {"@PJL SET PAPER=LEGAL\r\n"},
       {"PAPER=LETTER"},
       kLanguages},
      {"a Legal booklet, its paper named after other choices",
       {},
       "tab \"Finishing\"\nclick 3011\nselect 3025 \"Letter (Left Binding)\"\ntab \"Basics\"\ntype 1021 "
       "\"2\"\nleave 1021\ntab \"Finishing\"\nselect 3025 \"Legal (Left Binding)\"\n",
       {"duplex=long", "booklet=left-binding", "copies=2", "booklet-paper=Legal"},
       nullptr,
       {v + "279: = 1", v + "280: = 6"},
       {"@PJL SET PAPER=LEGAL\r\n"},
       {"PAPER=LETTER"},
       {TRV_DRIVER_DATA_FILE_PS}},
      {"an A4 booklet paper for a Letter document",
       {},
       "",
       {"booklet-paper=A4", "duplex=long", "booklet=left-binding"},
       "the sheets' Booklet Printing list offers \"Letter (Left Binding)\"",
       {v + "279: = 0"},
       {},
       {}},
      {"a booklet paper without a binding",
       {},
       "",
       {"duplex=long", "booklet-paper=Legal"},
       "booklet-paper=Legal: the sheets do not offer it: the Booklet Printing list names a booklet's paper with its "
       "binding",
       {v + "279: = 0"},
       {},
       {}},
      {"a booklet paper while the list is greyed",
       {},
       "",
       {"duplex=long", "booklet=left-binding", "duplex=none", "booklet-paper=Legal"},
       "booklet-paper=Legal: the sheets do not offer it: Booklet Printing needs two-sided printing",
       {v + "279: = 0"},
       {},
       {}},
      // The model's "% of Normal Size" takes 25 to 400: the sheet's box makes 25 of a 10 typed,
      // which trvsettings refuses rather than print a page of another size than asked.
      {"10 % of normal size",
       {},
       "tab \"Effects\"\ntype 6021 \"10\"\nleave 6021\n",
       {"scale=10"},
       "scale takes 25 to 400",
       {v + "269: = 25"},
       {},
       {}},
      {"24 % of normal size by key path",
       {},
       "",
       {"362/269=24"},
       "362/269 is scale, which takes 25 to 400",
       {v + "269: = 100"},
       {},
       {}},
      {"a back-cover tray the printer lacks",
       {},
       "",
       {"back-cover-tray=Tray 3"},
       "back-cover-tray takes auto, Tray 1, Tray 2",
       {},
       {},
       {},
       {TRV_DRIVER_DATA_FILE_PCLXL}},
  };
  for (const ChoiceCase& c : cases) {
    for (const std::string& model : c.models.empty() ? std::vector<std::string>{TRV_DRIVER_DATA_FILE} : c.models) {
      SCOPED_TRACE(std::string(c.name) + " on " + model);
      data_ = model;
      Choice(c);
    }
  }
}

void SettingsRoundTripTest::Choice(const ChoiceCase& c) {
  {
    store_ = dir_.File("store");
    std::filesystem::remove_all(store_);
    std::filesystem::create_directories(store_);
    if (!c.printer.empty()) {
      ProgramRun configured = Named(c.printer, "", store_);
      ASSERT_EQ(configured.status, 0) << configured.stderrText;
    }
    const std::string clicked = dir_.File("clicked.dm");
    ProgramRun sheet = Sheet(c.clicks + "ok\n", "", clicked, "--store " + Quoted(store_));
    ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
    const std::string shown = SettingsOf(clicked);
    for (const std::string& line : c.settings) EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << shown;
    ProgramRun printed = Print(clicked, sheets::MarkerScript(2), data_);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    for (const std::string& part : c.job) EXPECT_NE(printed.output.find(part), std::string::npos) << part;
    for (const std::string& part : c.absent) EXPECT_EQ(printed.output.find(part), std::string::npos) << part;

    const std::string byName = dir_.File("named.dm");
    ProgramRun named = Named(c.named, byName, store_);
    if (c.refusal) {
      EXPECT_EQ(named.status, 2) << named.stderrText;
      EXPECT_NE(named.stderrText.find(c.refusal), std::string::npos) << named.stderrText;
      EXPECT_FALSE(std::filesystem::exists(byName)) << "nothing written for a refused choice";
      return;
    }
    ASSERT_EQ(named.status, 0) << named.stderrText;
    EXPECT_EQ(SettingsOf(byName), shown) << "the same settings by name as by click";
    const std::string clickedJob = printed.output;
    ProgramRun namedJob = Print(byName, sheets::MarkerScript(2), data_);
    ASSERT_EQ(namedJob.status, 0) << namedJob.stderrText;
    EXPECT_TRUE(namedJob.output == clickedJob) << "the same job bytes by name as by click";
    // The sheet opened on the DEVMODE trvsettings wrote and closed with OK keeps it, byte for
    // byte: trvsettings writes what the sheet keeps.
    const std::string kept = dir_.File("kept.dm");
    ProgramRun again = Sheet("ok\n", byName, kept, "--store " + Quoted(store_));
    ASSERT_EQ(again.status, 0) << again.stderrText;
    EXPECT_TRUE(Read(kept) == Read(byName)) << "the sheet's first OK changed trvsettings' DEVMODE";
  }
}

// What trvsettings takes by key path and by name where the sheets have a say of their own: a
// key path a named setting offers takes that setting's values, and the choices the sheets never
// let the user keep are refused with their reason, in either order.
TEST_F(SettingsRoundTripTest, NamesAndKeyPathsTakeWhatTheSheetsOffer) {
  store_ = dir_.File("paths-store");
  std::filesystem::create_directories(store_);
  ProgramRun storage = Named({"printer.job-storage=1"}, "", store_);
  ASSERT_EQ(storage.status, 0) << storage.stderrText;
  const struct {
    std::vector<std::string> choices;
    const char* refusal;
  } cases[] = {
      {{"job-retention=private", "362/284=abcd"}, "362/284 is job-pin, which takes 4 digits"},
      {{"job-retention=private", "362/284= 123"}, "362/284 is job-pin, which takes 4 digits"},
      {{"job-retention=private", "362/284=12345"}, "362/284 is job-pin, which takes 4 digits"},
      {{"362/280=22"}, "362/280 is booklet-paper, which takes 1 (Letter), 6 (Legal), 23 (A4)"},
      {{"362/921=77"}, "362/921 is back-cover-tray, which takes 19 (auto)"},
      {{"362/920=1"}, "362/920 is back-cover, which takes off (this printer's sheets offer no back cover)\n"},
      {{"362/905=1"}, "362/905 is manual-duplex, which takes 0 (this printer does not allow manual duplex"},
      {{"362/260=999"}, "362/260 is paper, which takes 1 (Letter)"},
      // The booklet list is disabled for an A5 document.
      {{"paper=A5", "duplex=long", "booklet=left-binding"},
       "booklet=left-binding: the sheets do not offer it: Booklet Printing: To use this feature, set the paper size to "
       "Letter or A4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choices.back());
    const std::string out = dir_.File("path.dm");
    ProgramRun run = Named(c.choices, out, store_);
    EXPECT_EQ(run.status, 2) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.refusal), std::string::npos) << run.stderrText;
  }
  // A PIN of four digits by its path is the one job-pin gives.
  const std::string pin = dir_.File("pin.dm");
  ProgramRun taken = Named({"job-retention=private", "362/284=0427"}, pin, store_);
  ASSERT_EQ(taken.status, 0) << taken.stderrText;
  ProgramRun printed = Print(pin, sheets::MarkerScript(1));
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  EXPECT_NE(printed.output.find("@PJL SET HOLDKEY=\"0427\"\r\n"), std::string::npos);
  // The booklet list offers no A3 booklet on a printer that cannot feed A3.
  ProgramRun a3 = Sheet(
      "tab \"Paper\"\nselect 2015 \"A4\"\ntab \"Finishing\"\nclick 3011\nselect 3025 \"A3 (Left "
      "Binding)\"\nok\n",
      "", dir_.File("a3.dm"), "--store " + Quoted(store_));
  EXPECT_NE(a3.status, 0);
  EXPECT_NE(a3.stderrText.find("no item \"A3 (Left Binding)\""), std::string::npos) << a3.stderrText;
}

// What an application's DEVMODE asks for and the printer cannot keep gives way to the defaults,
// and the user is told: a saved custom form the printer lacks, a public part declared shorter
// than the fields it marks (dmSize 0).
TEST_F(SettingsRoundTripTest, DefaultsStandingInForADevModesChoicesAreSaid) {
  Bytes form = ApplicationDevMode(0x401, 220, kPaperSizeBit | kOrientationBit, {{kPaperSize, 300}, {kOrientation, 2}});
  ProgramRun lacked = Print(Put("form300.dm", form), sheets::MarkerScript(1));
  ASSERT_EQ(lacked.status, 0) << lacked.stderrText;
  EXPECT_NE(lacked.stderrText.find("warning 642 (devmode): the DEVMODE's paper, form 300, is none this printer has"),
            std::string::npos)
      << lacked.stderrText;
  EXPECT_NE(lacked.output.find("\x1b&l1O"), std::string::npos) << "the orientation it could read stays";

  Bytes empty = ApplicationDevMode(0x401, 220, kPaperSizeBit | kOrientationBit | kCopiesBit,
                                   {{kPaperSize, 9}, {kOrientation, 2}, {kCopies, 3}});
  PutLittle16(empty.data(), kSize, 0);
  ProgramRun defaulted = Print(Put("size0.dm", empty), sheets::MarkerScript(1));
  ASSERT_EQ(defaulted.status, 0) << defaulted.stderrText;
  EXPECT_NE(defaulted.stderrText.find("the DEVMODE declares a public part of 0 bytes (dmSize)"), std::string::npos)
      << defaulted.stderrText;

  // A DEVMODE whose choices the printer keeps says nothing.
  ProgramRun kept =
      Print(Put("a4.dm", ApplicationDevMode(0x401, 220, kPaperSizeBit, {{kPaperSize, 9}})), sheets::MarkerScript(1));
  ASSERT_EQ(kept.status, 0) << kept.stderrText;
  EXPECT_EQ(kept.stderrText.find("warning"), std::string::npos) << kept.stderrText;
}

// An application's paper source gets one answer from the print query and from the job: a tray
// of an accessory the printer lacks (Windows bin 260, Tray 3 on a 9100D without it) and numbers
// that name no tray (0, 300) are held by the query as a tray not installed, and the job made
// of the same DEVMODE prints from the tray the printer picks by paper type (PCL source 7), not
// from Tray 3 (5), and says so, naming the tray as the sheets do; a tray the printer has passes
// the query and prints from it without a word.
TEST_F(SettingsRoundTripTest, AnUninstalledTrayIsNotAskedFor) {
  const std::string held = "held: Mismatch: User selected a tray that has not been installed.\n";
  const struct {
    int16_t source;
    const char* warning;  // null: none, and the query lets the job print
    const char* pclSource;
  } cases[] = {
      {260,
       "paper source 260 is Tray 3, which is not installed in the printer; the printer chooses the tray by paper "
       "type",
       "\x1b&l7H"},
      {300, "paper source 300 names no tray of the printer; the printer chooses the tray by paper type", "\x1b&l7H"},
      {0, "paper source 0 names no tray of the printer; the printer chooses the tray by paper type", "\x1b&l7H"},
      // Windows bin 257 is Tray 2, the printer's main tray (PCL source 1).
      {257, nullptr, "\x1b&l1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string devmode =
        Put("source.dm", ApplicationDevMode(0x401, 220, kDefaultSourceBit, {{kDefaultSource, uint16_t(c.source)}}));
    ProgramRun query = Query(devmode);
    EXPECT_EQ(query.status, c.warning ? 1 : 0) << query.stderrText;
    EXPECT_EQ(query.stdoutText, c.warning ? held : std::string("prints\n"));
    ProgramRun printed = Print(devmode, sheets::MarkerScript(2));
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.output.find(c.pclSource), std::string::npos);
    EXPECT_EQ(printed.output.find("\x1b&l5H"), std::string::npos) << "Tray 3 asked for";
    if (c.warning) {
      EXPECT_NE(printed.stderrText.find(std::string("warning 641 (devmode): the DEVMODE's ") + c.warning),
                std::string::npos)
          << printed.stderrText;
    } else {
      EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
    }
  }

  // The query is a run of its own, about a DEVMODE.
  for (const auto& [options, message] : std::vector<std::pair<std::string, std::string>>{
           {" --query", "--query asks about the DEVMODE of --devmode FILE"},
           {" --query --capabilities --devmode x.dm", "one run each"}}) {
    ProgramRun wrong = Execute(Quoted(TRV_UIHOST_PROGRAM) + options, "");
    EXPECT_EQ(wrong.status, 2) << options;
    EXPECT_NE(wrong.stderrText.find(message), std::string::npos) << wrong.stderrText;
  }

  // A back cover from Tray 3 follows the same rule.
  ProgramRun cover =
      Print(ChosenDevMode({"back-cover=chosen-tray", "back-cover-tray=Tray 3"}, "cover3.dm"), sheets::MarkerScript(2));
  ASSERT_EQ(cover.status, 0) << cover.stderrText;
  EXPECT_EQ(cover.output.find("\x1b&l5H"), std::string::npos) << "Tray 3 asked for";
  EXPECT_NE(cover.stderrText.find("the job's back cover's tray, Tray 3, is not installed in the printer"),
            std::string::npos)
      << cover.stderrText;
}

// The form source (Windows bin 15) on a printer that assigns no form to a tray: the print query
// holds the job, and the job made of the same DEVMODE says so and prints, in every language,
// the job of the automatic source (Windows bin 7), the tray the printer picks by paper type;
// not from manual feed on one language and automatic selection on another.
TEST_F(SettingsRoundTripTest, TheFormSourceWithoutAssignedFormsIsSaidAndPrintsFromTheAutomaticSource) {
  const std::string held = "held: Mismatch: User selected a tray that has not been installed.\n";
  const std::string said =
      "warning 641 (devmode): the DEVMODE's paper source 15 asks for the tray the job's form is assigned to, and the "
      "printer assigns no form to a tray; the printer chooses the tray by paper type";
  for (const char* model : {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS}) {
    SCOPED_TRACE(model);
    data_ = model;
    const std::string formSource =
        Put("source15.dm", ApplicationDevMode(0x401, 220, kDefaultSourceBit, {{kDefaultSource, kFormSource}}));
    const std::string automatic =
        Put("source7.dm", ApplicationDevMode(0x401, 220, kDefaultSourceBit, {{kDefaultSource, 7}}));
    ProgramRun query = Query(formSource);
    EXPECT_EQ(query.status, 1) << query.stderrText;
    EXPECT_EQ(query.stdoutText, held);
    ProgramRun printed = Print(formSource, sheets::MarkerScript(2), model);
    ASSERT_EQ(printed.status, 0) << printed.stderrText;
    EXPECT_NE(printed.stderrText.find(said), std::string::npos) << printed.stderrText;
    ProgramRun plain = Print(automatic, sheets::MarkerScript(2), model);
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    EXPECT_EQ(plain.stderrText.find("warning"), std::string::npos) << plain.stderrText;
    EXPECT_EQ(Query(automatic).stdoutText, "prints\n");
    EXPECT_TRUE(printed.output == plain.output) << "the job differs from the automatic source's";
  }
}

// An application's DEVMODE asking for both sides (dmDuplex 2) on a printer without a duplex unit:
// printed as it is, the job prints one side and says why; the sheet, whose two-sided controls
// the printer's configuration hides, drops the request with them, so that its OK keeps what
// the job prints and the job then has nothing to say.
TEST_F(SettingsRoundTripTest, BothSidesWithoutADuplexUnitAreSaidOrDropped) {
  store_ = dir_.File("simplex-store");
  std::filesystem::create_directories(store_);
  ProgramRun configured = Named({"printer.duplex-unit=0"}, "", store_);
  ASSERT_EQ(configured.status, 0) << configured.stderrText;
  const std::string asked = Put("duplex2.dm", ApplicationDevMode(0x401, 220, kDuplexBit, {{kDuplex, 2}}));
  const std::string said =
      "warning 644 (manualduplex): the job asks for both sides, but the printer has no duplex unit";

  ProgramRun direct = Print(asked, sheets::MarkerScript(2));
  ASSERT_EQ(direct.status, 0) << direct.stderrText;
  EXPECT_NE(direct.output.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
  EXPECT_NE(direct.stderrText.find(said), std::string::npos) << direct.stderrText;

  const std::string out = dir_.File("simplex.dm");
  ProgramRun ok = Sheet("ok\n", asked, out, "--store " + Quoted(store_));
  ASSERT_EQ(ok.status, 0) << ok.stderrText;
  const Bytes kept = Read(out);
  ASSERT_EQ(kept.size(), kTotalSize);
  EXPECT_EQ(GetLittleS16(kept.data(), kDuplex), 1);
  EXPECT_NE(SettingsOf(out).find("GValueAttribute (763) key 253: = 0\n"), std::string::npos);
  ProgramRun printed = Print(out, sheets::MarkerScript(2));
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  EXPECT_NE(printed.output.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
  EXPECT_EQ(printed.stderrText.find("warning"), std::string::npos) << printed.stderrText;
}

// The papers beyond the printer's own (A3, 11x17, Tabloid) print scaled onto its own only where
// the device sheet allows scaling from large paper: once it is unticked there, trvsettings --help
// lists none of them, as the Paper tab's size list offers none, and both refuse them.
TEST_F(SettingsRoundTripTest, NoLargePapersWhereScalingFromThemIsOff) {
  store_ = dir_.File("no-large-store");
  std::filesystem::create_directories(store_);
  auto paperLine = [this]() {
    ProgramRun help = Named({"--help"}, "", store_);
    EXPECT_EQ(help.status, 0) << help.stderrText;
    const size_t at = help.stdoutText.find("\n  paper: ");
    return at == std::string::npos ? std::string()
                                   : help.stdoutText.substr(at + 1, help.stdoutText.find('\n', at + 1) - at);
  };
  const std::vector<std::string> large = {"11x17", "Tabloid", "A3"};
  const std::string allowed = paperLine();
  for (const std::string& paper : large) EXPECT_NE(allowed.find(paper), std::string::npos) << paper << ": " << allowed;

  // "Allow Scaling from Large Paper", ticked on the model.
  ProgramRun device = Sheet("click 7025\nok\n", "", dir_.File("device.dm"), "--sheet device --store " + Quoted(store_));
  ASSERT_EQ(device.status, 0) << device.stderrText;
  const std::string offered = paperLine();
  ASSERT_NE(offered.find("Letter, Legal"), std::string::npos) << offered;
  for (const std::string& paper : large) EXPECT_EQ(offered.find(paper), std::string::npos) << paper << ": " << offered;
  ProgramRun named = Named({"paper=A3"}, dir_.File("a3.dm"), store_);
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.stderrText.find("paper takes Letter"), std::string::npos) << named.stderrText;
  ProgramRun clicked =
      Sheet("tab \"Paper\"\nselect 2015 \"A3\"\nok\n", "", dir_.File("a3-sheet.dm"), "--store " + Quoted(store_));
  EXPECT_EQ(clicked.status, 2);
  EXPECT_NE(clicked.stderrText.find("no item \"A3\""), std::string::npos) << clicked.stderrText;
}

// Manual duplex the documented way, and a back cover by name: each choice by key path lands in
// the document settings it names, not in the job's value of the same number (the Paper tab's
// straight paper path, the tab's back cover), and the job prints it.
TEST_F(SettingsRoundTripTest, ChoicesByNameLandWhereTheirPathSays) {
  const std::string v = "GValueAttribute (763) key ";
  store_ = dir_.File("manual-store");
  std::filesystem::create_directories(store_);
  ProgramRun allowed = Named({"printer.manual-duplex-mode=1"}, "", store_);
  ASSERT_EQ(allowed.status, 0) << allowed.stderrText;
  const std::string manual = dir_.File("manual.dm");
  ProgramRun chosen = Named({"duplex=long", "manual-duplex=1"}, manual, store_);
  ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
  ProgramRun shown = Show(manual);
  ASSERT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("= 1  [manual-duplex, 362/905]"), std::string::npos) << shown.stdoutText;
  ProgramRun printed = Print(manual, sheets::MarkerScript(2));
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  // Manual duplex: the printer is told to print one side; the driver turns the sheets.
  EXPECT_NE(printed.output.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
  EXPECT_EQ(printed.output.find("DUPLEX=ON"), std::string::npos);

  // The 9100D's sheets offer no back cover: the model's whole offer has it.
  const std::string cover = dir_.File("cover-named.dm");
  ProgramRun named = Choose({"back-cover=2"}, cover);
  ASSERT_EQ(named.status, 0) << named.stderrText;
  shown = Show(cover);
  EXPECT_NE(shown.stdoutText.find("= 2  [back-cover, 362/920]"), std::string::npos) << shown.stdoutText;
}

// Looking at a tab changes nothing: a DEVMODE with a back cover, or the printer's own, closed
// with OK after a visit to every tab is the DEVMODE closed with OK at once, and prints the same.
TEST_F(SettingsRoundTripTest, VisitingTheTabsChangesNothing) {
  const std::string v = "GValueAttribute (763) key ";
  const std::string visit = "tab \"Paper\"\ntab \"Finishing\"\ntab \"Effects\"\ntab \"Basics\"\n";
  for (const std::string& input : {Chosen({"back-cover=2"}, "cover.dm"), std::string()}) {
    SCOPED_TRACE(input.empty() ? "the printer's DEVMODE" : "a back cover from an alternate source");
    const std::string at = dir_.File("at-once.dm");
    ProgramRun once = Sheet("ok\n", input, at);
    ASSERT_EQ(once.status, 0) << once.stderrText;
    const std::string after = dir_.File("visited.dm");
    ProgramRun visited = Sheet(visit + "ok\n", input, after);
    ASSERT_EQ(visited.status, 0) << visited.stderrText;
    EXPECT_TRUE(Read(after) == Read(at)) << "the visit changed the DEVMODE";
    ProgramRun dumped = Dump(after);
    ASSERT_EQ(dumped.status, 0) << dumped.stderrText;
    if (!input.empty()) {
      EXPECT_NE(dumped.stdoutText.find(v + "920: = 2\n"), std::string::npos) << dumped.stdoutText;
    }
    ProgramRun first = Print(at, sheets::MarkerScript(2));
    ASSERT_EQ(first.status, 0) << first.stderrText;
    ProgramRun second = Print(after, sheets::MarkerScript(2));
    ASSERT_EQ(second.status, 0) << second.stderrText;
    EXPECT_TRUE(second.output == first.output);
  }
}

// The conflicting pair prints as the sheet shows it: two pages on one sheet, placed as with
// pages per sheet 2 alone, not scaled to 90 %.
TEST_F(SettingsRoundTripTest, AScaleGreyedOutForPagesPerSheetDoesNotPrint) {
  const std::string out = dir_.File("conflict-out.dm");
  ProgramRun ok = Sheet("ok\n", ChosenDevMode({"scale=90", "pages-per-sheet=2"}, "conflict.dm"), out);
  ASSERT_EQ(ok.status, 0) << ok.stderrText;
  ProgramRun printed = Print(out, sheets::MarkerScript(2));
  ASSERT_EQ(printed.status, 0) << printed.stderrText;
  const std::vector<sheets::Sheet> got = sheets::ReadSheets(printed.output);
  ProgramRun plain = Print(ChosenDevMode({"pages-per-sheet=2"}, "twoup.dm"), sheets::MarkerScript(2));
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  const std::vector<sheets::Sheet> wanted = sheets::ReadSheets(plain.output);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(wanted.size(), 1u);
  ASSERT_EQ(got[0].pages.size(), 2u);
  ASSERT_EQ(wanted[0].pages.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(got[0].pages[i].number, wanted[0].pages[i].number);
    EXPECT_EQ(got[0].pages[i].scaling, wanted[0].pages[i].scaling);
  }
}

// A font DIMM from a PFM, printed at 12, 24 and 36 points at 300, 600 and 1200 dpi.  A raster
// PFM (dfType 0x80) whose command selects 12 points is the printer's font at 12 points only, at
// every resolution, whatever pixel height the PFM gives (100 here: 24 points at 300 dpi, 6 at
// 1200); the other sizes go as soft fonts of the document's own face, each at its size.  A
// vector PFM (dfType 0x81) whose command takes the height is the printer's font at every size,
// each selected at its height.  A DIMM list file damaged after a job used it (cut inside its
// first font, or short of its header) is not used by the next job.
TEST_F(SettingsRoundTripTest, DimmFontsPrintAtTheSizeAsked) {
  auto script = [](int resolution) {
    auto dots = [resolution](int points) { return std::to_string(points * resolution / 72); };
    return "start-doc name=Dimm\nstart-page\n"
           "text \"Twelve\" x=300 y=600 size=" +
           dots(12) +
           " font=\"DejaVu Sans\"\n"
           "text \"Twenty-four\" x=300 y=1200 size=" +
           dots(24) +
           " font=\"DejaVu Sans\"\n"
           "text \"Thirty-six\" x=300 y=2000 size=" +
           dots(36) + " font=\"DejaVu Sans\"\nsend-page\nend-doc\n";
  };
  struct DimmCase {
    const char* name;
    uint16_t type;
    std::string command;
    std::vector<std::string> selections;  // what each line is selected with, in order
  };
  const DimmCase cases[] = {
      {"raster", 0x80, "\x1b(19U\x1b(s1p12v0s0b16602T", {"\x1b(s1p12v0s0b16602T", "\x1b(s1p24.00V", "\x1b(s1p36.00V"}},
      {"vector",
       0x81,
       "\x1b(19U\x1b(s1p#HEIGHTv0s0b16602T",
       {"\x1b(s1p12.00v0s0b16602T", "\x1b(s1p24.00v0s0b16602T", "\x1b(s1p36.00v0s0b16602T"}},
  };
  const std::string resolutions[] = {"300", "600", "1200"};
  std::map<std::string, std::string> devmodes;
  for (const std::string& resolution : resolutions) {
    devmodes[resolution] = Chosen({"resolution=" + resolution}, ("dpi" + resolution + ".dm").c_str());
  }
  for (const DimmCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fonts = dir_.File(std::string("dimm-") + c.name);
    std::filesystem::create_directories(fonts);
    fontfiletest::PfmFields fields;
    fields.face = "DejaVu Sans";
    fields.pitchFamily = 0x21;  // proportional, Swiss
    fields.pixHeight = 100;
    fields.type = c.type;
    fields.escape = c.command + '\0';
    std::ofstream(fonts + "/sans.pfm", std::ios::binary) << fontfiletest::MakePfm(fields);
    store_ = dir_.File(std::string("store-") + c.name);
    std::filesystem::create_directories(store_);
    // The host has DejaVu Sans: no list of fonts to install into Windows.
    ProgramRun added = Sheet(
        "click 7047  # Font DIMM(s): Configure Font DIMMs opens\n"
        "click 7110  # Add...\n"
        "file-dialog \"sans.pfm\" folder=" +
            fonts +
            "\n"
            "click 7201  # Browse...\n"
            "expect-box 13111\n"
            "ok          # Add Font DIMM\n"
            "ok          # Configure Font DIMMs\n"
            "ok\n",
        "", dir_.File("device.dm"), "--sheet device --store " + Quoted(store_));
    ASSERT_EQ(added.status, 0) << added.stderrText;
    std::string list;
    for (const auto& entry : std::filesystem::directory_iterator(driverFolder_->Path())) {
      if (entry.path().extension() == ".qxd") list = entry.path().string();
    }
    ASSERT_FALSE(list.empty());

    for (const std::string& resolution : resolutions) {
      SCOPED_TRACE(resolution + " dpi");
      // The document events refresh the printer's added fonts from the list files.
      ProgramRun printed = PrintFromDriverFolder(script(std::stoi(resolution)), devmodes[resolution]);
      ASSERT_EQ(printed.status, 0) << printed.stderrText;
      size_t at = 0;
      for (const std::string& selection : c.selections) {
        const size_t found = printed.output.find(selection, at);
        EXPECT_NE(found, std::string::npos) << selection;
        if (found != std::string::npos) at = found + selection.size();
      }
      const std::string& twelve = c.selections[0];
      EXPECT_EQ(printed.output.find(twelve, printed.output.find(twelve) + 1), std::string::npos)
          << "the 12-point selection serves no other line";
    }

    // The list damaged: cut inside its first font, whose offset the header gives, the header
    // itself whole; then short of the header.  The next job has no DIMM font.
    const std::string bytes = FileBytes(list);
    ASSERT_GT(bytes.size(), 8u);
    const uint32_t firstFont = uint32_t(uint8_t(bytes[4])) | uint32_t(uint8_t(bytes[5])) << 8 |
                               uint32_t(uint8_t(bytes[6])) << 16 | uint32_t(uint8_t(bytes[7])) << 24;
    ASSERT_LT(firstFont + 10, bytes.size());
    for (const size_t cut : {size_t(firstFont + 10), size_t(20)}) {
      SCOPED_TRACE("cut to " + std::to_string(cut));
      std::filesystem::resize_file(list, cut);
      ProgramRun after = PrintFromDriverFolder(script(600));
      ASSERT_EQ(after.status, 0) << after.stderrText;
      EXPECT_EQ(after.output.find("16602T"), std::string::npos);
    }
    std::filesystem::remove(list);
  }
}

// Font DIMM fonts on pages printed at another size.  Three fonts on one DIMM: fixed-size with
// its height in the select string (12 points) and without one (its list height, 42 dots at
// 300 dpi: 10.08 points), and scalable without any height.  The text asks each font's size on
// the sheet (12, 10 and 14 points there, whatever the page's scale); the fixed-size fonts also get a line at their size
// on the page, which on a scaled page is another size on the sheet.  At 300, 600 and 1200 dpi on a plain page, at 50 %,
// two pages a sheet, fitted to A5 and at 200 %: the height the printer is told is the height the text asks on the
// sheet, and a fixed-size font serves only the line it prints right.
TEST_F(SettingsRoundTripTest, DimmFontsOnScaledPagesPrintAtTheSizeAskedOnTheSheet) {
  struct DimmFont {
    const char* face;
    uint16_t type;
    uint16_t pixHeight;
    std::string command;
    double sheetPoints;  // what its text asks on the sheet
    bool fixed;
  };
  const DimmFont fonts[] = {
      {"DejaVu Sans", 0x80, 50, "\x1b(19U\x1b(s1p12v0s0b16601T", 12, true},
      {"DejaVu Serif", 0x80, 42, "\x1b(19U\x1b(s1p0s0b16602T", 10, true},
      {"DejaVu Sans Mono", 0x81, 0, "\x1b(19U\x1b(s0p0s0b16603T", 14, false},
  };
  const std::string folder = dir_.File("dimm-fonts");
  std::filesystem::create_directories(folder);
  store_ = dir_.File("store-scaled");
  std::filesystem::create_directories(store_);
  // The four on one DIMM, chosen together in the file dialog.
  std::string names;
  for (size_t i = 0; i < 3; ++i) {
    fontfiletest::PfmFields fields;
    fields.face = fonts[i].face;
    fields.pitchFamily = 0x21;
    fields.pixHeight = fonts[i].pixHeight ? fonts[i].pixHeight : 100;
    fields.type = fonts[i].type;
    fields.escape = fonts[i].command + '\0';
    const std::string name = "font" + std::to_string(i) + ".pfm";
    std::ofstream(folder + "/" + name, std::ios::binary) << fontfiletest::MakePfm(fields);
    names += " \"" + name + "\"";
  }
  ProgramRun added = Sheet(
      "click 7047  # Font DIMM(s): Configure Font DIMMs opens\n"
      "click 7110  # Add...\nfile-dialog" +
          names + " folder=" + folder +
          "\nclick 7201  # Browse...\nexpect-box 13111\nok          # Add Font DIMM\n"
          "ok          # Configure Font DIMMs\nok\n",
      "", dir_.File("device.dm"), "--sheet device --store " + Quoted(store_));
  ASSERT_EQ(added.status, 0) << added.stderrText;

  // The told height of each font's selection in the job, in order: the value of its
  // select string's height, or of the height command sent right after it.
  auto told = [](const std::string& job, const std::string& typeface) {
    std::vector<double> heights;
    for (size_t at = job.find(typeface); at != std::string::npos; at = job.find(typeface, at + 1)) {
      const size_t start = job.rfind("\x1b(s", at);
      std::string command = job.substr(start, at + typeface.size() - start);
      const size_t after = at + typeface.size();
      if (job.compare(after, 3, "\x1b(s") == 0)
        command += job.substr(after, job.find_first_of("Vv", after) + 1 - after);
      double height = -1;
      for (size_t v = command.find_first_of("Vv"); v != std::string::npos; v = command.find_first_of("Vv", v + 1)) {
        size_t digits = v;
        while (digits > 0 &&
               (std::isdigit(static_cast<unsigned char>(command[digits - 1])) || command[digits - 1] == '.'))
          --digits;
        if (digits < v) height = std::stod(command.substr(digits, v - digits));
      }
      heights.push_back(height);
    }
    return heights;
  };
  struct PageCase {
    const char* what;
    std::vector<std::string> choices;
  };
  const PageCase pages[] = {
      {"plain", {}},
      {"50 %", {"scale=50"}},
      {"2 a sheet", {"pages-per-sheet=2"}},
      {"fitted to A5", {"fit-to=A5", "fit-scale=on"}},
      {"200 %", {"scale=200"}},
  };
  for (const PageCase& page : pages) {
    SCOPED_TRACE(page.what);
    // The page's scale, as the printer is told it: the scalable font at 72 points on the page.
    std::vector<std::string> probeChoices = page.choices;
    probeChoices.push_back("resolution=600");
    const std::string probeDevmode = Chosen(probeChoices, "probe.dm");
    ProgramRun probe = PrintFromDriverFolder(
        "start-doc name=Probe\nstart-page\ntext \"Probe\" x=300 y=600 size=600 font=\"DejaVu Sans Mono\"\n"
        "send-page\nend-doc\n",
        probeDevmode);
    ASSERT_EQ(probe.status, 0) << probe.stderrText;
    const std::vector<double> probed = told(probe.output, "0s0b16603T");
    ASSERT_EQ(probed.size(), 1u) << "the scalable font prints at any size";
    const double scale = probed[0] / 72;
    ASSERT_GT(scale, 0.2);
    for (const int resolution : {300, 600, 1200}) {
      SCOPED_TRACE(std::to_string(resolution) + " dpi");
      std::vector<std::string> choices = page.choices;
      choices.push_back("resolution=" + std::to_string(resolution));
      const std::string devmode = Chosen(choices, "scaled.dm");
      auto dots = [&](double points) { return std::to_string(std::lround(points * resolution / 72)); };
      std::string script = "start-doc name=Dimm\nstart-page\n";
      int y = resolution;
      for (const DimmFont& font : fonts) {
        script += "text \"Sheet\" x=" + std::to_string(resolution) + " y=" + std::to_string(y) +
                  " size=" + dots(font.sheetPoints / scale) + " font=\"" + font.face + "\"\n";
        y += resolution / 2;
        if (font.fixed && std::fabs(scale - 1) > 0.05) {
          script += "text \"Page\" x=" + std::to_string(resolution) + " y=" + std::to_string(y) +
                    " size=" + dots(font.sheetPoints) + " font=\"" + font.face + "\"\n";
          y += resolution / 2;
        }
      }
      script += "send-page\nend-doc\n";
      ProgramRun printed = PrintFromDriverFolder(script, devmode);
      ASSERT_EQ(printed.status, 0) << printed.stderrText;
      const char* typefaces[] = {"0s0b16601T", "0s0b16602T", "0s0b16603T"};
      for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fonts[i].face);
        const std::vector<double> heights = told(printed.output, typefaces[i]);
        // One selection: the fixed-size font's line at its page size (on a scaled page) goes as
        // a soft font of the document's face.
        ASSERT_EQ(heights.size(), 1u);
        const double sheet = fonts[i].fixed && fonts[i].pixHeight == 42 ? 10.08 : fonts[i].sheetPoints;
        EXPECT_NEAR(heights[0], sheet, 0.26);
      }
    }
  }
}

}  // namespace

// trvsettings --from warns where the job and the sheets warn, with the same numbers: a tray the
// printer has not installed (641), a form it lacks (642), a settings blob it cannot read (622);
// each one's stand-in is what the job prints with.
TEST_F(SettingsRoundTripTest, SettingsFromADevModeWarnAsTheJobAndTheSheetsDo) {
  const std::string good = dir_.File("good.dm");
  ASSERT_EQ(
      Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(data_) + " " + Quoted(good) + " orientation=landscape",
              good)
          .status,
      0);
  Bytes damaged = Read(good);
  ASSERT_GT(damaged.size(), 600u);
  // The middle of the blob (from byte 270 of the private part) overwritten.
  std::fill(damaged.begin() + 300, damaged.begin() + 600, uint8_t(0xaa));
  const struct {
    const char* name;
    Bytes devmode;
    const char* warning;
  } cases[] = {
      {"tray3.dm", ApplicationDevMode(0x401, 220, kDefaultSourceBit, {{kDefaultSource, 260}}),
       "warning 641 (devmode): the DEVMODE's paper source 260 is Tray 3, which is not installed in the printer"},
      {"form300.dm", ApplicationDevMode(0x401, 220, kPaperSizeBit, {{kPaperSize, 300}}),
       "warning 642 (devmode): the DEVMODE's paper, form 300, is none this printer has"},
      {"damaged.dm", damaged, "warning 622 (devmode): the DEVMODE's settings blob cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = Put(c.name, c.devmode);
    const std::string out = dir_.File("from.dm");
    std::remove(out.c_str());
    const ProgramRun settings = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(data_) + " --from " +
                                            Quoted(from) + " " + Quoted(out) + " copies=2",
                                        out);
    ASSERT_EQ(settings.status, 0) << settings.stderrText;
    EXPECT_NE(settings.stderrText.find(std::string("trvsettings: driver: ") + c.warning), std::string::npos)
        << settings.stderrText;
    const ProgramRun job = Print(from, sheets::MarkerScript(1));
    ASSERT_EQ(job.status, 0) << job.stderrText;
    EXPECT_NE(job.stderrText.find(std::string("trvhost: driver: ") + c.warning), std::string::npos) << job.stderrText;
    const ProgramRun sheet = Sheet("ok\n", from, dir_.File("sheet.dm"));
    ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
    EXPECT_NE(sheet.stderrText.find(std::string("warning ") + std::string(c.warning).substr(8, 3)), std::string::npos)
        << sheet.stderrText;
    // What trvsettings wrote prints as the DEVMODE it came from, without a warning of its own.
    const ProgramRun rewritten = Print(out, sheets::MarkerScript(1));
    ASSERT_EQ(rewritten.status, 0) << rewritten.stderrText;
    EXPECT_EQ(rewritten.stderrText.find("warning 64"), std::string::npos) << rewritten.stderrText;
  }
}
