// Where the tools' output goes, whatever OUT names: a plain file is replaced whole when the run
// succeeded, a device, a FIFO or /dev/null is written into, a symbolic link's file gets the bytes
// and the link stays, and a folder, a file the user may not write, a full disk or a file-size
// limit fail with OUT named, exit 2, keep what was there and leave no temporary file.  Each kind
// is tried with trvhost, trvsettings and trvuihost.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kClock = "1767225600000";
const std::string kEarlier = "what OUT held before the run\n";

struct Outcome {
  int status = -1;
  std::string err;
};

struct Tool {
  const char* name;
  std::function<std::string(const std::string& out)> command;
  std::string made;  // what the tool writes to a new plain file
};

class ToolOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to every user, for the runs as an unprivileged one.
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0777), 0);
    temporary_ = dir_.File("tmp");
    ASSERT_TRUE(fs::create_directory(temporary_));
    ASSERT_EQ(chmod(temporary_.c_str(), 01777), 0);
    Write("blank.trv", "start-doc name=Blank\nstart-page\nsend-page\nend-doc\n");
    Write("ok.ui", "ok\n");
    tools_ = {
        {"trvhost",
         [this](const std::string& out) {
           return Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                  Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock + " " + Quoted(dir_.File("blank.trv")) + " " +
                  Quoted(out);
         },
         ""},
        {"trvsettings",
         [](const std::string& out) {
           return Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(out) +
                  " copies=2";
         },
         ""},
        {"trvuihost",
         [this](const std::string& out) {
           return Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                  Quoted(TRV_DRIVER_DATA_FILE) + " --snapshots " + Quoted(dir_.Path()) + " " +
                  Quoted(dir_.File("ok.ui")) + " " + Quoted(out);
         },
         ""},
    };
    for (Tool& tool : tools_) {
      const std::string made = dir_.File(std::string(tool.name) + ".made");
      const Outcome run = Shell(tool.command(made));
      ASSERT_EQ(run.status, 0) << tool.name << ": " << run.err;
      tool.made = FileBytes(made);
      ASSERT_FALSE(tool.made.empty()) << tool.name;
    }
  }

  Outcome Shell(const std::string& command) {
    const std::string full = "cd " + Quoted(dir_.Path()) + " && TMPDIR=" + Quoted(temporary_) + " " + command +
                             " >/dev/null 2>" + Quoted(dir_.File("stderr"));
    const int raw = std::system(full.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.err = FileBytes(dir_.File("stderr"));
    return outcome;
  }
  // A shell script run by bash, which reads `ulimit -f` in KiB.
  Outcome Script(const std::string& text) { return Shell("bash " + Quoted(Write("run.sh", text))); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.File(name), std::ios::binary) << text;
    return dir_.File(name);
  }

  // Temporary files a run left beside OUT, in the temporary folder or in /dev.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& folder : {dir_.Path(), temporary_, std::string("/dev")}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Pending outputs are ".NAME.TOOL.PID.XXXXXX"; the temporary folder holds nothing else.
        bool pending = folder == temporary_;
        for (const char* tool : {".trvhost.", ".trvsettings.", ".trvuihost."}) {
          pending = pending || name.find(tool) != std::string::npos;
        }
        if (pending) left.push_back(entry.path().string());
      }
    }
    return left;
  }

  static mode_t Mode(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
  }

  // A prefix that runs a command as an unprivileged user, "" when this process is one; false
  // when no user can be switched to.
  bool Unprivileged(std::string* prefix) {
    if (geteuid() != 0) {
      prefix->clear();
      return true;
    }
    *prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    return Shell(*prefix + "test -w " + Quoted(temporary_)).status == 0 &&
           Shell(*prefix + "test -w /etc/passwd").status != 0;
  }

  TempDir dir_{"tooloutputs"};
  std::string temporary_;
  std::vector<Tool> tools_;
};

