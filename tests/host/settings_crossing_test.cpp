// trvsettings makes what the same clicks in the same order make on the document sheet: random
// sequences of choices (settings_crossing.h), played by trvsettings and by trvuihost on the five
// models, write the same DEVMODE (and so print the same job), or both refuse.  Where the two
// DEVMODEs differ in bytes, both are printed by trvhost and their settings and jobs compared:
// the Quick Sets box's edit state (the sheet counts each keystroke as an edit) is the one
// difference allowed.
//
// The sequences of a model are played in batches, each batch by one trvsettings run (--next) and
// one trvuihost run (SCRIPT OUT pairs), which play each as its own command would: most of a
// short run's cost is the start of a sanitised tool.  A batch whose tool does not end (a
// crash) is played again one sequence a run, so that the finding names its sequence.
//
// A seeded run of 300 here; scripts/settings-crossings runs thousands with the release tools:
// TRV_SETTINGS_CROSSINGS (how many), TRV_SETTINGS_CROSSING_SEED, TRV_SETTINGS_CROSSING_FIRST
// (the first sequence's number, for runs side by side), TRV_SETTINGS_CROSSING_TOOLS (a build
// folder holding trvsettings, trvuihost, trvhost, the two libraries and data/),
// TRV_SETTINGS_CROSSING_BATCH (the sequences a batch holds, 250; 1 plays each alone) and
// TRV_SETTINGS_CROSSING_FULL (1: the sheet also saves custom papers, and DEVMODEs are edited as
// applications edit them, each printed against the sheet opened on it; these print more jobs
// and play sheets alone, so the run here leaves them out).
//
// A sequence with a value past a range's edge is judged by trvsettings' refusal, which names
// the range: the sheet's box makes the edge of such a value.  A sequence whose sheet saves a
// custom paper is played by a sheet of its own printer store (shared by the batch's such
// sequences, each paper of its own name) and judged by the jobs, printed with that store.
#include "tests/host/settings_crossing.h"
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

// What one sequence made by one tool.
struct Played {
  int status = -1;       // its exit status, as the tool alone would give it; -1 when it did not end
  std::string output;    // the DEVMODE written, or empty
  std::string messages;  // its lines on stderr
};

