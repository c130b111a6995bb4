// A job whose header tells the printer one side asks for no duplex anywhere in its pages, in
// every language, whether its pages went straight through or were held by a filter before the
// manual-duplex one (reverse order, letterhead, a booklet): those pages were made before the
// job was settled one-sided (a paper the duplex unit does not take, no duplex unit, the driver
// turning the sheets itself).
#include "tests/host/chosen_job.h"
#include "tests/host/job_languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using joblanguages::kLanguages;
using joblanguages::Language;

// Three pages, so that reverse order and a booklet hold more than one.
const std::string kScript =
    "start-doc name=Sides\n"
    "start-page\npath points=\"100,100 600,100 600,600\" close fill=0\nsend-page\n"
    "start-page\npath points=\"100,100 600,100 600,600\" close fill=0\nsend-page\n"
    "start-page\npath points=\"100,100 600,100 600,600\" close fill=0\nsend-page\n"
    "end-doc\n";

class OneSidedJobTest : public ChosenJobTest {
 protected:
  // The printer's store with its duplex unit and its manual duplex as given.
  void Printer(bool duplexUnit, bool manualDuplex) {
    store_ = dir_.File(std::string("store-") + (duplexUnit ? "1" : "0") + (manualDuplex ? "1" : "0"));
    const ProgramRun run = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(settingsData_) + " --store " +
                                       Quoted(store_) + " printer.duplex-unit=" + (duplexUnit ? "1" : "0") +
                                       " printer.manual-duplex-mode=" + (manualDuplex ? "1" : "0"),
                                   "");
    ASSERT_EQ(run.status, 0) << run.stderrText;
  }
};

// The duplex commands of each language: PCL 5e's simplex/duplex page command (ESC&l#S, 1 and 2
// the two edges) and PostScript's page-device request; PCL XL has none in its stream.
void ExpectNoDuplexCommand(const std::string& job) {
  EXPECT_EQ(job.find("\x1b&l1S"), std::string::npos);
  EXPECT_EQ(job.find("\x1b&l2S"), std::string::npos);
  EXPECT_EQ(job.find("/Duplex true"), std::string::npos);
}

TEST_F(OneSidedJobTest, AJobTheHeaderSaysIsOneSidedAsksNoDuplex) {
  const std::vector<std::string> letter = {"paper=Letter", "duplex=long"};
  // A custom paper the duplex unit does not take: 180 x 250 mm.
  const std::vector<std::string> custom = {"paper=custom", "width=1800", "length=2500", "duplex=long"};
  const struct {
    const char* what;
    bool customPaper;
    bool duplexUnit;
    bool manualDuplex;  // the printer lets the driver turn the sheets, and the job asks it to
    const char* held;   // the choice that holds the pages before the manual-duplex filter, or ""
    bool twoSided;      // what the header says, worked by hand
  } cases[] = {
      {"Letter", false, true, false, "", true},
      {"Letter, reverse order", false, true, false, "reverse-order=1", true},
      {"Letter, letterhead", false, true, false, "paper-type=Letterhead", true},
      {"Letter, booklet", false, true, false, "booklet=1", true},
      {"Letter, manual duplex", false, true, true, "", false},
      {"Letter, manual duplex, reverse order", false, true, true, "reverse-order=1", false},
      {"Letter, no duplex unit", false, false, false, "", false},
      {"Letter, no duplex unit, reverse order", false, false, false, "reverse-order=1", false},
      {"Letter, no duplex unit, letterhead", false, false, false, "paper-type=Letterhead", false},
      {"Letter, no duplex unit, booklet", false, false, false, "booklet=1", false},
      {"Letter, no duplex unit, manual duplex, letterhead", false, false, true, "paper-type=Letterhead", false},
      {"custom", true, true, false, "", false},
      {"custom, reverse order", true, true, false, "reverse-order=1", false},
      {"custom, letterhead", true, true, false, "paper-type=Letterhead", false},
      // The booklet's sheets are Letter, which the unit takes.
      {"custom, booklet", true, true, false, "booklet=1", true},
      {"custom, manual duplex, reverse order", true, true, true, "reverse-order=1", false},
      {"custom, no duplex unit, reverse order", true, false, false, "reverse-order=1", false},
      {"custom, no duplex unit, booklet", true, false, false, "booklet=1", false},
  };
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    settingsData_ = language.data;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Printer(c.duplexUnit, c.manualDuplex);
      std::vector<std::string> choices = c.customPaper ? custom : letter;
      if (*c.held) choices.push_back(c.held);
      if (c.manualDuplex) choices.push_back("manual-duplex=1");
      const ProgramRun run = Print(ChosenDevMode(choices), kScript, language.data);
      ASSERT_EQ(run.status, 0) << run.stderrText;
      const std::string& job = run.output;
      EXPECT_NE(job.find(c.twoSided ? "@PJL SET DUPLEX=ON\r\n" : "@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
      if (!c.twoSided) ExpectNoDuplexCommand(job);
    }
  }
}

}  // namespace
