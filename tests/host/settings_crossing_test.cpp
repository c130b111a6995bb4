// trvsettings makes what the same clicks in the same order make on the document sheet: random
// sequences of choices (settings_crossing.h), played by trvsettings and by trvuihost on the five
// models, write the same DEVMODE (and so print the same job), or both refuse.  Where the two
// DEVMODEs differ in bytes, both are printed by trvhost and their settings and jobs compared:
// the Quick Sets box's edit state (the sheet counts each keystroke as an edit) is the one
// difference allowed.
//
// A seeded few run here; scripts/settings-crossings runs thousands with the release tools:
// TRV_SETTINGS_CROSSINGS (how many), TRV_SETTINGS_CROSSING_SEED, TRV_SETTINGS_CROSSING_FIRST
// (the first sequence's number, for runs side by side) and TRV_SETTINGS_CROSSING_TOOLS (a
// build folder holding trvsettings, trvuihost, trvhost, the two libraries and data/).
#include "tests/host/settings_crossing.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using settingscrossing::Offer;
using settingscrossing::Sequence;

// Two pages with a line on the first.
constexpr const char* kCrossingJob =
    "start-doc name=Crossing\nstart-page\npath points=\"300,300 4500,300\" pen=0 width=4\nsend-page\n"
    "start-page\nsend-page\nend-doc\n";

unsigned long EnvNumber(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

struct Tools {
  std::string settings = TRV_SETTINGS_PROGRAM;
  std::string uihost = TRV_UIHOST_PROGRAM;
  std::string host = TRV_HOST_PROGRAM;
  std::string ui = TRV_UIE_LIBRARY;
  std::string rend = TRV_REND_LIBRARY;
  std::vector<std::string> models = {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS,
                                     TRV_DRIVER_DATA_FILE_PCLXL_COLOUR, TRV_DRIVER_DATA_FILE_PS_COLOUR};
};

Tools ChosenTools() {
  Tools tools;
  const char* folder = std::getenv("TRV_SETTINGS_CROSSING_TOOLS");
  if (!folder || !*folder) return tools;
  const std::string at = folder;
  tools.settings = at + "/trvsettings";
  tools.uihost = at + "/trvuihost";
  tools.host = at + "/trvhost";
  tools.ui = at + "/libtrvuie.so";
  tools.rend = at + "/libtrvrend.so";
  tools.models = {at + "/data/corvane9100.ddf", at + "/data/corvane9100-pclxl.ddf", at + "/data/corvane9100-ps.ddf",
                  at + "/data/corvane9100-pclxl-colour.ddf", at + "/data/corvane9100-ps-colour.ddf"};
  return tools;
}

// The --show text without the Quick Sets edit state and the blob's length, which follows it.
std::string WithoutEditState(const std::string& shown) {
  std::istringstream lines(shown);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" key 377: ") != std::string::npos || line.rfind("settings blob ", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

class SettingsCrossingTest : public ::testing::Test {
 protected:
  ProgramRun Execute(const std::string& command, const std::string& output = "") {
    return RunProgram(command, dir_, output);
  }
  // The model's papers and trays, as trvsettings names their numbers.
  Offer ReadOffer(const std::string& model) {
    Offer offer;
    const std::string probe = Quoted(tools_.settings) + " --data " + Quoted(model) + " " + Quoted(dir_.File("p.dm"));
    for (const auto& papers : settingscrossing::ReadTakes(Execute(probe + " 362/260=-7").stderrText)) {
      if (papers.second != "custom") offer.papers.push_back(papers);
    }
    for (const auto& tray : settingscrossing::ReadTakes(Execute(probe + " 364/258=-7").stderrText)) {
      if (tray.second != "auto") offer.trays.push_back(tray);
    }
    offer.quickSets = settingscrossing::ReadQuickSets(
        Execute(Quoted(tools_.settings) + " --data " + Quoted(model) + " --help").stdoutText);
    return offer;
  }
  ProgramRun Settings(const std::string& model, const Sequence& sequence, const std::string& devmode) {
    std::remove(devmode.c_str());
    std::string command = Quoted(tools_.settings) + " --data " + Quoted(model) + " " + Quoted(devmode);
    for (const std::string& word : sequence.words) command += " " + Quoted(word);
    return Execute(command, devmode);
  }
  ProgramRun Sheet(const std::string& model, const Sequence& sequence, const std::string& devmode) {
    const std::string script = dir_.File("clicks.ui");
    std::ofstream(script) << sequence.script;
    std::remove(devmode.c_str());
    return Execute(Quoted(tools_.uihost) + " --ui " + Quoted(tools_.ui) + " --data " + Quoted(model) + " " +
                       Quoted(script) + " " + Quoted(devmode),
                   devmode);
  }
  std::string Show(const std::string& model, const std::string& devmode) {
    return Execute(Quoted(tools_.settings) + " --data " + Quoted(model) + " --show " + Quoted(devmode)).stdoutText;
  }
  ProgramRun Print(const std::string& model, const std::string& devmode, const std::string& out) {
    const std::string script = dir_.File("job.trv");
    std::ofstream(script) << kCrossingJob;
    std::remove(out.c_str());
    return Execute(Quoted(tools_.host) + " --driver " + Quoted(tools_.rend) + " --data " + Quoted(model) +
                       " --clock 1767323045000 --devmode " + Quoted(devmode) + " " + Quoted(script) + " " + Quoted(out),
                   out);
  }

  // "" when both make the same, or both refuse; else what differs.
  std::string Cross(const std::string& model, const Sequence& sequence, int* refused) {
    const std::string byName = dir_.File("settings.dm");
    const std::string byClick = dir_.File("sheet.dm");
    const ProgramRun settings = Settings(model, sequence, byName);
    const ProgramRun sheet = Sheet(model, sequence, byClick);
    const bool settingsWrote = settings.status == 0;
    const bool sheetWrote = sheet.status == 0;
    if (std::getenv("TRV_SETTINGS_CROSSING_VERBOSE")) {
      std::printf("%s\n  trvsettings %d: %s  sheet %d: %s", sequence.Describe().c_str(), settings.status,
                  settings.stderrText.c_str(), sheet.status, sheet.stderrText.c_str());
    }
    if (!settingsWrote && !sheetWrote) {
      ++*refused;
      return settings.status == 2 ? std::string() : "trvsettings failed: " + settings.stderrText;
    }
    if (settingsWrote != sheetWrote) {
      return settingsWrote ? "only the sheet refuses: " + sheet.stderrText
                           : "only trvsettings refuses: " + settings.stderrText;
    }
    if (settings.output == sheet.output) return std::string();
    const std::string shownName = WithoutEditState(Show(model, byName));
    const std::string shownClick = WithoutEditState(Show(model, byClick));
    if (shownName != shownClick) {
      std::ofstream(dir_.File("settings.txt")) << shownName;
      std::ofstream(dir_.File("sheet.txt")) << shownClick;
      return "the settings differ (< trvsettings, > sheet):\n" +
             Execute("diff " + Quoted(dir_.File("settings.txt")) + " " + Quoted(dir_.File("sheet.txt"))).stdoutText;
    }
    const ProgramRun jobName = Print(model, byName, dir_.File("settings.prn"));
    const ProgramRun jobClick = Print(model, byClick, dir_.File("sheet.prn"));
    if (jobName.status != 0 || jobClick.status != 0) {
      return "a job does not print: " + jobName.stderrText + jobClick.stderrText;
    }
    if (jobName.output != jobClick.output) return "the jobs differ";
    return std::string();
  }

  Tools tools_ = ChosenTools();
  TempDir dir_{"settingscrossing"};
};

TEST_F(SettingsCrossingTest, ReadsTheOfferOfAPath) {
  const auto pairs = settingscrossing::ReadTakes(
      "trvsettings: 362/260 is paper, which takes 1 (Letter), 25 (B5 (JIS)), 21 (11x17), 16384 (custom)\n");
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1], std::make_pair(25, std::string("B5 (JIS)")));
  EXPECT_EQ(pairs[2], std::make_pair(21, std::string("11x17")));
  EXPECT_TRUE(settingscrossing::ReadTakes("takes nothing").empty());
  const std::vector<std::string> sets = settingscrossing::ReadQuickSets(
      "  quick-set (364/376, a name the box lists): \"Two-Sided Printing\", \" Factory Defaults\"\n"
      "  printer.quick-set: \"Draft Quality\"\n");
  EXPECT_EQ(sets, (std::vector<std::string>{"Two-Sided Printing", " Factory Defaults"}));
}

