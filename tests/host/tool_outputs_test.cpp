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
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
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
  // The same run writing OUT.1 and OUT.2 (--threads 2, --printers 2); empty for a tool that
  // writes one OUT only.
  std::function<std::string(const std::string& out)> numbered;
};

class ToolOutputsTest : public ::testing::Test {
 public:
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
         "",
         [this](const std::string& out) {
           return Quoted(TRV_HOST_PROGRAM) + " --threads 2 --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                  Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(dir_.File("blank.trv")) + " " + Quoted(out);
         }},
        {"trvsettings",
         [](const std::string& out) {
           return Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(out) +
                  " copies=2";
         },
         "", nullptr},
        {"trvuihost",
         [this](const std::string& out) {
           return Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                  Quoted(TRV_DRIVER_DATA_FILE) + " --snapshots " + Quoted(dir_.Path()) + " " +
                  Quoted(dir_.File("ok.ui")) + " " + Quoted(out);
         },
         "",
         [this](const std::string& out) {
           return Quoted(TRV_UIHOST_PROGRAM) + " --printers 2 --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                  Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(dir_.File("ok.ui")) + " " + Quoted(out);
         }},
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
        // What a tool would make beside /dev/stdout or /dev/fd, taken for a folder of files.
        for (const char* beside : {"stdout.", "stderr.", "fd.", "null.", "full."}) {
          pending = pending || (folder == "/dev" && name.compare(0, std::strlen(beside), beside) == 0);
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

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // A prefix that runs a command as an unprivileged user ("" when this process is one); the
  // answer is "" when one can run the tools here, else why not.
  std::string Unprivileged(std::string* prefix) {
    prefix->clear();
    if (geteuid() != 0) return "";
    *prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (Shell(*prefix + "test -w " + Quoted(temporary_)).status != 0 ||
        Shell(*prefix + "test ! -w /etc/passwd").status != 0) {
      return "no unprivileged user to run as (setpriv to uid 65534 failed)";
    }
    // A build in a folder closed to others (root's home at mode 0700) is out of its reach.
    for (const char* program : {TRV_HOST_PROGRAM, TRV_SETTINGS_PROGRAM, TRV_UIHOST_PROGRAM}) {
      if (Shell(*prefix + Quoted(program) + " --version").status != 0 ||
          Shell(*prefix + "test -r " + Quoted(TRV_DRIVER_DATA_FILE)).status != 0) {
        return std::string("uid 65534 cannot run ") + program +
               ": a folder on the way to the build is closed to other users (as root's home at mode 0700 is)";
      }
    }
    return "";
  }

  // Whether the process is waiting in a sleep or a poll (as an output waiting for its reader
  // does) rather than working; false when that cannot be read.
  static bool Sleeping(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(file >> number)) return false;
    for (long waiting : {long(SYS_clock_nanosleep), long(SYS_ppoll),
#ifdef SYS_nanosleep
                         long(SYS_nanosleep),
#endif
#ifdef SYS_poll
                         long(SYS_poll)
#else
                         -2L
#endif
         }) {
      if (number == waiting) return true;
    }
    return false;
  }

  // Starts the tool, waits until it waits for OUT, sends it `signal` once: it must end by that
  // signal at once (the shell's 128 + the signal), naming OUT in its message.
  void ExpectStoppedWhileWaiting(const std::string& command, const std::string& out, int signal) {
    const std::string errors = dir_.File("stderr");
    const std::string full = "cd " + Quoted(dir_.Path()) + " && TMPDIR=" + Quoted(temporary_) + " exec " + command +
                             " >/dev/null 2>" + Quoted(errors);
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    // Seen waiting twice in a row, a moment apart: the job is done and OUT is what it waits on.
    int seen = 0;
    for (int tries = 0; tries < 3000 && seen < 2; ++tries) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ADD_FAILURE() << "the tool ended before it waited for " << out << ": " << FileBytes(errors);
        return;
      }
      seen = Sleeping(pid) ? seen + 1 : 0;
      usleep(20000);
    }
    EXPECT_EQ(seen, 2) << "the tool was never seen waiting for " << out;
    kill(pid, signal);
    bool ended = false;
    for (int tries = 0; tries < 500 && !ended; ++tries) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(20000);
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the tool did not stop within 10 s of the first " << strsignal(signal);
      return;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    const std::string err = FileBytes(errors);
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_NE(err.find("stopped by " + name + " while waiting to write " + out + "; nothing went into it"),
              std::string::npos)
        << err;
  }

  TempDir dir_{"tooloutputs"};
  std::string temporary_;
  std::vector<Tool> tools_;
};

