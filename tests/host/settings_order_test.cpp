// trvsettings takes its choices in the order given, by name or by key path alike, through the
// sheets' rules: the same choices by name and by path write the same DEVMODE, which is the one the
// document sheet (trvuihost) leaves for the same clicks and which prints on the PCL 5e, PCL XL and
// PostScript models; what the sheets refuse is refused by name and by path with the same reason.
// Every value --help offers for a key path, and the edges of each range, either prints or is
// refused with what the setting takes.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kOrderModels[] = {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS};

// Two pages with a line on the first: a booklet of them is one sheet.
constexpr const char* kOrderJob =
    "start-doc name=Order\nstart-page\npath points=\"300,300 4500,300\" pen=0 width=4\nsend-page\n"
    "start-page\nsend-page\nend-doc\n";

class SettingsOrderTest : public ::testing::Test {
 protected:
  ProgramRun Execute(const std::string& command, const std::string& output = "") {
    return RunProgram(command, dir_, output);
  }
  ProgramRun Settings(const std::string& model, const std::vector<std::string>& choices, const std::string& devmode,
                      const std::string& more = "") {
    std::remove(devmode.c_str());
    std::string command = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(model) + more + " " + Quoted(devmode);
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    return Execute(command, devmode);
  }
  // The DEVMODE's settings as --show prints them.
  std::string Show(const std::string& model, const std::string& devmode) {
    ProgramRun shown =
        Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(model) + " --show " + Quoted(devmode));
    EXPECT_EQ(shown.status, 0) << shown.stderrText;
    return shown.stdoutText;
  }
  // The value --show reads at the key; -1 when none.
  static int Value(const std::string& shown, int32_t key) {
    const std::string marker = " key " + std::to_string(key) + ": = ";
    const size_t at = shown.find(marker);
    return at == std::string::npos ? -1 : std::atoi(shown.c_str() + at + marker.size());
  }
  // The sheet's UI script played with the model; its DEVMODE goes to `devmode`.
  ProgramRun Sheet(const std::string& model, const std::string& script, const std::string& devmode,
                   const std::string& more = "") {
    const std::string path = dir_.File("clicks.ui");
    std::ofstream(path) << script;
    std::remove(devmode.c_str());
    return Execute(Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " + Quoted(model) + more +
                       " " + Quoted(path) + " " + Quoted(devmode),
                   devmode);
  }
  // The job trvhost prints with the DEVMODE.
  ProgramRun Print(const std::string& model, const std::string& devmode, const std::string& more = "") {
    const std::string script = dir_.File("job.trv");
    std::ofstream(script) << kOrderJob;
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    return Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " + Quoted(model) +
                       " --clock 1767323045000 --devmode " + Quoted(devmode) + more + " " + Quoted(script) + " " +
                       Quoted(out),
                   out);
  }

  TempDir dir_{"settingsorder"};
};