// Seeded random orders on the five models: the same DEVMODE from both, or both refuse.
TEST_F(SettingsCrossingTest, RandomOrdersMakeWhatTheSheetMakes) {
  const unsigned long seed = EnvNumber("TRV_SETTINGS_CROSSING_SEED", 20261217);
  const unsigned long count = EnvNumber("TRV_SETTINGS_CROSSINGS", 40);
  const unsigned long first = EnvNumber("TRV_SETTINGS_CROSSING_FIRST", 0);
  std::vector<Offer> offers;
  for (const std::string& model : tools_.models) {
    offers.push_back(ReadOffer(model));
    ASSERT_FALSE(offers.back().papers.empty()) << model;
    ASSERT_FALSE(offers.back().trays.empty()) << model;
    ASSERT_FALSE(offers.back().quickSets.empty()) << model;
  }
  int refused = 0;
  int findings = 0;
  unsigned long played = 0;
  for (unsigned long n = first; n < first + count; ++n, ++played) {
    const size_t m = n % tools_.models.size();
    // Each sequence has a seed of its own, so that one finding is played again alone.
    settingscrossing::Generator generator(offers[m], uint32_t(seed * 1000003ul + n));
    const Sequence sequence = generator.Next();
    const std::string finding = Cross(tools_.models[m], sequence, &refused);
    if (finding.empty()) continue;
    ++findings;
    ADD_FAILURE() << "seed " << seed << " sequence " << n << " on " << tools_.models[m] << ":" << sequence.Describe()
                  << "\nclicks:\n"
                  << sequence.script << finding;
    if (findings >= 10) {
      ++played;
      break;
    }
  }
  std::printf("settings crossings: seed %lu, sequences %lu from %lu played (of %lu), both refused %d, findings %d\n",
              seed, played, first, count, refused, findings);
  // A run where nearly everything is refused tests little.
  EXPECT_LT(refused * 4, int(count) * 3) << "nearly every sequence was refused by both";
}

}  // namespace