// What a descriptor OUT received: `before`, the tool's bytes, then `after`; its report lines
// (trvuihost's listing) go to standard error when OUT is standard output.
void ExpectWritten(const std::string& got, const Tool& tool, const std::string& before, const std::string& after) {
  EXPECT_EQ(got, before + tool.made + after);
}

// One row a kind of OUT: what it is made of, the run, and what must hold after it.  Each row is
// run with each tool as this user, and the rows marked so again as an unprivileged user.
struct OutKind {
  const char* kind;
  bool unprivileged;  // run again as an unprivileged user
  std::function<void(ToolOutputsTest& test, const Tool& tool, const std::string& as, const std::string& stem)> run;
};

const std::vector<OutKind>& OutKinds() {
  static const std::vector<OutKind> kinds = {
      {"a plain file is replaced and keeps its mode", true,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string regular = t.Write(stem + ".regular", kEarlier);
         ASSERT_EQ(chmod(regular.c_str(), 0646), 0);
         const Outcome run = t.Shell(as + tool.command(regular));
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_EQ(FileBytes(regular), tool.made);
         EXPECT_EQ(t.Mode(regular) & 07777, 0646u);
       }},
      {"a symbolic link's file gets the bytes, the link stays", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string target = t.Write(stem + ".target", kEarlier);
         const std::string link = t.Path(stem + ".link");
         fs::create_symlink(fs::path(target).filename(), link);
         const Outcome run = t.Shell(as + tool.command(link));
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_TRUE(fs::is_symlink(link));
         EXPECT_EQ(fs::read_symlink(link), fs::path(target).filename());
         EXPECT_EQ(FileBytes(target), tool.made);
       }},
      {"a link to a file not there yet makes the file", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string dangling = t.Path(stem + ".dangling");
         fs::create_symlink(stem + ".new", dangling);
         const Outcome run = t.Shell(as + tool.command(dangling));
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_TRUE(fs::is_symlink(dangling));
         EXPECT_EQ(FileBytes(t.Path(stem + ".new")), tool.made);
       }},
      {"/dev/stdout to a file the shell opened with > gets the bytes where it stands", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string file = t.Write(stem + ".truncated", kEarlier);
         const Outcome run = t.Script(as + tool.command("/dev/stdout") + " > " + Quoted(file) + "\n");
         EXPECT_EQ(run.status, 0) << run.err;
         ExpectWritten(FileBytes(file), tool, "", "");
       }},
      {"/dev/stdout to a file the shell opened with >> is appended to", true,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string file = t.Write(stem + ".appended", kEarlier);
         ASSERT_EQ(chmod(file.c_str(), 0666), 0);
         const Outcome run = t.Script(as + tool.command("/dev/stdout") + " >> " + Quoted(file) + "\n");
         EXPECT_EQ(run.status, 0) << run.err;
         ExpectWritten(FileBytes(file), tool, kEarlier, "");
       }},
      {"/dev/stdout between the shell's own lines keeps them", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string log = t.Path(stem + ".log");
         const Outcome run = t.Script("( echo before; " + as + tool.command("/dev/stdout") +
                                      " || exit $?; echo after ) > " + Quoted(log) + "\n");
         EXPECT_EQ(run.status, 0) << run.err;
         ExpectWritten(FileBytes(log), tool, "before\n", "after\n");
       }},
      {"/dev/fd/N and /proc/self/fd/N are written into their descriptors", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string file = t.Write(stem + ".fd", kEarlier);
         const Outcome run = t.Script(as + tool.command("/dev/fd/3") + " 3>> " + Quoted(file) + " && " + as +
                                      tool.command("/proc/self/fd/4") + " 4>> " + Quoted(file) + "\n");
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_EQ(FileBytes(file), kEarlier + tool.made + tool.made);
       }},
      {"a descriptor open for reading only is refused", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string file = t.Write(stem + ".input", kEarlier);
         const Outcome run = t.Script(as + tool.command("/dev/fd/3") + " 3< " + Quoted(file) + "\n");
         EXPECT_EQ(run.status, 2) << run.err;
         EXPECT_NE(run.err.find("cannot write /dev/fd/3: descriptor 3 is open for reading only"), std::string::npos)
             << run.err;
         EXPECT_EQ(FileBytes(file), kEarlier);
       }},
      {"a descriptor the shell never opened, or a closed standard output, is refused saying so", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string&) {
         // The tool's own files take the lowest free numbers: 3 is one of its own here, never OUT.
         const Outcome none = t.Script(as + tool.command("/dev/fd/3") + " 3>&-\n");
         EXPECT_EQ(none.status, 2) << none.err;
         EXPECT_NE(none.err.find("cannot write /dev/fd/3: no descriptor 3 was open when " + std::string(tool.name) +
                                 " started: open it for writing (3>FILE, 3>>FILE) or name a file as OUT"),
                   std::string::npos)
             << none.err;
         const Outcome closed = t.Script(as + tool.command("/dev/stdout") + " >&-\n");
         EXPECT_EQ(closed.status, 2) << closed.err;
         EXPECT_NE(closed.err.find("cannot write /dev/stdout: standard output was closed when " +
                                   std::string(tool.name) + " started (>&-)"),
                   std::string::npos)
             << closed.err;
       }},
      {"/dev/stdout to a pipe gets the bytes", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string read = t.Path(stem + ".piped");
         const Outcome run =
             t.Script(as + tool.command("/dev/stdout") + " | cat > " + Quoted(read) + "\nexit ${PIPESTATUS[0]}\n");
         EXPECT_EQ(run.status, 0) << run.err;
         ExpectWritten(FileBytes(read), tool, "", "");
       }},
      {"a FIFO a reader reads gets the bytes and stays", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string fifo = t.Path(stem + ".fifo");
         ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
         const std::string read = t.Path(stem + ".read");
         const Outcome run = t.Script("cat " + Quoted(fifo) + " > " + Quoted(read) + " &\n" + as + tool.command(fifo) +
                                      "\nstatus=$?\nwait\nexit $status\n");
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_TRUE(S_ISFIFO(t.Mode(fifo)));
         EXPECT_EQ(FileBytes(read), tool.made);
       }},
      {"a FIFO without a reader: the first SIGTERM stops the wait", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string fifo = t.Path(stem + ".lonely");
         ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
         t.ExpectStoppedWhileWaiting(as + tool.command(fifo), fifo, SIGTERM);
         EXPECT_TRUE(S_ISFIFO(t.Mode(fifo)));
       }},
      {"a FIFO whose reader sleeps: the first SIGINT stops the wait", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string fifo = t.Path(stem + ".sleepy");
         ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
         // A reader that reads nothing, and a pipe already full: the tool's first write waits.
         const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
         const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
         ASSERT_GE(filler, 0);
         (void)fcntl(filler, F_SETPIPE_SZ, 4096);
         const std::string block(4096, 'x');
         while (write(filler, block.data(), block.size()) > 0) {
         }
         close(filler);
         t.ExpectStoppedWhileWaiting(as + tool.command(fifo), fifo, SIGINT);
         close(reader);
         EXPECT_TRUE(S_ISFIFO(t.Mode(fifo)));
       }},
      {"numbered outputs beside a descriptor, a FIFO or a device are refused before anything runs", true,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         // trvsettings writes one DEVMODE.
         if (!tool.numbered) return;
         const std::string file = t.Write(stem + ".shells", kEarlier);
         const std::string fifo = t.Path(stem + ".numbered");
         ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
         const struct {
           std::string out;
           std::string redirection;
           const char* what;
         } outs[] = {
             {"/dev/stdout", " >> " + Quoted(file), "a descriptor"},
             {"/dev/fd/3", " 3>> " + Quoted(file), "a descriptor"},
             {"/proc/self/fd/3", " 3>> " + Quoted(file), "a descriptor"},
             {fifo, "", "a FIFO"},
             {"/dev/null", "", "a device"},
         };
         for (const auto& out : outs) {
           SCOPED_TRACE(out.out);
           // A FIFO nobody reads would keep a tool that took it for OUT.k waiting: the timeout ends it.
           const Outcome run = t.Script("timeout 60 " + as + tool.numbered(out.out) + out.redirection + "\n");
           EXPECT_EQ(run.status, 2) << run.err;
           EXPECT_NE(run.err.find(out.out + " is " + out.what +
                                  ", not a file: OUT.k cannot be made there; name a file "
                                  "as OUT"),
                     std::string::npos)
               << run.err;
           // Refused before anything ran: the one line is all it says.
           EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
         }
         EXPECT_EQ(FileBytes(file), kEarlier);
         EXPECT_TRUE(S_ISFIFO(t.Mode(fifo)));
       }},
      {"/dev/null is written into and stays the device", true,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string&) {
         const Outcome run = t.Shell(as + tool.command("/dev/null"));
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_TRUE(S_ISCHR(t.Mode("/dev/null")));
       }},
      {"a full disk: the device stays, the run says so", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string&) {
         const Outcome run = t.Shell(as + tool.command("/dev/full"));
         EXPECT_EQ(run.status, 2);
         EXPECT_NE(run.err.find("cannot write /dev/full: no space left on device"), std::string::npos) << run.err;
         EXPECT_TRUE(S_ISCHR(t.Mode("/dev/full")));
       }},
      {"a folder is refused and keeps what it holds", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string folder = t.Path(stem + ".folder");
         ASSERT_TRUE(fs::create_directory(folder));
         std::ofstream(folder + "/inside") << kEarlier;
         const Outcome run = t.Shell(as + tool.command(folder));
         EXPECT_EQ(run.status, 2);
         EXPECT_NE(run.err.find("cannot write " + folder + ": it is a folder, not a file"), std::string::npos)
             << run.err;
         EXPECT_EQ(FileBytes(folder + "/inside"), kEarlier);
         EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
       }},
      {"a file the user may not write is refused and kept, mode and all", true,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         // Root may write any file: the row shows the refusal as the unprivileged user only.
         if (as.empty() && geteuid() == 0) return;
         const std::string readOnly = t.Write(stem + ".readonly", kEarlier);
         ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
         const Outcome run = t.Shell(as + tool.command(readOnly));
         EXPECT_EQ(run.status, 2) << run.err;
         EXPECT_NE(run.err.find("cannot write " + readOnly + ": permission denied"), std::string::npos) << run.err;
         EXPECT_EQ(FileBytes(readOnly), kEarlier);
         EXPECT_EQ(t.Mode(readOnly) & 07777, 0444u);
       }},
      {"a file-size limit below the output fails the run and keeps the file", false,
       [](ToolOutputsTest& t, const Tool& tool, const std::string& as, const std::string& stem) {
         const std::string limited = t.Write(stem + ".limited", kEarlier);
         const size_t limit = tool.made.size() / 1024;
         ASSERT_LT(limit * 1024, tool.made.size());
         // Its signal not ignored, as a user's shell has it; its messages go through a pipe to the
         // test's file, which the limit would stop too.
         const Outcome run = t.Script("( ulimit -f " + std::to_string(limit) + "; exec " + as + tool.command(limited) +
                                      " ) 2>&1 >/dev/null | cat >&2\nexit ${PIPESTATUS[0]}\n");
         EXPECT_EQ(run.status, 2) << run.err;
         EXPECT_NE(run.err.find("cannot write " + limited + ": file too large"), std::string::npos) << run.err;
         EXPECT_EQ(FileBytes(limited), kEarlier);
       }},
  };
  return kinds;
}