// The sheets keep the Quick Sets box's edit state as the user's typing went (each keystroke of
// a scale is a change); trvsettings names it from the settings it leaves.  The rest of the
// DEVMODE is compared, and the blob's length with it only where that state agrees.
std::string WithoutEditState(const std::string& shown) {
  std::istringstream lines(shown);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" key 377: ") != std::string::npos || line.rfind("settings blob ", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

struct OrderCase {
  const char* name;
  std::vector<std::string> byName;
  std::vector<std::string> byPath;  // the same choices, some of them by key path
  const char* refusal;              // "": written; else what both messages say
  std::vector<std::pair<int32_t, int>> made;
  const char* paper;  // the job header's PAPER word
  const char* sheet;  // the same clicks on the document sheet; "" none
  const char* sheetRefusal = "";
};

// The pairs a user may give in either form: a later choice of a setting wins whichever form
// either takes, a key path goes through the rule of the setting it names (a booklet entry for
// the document's paper, a paper size that ends a booklet, a disabled control), and a path is
// refused where the name is.
TEST_F(SettingsOrderTest, ChoicesByNameOrPathInTheOrderGiven) {
  const std::vector<OrderCase> cases = {
      {"A4, both sides, booklet",
       {"paper=A4", "duplex=long", "booklet=left-binding"},
       {"362/260=23", "362/253=2", "362/279=1"},
       "",
       {{260, 23}, {253, 2}, {279, 1}, {280, 23}},
       "A4",
       "tab \"Paper\"\nselect 2015 \"A4\"\ntab \"Finishing\"\nclick 3011\nselect 3025 \"A4 (Left Binding)\"\nok\n"},
      {"A4, then Letter",
       {"paper=A4", "paper=Letter"},
       {"paper=A4", "362/260=1"},
       "",
       {{260, 1}},
       "LETTER",
       "tab \"Paper\"\nselect 2015 \"A4\"\nselect 2015 \"Letter\"\nok\n"},
      {"Letter, then A4",
       {"paper=Letter", "paper=A4"},
       {"362/260=1", "paper=A4"},
       "",
       {{260, 23}},
       "A4",
       "tab \"Paper\"\nselect 2015 \"Letter\"\nselect 2015 \"A4\"\nok\n"},
      {"50 %, then 80 %",
       {"scale=50", "scale=80"},
       {"scale=50", "362/269=80"},
       "",
       {{269, 80}},
       "LETTER",
       "tab \"Effects\"\ntype 6021 \"50\"\nleave 6021\ntype 6021 \"80\"\nleave 6021\nok\n"},
      // The size list ends the booklet made for the paper before, as on the sheet.
      {"a booklet, then another paper size",
       {"duplex=long", "booklet=left-binding", "paper=A4"},
       {"duplex=long", "booklet=left-binding", "362/260=23"},
       "",
       {{260, 23}, {279, 0}, {253, 2}},
       "A4",
       "tab \"Finishing\"\nclick 3011\nselect 3025 data=1\ntab \"Paper\"\nselect 2015 \"A4\"\nok\n"},
      {"an envelope, then both sides",
       {"paper=Envelope #10", "duplex=long"},
       {"paper=Envelope #10", "362/253=2"},
       "the sheets do not offer it: Print on Both Sides: This feature is not available with the currently selected "
       "paper size",
       {},
       "",
       "tab \"Paper\"\nselect 2015 \"Envelope #10\"\ntab \"Finishing\"\nclick 3011\nok\n",
       "control 3011 is disabled"},
      {"a PIN without job storage",
       {"job-pin=2468"},
       {"362/284=2468"},
       "takes nothing on this printer (no job storage)",
       {},
       "",
       ""},
      {"pages per sheet after a scale",
       {"scale=80", "pages-per-sheet=2"},
       {"scale=80", "362/329/266=2"},
       "the sheets do not offer it: Pages per Sheet: To use this feature, set \"% of Normal Size\" to 100",
       {},
       "",
       "tab \"Effects\"\ntype 6021 \"80\"\nleave 6021\ntab \"Finishing\"\ntype 3015 \"2\"\nleave 3015\nok\n",
       "control 3015 is disabled"},
      {"pages per sheet after a booklet",
       {"duplex=long", "booklet=left-binding", "pages-per-sheet=2"},
       {"362/253=2", "362/279=1", "362/329/266=2"},
       "the sheets do not offer it: Pages per Sheet: To use this feature, set the \"Booklet Printing\" option to Off",
       {},
       "",
       ""},
      {"pages per sheet after Print Document On",
       {"fit-to=A4", "pages-per-sheet=2"},
       {"fit-to=A4", "362/329/266=2"},
       "the sheets do not offer it: Pages per Sheet: To use this feature, turn off the \"Print Document On:\" option",
       {},
       "",
       ""},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* model : kOrderModels) {
      SCOPED_TRACE(model);
      const std::string named = dir_.File("named.dm");
      const std::string pathed = dir_.File("pathed.dm");
      const ProgramRun byName = Settings(model, c.byName, named);
      const ProgramRun byPath = Settings(model, c.byPath, pathed);
      if (*c.refusal) {
        EXPECT_EQ(byName.status, 2);
        EXPECT_EQ(byPath.status, 2);
        EXPECT_NE(byName.stderrText.find(c.refusal), std::string::npos) << byName.stderrText;
        EXPECT_NE(byPath.stderrText.find(c.refusal), std::string::npos) << byPath.stderrText;
        EXPECT_FALSE(std::filesystem::exists(pathed));
      } else {
        ASSERT_EQ(byName.status, 0) << byName.stderrText;
        ASSERT_EQ(byPath.status, 0) << byPath.stderrText;
        const std::string shown = Show(model, named);
        EXPECT_EQ(Show(model, pathed), shown);
        for (const auto& made : c.made) EXPECT_EQ(Value(shown, made.first), made.second) << "key " << made.first;
        for (const std::string& devmode : {named, pathed}) {
          const ProgramRun job = Print(model, devmode);
          ASSERT_EQ(job.status, 0) << job.stderrText;
          const std::string header = job.output.substr(0, job.output.find("@PJL ENTER LANGUAGE"));
          EXPECT_NE(header.find("@PJL SET PAPER=" + std::string(c.paper) + "\r\n"), std::string::npos) << header;
        }
      }
      if (!*c.sheet) continue;
      const std::string clicked = dir_.File("clicked.dm");
      const ProgramRun sheet = Sheet(model, c.sheet, clicked);
      if (*c.sheetRefusal) {
        EXPECT_EQ(sheet.status, 2);
        EXPECT_NE(sheet.stderrText.find(c.sheetRefusal), std::string::npos) << sheet.stderrText;
        continue;
      }
      ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
      EXPECT_EQ(WithoutEditState(Show(model, clicked)), WithoutEditState(Show(model, pathed)));
    }
  }
}

