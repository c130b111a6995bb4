// The choices a user cannot keep on the document sheets of the default 9100D (Trays 1 and 2, a
// duplex unit, no stapler, no job storage): what the sheets' option constraints make of each,
// what trvsettings writes for the same choices, and what the job printed with its DEVMODE
// carries in its PJL header, on the PCL 5e, PCL XL and PostScript models.  And a held job, on a
// printer with job storage, names the job's user and document at the printer.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/constraints/constraint_fixture.h"
#include "ui/pages/constraints/option_constraints.h"
#include "ui/pages/document/paper_type_feature.h"
#include "ui/pages/document/quality_details_features.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace constrainttest;

namespace {

const char* const kModels[] = {TRV_DRIVER_DATA_FILE, TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PS};

// A one-page document with a name.
constexpr const char* kJob =
    "start-doc name=\"Quarterly Plan\"\nstart-page\npath points=\"300,300 4500,300\" pen=0 width=4\n"
    "send-page\nend-doc\n";

std::string Line(const std::string& text) { return "@PJL SET " + text + "\r\n"; }

class SheetChoicesTest : public ConstraintTest {
 protected:
  ProgramRun Execute(const std::string& command) { return RunProgram(command, dir_); }
  // trvsettings with the model (and a store when given) writing `devmode`.
  ProgramRun Settings(const std::string& model, const std::vector<std::string>& choices, const std::string& devmode,
                      const std::string& store = "") {
    std::string command = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(model) +
                          (store.empty() ? "" : " --store " + Quoted(store)) +
                          (devmode.empty() ? "" : " " + Quoted(devmode));
    for (const std::string& choice : choices) command += " " + Quoted(choice);
    return Execute(command);
  }
  // The value trvsettings --show reads for the key in the DEVMODE's settings; -1 when none.
  int Shown(const std::string& shown, int32_t key) {
    const std::string marker = " key " + std::to_string(key) + ": = ";
    const size_t at = shown.find(marker);
    return at == std::string::npos ? -1 : std::atoi(shown.c_str() + at + marker.size());
  }
  // The PJL header of the job trvhost prints with the DEVMODE.
  std::string Header(const std::string& model, const std::string& devmode, const std::string& more = "") {
    const std::string script = dir_.File("job.trv");
    std::ofstream(script) << kJob;
    const std::string out = dir_.File("job.prn");
    std::remove(out.c_str());
    ProgramRun run = Execute(Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                             Quoted(model) + " --clock 1767323045000 --devmode " + Quoted(devmode) + more + " " +
                             Quoted(script) + " " + Quoted(out));
    EXPECT_EQ(run.status, 0) << run.stderrText;
    const std::string job = FileBytes(out);
    return job.substr(0, job.find("@PJL ENTER LANGUAGE"));
  }

  // What a user does on the sheets for a named choice, as trvsettings names it.
  void OnSheets(Sheet& sheet, const std::string& choice) {
    GUIContext& context = sheet.Context();
    if (choice == "duplex=long") return sheet.Change({V{253, 2}});
    if (choice == "booklet=1") return sheet.Change({V{279, 1}});
    if (choice == "pages-per-sheet=2") return sheet.Change({V{266, 2}});
    if (choice == "scale=80") return sheet.Change({V{269, 80}});
    context.BeginUpdate(nullptr);
    if (choice == "resolution=1200") {
      GResolutionFeature(&context).SetResolution(kResolutionTruedot);
    } else if (choice == "paper-type=Card Stock") {
      GPaperTypeFeature(&context).SetValue(RWCString("Card Stock"), kCardstockPaperType);
    } else if (choice == "paper-type=Transparency") {
      GPaperTypeFeature(&context).SetValue(RWCString("Transparency"), 11105);
    } else {
      ADD_FAILURE() << "no control for " << choice;
    }
    context.PropagateChanges(0);
    context.EndUpdate();
  }