// Each row with each tool; `as` prefixes the runs (an unprivileged user's setpriv).  No run
// leaves a file behind, beside OUT, in the temporary folder or in /dev.
void RunKinds(ToolOutputsTest& test, const std::string& as, bool unprivilegedRowsOnly) {
  for (const OutKind& kind : OutKinds()) {
    if (unprivilegedRowsOnly && !kind.unprivileged) continue;
    for (const Tool& tool : test.tools_) {
      SCOPED_TRACE(std::string(tool.name) + ": " + kind.kind);
      const std::string stem = std::string(unprivilegedRowsOnly ? "as-other-" : "") + tool.name;
      kind.run(test, tool, as, stem);
      const std::vector<std::string> left = test.Leftovers();
      EXPECT_EQ(left, std::vector<std::string>());
      // What a faulty run made in /dev is named above and taken away, not left on the machine.
      for (const std::string& path : left) {
        if (path.compare(0, 5, "/dev/") == 0 && fs::is_regular_file(fs::symlink_status(path))) fs::remove(path);
      }
    }
  }
}

TEST_F(ToolOutputsTest, EachKindOfOutGetsTheBytesOrIsRefusedAndKept) { RunKinds(*this, "", false); }

// The rows that differ for a user who may not write everything: a read-only file, /dev/null in a
// folder the user cannot make files in, the shell's file opened for appending.
TEST_F(ToolOutputsTest, AnUnprivilegedUserGetsTheSameOutputsAndMayNotReplaceAReadOnlyFile) {
  std::string as;
  const std::string why = Unprivileged(&as);
  if (!why.empty()) GTEST_SKIP() << why;
  if (as.empty()) GTEST_SKIP() << "this user is unprivileged: the test of every kind ran as it";
  RunKinds(*this, as, true);
}