// The values --help offers for each job setting that has a key path, by that path: a range's
// edges and one beyond each; a list's first and last numbers and one past the largest; for a
// list whose numbers --help does not print, -1 to 2.  Every DEVMODE trvsettings writes of them
// prints on the model it was written for; every one it refuses says what the setting takes.
std::vector<std::string> OfferedByPath(const std::string& help) {
  std::vector<std::string> choices;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Printer settings", 0) == 0) break;  // the printer's own, kept in its store
    // "  scale (362/269): 25 to 400 (percent)", "  page-order (362/329/268): right-then-down (0), ..."
    const size_t open = line.find(" ("), close = line.find("): ");
    if (line.rfind("  ", 0) != 0 || open == std::string::npos || close == std::string::npos || open > close) continue;
    std::string path = line.substr(open + 2, close - open - 2);
    path = path.substr(0, path.find_first_of(", "));
    if (path.empty() || path[0] < '0' || path[0] > '9') continue;
    const std::string values = line.substr(close + 3);
    const size_t to = values.find(" to ");
    std::vector<int> numbers;
    if (to != std::string::npos && values[0] >= '0' && values[0] <= '9') {
      const int low = std::atoi(values.c_str()), high = std::atoi(values.c_str() + to + 4);
      numbers = {low - 1, low, high, high + 1};
    } else {
      std::vector<int> listed;
      for (size_t at = values.find(" ("); at != std::string::npos; at = values.find(" (", at + 2)) {
        if (values[at + 2] >= '0' && values[at + 2] <= '9') listed.push_back(std::atoi(values.c_str() + at + 2));
      }
      numbers = listed.empty() ? std::vector<int>{-1, 0, 1, 2}
                               : std::vector<int>{listed.front(), listed.back(),
                                                  *std::max_element(listed.begin(), listed.end()) + 1};
    }
    for (int number : numbers) choices.push_back(path + "=" + std::to_string(number));
  }
  return choices;
}

