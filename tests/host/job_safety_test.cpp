// A failed or interrupted run never leaves a job that prints: trvhost, trvsettings and trvuihost
// over an existing OUT, failing every way a user meets (a full disk, a missing font or picture,
// bad points, a call out of order, SIGKILL), leave OUT byte for byte as it was, no temporary
// file once the next run is done, and one line naming the cause.  Also the refusals: a store
// that is a directory, OUT equal to an input, unknown options, a file that is no DEVMODE; and
// the caps on what a user types: the document name, a Quick Set's name, an overflowing number.
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kClock = "1767323045000";
const std::string kEarlier = "the job of an earlier run, which must print as it was\n";
const std::string kGoodJob = "start-doc name=Good\nstart-page\nsend-page\nend-doc\n";

struct Outcome {
  int status = -1;
  std::string stdoutText;
  std::string stderrText;
};

class JobSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temporary_ = dir_.File("tmp");
    ASSERT_TRUE(fs::create_directory(temporary_));
  }

  // Runs a shell command line with this test's temporary folder.
  Outcome Shell(const std::string& command) {
    const std::string full = "TMPDIR=" + Quoted(temporary_) + " " + command + " >" + Quoted(dir_.File("stdout")) +
                             " 2>" + Quoted(dir_.File("stderr"));
    Outcome outcome;
    const int raw = std::system(full.c_str());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.stdoutText = FileBytes(dir_.File("stdout"));
    outcome.stderrText = FileBytes(dir_.File("stderr"));
    return outcome;
  }

  std::string HostCommand(const std::string& script, const std::string& out, const std::string& options = "") {
    return Quoted(TRV_HOST_PROGRAM) + " --driver " + Quoted(TRV_REND_LIBRARY) + " --data " +
           Quoted(TRV_DRIVER_DATA_FILE) + " --clock " + kClock + " " + options + " " + Quoted(script) + " " +
           Quoted(out);
  }

  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Files a run made and should not have left: pending outputs beside OUT and scratch folders.
  size_t Leftovers(const std::string& folder) const {
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      count += name.find(".trvhost.") != std::string::npos || name.find(".trvsettings.") != std::string::npos ||
               name.find(".trvuihost.") != std::string::npos;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary_)) {
      count += entry.path().filename().string().rfind("trv", 0) == 0;
    }
    return count;
  }

  // A run that fills a 64 KB file system holding OUT.  Where a private mount cannot be made,
  // the shell's file-size limit stands in for the full disk: the spool file then meets it first.
  Outcome FullDiskRun(const std::string& folder, const std::string& script, bool* mounted) {
    const std::string out = folder + "/job.prn";
    const std::string inside = Script(
        "full.sh", "mount -t tmpfs -o size=64k tmpfs " + Quoted(folder) + " || exit 99\n" + "printf %s " +
                       Quoted(kEarlier) + " > " + Quoted(out) + "\n" + HostCommand(script, out) + "\nstatus=$?\n" +
                       "cp " + Quoted(out) + " " + Quoted(dir_.File("full.after")) + "\nls -A " + Quoted(folder) +
                       " > " + Quoted(dir_.File("full.listing")) + "\nexit $status\n");
    Outcome outcome = Shell("unshare -m sh " + Quoted(inside));
    *mounted = fs::exists(dir_.File("full.listing"));
    if (*mounted) return outcome;
    std::ofstream(out, std::ios::binary) << kEarlier;
    const std::string limited =
        Script("limited.sh", "trap '' XFSZ\nulimit -f 64\nexec " + HostCommand(script, out) + "\n");
    outcome = Shell("sh " + Quoted(limited));
    std::ofstream(dir_.File("full.after"), std::ios::binary) << FileBytes(out);
    return outcome;
  }

  TempDir dir_{"jobsafety"};
  std::string temporary_;
};

