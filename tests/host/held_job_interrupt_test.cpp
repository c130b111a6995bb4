// trvhost stopped in the middle of a job whose pages the driver holds (reverse order): SIGTERM
// while the held pages are played ends the run at the next page, saying so, with nothing left
// behind; after SIGKILL the next run removes the driver's folder of held pages (trvspool-*) as
// well as the killed run's scratch folder.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kEarlier = "the output of an earlier run";
constexpr int kPages = 150;

class HeldJobInterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temporary_ = dir_.File("tmp");
    ASSERT_TRUE(fs::create_directory(temporary_));
    output_ = dir_.File("job.prn");
    std::ofstream(output_, std::ios::binary) << kEarlier;
    std::string script = "start-doc name=Held\n";
    for (int page = 1; page <= kPages; ++page) {
      script += "start-page\ntext \"Page " + std::to_string(page) +
                "\" x=300 y=300 size=200\npath points=\"300,600 4000,600 4000,5000 300,5000\" close pen=0 "
                "width=12 hatch=5 fill=0\nsend-page\n";
    }
    script += "end-doc\n";
    std::ofstream(dir_.File("held.trv"), std::ios::binary) << script;
    std::ofstream(dir_.File("short.trv"), std::ios::binary) << "start-doc name=Short\nstart-page\nsend-page\nend-doc\n";
    devmode_ = dir_.File("reverse.dm");
    const std::string choose = "'" + std::string(TRV_SETTINGS_PROGRAM) + "' --data '" + TRV_DRIVER_DATA_FILE + "' '" +
                               devmode_ + "' reverse-order=1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(choose.c_str()), 0);
  }

  pid_t Start(const std::string& script, bool held) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("TMPDIR", temporary_.c_str(), 1);
    std::string stderrPath = dir_.File("stderr");
    FILE* errors = freopen(stderrPath.c_str(), "w", stderr);
    (void)errors;
    if (held) {
      execl(TRV_HOST_PROGRAM, TRV_HOST_PROGRAM, "--driver", TRV_REND_LIBRARY, "--data", TRV_DRIVER_DATA_FILE, "--clock",
            "1767323045000", "--devmode", devmode_.c_str(), dir_.File(script).c_str(), output_.c_str(),
            static_cast<char*>(nullptr));
    } else {
      execl(TRV_HOST_PROGRAM, TRV_HOST_PROGRAM, "--driver", TRV_REND_LIBRARY, "--data", TRV_DRIVER_DATA_FILE, "--clock",
            "1767323045000", dir_.File(script).c_str(), output_.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }

  // The page files the driver holds in its folder in the temporary folder.
  size_t HeldPages() const {
    size_t count = 0;
    std::error_code error;
    for (const fs::directory_entry& folder : fs::directory_iterator(temporary_, error)) {
      if (folder.path().filename().string().rfind("trvspool-", 0) != 0) continue;
      std::error_code inner;
      for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), inner)) {
        count += file.path().extension() == ".rpg";
      }
    }
    return count;
  }

  bool WaitForHeldPages(size_t pages) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
      if (HeldPages() >= pages) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir_{"trvhostheld"};
  std::string temporary_;
  std::string output_;
  std::string devmode_;
};

// How long the held pages take to play is measured on a run left alone; the stopped run must end
// in a small part of that, where it used to play every page first.
TEST_F(HeldJobInterruptTest, SigtermWhileTheHeldPagesPlayEndsTheRunAtOnce) {
  pid_t pid = Start("held.trv", true);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForHeldPages(kPages));
  const auto held = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileBytes(dir_.File("stderr"));
  const double playing = std::chrono::duration<double>(std::chrono::steady_clock::now() - held).count();
  std::ofstream(output_, std::ios::binary) << kEarlier;

  pid = Start("held.trv", true);
  ASSERT_GT(pid, 0);
  // Every page is held: the document end plays them, last page first.
  ASSERT_TRUE(WaitForHeldPages(kPages));
  std::this_thread::sleep_for(std::chrono::duration<double>(playing / 4));
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const double stopping = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_LT(stopping, playing / 2) << "the held pages play in " << playing << " s";
  EXPECT_EQ(FileBytes(output_), kEarlier);
  EXPECT_EQ(Left(), std::vector<std::string>());
  EXPECT_NE(FileBytes(dir_.File("stderr")).find("stopped by SIGTERM in DrvEndDoc; the job is aborted"),
            std::string::npos)
      << FileBytes(dir_.File("stderr"));
}

TEST_F(HeldJobInterruptTest, AfterSigkillTheNextRunRemovesTheHeldPagesFolderToo) {
  pid_t pid = Start("held.trv", true);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForHeldPages(3));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_GE(HeldPages(), 3u);
  EXPECT_EQ(Left().size(), 2u);  // the scratch folder and the held pages' folder

  // A run that holds no pages clears what the killed one left.
  pid = Start("short.trv", false);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileBytes(dir_.File("stderr"));
  EXPECT_EQ(Left(), std::vector<std::string>());
}

// trvhost sweeps the temporary folder by the driver's rule: a held pages' folder others may
// enter (0755) is none the driver made and stays with what it holds; our private one that
// nobody holds goes.
TEST_F(HeldJobInterruptTest, ARunSweepsOnlyThePrivateFoldersNobodyHolds) {
  const std::string open = temporary_ + "/trvspool-open01";
  const std::string dead = temporary_ + "/trvspool-dead01";
  ASSERT_TRUE(fs::create_directory(open));
  ASSERT_TRUE(fs::create_directory(dead));
  std::ofstream(open + "/kept") << "someone's file";
  std::ofstream(dead + "/1.rpg") << "a page a killed run held";
  fs::permissions(open, fs::perms(0755));
  fs::permissions(dead, fs::perms(0700));
  pid_t pid = Start("short.trv", false);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileBytes(dir_.File("stderr"));
  EXPECT_EQ(Left(), std::vector<std::string>{"trvspool-open01"});
  EXPECT_EQ(FileBytes(open + "/kept"), "someone's file");
}

}  // namespace