class OfferSweepTest : public SettingsOrderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OfferSweepTest, EveryOfferedValueByPathPrintsOrIsRefusedWithWhatItTakes) {
  const std::string model = GetParam();
  const ProgramRun help = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --help --data " + Quoted(model));
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> choices = OfferedByPath(help.stdoutText);
  EXPECT_GT(choices.size(), 50u) << help.stdoutText;
  // The resolution list by its second field, and its edges.
  for (int v : {0, 300, 1200, 32767}) choices.push_back("362/249/324=" + std::to_string(v));
  const std::string devmode = dir_.File("swept.dm");
  for (const std::string& choice : choices) {
    SCOPED_TRACE(choice);
    const ProgramRun written = Settings(model, {choice}, devmode);
    if (written.status == 2) {
      const bool said = written.stderrText.find(" takes ") != std::string::npos ||
                        written.stderrText.find(": the sheets do not offer it: ") != std::string::npos;
      EXPECT_TRUE(said) << written.stderrText;
      EXPECT_FALSE(std::filesystem::exists(devmode));
      continue;
    }
    ASSERT_EQ(written.status, 0) << written.stderrText;
    const ProgramRun job = Print(model, devmode);
    EXPECT_EQ(job.status, 0) << job.stderrText;
    EXPECT_EQ(job.stderrText, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Models, OfferSweepTest, ::testing::ValuesIn(kOrderModels));

// The messages name the choice as given, with the named choice its key path makes, and the
// values it takes by the path's numbers.
TEST_F(SettingsOrderTest, APathIsRefusedWithItsSettingsValues) {
  const std::string devmode = dir_.File("refused.dm");
  const struct {
    const char* choice;
    const char* message;
  } refused[] = {
      // Trays the printer has not installed, as the names refuse them.
      {"364/258=4", "364/258 is source, which takes 19 (auto), 6 (Tray 1), 1 (Tray 2)\n"},
      {"364/258=5", "364/258 is source, which takes 19 (auto), 6 (Tray 1), 1 (Tray 2)\n"},
      {"364/258=20", "364/258 is source, which takes 19 (auto), 6 (Tray 1), 1 (Tray 2)\n"},
      {"362/921=4", "362/921 is back-cover-tray, which takes 19 (auto), 6 (Tray 1), 1 (Tray 2)\n"},
      {"362/921=5", "362/921 is back-cover-tray, which takes 19 (auto), 6 (Tray 1), 1 (Tray 2)\n"},
      // Either field of the resolution is the resolution list's, which sets both.
      {"362/249/324=0", "362/249/324 is resolution, which takes 300, 600, 1200\n"},
      {"362/249/324=-1", "362/249/324 is resolution, which takes 300, 600, 1200\n"},
      {"362/249/324=2", "362/249/324 is resolution, which takes 300, 600, 1200\n"},
      {"362/249/324=32767", "362/249/324 is resolution, which takes 300, 600, 1200\n"},
      {"362/249/323=599", "362/249/323 is resolution, which takes 300, 600, 1200\n"},
      {"362/329/266=17", "362/329/266 is pages-per-sheet, which takes 1 to 16\n"},
      {"362/253=3", "362/253 is duplex, which takes 0 (none), 2 (long), 1 (short)\n"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.choice);
    const ProgramRun run = Settings(TRV_DRIVER_DATA_FILE, {r.choice}, devmode);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.stderrText, "trvsettings: " + std::string(r.message));
  }
  // The one refusal names the one rule that refuses: no booklet was asked.
  const ProgramRun custom =
      Settings(TRV_DRIVER_DATA_FILE, {"paper=custom", "width=1000", "length=1500", "duplex=long"}, devmode);
  EXPECT_EQ(custom.status, 2);
  EXPECT_NE(custom.stderrText.find("duplex=long: the sheets do not offer it: Print on Both Sides: "), std::string::npos)
      << custom.stderrText;
  EXPECT_EQ(custom.stderrText.find("Booklet"), std::string::npos) << custom.stderrText;
  const ProgramRun turned =
      Settings(TRV_DRIVER_DATA_FILE, {"duplex=long", "paper=custom", "width=1000", "length=1500"}, devmode);
  ASSERT_EQ(turned.status, 0) << turned.stderrText;
  EXPECT_NE(turned.stderrText.find("the sheets make 362/253 0 in place of 2"), std::string::npos) << turned.stderrText;
  EXPECT_EQ(turned.stderrText.find("Booklet"), std::string::npos) << turned.stderrText;
}

// With the optional 250-sheet tray installed (id 3, "Tray 3" to the user), a path takes its id
// as the name does, and the 500-sheet tray's id, not installed, is refused.
TEST_F(SettingsOrderTest, APathTakesTheInstalledTray) {
  const std::string store = dir_.File("store");
  const ProgramRun device = Sheet(TRV_DRIVER_DATA_FILE, "select 7037 \"QX 250-Sheet Paper Tray\"\nok\n",
                                  dir_.File("device.dm"), " --sheet device --store " + Quoted(store));
  ASSERT_EQ(device.status, 0) << device.stderrText;
  const std::string named = dir_.File("named.dm");
  const std::string pathed = dir_.File("pathed.dm");
  const std::string storeOption = " --store " + Quoted(store);
  ASSERT_EQ(Settings(TRV_DRIVER_DATA_FILE, {"source=Tray 3"}, named, storeOption).status, 0);
  const ProgramRun byPath = Settings(TRV_DRIVER_DATA_FILE, {"364/258=3"}, pathed, storeOption);
  ASSERT_EQ(byPath.status, 0) << byPath.stderrText;
  const std::string shown = Show(TRV_DRIVER_DATA_FILE, pathed);
  EXPECT_EQ(Value(shown, 258), 3);
  EXPECT_EQ(Show(TRV_DRIVER_DATA_FILE, named), shown);
  const ProgramRun other = Settings(TRV_DRIVER_DATA_FILE, {"364/258=4"}, pathed, storeOption);
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.stderrText,
            "trvsettings: 364/258 is source, which takes 19 (auto), 6 (Tray 1), 1 (Tray 2), 3 (Tray 3)\n");
  const ProgramRun sheet =
      Sheet(TRV_DRIVER_DATA_FILE, "tab \"Paper\"\nselect 2020 \"Tray 3\"\nok\n", dir_.File("clicked.dm"), storeOption);
  ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
  EXPECT_EQ(Value(Show(TRV_DRIVER_DATA_FILE, dir_.File("clicked.dm")), 258), 3);
}