// The lines of a batch's stderr that name `out`, and the status a line "OUT: not written (status
// N)" gives it (0 without one).
Played OfBatch(const std::string& tool, const std::string& stderrText, const std::string& out) {
  Played played;
  played.status = 0;
  const std::string prefix = tool + ": " + out + ": ";
  const std::string failed = prefix + "not written (status ";
  std::istringstream lines(stderrText);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    played.messages += line + "\n";
    if (line.rfind(failed, 0) == 0) played.status = std::atoi(line.c_str() + failed.size());
  }
  played.output = FileBytes(out);
  return played;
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
  // The model's papers and trays, as trvsettings names their numbers: both refusals from one
  // run, each told apart by its OUT.
  Offer ReadOffer(const std::string& model) {
    Offer offer;
    const std::string papersOut = dir_.File("p.dm");
    const std::string traysOut = dir_.File("t.dm");
    const std::string refusals = Execute(Quoted(tools_.settings) + " --data " + Quoted(model) + " " +
                                         Quoted(papersOut) + " 362/260=-7 --next " + Quoted(traysOut) + " 364/258=-7")
                                     .stderrText;
    for (const auto& papers : settingscrossing::ReadTakes(OfBatch("trvsettings", refusals, papersOut).messages)) {
      if (papers.second != "custom") offer.papers.push_back(papers);
    }
    for (const auto& tray : settingscrossing::ReadTakes(OfBatch("trvsettings", refusals, traysOut).messages)) {
      if (tray.second != "auto") offer.trays.push_back(tray);
    }
    const std::string help = Execute(Quoted(tools_.settings) + " --data " + Quoted(model) + " --help").stdoutText;
    offer.quickSets = settingscrossing::ReadQuickSets(help);
    offer.scale = settingscrossing::ReadRange(help, "scale", offer.scale);
    offer.copies = settingscrossing::ReadRange(help, "copies", offer.copies);
    offer.pagesPerSheet = settingscrossing::ReadRange(help, "pages-per-sheet", offer.pagesPerSheet);
    return offer;
  }
  // The sequences by trvsettings, one run for them all, each DEVMODE into `outs`.
  ProgramRun Settings(const std::string& model, const std::vector<Sequence>& sequences,
                      const std::vector<std::string>& outs) {
    std::string command = Quoted(tools_.settings) + " --data " + Quoted(model);
    for (size_t i = 0; i < sequences.size(); ++i) {
      std::remove(outs[i].c_str());
      command += (i == 0 ? " " : " --next ") + Quoted(outs[i]);
      for (const std::string& word : sequences[i].words) command += " " + Quoted(word);
    }
    return Execute(command);
  }
  // The same as clicks on the sheet, by trvuihost, one run for them all (with the printer's
  // store in `store`, else a scratch one).
  ProgramRun Sheet(const std::string& model, const std::vector<Sequence>& sequences,
                   const std::vector<std::string>& outs, const std::string& store = "") {
    std::string command = Quoted(tools_.uihost) + " --ui " + Quoted(tools_.ui) + " --data " + Quoted(model) +
                          (store.empty() ? "" : " --store " + Quoted(store));
    for (size_t i = 0; i < sequences.size(); ++i) {
      const std::string script = outs[i] + ".ui";
      std::ofstream(script) << sequences[i].script;
      std::remove(outs[i].c_str());
      command += " " + Quoted(script) + " " + Quoted(outs[i]);
    }
    return Execute(command);
  }
  // What each sequence made: from the batch's lines, or, when the run did not end, from a run
  // of its own.
  std::vector<Played> Play(bool bySheet, const std::string& model, const std::vector<Sequence>& sequences,
                           const std::vector<std::string>& outs, const std::string& store = "") {
    const ProgramRun run = bySheet ? Sheet(model, sequences, outs, store) : Settings(model, sequences, outs);
    std::vector<Played> played;
    const bool ended = run.status >= 0 && run.status <= 3;
    if (sequences.size() == 1 || !ended) {
      for (size_t i = 0; i < sequences.size(); ++i) {
        const ProgramRun alone = sequences.size() == 1 ? run
                                 : bySheet             ? Sheet(model, {sequences[i]}, {outs[i]}, store)
                                                       : Settings(model, {sequences[i]}, {outs[i]});
        played.push_back(Played{alone.status, FileBytes(outs[i]), alone.stderrText});
      }
      return played;
    }
    for (const std::string& out : outs)
      played.push_back(OfBatch(bySheet ? "trvuihost" : "trvsettings", run.stderrText, out));
    return played;
  }

  std::string Show(const std::string& model, const std::string& devmode) {
    return Execute(Quoted(tools_.settings) + " --data " + Quoted(model) + " --show " + Quoted(devmode)).stdoutText;
  }
  ProgramRun Print(const std::string& model, const std::string& devmode, const std::string& out,
                   const std::string& store = "") {
    const std::string script = dir_.File("job.trv");
    std::ofstream(script) << kCrossingJob;
    std::remove(out.c_str());
    return Execute(Quoted(tools_.host) + " --driver " + Quoted(tools_.rend) + " --data " + Quoted(model) +
                       (store.empty() ? "" : " --store " + Quoted(store)) + " --clock 1767323045000 --devmode " +
                       Quoted(devmode) + " " + Quoted(script) + " " + Quoted(out),
                   out);
  }

  // trvsettings' DEVMODE edited as an application edits one; "" when it does not read as one.
  std::string Edited(const std::string& devmode, const settingscrossing::Edit& edit) {
    std::string bytes = FileBytes(devmode);
    constexpr size_t kFields = 72, kOrientation = 76, kPaperSize = 78, kScale = 84, kCopies = 86, kFormName = 102;
    if (bytes.size() < 220) return std::string();
    const auto put16 = [&](size_t at, uint32_t value) {
      bytes[at] = char(value & 0xFF);
      bytes[at + 1] = char((value >> 8) & 0xFF);
    };
    uint32_t fields = 0;
    for (int i = 3; i >= 0; --i) fields = (fields << 8) | uint8_t(bytes[kFields + size_t(i)]);
    if (edit.orientation) put16(kOrientation, edit.orientation), fields |= 0x1;
    if (edit.paper) put16(kPaperSize, edit.paper), fields |= 0x2;
    if (edit.scale) put16(kScale, edit.scale), fields |= 0x10;
    if (edit.copies) put16(kCopies, edit.copies), fields |= 0x100;
    if (!edit.form.empty()) {
      for (size_t i = 0; i < 32; ++i) put16(kFormName + 2 * i, i < edit.form.size() ? edit.form[i] : 0);
      fields |= 0x10000;
    }
    for (size_t i = 0; i < 4; ++i) bytes[kFields + i] = char((fields >> (8 * i)) & 0xFF);
    const std::string edited = devmode + ".edited";
    std::ofstream(edited, std::ios::binary) << bytes;
    return edited;
  }

  // The edited DEVMODE prints as the sheet opened on it and closed with OK leaves it: "" when
  // both jobs are the same, else what differs.
  std::string CrossEdited(const std::string& model, const std::string& byName, const settingscrossing::Edit& edit) {
    const std::string edited = Edited(byName, edit);
    if (edited.empty()) return "trvsettings' DEVMODE does not read as one";
    const std::string script = dir_.File("ok.ui");
    std::ofstream(script) << "answer-boxes\nok\n";
    const std::string kept = edited + ".sheet";
    std::remove(kept.c_str());
    const ProgramRun sheet = Execute(Quoted(tools_.uihost) + " --ui " + Quoted(tools_.ui) + " --data " + Quoted(model) +
                                         " --devmode " + Quoted(edited) + " " + Quoted(script) + " " + Quoted(kept),
                                     kept);
    if (sheet.status != 0) return "the sheet does not open the edited DEVMODE: " + sheet.stderrText;
    const ProgramRun asEdited = Print(model, edited, dir_.File("edited.prn"));
    const ProgramRun asKept = Print(model, kept, dir_.File("kept.prn"));
    if (asEdited.status != 0 || asKept.status != 0) {
      return "an edited DEVMODE does not print: " + asEdited.stderrText + asKept.stderrText;
    }
    if (asEdited.output == asKept.output) return std::string();
    // What the driver reads of the edited DEVMODE, written back as it stands (past the sheets):
    // where the sheet's settings differ from it, the sheet corrected on opening a conflict the
    // edit made (a booklet its list does not offer for the new paper), which the rendering
    // library prints as the DEVMODE gives it.  Counted and listed, not a finding.
    const std::string merged = edited + ".merged";
    std::remove(merged.c_str());
    const ProgramRun read = Execute(
        Quoted(tools_.settings) + " --raw --data " + Quoted(model) + " --from " + Quoted(edited) + " " + Quoted(merged),
        merged);
    if (read.status == 0 && WithoutEditState(Show(model, merged)) != WithoutEditState(Show(model, kept))) {
      corrected_.push_back(edit.Describe());
      return std::string();
    }
    return "the edited DEVMODE prints otherwise than the sheet opened on it leaves it:" + edit.Describe();
  }

  // "" when both make the same, or both refuse; else what differs.
  std::string Cross(const std::string& model, const Sequence& sequence, const Played& settings, const Played& sheet,
                    const std::string& byName, const std::string& byClick, int* refused,
                    const std::string& sheetStore) {
    const bool settingsWrote = settings.status == 0;
    const bool sheetWrote = sheet.status == 0;
    if (std::getenv("TRV_SETTINGS_CROSSING_VERBOSE")) {
      std::printf("%s\n  trvsettings %d: %s  sheet %d: %s", sequence.Describe().c_str(), settings.status,
                  settings.messages.c_str(), sheet.status, sheet.messages.c_str());
    }
    if (sequence.pastEdge) {
      // The sheet's box makes the edge of a value past it; trvsettings names the range.
      if (settings.status != 2 || settings.messages.find(" takes ") == std::string::npos) {
        return "trvsettings takes a value past the model's range: " + settings.messages;
      }
      return sheet.status == 0 || sheet.status == 2 ? std::string() : "the sheet failed: " + sheet.messages;
    }
    if (settingsWrote && settings.output.empty()) return "trvsettings wrote no DEVMODE: " + settings.messages;
    if (sheetWrote && sheet.output.empty()) return "the sheet wrote no DEVMODE: " + sheet.messages;
    if (!settingsWrote && !sheetWrote) {
      ++*refused;
      // A refusal is status 2 from either; another (a crash, a sheet that does not show) is a
      // failure even where the other refuses.
      if (settings.status != 2) return "trvsettings failed: " + settings.messages;
      return sheet.status == 2 ? std::string() : "the sheet failed: " + sheet.messages;
    }
    if (settingsWrote != sheetWrote) {
      return settingsWrote ? "only the sheet refuses: " + sheet.messages
                           : "only trvsettings refuses: " + settings.messages;
    }
    if (sequence.edit.on) {
      const std::string edited = CrossEdited(model, byName, sequence.edit);
      if (!edited.empty()) return edited;
    }
    if (settings.output == sheet.output) return std::string();
    if (sequence.savesPaper) {
      // A saved paper is a form on the sheet and the job's custom size by name: the same job.
      const ProgramRun jobName = Print(model, byName, dir_.File("settings.prn"));
      const ProgramRun jobClick = Print(model, byClick, dir_.File("sheet.prn"), sheetStore);
      if (jobName.status != 0 || jobClick.status != 0) {
        return "a job does not print: " + jobName.stderrText + jobClick.stderrText;
      }
      return jobName.output == jobClick.output ? std::string() : "the jobs of a saved paper differ";
    }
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

  // The printer store of a batch's sheets that save a paper, on model `m`.
  static std::string StoreOf(const std::string& folder, size_t m) { return folder + "/store." + std::to_string(m); }

  Tools tools_ = ChosenTools();
  TempDir dir_{"settingscrossing"};
  // The edits whose conflict the sheet corrected as it opened.
  std::vector<std::string> corrected_;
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
  const std::string help =
      "Settings NAME=VALUE:\n  copies: 1 to 999\n  pages-per-sheet (362/329/266): 1 to 16\n"
      "  scale (362/269): 25 to 400 (percent)\n  staple (362/278): nothing on this printer\n";
  EXPECT_EQ(settingscrossing::ReadRange(help, "copies", {0, 0}), std::make_pair(1, 999));
  EXPECT_EQ(settingscrossing::ReadRange(help, "scale", {0, 0}), std::make_pair(25, 400));
  EXPECT_EQ(settingscrossing::ReadRange(help, "pages-per-sheet", {0, 0}), std::make_pair(1, 16));
  EXPECT_EQ(settingscrossing::ReadRange(help, "staple", {3, 4}), std::make_pair(3, 4));
}

