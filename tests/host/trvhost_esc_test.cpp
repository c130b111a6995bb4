// trvhost with the private escapes of the UI library in the job script: the names they carry
// reach the PJL job header.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// 2026-01-02 03:04:05 UTC.
constexpr const char* kClock = "1767323045000";

// Plays the script; answers the exit status and leaves the spool output in *output.
int PlayScript(const TempDir& dir, const std::string& script, std::string* output, std::string* errors) {
  const std::string scriptPath = dir.File("names.trv");
  std::ofstream(scriptPath, std::ios::binary) << script;
  const std::string out = dir.File("names.prn");
  const std::string command = std::string("'") + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY + "' --data '" +
                              TRV_DRIVER_DATA_FILE + "' --clock " + kClock + " '" + scriptPath + "' '" + out +
                              "' >/dev/null 2>'" + dir.File("stderr") + "'";
  const int raw = std::system(command.c_str());
  *output = FileBytes(out);
  *errors = FileBytes(dir.File("stderr"));
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(TrvHostEscapes, UserComputerAndDomainNamesReachTheJobHeader) {
  TempDir dir("trvhostesc");
  const std::string script =
      "start-doc name=Names\n"
      "escape code=0x303EB8EF data=\"jdoe\\0\"\n"   // user name
      "escape code=0x303EB8EC data=\"WS-17\\0\"\n"  // computer name
      "escape code=0x303EB8EB data=\"CORP\\0\"\n"   // domain name
      "start-page\n"
      "send-page\n"
      "end-doc\n";
  std::string output;
  std::string errors;
  ASSERT_EQ(PlayScript(dir, script, &output, &errors), 0) << errors;
  const std::string names =
      "@PJL COMMENT \"Username: jdoe\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct1=jdoe\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct2=WS-17\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct3=CORP\"\r\n"
      "@PJL SET JOBATTR=\"JobAcct4=20260102030405\"\r\n";
  const std::string jobLine = "\x1b%-12345X@PJL JOB NAME=\"Names\"\r\n";
  ASSERT_EQ(output.compare(0, jobLine.size(), jobLine), 0) << output.substr(0, 80);
  const size_t found = output.find(names);
  ASSERT_NE(found, std::string::npos) << output.substr(0, 400);
  // In the header: before the switch into the page language.
  EXPECT_LT(found, output.find("@PJL ENTER LANGUAGE=PCL\r\n"));
}

TEST(TrvHostEscapes, WithoutTheNameEscapesTheHeaderHasNoAccountingNames) {
  TempDir dir("trvhostesc");
  std::string output;
  std::string errors;
  ASSERT_EQ(PlayScript(dir, "start-doc name=Plain\nstart-page\nsend-page\nend-doc\n", &output, &errors), 0) << errors;
  EXPECT_EQ(output.find("Username:"), std::string::npos);
  EXPECT_EQ(output.find("JobAcct1="), std::string::npos);
  EXPECT_NE(output.find("@PJL SET JOBATTR=\"JobAcct4=20260102030405\"\r\n"), std::string::npos);
}

}  // namespace