  TempDir dir_{"sheetchoices"};
};

struct Case {
  const char* name;
  // A key path: the settings an application's DEVMODE brings, which the sheets open with (and
  // trvsettings takes --from); a name: the user's choice on the sheets.
  std::vector<std::string> choices;
  std::vector<V> made;              // what the sheets (and so trvsettings) make of them
  std::vector<std::string> pjl;     // lines the job's PJL header carries
  std::vector<std::string> notPjl;  // and does not
  // Whether the constraints change what was chosen (and trvsettings says so); the resolution
  // list's own edge smoothing is the choice itself.
  bool changed = true;
};

// The expectations follow the constraints of the sheets: the stapler's absence turns staple
// off and its bin back to the top bin; without job storage no job is held; card stock is not
// printed on both sides; an uninstalled tray becomes selection by paper type (19); the
// resolution list turns edge smoothing off at 1200 dpi.  (Pages per sheet or a scale chosen after
// a booklet, or after each other, are refused: the sheets disable their controls.)
TEST_F(SheetChoicesTest, SheetsTrvsettingsAndTheJobAgree) {
  const std::vector<Case> cases = {
      {"staple without a stapler", {"362/278=1"}, {{278, 0}}, {Line("FINISH=NONE")}, {Line("FINISH=STAPLE")}},
      {"the stapler's bin without a stapler",
       {"362/248=3"},
       {{248, 1}},
       {Line("OUTBIN=UPPER")},
       {Line("OUTBIN=OPTIONALOUTBIN7")}},
      {"a held job without job storage", {"362/287=1"}, {{287, 0}}, {Line("HOLD=OFF")}, {Line("HOLD=ON")}},
      {"a private job without job storage",
       {"362/287=4", "362/284=2468"},
       {{287, 0}},
       {Line("HOLD=OFF")},
       {Line("HOLDTYPE=PRIVATE")}},
      {"two-sided card stock",
       {"duplex=long", "paper-type=Card Stock"},
       {{253, 0}},
       {Line("DUPLEX=OFF")},
       {Line("DUPLEX=ON")}},
      // The driver reads a DEVMODE's tray the printer lacks as selection by paper type before
      // the sheets open (warning 641): the sheets find nothing to change.
      {"Tray 3, not installed", {"364/258=4"}, {{258, 19}}, {}, {}, false},
      {"transparencies from the envelope feeder, not installed",
       {"364/258=5", "paper-type=Transparency"},
       {{258, 19}},
       {},
       {},
       false},
      {"1200 dpi",
       {"resolution=1200"},
       {{323, 1200}, {250, 0}},
       {Line("VELMAR=OFF"), Line("RESOLUTION=1200")},
       {Line("VELMAR=MEDIUM")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sheets: the settings they open with, then the user's choices one after another.
    UserHostReset();
    {
      Sheet sheet(device_);
      sheet.Context().GetSettings()->AddChild(new GValueAttribute(2, 250));  // edge smoothing medium
      for (const std::string& choice : c.choices) {
        // The PIN is a text, which no constraint reads.
        if (choice[0] < '0' || choice[0] > '9' || choice.rfind("362/284=", 0) == 0) continue;
        const size_t slash = choice.rfind('/');
        const size_t equals = choice.find('=');
        sheet.Put(V{std::atoi(choice.c_str() + slash + 1), int16_t(std::atoi(choice.c_str() + equals + 1))});
      }
      AddOptionConstraints(sheet.Context());
      for (int i = 0; i < 8; ++i) UserHostExpectMessageBox(IDOK);  // a question is answered OK
      sheet.Open();
      for (const std::string& choice : c.choices) {
        if (choice[0] < '0' || choice[0] > '9') OnSheets(sheet, choice);
      }
      for (const V& v : c.made) EXPECT_EQ(sheet.Value(v.key), v.value) << "the sheets' setting " << v.key;
    }
    UserHostReset();

    for (const char* model : kModels) {
      SCOPED_TRACE(model);
      // The application's DEVMODE, as it stands, past the sheets; the user's choices over it.
      std::vector<std::string> application = {"--raw"};
      std::vector<std::string> choices;
      for (const std::string& choice : c.choices) {
        (choice[0] >= '0' && choice[0] <= '9' ? application : choices).push_back(choice);
      }
      const std::string from = dir_.File("application.dm");
      ASSERT_EQ(Settings(model, application, from).status, 0);
      choices.insert(choices.begin(), {"--from", from});
      const std::string devmode = dir_.File("chosen.dm");
      ProgramRun chosen = Settings(model, choices, devmode);
      ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
      EXPECT_EQ(chosen.stderrText.find("the sheets make") != std::string::npos, c.changed) << chosen.stderrText;
      ProgramRun shown =
          Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(model) + " --show " + Quoted(devmode));
      ASSERT_EQ(shown.status, 0) << shown.stderrText;
      for (const V& v : c.made) EXPECT_EQ(Shown(shown.stdoutText, v.key), v.value) << "trvsettings' setting " << v.key;
      const std::string header = Header(model, devmode);
      for (const std::string& line : c.pjl) EXPECT_NE(header.find(line), std::string::npos) << line << header;
      for (const std::string& line : c.notPjl) EXPECT_EQ(header.find(line), std::string::npos) << line << header;
    }
  }
}

// What the sheets refuse, trvsettings refuses: choosing Tray 2 (a cassette) for an envelope the
// cassette does not take is a notice after which the sheets undo the choice and go on with the
// tray they had, which trvsettings says and keeps; named values the configuration lacks are not
// offered; --raw writes what it is given.
TEST_F(SheetChoicesTest, RefusedAsTheSheetsRefuse) {
  const std::string devmode = dir_.File("refused.dm");
  ProgramRun notice = Settings(TRV_DRIVER_DATA_FILE, {"paper=Envelope #10", "source=Tray 2"}, devmode);
  ASSERT_EQ(notice.status, 0) << notice.stderrText;
  EXPECT_NE(notice.stderrText.find("source=Tray 2: the sheets say \"The selected tray is incompatible with the "
                                   "currently selected paper size.\" and keep what they had"),
            std::string::npos)
      << notice.stderrText;
  EXPECT_EQ(Shown(Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode)).stdoutText, 258), 19);
  // The other way round the sheets ask, and OK moves the source to Tray 1.
  ProgramRun asked = Settings(TRV_DRIVER_DATA_FILE, {"source=Tray 2", "paper=Envelope #10"}, devmode);
  ASSERT_EQ(asked.status, 0) << asked.stderrText;
  EXPECT_NE(asked.stderrText.find("answered OK"), std::string::npos) << asked.stderrText;
  ProgramRun shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode));
  EXPECT_EQ(Shown(shown.stdoutText, 258), 6);

  const struct {
    const char* choice;
    const char* message;
  } offered[] = {
      {"source=Tray 3", "source takes auto, Tray 1, Tray 2"},
      {"source=Envelope Feeder", "source takes auto, Tray 1, Tray 2"},
      {"staple=on", "staple takes nothing on this printer (no stapler)"},
      {"job-retention=hold", "job-retention takes nothing on this printer (no job storage)"},
  };
  ProgramRun help = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --help --data " + Quoted(TRV_DRIVER_DATA_FILE));
  EXPECT_NE(help.stdoutText.find("  source: auto, Tray 1, Tray 2\n"), std::string::npos) << help.stdoutText;
  for (const auto& o : offered) {
    SCOPED_TRACE(o.choice);
    ProgramRun run = Settings(TRV_DRIVER_DATA_FILE, {o.choice}, devmode);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.stderrText.find(o.message), std::string::npos) << run.stderrText;
  }
  ProgramRun raw = Settings(TRV_DRIVER_DATA_FILE, {"--raw", "362/278=1", "source=Tray 3"}, devmode);
  ASSERT_EQ(raw.status, 0) << raw.stderrText;
  EXPECT_EQ(raw.stderrText, "");
  shown = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(devmode));
  EXPECT_EQ(Shown(shown.stdoutText, 278), 1);
  EXPECT_EQ(Shown(shown.stdoutText, 258), 4);
}