// Standard output that is OUT holds OUT's bytes alone, as a file OUT would: the report lines
// (trvhost's --verbose page and escape answers, trvuihost's sheet result and listing) go to
// standard error, and trvuihost's snapshots to the current folder, not beside /dev/stdout.
TEST_F(ToolOutputsTest, StandardOutputAsOutHoldsOnlyWhatAFileOutHolds) {
  Write("escape.trv", "start-doc name=Told\nstart-page\nescape code=0x13 data=\"x\" out=4\nsend-page\nend-doc\n");
  const std::string host = Quoted(TRV_HOST_PROGRAM) + " --verbose --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
                           Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock + " " + Quoted(Path("escape.trv")) + " ";
  ASSERT_EQ(Script(host + Quoted(Path("told.prn")) + " > " + Quoted(Path("told.out")) + "\n").status, 0);
  const std::string job = FileBytes(Path("told.prn"));
  ASSERT_NE(job.find("@PJL EOJ"), std::string::npos);
  // Written to a file, the reports are on standard output.
  ASSERT_NE(FileBytes(Path("told.out")).find("line 3: escape 0x13 answered"), std::string::npos);
  const std::string file = Quoted(Path("stdout.prn"));
  for (const std::string& out : {"/dev/stdout > " + file, "/dev/fd/3 > " + file + " 3>&1"}) {
    SCOPED_TRACE(out);
    const Outcome run = Script(host + out + "\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileBytes(Path("stdout.prn")), job);
    EXPECT_NE(run.err.find("page: 5100 x 6600 pixels"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 3: escape 0x13 answered"), std::string::npos) << run.err;
  }
  // A descriptor onto another file leaves standard output to the reports.
  const Outcome apart = Script(host + "/dev/fd/3 3> " + file + " > " + Quoted(Path("reports.out")) + "\n");
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(FileBytes(Path("stdout.prn")), job);
  EXPECT_EQ(FileBytes(Path("reports.out")), FileBytes(Path("told.out")));

  const std::string picture = "tool-outputs-look.png";
  Write("look.ui", "tab \"Basics\"\nsnapshot \"" + picture + "\"\nok\n");
  fs::create_directory(Path("sheets"));
  const std::string sheet = Quoted(TRV_UIHOST_PROGRAM) + " --ui " + Quoted(TRV_UIE_LIBRARY) + " --data " +
                            Quoted(TRV_DRIVER_DATA_FILE) + " " + Quoted(Path("look.ui")) + " ";
  ASSERT_EQ(Script(sheet + Quoted(Path("sheets/look.dm")) + "\n").status, 0);
  const std::string devMode = FileBytes(Path("sheets/look.dm"));
  ASSERT_EQ(devMode.size(), 1172u);
  EXPECT_TRUE(fs::exists(Path("sheets/" + picture)));
  const Outcome run = Script(sheet + "/dev/stdout > " + Quoted(Path("look.out")) + "\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FileBytes(Path("look.out")), devMode);
  EXPECT_NE(run.err.find("sheet ok\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("printer data \"365\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("devmode 1172 bytes: /dev/stdout\n"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(Path(picture)));
  EXPECT_FALSE(fs::exists("/dev/" + picture));
  std::error_code ignored;
  fs::remove("/dev/" + picture, ignored);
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