// Seeded random orders on the five models: the same DEVMODE from both, or both refuse.
TEST_F(SettingsCrossingTest, RandomOrdersMakeWhatTheSheetMakes) {
  const unsigned long seed = EnvNumber("TRV_SETTINGS_CROSSING_SEED", 20261217);
  const unsigned long count = EnvNumber("TRV_SETTINGS_CROSSINGS", 300);
  const unsigned long first = EnvNumber("TRV_SETTINGS_CROSSING_FIRST", 0);
  const bool full = EnvNumber("TRV_SETTINGS_CROSSING_FULL", 0) != 0;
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
  // A batch holds a few sequences of each model: one start of each tool per model and batch.
  // A sanitised tool's start costs about as much as a few sequences, so the CI part plays all
  // of its sequences in one batch.
  const unsigned long batchSize = std::max(1ul, EnvNumber("TRV_SETTINGS_CROSSING_BATCH", 250));
  const std::string folder = dir_.File("batch");
  for (unsigned long start = first; start < first + count && findings < 10; start += batchSize) {
    const unsigned long end = std::min(first + count, start + batchSize);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_TRUE(std::filesystem::create_directory(folder)) << folder;
    std::vector<Sequence> sequences;
    for (unsigned long n = start; n < end; ++n) {
      // Each sequence has a seed of its own, so that one finding is played again alone.
      settingscrossing::Generator generator(offers[n % tools_.models.size()], uint32_t(seed * 1000003ul + n), full,
                                            "S" + std::to_string(n));
      sequences.push_back(generator.Next());
    }
    std::vector<Played> byName(sequences.size());
    std::vector<Played> byClick(sequences.size());
    for (size_t m = 0; m < tools_.models.size(); ++m) {
      std::vector<size_t> mine;
      for (unsigned long n = start; n < end; ++n) {
        if (n % tools_.models.size() == m) mine.push_back(size_t(n - start));
      }
      if (mine.empty()) continue;
      std::vector<Sequence> batch;
      std::vector<std::string> names;
      std::vector<std::string> clicks;
      for (size_t i : mine) {
        batch.push_back(sequences[i]);
        names.push_back(folder + "/settings." + std::to_string(start + i) + ".dm");
        clicks.push_back(folder + "/sheet." + std::to_string(start + i) + ".dm");
      }
      const std::vector<Played> settings = Play(false, tools_.models[m], batch, names);
      for (size_t k = 0; k < mine.size(); ++k) byName[mine[k]] = settings[k];
      // The sheets that save a paper share a printer store of their own; the others a scratch one.
      for (const bool saving : {false, true}) {
        std::vector<size_t> part;
        std::vector<Sequence> sheetBatch;
        std::vector<std::string> sheetOuts;
        for (size_t k = 0; k < mine.size(); ++k) {
          if (batch[k].savesPaper != saving) continue;
          part.push_back(k);
          sheetBatch.push_back(batch[k]);
          sheetOuts.push_back(clicks[k]);
        }
        if (part.empty()) continue;
        if (saving) std::filesystem::create_directories(StoreOf(folder, m));
        const std::vector<Played> sheets =
            Play(true, tools_.models[m], sheetBatch, sheetOuts, saving ? StoreOf(folder, m) : std::string());
        for (size_t k = 0; k < part.size(); ++k) byClick[mine[part[k]]] = sheets[k];
      }
    }
    for (unsigned long n = start; n < end && findings < 10; ++n, ++played) {
      const size_t i = size_t(n - start);
      const std::string& model = tools_.models[n % tools_.models.size()];
      const std::string finding =
          Cross(model, sequences[i], byName[i], byClick[i], folder + "/settings." + std::to_string(n) + ".dm",
                folder + "/sheet." + std::to_string(n) + ".dm", &refused, StoreOf(folder, n % tools_.models.size()));
      if (finding.empty()) continue;
      ++findings;
      ADD_FAILURE() << "seed " << seed << " sequence " << n << " on " << model << ":" << sequences[i].Describe()
                    << "\nclicks:\n"
                    << sequences[i].script << finding;
    }
  }
  std::printf(
      "settings crossings: seed %lu, sequences %lu from %lu played (of %lu), both refused %d, edits the sheet "
      "corrected %zu, findings %d\n",
      seed, played, first, count, refused, corrected_.size(), findings);
  for (const std::string& edit : corrected_) std::printf("  the sheet corrected on opening:%s\n", edit.c_str());
  // A run where nearly everything is refused tests little.
  EXPECT_LT(refused * 4, int(count) * 3) << "nearly every sequence was refused by both";
}

}  // namespace