TEST_F(JobSafetyTest, FailedRunsLeaveTheEarlierOutputAndNothingElseAndNameTheCause) {
  std::string pages;
  for (int page = 0; page < 2000; ++page) pages += "start-page\npath points=\"0,0 900,900\" pen=0\nsend-page\n";
  const std::string longJob = Script("long.trv", "start-doc name=Long\n" + pages + "end-doc\n");

  struct Case {
    const char* name;
    std::string body;  // the lines between start-doc and end-doc
    const char* cause;
  } cases[] = {
      {"missing font", "start-page\ntext \"x\" x=10 y=10 font=\"/nonexistent.ttf\"\nsend-page\n",
       "cannot use the font"},
      {"missing PNG", "start-page\nbitmap file=\"/nonexistent.png\" x=0 y=0\nsend-page\n", "cannot read PNG"},
      {"bad points", "start-page\npath points=\"1,2,3\" pen=0\nsend-page\n", "points="},
      {"out-of-order call", "start-page\nsend-page\nsend-page\n", "DrvSendPage failed"},
      // A good page first: the failure comes after bytes were spooled.
      {"late failure", "start-page\nsend-page\nstart-page\nbitmap file=\"/nonexistent.png\" x=0 y=0\n",
       "cannot read PNG"},
  };
  const std::string out = dir_.File("job.prn");
  for (const Case& c : cases) {
    std::ofstream(out, std::ios::binary) << kEarlier;
    const std::string script = Script("case.trv", "start-doc name=Case\n" + c.body + "end-doc\n");
    Outcome run = Shell(HostCommand(script, out));
    EXPECT_NE(run.status, 0) << c.name;
    EXPECT_EQ(FileBytes(out), kEarlier) << c.name;
    EXPECT_EQ(Leftovers(dir_.Path()), 0u) << c.name;
    EXPECT_NE(run.stderrText.find(c.cause), std::string::npos) << c.name << ": " << run.stderrText;
  }

  // The disk holding OUT fills up.
  const std::string folder = dir_.File("full");
  ASSERT_TRUE(fs::create_directory(folder));
  bool mounted = false;
  Outcome full = FullDiskRun(folder, longJob, &mounted);
  EXPECT_NE(full.status, 0);
  EXPECT_EQ(FileBytes(dir_.File("full.after")), kEarlier);
  EXPECT_NE(full.stderrText.find(mounted ? "no space left on device" : "file too large"), std::string::npos)
      << full.stderrText;
  if (mounted) {
    EXPECT_EQ(FileBytes(dir_.File("full.listing")), "job.prn\n") << "the temporary file is gone";
  }
  EXPECT_EQ(Leftovers(temporary_), 0u);

  // Killed outright while spooling: the next run, even one for another OUT elsewhere, removes
  // the killed run's pending output and scratch folder.
  std::ofstream(out, std::ios::binary) << kEarlier;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TMPDIR", temporary_.c_str(), 1);
    FILE* quiet = freopen("/dev/null", "w", stderr);
    (void)quiet;
    execl(TRV_HOST_PROGRAM, TRV_HOST_PROGRAM, "--driver", TRV_REND_LIBRARY, "--data", TRV_DRIVER_DATA_FILE, "--clock",
          kClock, longJob.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  bool spooling = false;
  for (int wait = 0; wait < 12000 && !spooling; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Path())) {
      // The temporary OUT is made when the run starts and filled only when the job is whole, so
      // its presence says the run is under way; waiting for bytes raced with the final rename.
      spooling = spooling || entry.path().filename().string().find(".job.prn.trvhost.") != std::string::npos;
    }
  }
  ASSERT_TRUE(spooling);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(FileBytes(out), kEarlier);
  EXPECT_GT(Leftovers(dir_.Path()), 0u) << "a killed run cannot clean up";
  const std::string elsewhere = dir_.File("elsewhere");
  ASSERT_TRUE(fs::create_directory(elsewhere));
  Outcome next = Shell(HostCommand(Script("good.trv", kGoodJob), elsewhere + "/other.prn"));
  EXPECT_EQ(next.status, 0) << next.stderrText;
  EXPECT_EQ(FileBytes(out), kEarlier);
  EXPECT_EQ(Leftovers(dir_.Path()), 0u);
}

}  // namespace