// An application's DEVMODE that asks for what the sheets do not allow (both sides of an
// envelope, of transparencies) opens: the sheet asks as it opens, a script's first expect-box
// line answers, and OK leaves what trvsettings --from leaves, saying so.
TEST_F(SettingsOrderTest, TheSheetOpensAConflictingDevmodeAndTheScriptAnswers) {
  const struct {
    const char* name;
    std::vector<std::string> application;
    int box;
    int32_t key;  // what the answer OK corrects, to `corrected`; Cancel keeps `asked`
    int asked, corrected;
    const char* said;  // what trvsettings --from says of it
  } cases[] = {
      {"both sides of an envelope",
       {"paper=Envelope #10", "duplex=long"},
       5102,
       253,
       2,
       0,
       "opening the sheets: the sheets make 362/253 0 in place of 2: they ask \"The \"Print on Both Sides\" "
       "(duplexing) feature is not available with the paper size you selected.\", answered OK"},
      {"both sides of transparencies",
       {"paper-type=Transparency", "duplex=long"},
       5101,
       253,
       2,
       0,
       "opening the sheets: the sheets make 362/253 0 in place of 2: they ask \"The \"Print on Both Sides\" "
       "(duplexing) feature is not available with the paper type you selected.\", answered OK"},
      // A notice: the tray goes back to Tray 1 whatever the answer.
      {"an envelope from the cassette",
       {"paper=Envelope #10", "source=Tray 2"},
       5106,
       258,
       6,
       6,
       "opening the sheets: the sheets make 364/258 6 in place of 1: they say \"The selected tray is incompatible "
       "with the currently selected paper size.\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string application = dir_.File("application.dm");
    ASSERT_EQ(Settings(TRV_DRIVER_DATA_FILE, c.application, application, " --raw").status, 0);
    const std::string from = " --devmode " + Quoted(application);
    const ProgramRun unanswered = Sheet(TRV_DRIVER_DATA_FILE, "ok\n", dir_.File("sheet.dm"), from);
    EXPECT_EQ(unanswered.status, 2);
    EXPECT_NE(unanswered.stderrText.find("shown while the sheet opened: an expect-box line before the first action "
                                         "answers it"),
              std::string::npos)
        << unanswered.stderrText;
    const std::string box = "expect-box " + std::to_string(c.box);
    const ProgramRun answered = Sheet(TRV_DRIVER_DATA_FILE, box + "\nok\n", dir_.File("sheet.dm"), from);
    ASSERT_EQ(answered.status, 0) << answered.stderrText;
    const std::string sheet = Show(TRV_DRIVER_DATA_FILE, dir_.File("sheet.dm"));
    EXPECT_EQ(Value(sheet, c.key), c.corrected);
    // Cancel is asked once, as the sheet opens (a second box would be a line never shown).
    const ProgramRun cancelled = Sheet(TRV_DRIVER_DATA_FILE, box + " answer=cancel\nok\n", dir_.File("kept.dm"), from);
    ASSERT_EQ(cancelled.status, 0) << cancelled.stderrText;
    EXPECT_EQ(Value(Show(TRV_DRIVER_DATA_FILE, dir_.File("kept.dm")), c.key), c.asked);

    const ProgramRun settled =
        Settings(TRV_DRIVER_DATA_FILE, {}, dir_.File("settled.dm"), " --from " + Quoted(application));
    ASSERT_EQ(settled.status, 0) << settled.stderrText;
    EXPECT_NE(settled.stderrText.find("trvsettings: " + std::string(c.said)), std::string::npos) << settled.stderrText;
    EXPECT_EQ(Value(Show(TRV_DRIVER_DATA_FILE, dir_.File("settled.dm")), c.key), c.corrected);
    if (c.key == 253) {
      EXPECT_EQ(Show(TRV_DRIVER_DATA_FILE, dir_.File("settled.dm")), sheet);
    }
  }
}

// A watermark's name is held in the machine's code page; trvhost says on stderr, in UTF-8, that
// it printed without it.
TEST_F(SettingsOrderTest, WatermarkNamesReachStderrInUtf8) {
  const struct {
    const char* pages;
    const char* name;  // UTF-8, as typed
  } cases[] = {{"1252,850", "Entw\xC3\xBCrfe"}, {"949,949", "\xEA\xB8\xB0\xEB\xB0\x80"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    const std::string devmode = dir_.File("watermark.dm");
    const std::string pages = " --code-pages " + std::string(c.pages);
    const ProgramRun chosen =
        Settings(TRV_DRIVER_DATA_FILE, {"364/379/383=" + std::string(c.name), "364/379/382=0"}, devmode, pages);
    ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
    const ProgramRun plain = Print(TRV_DRIVER_DATA_FILE, devmode, pages);
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    EXPECT_NE(plain.stderrText.find("warning 643 (watermark): the settings choose the watermark \"" +
                                    std::string(c.name) + "\""),
              std::string::npos)
        << plain.stderrText;
    const ProgramRun withUi = Print(TRV_DRIVER_DATA_FILE, devmode, pages + " --ui " + Quoted(TRV_UIE_LIBRARY));
    ASSERT_EQ(withUi.status, 0) << withUi.stderrText;
    EXPECT_NE(withUi.stderrText.find("the watermark \"" + std::string(c.name) +
                                     "\" that the document chooses is not in the printer's watermark list"),
              std::string::npos)
        << withUi.stderrText;
  }
}

}  // namespace

// What a choice makes depends on what came before it, as on the sheets: an oversize paper
// turns "Print Document On" on and the next paper within the printer's limits gives back what
// it replaced; the size list asks before it resets pages per sheet, a scale or a booklet; fit-to
// by its key path ticks the box as by its name; the box, its list, "Scale to Fit", page order
// and borders are refused where the sheets grey them; a turn to landscape swaps the binding
// edge.  Each DEVMODE written prints on the paper its job names, the document's page laid out
// on its own paper; the same clicks on the sheet make the same settings.
TEST_F(SettingsOrderTest, EachChoiceFollowsWhatCameBefore) {
  const struct {
    const char* name;
    std::vector<std::string> choices;
    const char* refusal;  // "": written
    std::vector<std::pair<int32_t, int>> made;
    const char* paper;      // the job header's PAPER word
    const char* page;       // the document's page, as --show gives it
    const char* sheet;      // the same clicks; "" none
    const char* says = "";  // a line the job's PJL header holds besides its paper; "" none
  } cases[] = {
      {"A3, then Legal",
       {"paper=A3", "paper=Legal"},
       "",
       {{260, 6}, {270, 0}},
       "LEGAL",
       "8.50 x 14.00 inches",
       "tab \"Paper\"\nselect 2015 \"A3\"\nselect 2015 \"Legal\"\nok\n"},
      {"Tabloid, then Legal, by path",
       {"362/260=21", "362/260=6"},
       "",
       {{260, 6}, {270, 0}},
       "LEGAL",
       "8.50 x 14.00 inches",
       ""},
      {"A3, Legal, then 80 %",
       {"paper=A3", "paper=Legal", "scale=80"},
       "",
       {{260, 6}, {269, 80}},
       "LEGAL",
       "8.50 x 14.00 inches",
       ""},
      {"A3, Legal, then 2 pages per sheet",
       {"paper=A3", "paper=Legal", "pages-per-sheet=2"},
       "",
       {{266, 2}},
       "LEGAL",
       "8.50 x 14.00 inches",
       ""},
      // A3 is printed on A4 whatever the list showed before.
      {"fit to A5, then A3",
       {"fit-to=A5", "paper=A3"},
       "",
       {{260, 22}, {270, 1}, {272, 23}},
       "A4",
       "11.69 x 16.54 inches",
       "tab \"Effects\"\nclick 6024\nselect 6033 \"A5\"\ntab \"Paper\"\nselect 2015 \"A3\"\nok\n"},
      {"A3, then fit to A5",
       {"paper=A3", "fit-to=A5"},
       "",
       {{260, 22}, {270, 1}, {272, 24}},
       "A5",
       "11.69 x 16.54 inches",
       "tab \"Paper\"\nselect 2015 \"A3\"\ntab \"Effects\"\nselect 6033 \"A5\"\nok\n"},
      {"4 pages per sheet, then A3 (asked, answered OK)",
       {"pages-per-sheet=4", "paper=A3"},
       "",
       {{266, 1}, {270, 1}, {272, 23}},
       "A4",
       "11.69 x 16.54 inches",
       "expect-box 11014\ntab \"Finishing\"\ntype 3015 \"4\"\nleave 3015\ntab \"Paper\"\nselect 2015 \"A3\"\nok\n"},
      {"fit-to by its key path", {"362/272=24"}, "", {{270, 1}, {272, 24}}, "A5", "8.50 x 11.00 inches", ""},
      {"the box after a scale",
       {"scale=80", "362/270=1"},
       "362/270=1: the sheets do not offer it: Print Document On",
       {},
       "",
       "",
       ""},
      {"the box after a booklet",
       {"duplex=long", "booklet=left-binding", "362/270=1"},
       "362/270=1: the sheets do not offer it: Print Document On",
       {},
       "",
       "",
       ""},
      {"the box cleared under A3",
       {"paper=A3", "362/270=0"},
       "362/270=0: the sheets do not offer it: Print Document On",
       {},
       "",
       "",
       ""},
      {"both sides, then landscape",
       {"duplex=long", "orientation=landscape"},
       "",
       {{253, 1}, {265, 90}},
       "LETTER",
       "11.00 x 8.50 inches",
       "tab \"Finishing\"\nclick 3011\ntab \"Basics\"\nclick 1032\nok\n"},
      {"page order at one page per sheet",
       {"page-order=down-then-right"},
       "Page Order is greyed at one page per sheet",
       {},
       "",
       "",
       ""},
      {"page borders at one page per sheet",
       {"362/329/267=1"},
       "Print Page Borders is greyed at one page per sheet",
       {},
       "",
       "",
       ""},
      {"page order at 2 pages per sheet",
       {"pages-per-sheet=2", "page-order=down-then-right"},
       "",
       {{268, 1}},
       "LETTER",
       "8.50 x 11.00 inches",
       ""},
      {"Scale to Fit without Print Document On",
       {"fit-scale=on"},
       "Scale to Fit is greyed while Print Document On is off",
       {},
       "",
       "",
       ""},
      {"Scale to Fit with Print Document On",
       {"fit-to=A4", "fit-scale=on"},
       "",
       {{271, 1}, {272, 23}},
       "A4",
       "8.50 x 11.00 inches",
       ""},
      // A tray the paper cannot use is a notice: the sheet undoes the tray and goes on with
      // automatic selection.
      {"an envelope, then the cassette",
       {"paper=Envelope #10", "source=Tray 2"},
       "",
       {{258, 19}, {260, 8}},
       "COM10",
       "4.12 x 9.50 inches",
       "answer-boxes\ntab \"Paper\"\nselect 2015 \"Envelope #10\"\nselect 2020 data=1\nok\n"},
      {"printed on an envelope, then the cassette",
       {"fit-to=Envelope #10", "364/258=1"},
       "",
       {{258, 19}, {270, 1}, {272, 8}},
       "COM10",
       "8.50 x 11.00 inches",
       "answer-boxes\ntab \"Effects\"\nclick 6024\nselect 6033 \"Envelope #10\"\ntab \"Paper\"\nselect 2020 "
       "data=1\nok\n"},
      // With a booklet Flip Pages Up follows the orientation: the long edge it shows at 270
      // degrees takes no click and keeps the edge the turn made; the short one is out of reach.
      {"a booklet turned to 270, then the long edge",
       {"duplex=long", "booklet=left-binding", "booklet-paper=Letter", "362/265=270", "duplex=long"},
       "",
       {{253, 1}, {265, 270}, {279, 1}, {280, 1}},
       "LETTER",
       "11.00 x 8.50 inches",
       "answer-boxes\ntab \"Finishing\"\ncheck 3011 on\ncheck 3012 off\nset 3025 data=1\ntab \"Basics\"\nclick "
       "1032\ncheck 1033 on\ntab \"Finishing\"\ncheck 3011 on\ncheck 3012 on\nok\n"},
      {"a booklet in landscape, then the short edge",
       {"duplex=long", "booklet=left-binding", "orientation=landscape", "duplex=short"},
       "duplex=short: the sheets do not offer it: Flip Pages Up is held with booklet printing",
       {},
       "",
       "",
       ""},
      // An envelope moves the first page to Tray 1 (asked, answered OK) and greys the source
      // list: the tray it shows takes no click, and the list still notes Tray 2 as chosen last.
      {"Tray 2, an envelope, then Tray 2 again",
       {"source=Tray 2", "paper=Envelope DL", "source=Tray 2"},
       "source=Tray 2: the sheets do not offer it: the paper source list is greyed",
       {},
       "",
       "",
       ""},
      {"Tray 2, an envelope, then Tray 1 by its path",
       {"source=Tray 2", "paper=Envelope DL", "364/258=6"},
       "",
       {{258, 6}, {923, 1}},
       "DL",
       "4.33 x 8.66 inches",
       "answer-boxes\ntab \"Paper\"\nselect 2020 \"Tray 2\"\nselect 2015 \"Envelope DL\"\nset 2020 data=6\nok\n"},
      // Labels end two-sided printing (asked, answered OK) and the booklet with it; the pass
      // that ended the booklet greyed Pages per Sheet for it, and the Finishing tab brought
      // forward again checks everything anew: the box takes 9, and the job prints one side.
      {"a booklet, labels, then 9 pages per sheet",
       {"duplex=long", "booklet=left-binding", "paper-type=Labels", "pages-per-sheet=9"},
       "",
       {{253, 0}, {279, 0}, {266, 9}},
       "LETTER",
       "8.50 x 11.00 inches",
       "answer-boxes\ntab \"Finishing\"\ncheck 3011 on\ncheck 3012 off\nset 3025 data=1\ntab \"Paper\"\nselect 2018 "
       "data=11107\ntab \"Finishing\"\nset 3015 \"9\"\nok\n",
       "@PJL SET DUPLEX=OFF\r\n"},
      // A Quick Set's settings replace the document's whole, "Print Document On" with them.
      {"A3, then the Quick Set \"Two-Sided Printing\"",
       {"paper=A3", "quick-set=Two-Sided Printing"},
       "",
       {{260, 1}, {270, 0}, {253, 2}, {265, 0}},
       "LETTER",
       "8.50 x 11.00 inches",
       "tab \"Paper\"\nselect 2015 \"A3\"\nselect 1011 \"Two-Sided Printing\"\nok\n"},
      {"the Quick Set by its key path in lower case, then landscape",
       {"364/376=two-sided printing", "orientation=landscape"},
       "",
       {{253, 1}, {265, 90}},
       "LETTER",
       "11.00 x 8.50 inches",
       "tab \"Finishing\"\nselect 1011 \"Two-Sided Printing\"\ntab \"Basics\"\nclick 1032\nok\n"},
      {"4 pages per sheet, then the factory defaults by their name without its space",
       {"pages-per-sheet=4", "quick-set=factory defaults"},
       "",
       {{266, 1}, {253, 0}},
       "LETTER",
       "8.50 x 11.00 inches",
       "tab \"Finishing\"\ntype 3015 \"4\"\nleave 3015\nselect 1011 \" Factory Defaults\"\nok\n"},
      {"a Quick Set the box does not list",
       {"copies=2", "quick-set=Two-Sided"},
       "quick-set=Two-Sided: the sheets do not offer it: the Quick Sets box lists no such set; it lists \"Two-Sided "
       "Printing\", \"Draft "
       "Quality\", \" Factory Defaults\"",
       {},
       "",
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* model : kOrderModels) {
      SCOPED_TRACE(model);
      const std::string devmode = dir_.File("made.dm");
      const ProgramRun made = Settings(model, c.choices, devmode);
      if (*c.refusal) {
        EXPECT_EQ(made.status, 2);
        EXPECT_NE(made.stderrText.find(c.refusal), std::string::npos) << made.stderrText;
        EXPECT_FALSE(std::filesystem::exists(devmode));
        continue;
      }
      ASSERT_EQ(made.status, 0) << made.stderrText;
      const std::string shown = Show(model, devmode);
      for (const auto& value : c.made) EXPECT_EQ(Value(shown, value.first), value.second) << "key " << value.first;
      EXPECT_NE(shown.find(std::string("(") + c.page + ","), std::string::npos) << shown;
      const ProgramRun job = Print(model, devmode);
      ASSERT_EQ(job.status, 0) << job.stderrText;
      const std::string header = job.output.substr(0, job.output.find("@PJL ENTER LANGUAGE"));
      EXPECT_NE(header.find("@PJL SET PAPER=" + std::string(c.paper) + "\r\n"), std::string::npos) << header;
      if (*c.says) {
        EXPECT_NE(header.find(c.says), std::string::npos) << header;
      }
      if (!*c.sheet) continue;
      const std::string clicked = dir_.File("clicked.dm");
      const ProgramRun sheet = Sheet(model, c.sheet, clicked);
      ASSERT_EQ(sheet.status, 0) << sheet.stderrText;
      EXPECT_EQ(WithoutEditState(Show(model, clicked)), WithoutEditState(shown));
    }
  }
}