// On a printer with job storage the sheets keep a held job (and offer staple with a stapler), and the
// held job's PJL names the user the UI library's document events give and the document; a
// private job without a PIN is held as a public one.
TEST_F(SheetChoicesTest, HeldJobNamesItsUserAndDocument) {
  {
    Sheet sheet(device_);
    sheet.Put(V{239, 1});
    sheet.Put(V{287, 1});
    AddOptionConstraints(sheet.Context());
    sheet.Open();
    EXPECT_EQ(sheet.Value(287), 1);
  }
  UserHostReset();
  // A private job is released with its PIN, which comes with the choice.
  const struct {
    const char* mode;
    std::vector<std::string> choices;
    std::string lines;
  } modes[] = {
      {"hold",
       {"job-retention=hold"},
       Line("HOLD=ON") + Line("HOLDTYPE=PUBLIC") + Line("USERNAME=\"alice\"") + Line("JOBNAME=\"Quarterly Plan\"")},
      {"private",
       {"job-retention=private", "job-pin=2468"},
       Line("HOLD=ON") + Line("HOLDTYPE=PRIVATE") + Line("HOLDKEY=\"2468\"") + Line("USERNAME=\"alice\"") +
           Line("JOBNAME=\"Quarterly Plan\"")},
      {"proof",
       {"job-retention=proof"},
       Line("HOLD=PROOF") + Line("USERNAME=\"alice\"") + Line("JOBNAME=\"Quarterly Plan\"")},
  };
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const std::string store = dir_.File("store");
    std::filesystem::remove_all(store);
    ProgramRun configured = Settings(model, {"printer.job-storage=1", "printer.stapler=1"}, "", store);
    ASSERT_EQ(configured.status, 0) << configured.stderrText;
    ProgramRun help =
        Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --help --data " + Quoted(model) + " --store " + Quoted(store));
    EXPECT_NE(help.stdoutText.find("  job-retention (362/287): off, hold, proof, store, private\n"), std::string::npos)
        << help.stdoutText;
    EXPECT_NE(help.stdoutText.find("  staple (362/278): off, on\n"), std::string::npos);
    for (const auto& m : modes) {
      SCOPED_TRACE(m.mode);
      const std::string devmode = dir_.File("held.dm");
      ProgramRun chosen = Settings(model, m.choices, devmode, store);
      ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
      EXPECT_EQ(chosen.stderrText, "");
      const std::string header =
          Header(model, devmode, " --store " + Quoted(store) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --user alice");
      EXPECT_NE(header.find("@PJL COMMENT \"Username: alice\"\r\n"), std::string::npos) << header;
      EXPECT_NE(header.find(m.lines), std::string::npos) << header;
      if (m.choices.size() == 1) {
        EXPECT_EQ(header.find("HOLDKEY"), std::string::npos) << header;
      }
    }
  }
}

}  // namespace