namespace {

TEST_F(JobSafetyTest, AReadOnlyStoreFolderWithAValidStorePrints) {
  const std::string store = dir_.File("store");
  Outcome made = Shell(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " --store " +
                       Quoted(store) + " printer.duplex-unit=1");
  ASSERT_EQ(made.status, 0) << made.stderrText;
  const std::string script = Script("good.trv", kGoodJob);
  const std::string out = dir_.File("job.prn");
  const std::string play = HostCommand(script, out, "--store " + Quoted(store));
  const std::string storeFile = store + "/Corvane%209100.trvstore";
  const std::string storeBytes = FileBytes(storeFile);
  ASSERT_FALSE(storeBytes.empty());
  Outcome run;
  if (geteuid() == 0) {
    // The owner of every folder: only a read-only mount keeps it out.
    const std::string mounted = Script(
        "read-only.sh", "mount --bind " + Quoted(store) + " " + Quoted(store) + " || exit 99\n" +
                            "mount -o remount,bind,ro " + Quoted(store) + " " + Quoted(store) + " || exit 99\n" +
                            "touch " + Quoted(store + "/probe") + " 2>/dev/null && exit 98\n" + "exec " + play + "\n");
    run = Shell("unshare -m sh " + Quoted(mounted));
    ASSERT_NE(run.status, 98) << "the folder was still writable";
    if (run.status == 99 || run.stderrText.find("unshare") != std::string::npos) {
      GTEST_SKIP() << "no read-only mount here: " << run.stderrText;
    }
  } else {
    ASSERT_EQ(chmod(store.c_str(), 0555), 0);
    run = Shell(play);
    chmod(store.c_str(), 0755);
  }
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string job = FileBytes(out);
  EXPECT_EQ(job.compare(0, 9, "\x1b%-12345X"), 0);
  EXPECT_NE(job.find("@PJL EOJ NAME=\"Good\"\r\n"), std::string::npos);
  EXPECT_EQ(FileBytes(storeFile), storeBytes);
  EXPECT_EQ(fs::directory_iterator(store)->path().filename(), "Corvane%209100.trvstore")
      << "no spool file in the store";
  EXPECT_EQ(Leftovers(dir_.Path()), 0u);
}

TEST_F(JobSafetyTest, AStoreOrLockThatIsADirectoryOrAPrinterNameNoFileCanHoldAreRefused) {
  const std::string script = Script("good.trv", kGoodJob);
  const std::string out = dir_.File("job.prn");
  const std::string store = dir_.File("store");
  ASSERT_TRUE(fs::create_directories(store + "/Corvane%209100.trvstore"));
  // A store that cannot be set up is the printer's (3); --store naming a file is a wrong argument.
  struct Case {
    std::string options;
    std::string named;
    int status;
  } cases[] = {
      {"--store " + Quoted(store), store + "/Corvane%209100.trvstore is a directory", 3},
      {"--store " + Quoted(dir_.File("lock")), dir_.File("lock") + "/Corvane%209100.trvstore.lock is a directory", 3},
      {"--store " + Quoted(script), "the store " + script + " is not a folder", 2},
      {"--printer " + std::string(300, 'P'), "cannot be a file name", 3},
  };
  ASSERT_TRUE(fs::create_directories(dir_.File("lock") + "/Corvane%209100.trvstore.lock"));
  for (const Case& c : cases) {
    std::ofstream(out, std::ios::binary) << kEarlier;
    Outcome run = Shell(HostCommand(script, out, c.options));
    EXPECT_EQ(run.status, c.status) << c.options;
    EXPECT_NE(run.stderrText.find(c.named), std::string::npos) << run.stderrText;
    EXPECT_EQ(FileBytes(out), kEarlier);
    Outcome settings = Shell(Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE) + " " +
                             c.options + " " + Quoted(out) + " copies=2");
    EXPECT_EQ(settings.status, c.status) << c.options;
    EXPECT_NE(settings.stderrText.find(c.named), std::string::npos) << settings.stderrText;
    EXPECT_EQ(FileBytes(out), kEarlier);
  }
  EXPECT_EQ(Leftovers(dir_.Path()), 0u);
}

