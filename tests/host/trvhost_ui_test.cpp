// trvhost --ui: the UI library's document events around a job, with the printer DC whose
// escapes reach the rendering library: the names the job header carries, the order of the
// escapes, and the answers that fail a job.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 2026-01-02 03:04:05 UTC.
constexpr const char* kClock = "1767323045000";

struct Played {
  int status = -1;
  std::string output;
  std::string stdoutText;
  std::string stderrText;
};

// Plays the script from the root of the source tree (the sample names its bitmap from there).
Played Play(const TempDir& dir, const std::string& scriptPath, const std::string& options) {
  const std::string root = std::string(TRV_FIXTURES) + "/../..";
  const std::string out = dir.File("job.prn");
  const std::string command = "cd '" + root + "' && '" + std::string(TRV_HOST_PROGRAM) + "' --driver '" +
                              TRV_REND_LIBRARY + "' --data '" + TRV_DRIVER_DATA_FILE + "' --clock " + kClock + " " +
                              options + " '" + scriptPath + "' '" + out + "' >'" + dir.File("stdout") + "' 2>'" +
                              dir.File("stderr") + "'";
  const int raw = std::system(command.c_str());
  Played played;
  played.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  played.output = FileBytes(out);
  played.stdoutText = FileBytes(dir.File("stdout"));
  played.stderrText = FileBytes(dir.File("stderr"));
  return played;
}

std::string Names(const std::string& user, const std::string& computer, const std::string& domain) {
  return "@PJL COMMENT \"Username: " + user + "\"\r\n@PJL SET JOBATTR=\"JobAcct1=" + user +
         "\"\r\n@PJL SET JOBATTR=\"JobAcct2=" + computer + "\"\r\n@PJL SET JOBATTR=\"JobAcct3=" + domain +
         "\"\r\n@PJL SET JOBATTR=\"JobAcct4=20260102030405\"\r\n";
}

TEST(TrvHostUi, TheSamplesNamesComeFromTheUiLibrarysDocumentStart) {
  TempDir dir("trvhostui");
  const std::string sample = "tools/trvhost/sample.trv";
  Played plain = Play(dir, sample, "");
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  EXPECT_EQ(plain.output.find("Username:"), std::string::npos) << "the script itself sends no names";

  Played ui = Play(dir, sample, std::string("--verbose --ui '") + TRV_UIE_LIBRARY + "'");
  ASSERT_EQ(ui.status, 0) << ui.stderrText;
  const size_t names = ui.output.find(Names("sample", "TRVHOST", "WORKGROUP"));
  ASSERT_NE(names, std::string::npos) << ui.output.substr(0, 600);
  EXPECT_LT(names, ui.output.find("@PJL ENTER LANGUAGE=PCL\r\n"));
  // Only the header differs from the job without the names.
  const std::string tail = "@PJL ENTER LANGUAGE=PCL\r\n";
  EXPECT_EQ(ui.output.substr(ui.output.find(tail)), plain.output.substr(plain.output.find(tail)));
  // The three names in their order, each answered 0 (nothing to answer), at document start,
  // told with --verbose after the page.
  EXPECT_EQ(ui.stdoutText.substr(ui.stdoutText.find("ui: ")),
            "ui: escape 809416943 answered 0\nui: escape 809416940 answered 0\nui: escape 809416939 answered 0\n");

  Played named =
      Play(dir, sample, std::string("--ui '") + TRV_UIE_LIBRARY + "' --user jdoe --computer WS-17 --domain CORP");
  ASSERT_EQ(named.status, 0) << named.stderrText;
  // Without --verbose the library's escapes are its own business.
  EXPECT_EQ(named.stdoutText, "");
  EXPECT_NE(named.output.find(Names("jdoe", "WS-17", "CORP")), std::string::npos) << named.output.substr(0, 600);
}

TEST(TrvHostUi, AManualDuplexEscapeOfAOneSidedJobIsNotSent) {
  TempDir dir("trvhostui");
  const std::string script = dir.File("two.trv");
  std::ofstream(script) << "start-doc name=Two\nstart-page\nsend-page\nstart-page\nsend-page\nend-doc\n";
  Played ui = Play(dir, script, std::string("--ui '") + TRV_UIE_LIBRARY + "'");
  ASSERT_EQ(ui.status, 0) << ui.stderrText;
  EXPECT_EQ(ui.stdoutText.find("809416942"), std::string::npos) << ui.stdoutText;
  EXPECT_EQ(ui.stdoutText.find("809416941"), std::string::npos) << "no watermark chosen: " << ui.stdoutText;
}

TEST(TrvHostUi, AMissingUiLibraryStopsBeforeAnyJob) {
  TempDir dir("trvhostui");
  Played missing = Play(dir, "tools/trvhost/sample.trv", "--ui '" + dir.File("none.so") + "'");
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.stderrText.find("cannot load the UI library"), std::string::npos) << missing.stderrText;
  EXPECT_TRUE(missing.output.empty());
}

}  // namespace
