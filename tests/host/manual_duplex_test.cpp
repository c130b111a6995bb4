// Manual duplex with the shipped model: the printer store allows it (printer-wide setting 245),
// the job asks for it on long-edge binding, and the user interface's end-of-first-half escape
// comes before the document end.  The model's top bin takes the sheets face down and Tray 1
// takes the printed stack back.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

namespace {

class ManualDuplexJobTest : public ChosenJobTest {
 protected:
  // Stores the manual-duplex mode in the printer's store; trvhost then plays with that store.
  void AllowManualDuplex(const char* mode) {
    store_ = dir_.File("store");
    ProgramRun stored = Execute(Quoted(TRV_SETTINGS_PROGRAM) + " --raw --data " + Quoted(TRV_DRIVER_DATA_FILE) +
                                    " --store " + Quoted(store_) + " printer.manual-duplex-mode=" + mode,
                                "");
    ASSERT_EQ(stored.status, 0) << stored.stderrText;
  }
  // A five-page job whose first half the user interface declares printed before the end.
  static std::string FivePagesWithFirstHalfEnd() {
    std::string script = sheets::MarkerScript(5);
    script.insert(script.rfind("end-doc"), "escape code=0x303EB8EE\n");
    return script;
  }
};

std::vector<int> PagesOf(const sheets::Sheet& sheet) {
  std::vector<int> numbers;
  for (const sheets::PlacedPage& page : sheet.pages) numbers.push_back(page.number);
  return numbers;
}

TEST_F(ManualDuplexJobTest, FivePagesComeOutAsFrontsThenBacksFedFromTray1) {
  AllowManualDuplex("1");
  ProgramRun run = Print(ChosenDevMode({"duplex=long", "manual-duplex=1"}), FivePagesWithFirstHalfEnd());
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_NE(run.stdoutText.find("escape 0x303EB8EE answered 1 (the fronts are printed"), std::string::npos)
      << run.stdoutText;

  const std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
  ASSERT_EQ(sheets.size(), 6u);
  const std::vector<std::vector<int>> expected = {{}, {4}, {2}, {5}, {3}, {1}};
  for (size_t i = 0; i < sheets.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PagesOf(sheets[i]), expected[i]);
  }
  // The fronts of pages 4 and 2 are turned (reverse portrait); the backs come the right way up
  // from Tray 1 (source 4), told once as the tray does not change.
  for (size_t i : {1, 2}) EXPECT_EQ(sheets[i].bytes.compare(0, 5, "\x1b&l2O"), 0) << i;
  const size_t backsStart = sheets[3].bytes.find("\x1b&l4H\x1b&l0O");
  EXPECT_NE(backsStart, std::string::npos);
  // Between the two halves the generator pads the job with 200 zero bytes.
  EXPECT_EQ(sheets[3].bytes.compare(0, 200, std::string(200, '\0')), 0);
  EXPECT_EQ(run.output.find("\x1b&l4H"), run.output.rfind("\x1b&l4H"));
  EXPECT_LT(run.output.find("\x1b&l4H"), run.output.find("PU3100,300RQ500,500"));
  // The printer turns no sheet: no duplex command, and the header says so.
  EXPECT_NE(run.output.find("@PJL SET DUPLEX=OFF\r\n"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b&l1S"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b&l2S"), std::string::npos);
}

// Where manual duplex is not allowed, or not asked for on paper the duplex unit takes, the
// printer duplexes the job itself and the escape ends no first half.
TEST_F(ManualDuplexJobTest, OtherwiseThePrinterDuplexesAndTheEscapeAnswers0) {
  struct Case {
    const char* mode;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {"0", {"duplex=long", "manual-duplex=1"}},
      {"1", {"duplex=long", "manual-duplex=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ", " + c.choices[1]);
    AllowManualDuplex(c.mode);
    ProgramRun run = Print(ChosenDevMode(c.choices), FivePagesWithFirstHalfEnd());
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_NE(run.stdoutText.find("escape 0x303EB8EE answered 0 (no manual duplex"), std::string::npos)
        << run.stdoutText;
    const std::vector<sheets::Sheet> sheets = sheets::ReadSheets(run.output);
    ASSERT_EQ(sheets.size(), 5u);
    for (size_t i = 0; i < sheets.size(); ++i) EXPECT_EQ(PagesOf(sheets[i]), std::vector<int>{int(i) + 1});
    EXPECT_NE(run.output.find("@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=LONGEDGE\r\n"), std::string::npos);
    EXPECT_EQ(run.output.find("\x1b&l4H"), std::string::npos);
    EXPECT_EQ(run.output.find(std::string(200, '\0')), std::string::npos);
  }
}

// A host without the user interface's document events never declares the first half printed:
// the job still prints, both passes at its end, byte for byte as when the escape came just
// before the document end, and the fallback is told on the driver's debug output.
TEST_F(ManualDuplexJobTest, WithoutTheFirstHalfEndBothPassesPrintAtTheDocumentEnd) {
  AllowManualDuplex("1");
  const std::string devmode = ChosenDevMode({"duplex=long", "manual-duplex=1"});
  ProgramRun declared = Print(devmode, FivePagesWithFirstHalfEnd());
  ASSERT_EQ(declared.status, 0) << declared.stderrText;
  ProgramRun undeclared = Print(devmode, sheets::MarkerScript(5));
  ASSERT_EQ(undeclared.status, 0) << undeclared.stderrText;
  EXPECT_EQ(undeclared.output, declared.output);
  EXPECT_NE(undeclared.stderrText.find("warning 621 (manualduplex): manual duplex: the first half was never declared"),
            std::string::npos)
      << undeclared.stderrText;
  EXPECT_EQ(declared.stderrText.find("warning 621"), std::string::npos) << declared.stderrText;
  const std::vector<sheets::Sheet> sheets = sheets::ReadSheets(undeclared.output);
  ASSERT_EQ(sheets.size(), 6u);
}

}  // namespace