TEST_F(JobSafetyTest, ToolsHelpOrRefuseWithoutWritingAnything) {
  const std::string script = Script("a.trv", kGoodJob);
  const std::string notes = Script("notes.txt", std::string(40, '\n') + std::string(400, 'n') + "\nsome notes\n");
  const std::string settings = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE);
  const std::string devmode = dir_.File("good.dm");
  ASSERT_EQ(Shell(settings + " " + Quoted(devmode) + " copies=2").status, 0);
  struct Case {
    std::string command;
    int status;
    const char* says;  // on stdout for help, on stderr for a refusal
  } cases[] = {
      {HostCommand(script, script), 2, "is the same file as"},
      {HostCommand(script, devmode, "--devmode " + Quoted(devmode)), 2, "is the same file as"},
      {Quoted(TRV_HOST_PROGRAM) + " -h", 0, "usage: trvhost"},
      {Quoted(TRV_HOST_PROGRAM) + " --frobnicate a.trv b.prn", 2, "unknown option --frobnicate"},
      {settings + " -h", 0, "usage: trvsettings"},
      {settings + " --help", 0, "usage: trvsettings"},
      {settings + " -x out.dm copies=2", 2, "unknown option -x"},
      {settings + " --from " + Quoted(devmode) + " " + Quoted(devmode) + " copies=3", 2, "is the same file as"},
      {settings + " --show " + Quoted(notes), 2, "not a DEVMODE"},
      {Quoted(TRV_UIHOST_PROGRAM) + " --help", 0, "usage: trvuihost"},
      {Quoted(TRV_UIHOST_PROGRAM) + " --nothing s.ui o.dm", 2, "unknown option --nothing"},
      {Quoted(TRV_DDFDUMP_PROGRAM) + " -h", 0, "usage: ddfdump"},
  };
  const std::string devmodeBytes = FileBytes(devmode);
  const std::string scriptBytes = FileBytes(script);
  for (const Case& c : cases) {
    Outcome run = Shell("cd " + Quoted(dir_.Path()) + " && " + c.command);
    EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.stderrText;
    const std::string& said = c.status == 0 ? run.stdoutText : run.stderrText;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.command << "\n" << said;
    if (c.status != 0) {
      EXPECT_EQ(run.stdoutText, "") << c.command;
    }
  }
  EXPECT_EQ(FileBytes(script), scriptBytes);
  EXPECT_EQ(FileBytes(devmode), devmodeBytes);
  for (const char* name : {"-h", "--help", "-x", "out.dm", "o.dm", "b.prn"}) {
    EXPECT_FALSE(fs::exists(dir_.File(name))) << name;
  }
  EXPECT_EQ(Leftovers(dir_.Path()), 0u);
}

TEST_F(JobSafetyTest, ALongDocumentNameIsCutInBothPjlLines) {
  const std::string name(70000, 'd');
  const std::string out = dir_.File("job.prn");
  Outcome run = Shell(
      HostCommand(Script("long-name.trv", "start-doc name=\"" + name + "\"\nstart-page\nsend-page\nend-doc\n"), out));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string job = FileBytes(out);
  const std::string kept(80, 'd');
  EXPECT_NE(job.find("@PJL JOB NAME=\"" + kept + "\"\r\n"), std::string::npos);
  EXPECT_NE(job.find("@PJL EOJ NAME=\"" + kept + "\"\r\n"), std::string::npos);
  EXPECT_EQ(job.find(kept + "d"), std::string::npos);
  EXPECT_LT(job.size(), 4000u);
}

TEST_F(JobSafetyTest, RawKeyPathsTakeTheRangeOfTheNamedSettingTheyReach) {
  const std::string settings = Quoted(TRV_SETTINGS_PROGRAM) + " --data " + Quoted(TRV_DRIVER_DATA_FILE);
  const std::string out = dir_.File("paths.dm");
  struct Case {
    const char* choice;
    int status;
  } cases[] = {
      {"362/329/266=99", 2},  // pages-per-sheet: 1 to 16
      {"362/329/266=0", 2},
      {"362/329/266=16", 0},
      // page-borders: off or on (the sheets offer borders with more than one page a sheet)
      {"362/329/266=2 362/329/267=2", 2},
      {"362/329/266=2 362/329/267=1", 0},
      {"362/269=401", 2},  // scale: the model's 25 to 400
      {"362/269=400", 0},
      {"362/269=25", 0},
      {"362/269=24", 2},
  };
  for (const Case& c : cases) {
    std::remove(out.c_str());
    Outcome run = Shell(settings + " " + Quoted(out) + " " + c.choice);
    EXPECT_EQ(run.status, c.status) << c.choice << "\n" << run.stderrText;
    EXPECT_EQ(fs::exists(out), c.status == 0) << c.choice;
    if (c.status != 0) {
      EXPECT_NE(run.stderrText.find(" is "), std::string::npos) << run.stderrText;
    }
  }
}

}  // namespace
