// A folder named where a tool reads a file: every tool refuses it with a message that names the
// path and says it is a folder, and exits with its status for a bad input, never by an uncaught
// exception.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(FolderInput, EveryToolNamesTheFolderItCannotRead) {
  TempDir dir("folderinput");
  const std::string folder = dir.File("folder");
  ASSERT_EQ(std::system(("mkdir " + Quoted(folder)).c_str()), 0);
  const std::string script = dir.File("job.trv");
  std::ofstream(script) << "start-doc\nstart-page\nsend-page\nend-doc\n";
  const std::string out = dir.File("out");
  const struct {
    std::string command;
    int status;
    std::string message;
  } cases[] = {
      {Quoted(TRV_HOST_PROGRAM) + " " + Quoted(folder) + " " + Quoted(out), 2, "cannot read the script " + folder},
      {Quoted(TRV_HOST_PROGRAM) + " --devmode " + Quoted(folder) + " " + Quoted(script) + " " + Quoted(out), 2,
       "cannot read the DEVMODE " + folder},
      {Quoted(TRV_HOST_PROGRAM) + " --data " + Quoted(folder) + " " + Quoted(script) + " " + Quoted(out), 3,
       "no driver data file " + folder},
      {Quoted(TRV_SETTINGS_PROGRAM) + " --show " + Quoted(folder), 2, "cannot read " + folder},
      {Quoted(TRV_SETTINGS_PROGRAM) + " --from " + Quoted(folder) + " " + Quoted(out) + " copies=2", 2,
       "cannot read " + folder},
      {Quoted(TRV_UIHOST_PROGRAM) + " " + Quoted(folder) + " " + Quoted(out), 2, "cannot read the script " + folder},
      {Quoted(TRV_DDFDUMP_PROGRAM) + " " + Quoted(folder), 1, "cannot open " + folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const int raw = std::system((c.command + " >/dev/null 2>" + Quoted(dir.File("stderr"))).c_str());
    const std::string text = FileBytes(dir.File("stderr"));
    ASSERT_TRUE(WIFEXITED(raw)) << text;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << text;
    EXPECT_NE(text.find(c.message + ": it is a folder, not a file"), std::string::npos) << text;
  }
}

}  // namespace
