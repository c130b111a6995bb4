// trvhost killed in the middle of a long job: the output file is the earlier one, never a
// truncated one, and no scratch folder outlives the run that made it (SIGTERM) or the next
// run (SIGKILL).
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test forks the real program on a script that SetUp wrote, polls the temporary folder until
// a spool file shows up, then signals the child and reaps it with waitpid before looking at the
// disk. Leftovers are counted by name prefix in the fixture's own folders, so a later run in the
// same test can be checked for removing those of a killed one. This text is planted as the output
// beforehand, which lets an untouched file be told from a rewritten one.
const std::string kEarlier = "the output of an earlier run";

class TrvHostInterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temporary_ = dir_.File("tmp");
    ASSERT_TRUE(fs::create_directory(temporary_));
    output_ = dir_.File("job.prn");
    std::ofstream(output_, std::ios::binary) << kEarlier;
    std::string script = "start-doc name=Long\n";
    // The page count keeps the child busy past the first spooled page; a job that finished before
    // the signal would replace the output and exit normally.
    for (int page = 0; page < 100000; ++page) script += "start-page\nsend-page\n";
    script += "end-doc\n";
    std::ofstream(dir_.File("long.trv"), std::ios::binary) << script;
    std::ofstream(dir_.File("short.trv"), std::ios::binary) << "start-doc name=Short\nstart-page\nsend-page\nend-doc\n";
  }

  // Starts trvhost on a script with this test's temporary folder.
  pid_t Start(const std::string& script) {
    pid_t pid = fork();
    // The parent leaves here, also with -1 when fork fails, which the callers' ASSERT_GT catches.
    if (pid != 0) return pid;
    setenv("TMPDIR", temporary_.c_str(), 1);
    std::string stderrPath = dir_.File("stderr");
    FILE* errors = freopen(stderrPath.c_str(), "a", stderr);
    (void)errors;
    execl(TRV_HOST_PROGRAM, TRV_HOST_PROGRAM, "--driver", TRV_REND_LIBRARY, "--data", TRV_DRIVER_DATA_FILE, "--clock",
          "1767323045000", dir_.File(script).c_str(), output_.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }

  // The run's scratch folder and pending output, once pages are being spooled.
  bool WaitUntilSpooling() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const fs::directory_entry& folder : fs::directory_iterator(temporary_)) {
        std::error_code error;
        // With an error code, a folder that has already vanished gives an empty range instead of
        // throwing.
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), error)) {
          if (file.path().extension() == ".spl" && fs::file_size(file.path(), error) > 0) return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  size_t ScratchFolders() const {
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary_)) {
      // Searching backwards from position 0 matches only a prefix, and the result adds 0 or 1.
      count += entry.path().filename().string().rfind("trvhost.", 0) == 0;
    }
    return count;
  }
  size_t PendingOutputs() const {
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
      count += entry.path().filename().string().rfind(".job.prn.trvhost.", 0) == 0;
    }
    return count;
  }

  TempDir dir_{"trvhostkill"};
  std::string temporary_;
  std::string output_;
};

TEST_F(TrvHostInterruptTest, SigtermLeavesTheEarlierOutputAndNothingElse) {
  pid_t pid = Start("long.trv");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilSpooling());
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The process must die of the signal itself; an ordinary exit with status 143 would fail here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(FileBytes(output_), kEarlier);
  EXPECT_EQ(ScratchFolders(), 0u);
  EXPECT_EQ(PendingOutputs(), 0u);
  EXPECT_NE(FileBytes(dir_.File("stderr")).find("interrupted"), std::string::npos);
}

TEST_F(TrvHostInterruptTest, AfterSigkillTheNextRunRemovesWhatTheKilledOneLeft) {
  pid_t pid = Start("long.trv");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilSpooling());
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(FileBytes(output_), kEarlier);
  // SIGKILL cannot be caught, so the leftovers must exist here, or the zero counts after the
  // second run would prove nothing.
  EXPECT_EQ(ScratchFolders(), 1u);
  EXPECT_EQ(PendingOutputs(), 1u);

  pid = Start("short.trv");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileBytes(dir_.File("stderr"));
  // Nine characters: the escape byte and the eight after it.
  EXPECT_EQ(FileBytes(output_).compare(0, 9, "\x1b%-12345X"), 0);
  EXPECT_EQ(ScratchFolders(), 0u);
  EXPECT_EQ(PendingOutputs(), 0u);
}

}  // namespace