TEST_F(ToolOutputsTest, EachKindOfOutGetsTheBytesOrIsRefusedAndKept) {
  for (const Tool& tool : tools_) {
    SCOPED_TRACE(tool.name);
    const std::string stem = dir_.File(tool.name);

    // A plain file is replaced and keeps its mode.
    const std::string regular = Write(std::string(tool.name) + ".regular", kEarlier);
    ASSERT_EQ(chmod(regular.c_str(), 0640), 0);
    Outcome run = Shell(tool.command(regular));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileBytes(regular), tool.made);
    EXPECT_EQ(Mode(regular) & 07777, 0640u);

    // A symbolic link: its file gets the bytes, the link stays a link.
    const std::string target = Write(std::string(tool.name) + ".target", kEarlier);
    const std::string link = stem + ".link";
    fs::create_symlink(fs::path(target).filename(), link);
    run = Shell(tool.command(link));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path(target).filename());
    EXPECT_EQ(FileBytes(target), tool.made);

    // A link to a file not there yet makes the file.
    const std::string dangling = stem + ".dangling";
    fs::create_symlink(fs::path(stem + ".new").filename(), dangling);
    run = Shell(tool.command(dangling));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(FileBytes(stem + ".new"), tool.made);

    // A FIFO a reader reads: the reader gets the bytes, the FIFO stays.
    const std::string fifo = stem + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    run = Script("cat " + Quoted(fifo) + " > " + Quoted(stem + ".read") + " &\n" + tool.command(fifo) +
                 "\nstatus=$?\nwait\nexit $status\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
    EXPECT_EQ(FileBytes(stem + ".read"), tool.made);

    // /dev/null is written into and stays the device.
    run = Shell(tool.command("/dev/null"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));

    // A folder is refused and keeps what it holds.
    const std::string folder = stem + ".folder";
    ASSERT_TRUE(fs::create_directory(folder));
    std::ofstream(folder + "/inside") << kEarlier;
    run = Shell(tool.command(folder));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot write " + folder + ": it is a folder, not a file"), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(folder + "/inside"), kEarlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A full disk: the device stays, the run says so.
    run = Shell(tool.command("/dev/full"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot write /dev/full: no space left on device"), std::string::npos) << run.err;
    EXPECT_TRUE(S_ISCHR(Mode("/dev/full")));

    // A file-size limit below the output (its signal not ignored, as a user's shell has it).
    const std::string limited = Write(std::string(tool.name) + ".limited", kEarlier);
    const size_t limit = tool.made.size() / 1024;
    ASSERT_LT(limit * 1024, tool.made.size());
    // Its messages go through a pipe to the test's file, which the limit would stop too.
    run = Script("( ulimit -f " + std::to_string(limit) + "; exec " + tool.command(limited) +
                 " ) 2>&1 >/dev/null | cat >&2\nexit ${PIPESTATUS[0]}\n");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("cannot write " + limited + ": file too large"), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(limited), kEarlier);

    EXPECT_EQ(Leftovers(), std::vector<std::string>());
  }
}

// What the user may not write is refused and kept, mode and all; /dev/null, in a folder the user
// cannot make files in, is written all the same.
TEST_F(ToolOutputsTest, AnUnprivilegedUserMayNotReplaceAReadOnlyFileAndMayWriteDevNull) {
  std::string as;
  if (!Unprivileged(&as)) GTEST_SKIP() << "no unprivileged user to run as (setpriv to uid 65534 failed)";
  for (const Tool& tool : tools_) {
    SCOPED_TRACE(tool.name);
    const std::string readOnly = Write(std::string(tool.name) + ".readonly", kEarlier);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    Outcome run = Shell(as + tool.command(readOnly));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("cannot write " + readOnly + ": permission denied"), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(readOnly), kEarlier);
    EXPECT_EQ(Mode(readOnly) & 07777, 0444u);

    run = Shell(as + tool.command("/dev/null"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
  }
}

// A run's scratch folder and pending output carry its process id, which means nothing to a run
// in another PID namespace sharing the temporary folder: what tells a live run is the lock it
// holds.  Here the id is one no process has (a child that has ended), the lock is held by this
// test: the runs leave both alone, and remove them once the lock is let go.
TEST_F(ToolOutputsTest, ARunHoldingItsLockIsNotTakenForDeadWhateverItsProcessId) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  for (const Tool& tool : tools_) {
    SCOPED_TRACE(tool.name);
    const std::string out = dir_.File(std::string(tool.name) + ".out");
    const std::string folder = temporary_ + "/" + tool.name + "." + gone + ".a1b2c3";
    const std::string pending = dir_.File("." + std::string(tool.name) + ".out." + tool.name + "." + gone + ".d4e5f6");
    ASSERT_TRUE(fs::create_directory(folder));
    std::ofstream(folder + "/spooled") << kEarlier;
    std::ofstream(pending) << kEarlier;
    const int folderLock = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const int pendingLock = open(pending.c_str(), O_RDONLY);
    ASSERT_EQ(flock(folderLock, LOCK_EX), 0);
    ASSERT_EQ(flock(pendingLock, LOCK_EX), 0);
    Outcome run = Shell(tool.command(out));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileBytes(folder + "/spooled"), kEarlier);
    EXPECT_EQ(FileBytes(pending), kEarlier);
    close(folderLock);
    close(pendingLock);
    run = Shell(tool.command(out));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(FileBytes(out), tool.made);
  }
}

}  // namespace
