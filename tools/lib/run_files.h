// What a run of a host program leaves on disk, and how a failed or killed run leaves nothing
// half-done.  Each run has a scratch folder of its own in the temporary folder
// ("<tool>.<pid>.XXXXXX"), which holds the printer's store when none is named, the spool files
// and a note of the run's pending outputs.  An output is written under a temporary name beside
// its target (".<name>.<tool>.<pid>.XXXXXX"), every write, the flush and the close checked,
// and renamed over the target only when the whole run succeeded; otherwise the target stays as
// it was.  A target that is no plain file (a printer's device, a FIFO a spooler reads,
// /dev/null) cannot be replaced: its bytes wait in the scratch folder and are written into it
// when the run succeeded.  A symbolic link is followed, so the file it names gets the bytes.
// A target that names a descriptor the process was given (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N: a file the shell opened with > or >>, a pipe) is written into that
// descriptor when the run succeeded, never replaced: the shell's file keeps what it held before
// and gets what comes after, and nothing is made in /dev or /proc.  A run waiting to open or
// write a target that does not take its bytes (a FIFO without a reader, a stalled spooler)
// stops at the first SIGINT or SIGTERM and leaves the target as it was.
// A run killed outright leaves its files behind: the next run of the tool removes those whose
// owner is gone.  The owner holds a lock (flock) on its scratch folder and on each pending
// output for as long as it runs, which a run in another PID namespace sharing the temporary
// folder sees as well as one beside it; a process id alone would name another process there.
// Header only: trvhost and trvuihost link no engine code.
#pragma once

#include "os/kit/held_folders.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace runfiles {

constexpr size_t kUniqueLength = 6;  // the XXXXXX of mkstemp and mkdtemp
constexpr const char* kPendingNote = "pending";

// errno's text, in lower case as it reads inside a message ("no space left on device").
inline std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

inline std::string TemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

inline std::string RunTag(const std::string& tool) { return tool + "." + std::to_string(getpid()) + "."; }

inline bool ProcessIsAlive(long pid) {
  if (pid <= 0) return true;  // not a name we made: never touched
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether a run still holds its lock on the file or folder: a lock that can be taken has no
// owner.  When the lock cannot be asked (the entry vanished or cannot be opened) the run is
// taken for alive, as nothing may be removed on a guess.  A run of a version that took no
// locks, or one caught between making its file and locking it, is told by its process id.
inline bool RunIsAlive(const std::filesystem::path& path, long pid) {
  if (pid <= 0) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return true;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held || ProcessIsAlive(pid);
}

// The process id in "<prefix><tool>.<pid>.XXXXXX", or 0 when the name is not of that form.
inline long RunOwner(const std::string& name, const std::string& prefix, const std::string& tool) {
  const std::string head = prefix + tool + ".";
  if (name.compare(0, head.size(), head) != 0) return 0;
  const size_t at = head.size();
  size_t digits = 0;
  while (at + digits < name.size() && name[at + digits] >= '0' && name[at + digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return 0;
  if (name.size() != at + digits + 1 + kUniqueLength || name[at + digits] != '.') return 0;
  return std::strtol(name.substr(at, digits).c_str(), nullptr, 10);
}

// The process id a pending output's name carries: ".<target>.<tool>.<pid>.XXXXXX".
inline long PendingOwner(const std::string& name, const std::string& tool) {
  const std::string tag = "." + tool + ".";
  if (name.empty() || name[0] != '.') return 0;
  for (size_t at = name.find(tag, 1); at != std::string::npos; at = name.find(tag, at + 1)) {
    long owner = RunOwner(name.substr(at + 1), "", tool);
    if (owner != 0) return owner;
  }
  return 0;
}

inline bool OwnedByMe(const std::filesystem::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
}

inline bool IsPlainFile(const std::filesystem::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Removes a pending output a dead run of `tool` left, when the name is one it made.
inline void RemoveStalePending(const std::filesystem::path& path, const std::string& tool) {
  long owner = PendingOwner(path.filename().string(), tool);
  if (owner == 0 || !IsPlainFile(path) || !OwnedByMe(path) || RunIsAlive(path, owner)) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Scratch folders of dead runs of `tool` in the temporary folder, with the pending outputs
// their notes name.
inline void RemoveStaleScratch(const std::string& tool) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(TemporaryFolder(), error), end; !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path folder = entries->path();
    long owner = RunOwner(folder.filename().string(), "", tool);
    std::error_code ignored;
    if (owner == 0 || !OwnedByMe(folder)) continue;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored))) continue;
    if (RunIsAlive(folder, owner)) continue;
    std::ifstream note(folder / kPendingNote);
    for (std::string line; std::getline(note, line);) {
      if (!line.empty()) RemoveStalePending(line, tool);
    }
    std::filesystem::remove_all(folder, ignored);
  }
}

// The folder an output is written in, as its pending file is made there.
inline std::string FolderOfTarget(const std::string& target) {
  const std::string where = std::filesystem::path(target).parent_path().string();
  return where.empty() ? std::string(".") : where;
}

// The pending outputs of dead runs of `tool` in `folder`.
inline void RemoveStalePendingIn(const std::string& folder, const std::string& tool) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    RemoveStalePending(entries->path(), tool);
  }
}

// Both of the above: the scratch folders, and the pending outputs beside each of `targets` (an
// empty one names none).  A run that writes many outputs sweeps once, before the first, for every
// folder they are written in: each output's own sweep would read the temporary folder and the
// outputs' folder again for every output, which grows with the outputs already written there.
inline void RemoveStaleRunsOnce(const std::string& tool, const std::vector<std::string>& targets) {
  RemoveStaleScratch(tool);
  std::set<std::string> folders;
  for (const std::string& target : targets) {
    if (target.empty()) continue;
    const std::string folder = FolderOfTarget(target);
    if (folders.insert(folder).second) RemoveStalePendingIn(folder, tool);
  }
}

// The same for a run of one output.
inline void RemoveStaleRuns(const std::string& tool, const std::string& target = std::string()) {
  RemoveStaleRunsOnce(tool, {target});
}

// The driver's folders of held pages ("trvspool-XXXXXX") in `folder` that a killed run left, by
// the driver's own rule (os/kit/held_folders.h): ours, private, and held by nobody.
inline void RemoveAbandonedSpoolFolders(const std::string& folder) {
  heldfolders::RemoveAbandoned(folder.c_str(), heldfolders::kHeldPagesPrefix);
}

// The run's scratch folder, removed at the end of the run.
// The process's file-creation mask, read once: reading it sets it for a moment, which would give a
// file another thread makes meanwhile the wrong mode, so it is read before a run starts threads
// (RunFolder reads it).
inline mode_t CreationMask() {
  static const mode_t mask = [] {
    const mode_t read = umask(0);
    umask(read);
    return read;
  }();
  return mask;
}

class RunFolder {
 public:
  explicit RunFolder(const std::string& tool) {
    (void)CreationMask();
    // A file-size limit (ulimit -f) would end the run by SIGXFSZ at the first write beyond it,
    // saying nothing and leaving its files behind.  Ignored, the write fails with EFBIG ("file
    // too large") and the run fails as on a full disk, naming the file, with nothing left.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string pattern = TemporaryFolder() + "/" + RunTag(tool) + "XXXXXX";
    if (mkdtemp(&pattern[0])) {
      path_ = pattern;
      // Held until the process ends: other runs leave the folder alone meanwhile.
      lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (lock_ >= 0) (void)::flock(lock_, LOCK_EX);
    } else {
      error_ = "cannot make a scratch folder in " + TemporaryFolder() + ": " + ErrorText(errno);
    }
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    if (lock_ >= 0) ::close(lock_);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  // Empty when the folder could not be made; Error() then says why.
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }
  // Notes a pending output, so that the next run can find it if this one is killed.
  bool NotePending(const std::string& pending) const {
    if (path_.empty()) return false;
    std::ofstream note(path_ + "/" + kPendingNote, std::ios::app);
    note << std::filesystem::absolute(pending).string() << "\n";
    note.close();
    return static_cast<bool>(note);
  }

 private:
  std::string path_;
  std::string error_;
  int lock_ = -1;
};

// The signal (SIGINT or SIGTERM) that asked the run to stop, 0 while none did.  Set by the
// handler below, read by a tool between its steps and by an output waiting for its reader.
inline volatile std::sig_atomic_t& CaughtInterruptSlot() {
  static volatile std::sig_atomic_t caught = 0;
  return caught;
}
inline int CaughtInterrupt() { return CaughtInterruptSlot(); }

// The path of the one pending output a second interrupt removes before the process ends; a
// signal handler may not allocate, so it is kept in a fixed buffer.
inline char* SignalPendingPath() {
  static char path[4096] = {0};
  return path;
}

// The first SIGINT or SIGTERM is noted for the run to stop at its next step, so that it cleans
// up as after any failure; a second one removes the pending output and ends the process at once.
inline void OnInterrupt(int signal) {
  if (CaughtInterruptSlot() == 0) {
    CaughtInterruptSlot() = signal;
    return;
  }
  const char* pending = SignalPendingPath();
  if (pending[0] != '\0') ::unlink(pending);
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// For the whole run (trvhost): the first signal stops the job at its next step.
inline void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = &OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// After the cleanup: ends the process by the signal that interrupted it, if one did (the shell
// then reports 130 for SIGINT, 143 for SIGTERM).
inline void RaiseCaughtInterrupt() {
  const int signal = CaughtInterrupt();
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// While an output waits for its target, in a tool that does not catch the signals for its whole
// run: the first SIGINT or SIGTERM is caught, so that the wait ends, the output is discarded
// and the run cleans up before RaiseCaughtInterrupt ends it.  A signal the user ignored (nohup)
// stays ignored; a handler the tool set stays.  Threads waiting at once share one watch.
class InterruptWatch {
 public:
  InterruptWatch() {
    std::lock_guard<std::mutex> hold(Lock());
    if (Count()++ > 0) return;
    for (int k = 0; k < 2; ++k) {
      struct sigaction now = {};
      sigaction(kSignals[k], nullptr, &now);
      Installed()[k] = now.sa_handler == SIG_DFL;
      if (!Installed()[k]) continue;
      struct sigaction action = {};
      action.sa_handler = &OnInterrupt;
      sigemptyset(&action.sa_mask);
      sigaction(kSignals[k], &action, nullptr);
    }
  }
  ~InterruptWatch() {
    std::lock_guard<std::mutex> hold(Lock());
    if (--Count() > 0) return;
    for (int k = 0; k < 2; ++k) {
      if (Installed()[k]) std::signal(kSignals[k], SIG_DFL);
    }
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  static constexpr int kSignals[2] = {SIGINT, SIGTERM};
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static int& Count() {
    static int count = 0;
    return count;
  }
  static bool* Installed() {
    static bool installed[2] = {false, false};
    return installed;
  }
};

inline const char* InterruptName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// Outputs of several threads (trvuihost --printers) are made and committed at once: the path is
// set and cleared under this lock (the signal handler, which may not lock, only reads it).
inline std::mutex& SignalPendingPathLock() {
  static std::mutex lock;
  return lock;
}

// The path a chain of symbolic links ends at (the path itself when it is no link); a link
// whose target is missing gives the missing path, where a new file is to be made.  More
// links than the system follows give the path reached, for the open to fail on.
inline std::string FollowLinks(const std::string& path) {
  std::filesystem::path at = path;
  for (int links = 0; links < 40; ++links) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::error_code error;
    std::filesystem::path next = std::filesystem::read_symlink(at, error);
    if (error) break;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at.string();
}

// The descriptors the tool was started with, noted before it opens anything of its own: a
// target naming a descriptor names one of these (the shell's), never a file the tool itself
// opened and that happens to have the number (its scratch folder's lock at 3 when the shell
// gave no descriptor 3; at 1 when it closed standard output).
constexpr int kNotedDescriptors = 1024;
struct GivenDescriptors {
  bool noted = false;
  int flags[kNotedDescriptors];  // F_GETFL of each, -1 for a descriptor that was not open
};
inline GivenDescriptors& Given() {
  static GivenDescriptors given;
  return given;
}

// Notes the descriptors the tool was given; the first thing its main does.  A standard
// descriptor that was closed (>&-) is opened on /dev/null afterwards, so that no file the tool
// opens takes its number and gets lines meant for the terminal.
inline void NoteGivenDescriptors() {
  GivenDescriptors& given = Given();
  for (int fd = 0; fd < kNotedDescriptors; ++fd) given.flags[fd] = ::fcntl(fd, F_GETFL);
  given.noted = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (given.flags[fd] >= 0) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      (void)::dup2(null, fd);
      ::close(null);
    }
  }
}

// Whether the tool was started without the descriptor (known only for those noted).
inline bool NotGiven(int fd) {
  const GivenDescriptors& given = Given();
  return given.noted && fd >= 0 && fd < kNotedDescriptors && given.flags[fd] < 0;
}

// What a target that names a descriptor says when the descriptor was not given to the tool.
inline std::string NotGivenText(int fd, const std::string& tool) {
  if (fd == 1) {
    const std::string what = "give it one (> FILE, | lp) or name a file as OUT";
    return "standard output was closed when " + tool + " started (>&-): " + what;
  }
  const std::string number = std::to_string(fd);
  return "no descriptor " + number + " was open when " + tool + " started: open it for writing (" + number + ">FILE, " +
         number + ">>FILE) or name a file as OUT";
}

// An open descriptor a target names, and what it holds.
struct Descriptor {
  int number = -1;
  bool own = false;  // this process's; else another process's, reached by its path in /proc
  std::string path;  // the descriptor's entry in /proc
};

// Whether `folder` (a real path) is a process's descriptor folder: /proc/PID/fd or
// /proc/PID/task/TID/fd; *own tells whether the process is this one.
inline bool IsDescriptorFolder(const std::string& folder, bool* own) {
  const std::string proc = "/proc/";
  if (folder.compare(0, proc.size(), proc) != 0) return false;
  size_t at = proc.size();
  size_t digits = 0;
  while (at + digits < folder.size() && folder[at + digits] >= '0' && folder[at + digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return false;
  const long pid = std::strtol(folder.substr(at, digits).c_str(), nullptr, 10);
  std::string rest = folder.substr(at + digits);
  if (rest.compare(0, 6, "/task/") == 0) {
    size_t tid = 6;
    while (tid < rest.size() && rest[tid] >= '0' && rest[tid] <= '9') ++tid;
    if (tid == 6) return false;
    rest = rest.substr(tid);
  }
  if (rest != "/fd") return false;
  *own = pid == static_cast<long>(getpid());
  return true;
}

// Whether the path names an open descriptor: /dev/stdout, /dev/fd/N and /proc/self/fd/N all
// lead to an entry of a descriptor folder in /proc.  Such an entry looks like a symbolic link
// to the file the descriptor holds, but following it as one would replace a file the shell
// opened (losing what it held and what the shell writes after) or make files in /dev.
inline bool NamesDescriptor(const std::string& path, Descriptor* found) {
  std::filesystem::path at = path;
  for (int links = 0; links < 40; ++links) {
    const std::filesystem::path parent = at.parent_path().empty() ? std::filesystem::path(".") : at.parent_path();
    if (char* real = ::realpath(parent.c_str(), nullptr)) {
      const std::string folder = real;
      std::free(real);
      bool own = false;
      const std::string name = at.filename().string();
      if (IsDescriptorFolder(folder, &own)) {
        if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return false;
        found->number = static_cast<int>(std::strtol(name.c_str(), nullptr, 10));
        found->own = own;
        found->path = folder + "/" + name;
        return true;
      }
    }
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
    std::error_code error;
    std::filesystem::path next = std::filesystem::read_symlink(at, error);
    if (error) return false;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return false;
}

// What OUT is when numbered outputs (OUT.1 ... OUT.N, one a job or printer) cannot be made
// beside it: "a descriptor", "a FIFO", "a device" or "a socket"; "" for a file, a folder or a
// name not there yet.  /dev/stdout.1 would be a new file in /dev, /dev/fd/3.1 cannot be made at
// all, and a pipe or a printer's port has no folder of its own.
inline std::string WhyNoNumberedOutputs(const std::string& out) {
  Descriptor descriptor;
  if (NamesDescriptor(out, &descriptor)) return "a descriptor";
  struct stat info;
  if (::stat(out.c_str(), &info) != 0) return "";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "";
}

// Whether OUT names a descriptor of this process that writes where standard output does
// (/dev/stdout, /dev/fd/3 with 3>&1): the tool's report lines then go to standard error, so
// that the descriptor holds OUT's bytes alone, as a file OUT would.
inline bool SharesStandardOutput(const std::string& out) {
  Descriptor descriptor;
  if (!NamesDescriptor(out, &descriptor) || !descriptor.own || NotGiven(descriptor.number) || NotGiven(1)) {
    return false;
  }
  if (descriptor.number == 1) return true;
  struct stat named;
  struct stat standard;
  if (::fstat(descriptor.number, &named) != 0 || ::fstat(1, &standard) != 0) return false;
  return named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

// One output of the run.  Every failure is kept with errno's text; Commit puts the output in
// place only when nothing failed, and an output that is not committed is removed when the
// object goes.  Which way the bytes reach the target depends on what the target is:
// - a plain file, or none yet: written under a temporary name beside it and renamed over it,
//   so that a failed run leaves the earlier file; a file that exists keeps its mode;
// - a device, a FIFO or a socket (a printer's port, a spooler's pipe, /dev/null): it cannot be
//   replaced, and a temporary file beside it could not always be made (in /dev), so the bytes
//   wait in the run's scratch folder and are written into the target when the run succeeded;
// - a symbolic link: the file it leads to, by the rules above; the link stays;
// - an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N): the bytes wait in the
//   scratch folder and go into the descriptor itself, where it stands (a file the shell opened
//   with >> is appended to), when the run succeeded;
// - a file or device the user may not write, or a folder: refused at once, kept as it is.
class PendingFile {
 public:
  PendingFile(const std::string& target, const std::string& tool, const RunFolder& run) : target_(target), tool_(tool) {
    const std::string name = std::filesystem::path(target).filename().string();
    if (name.empty() || name == "." || name == "..") {
      error_ = target + " is not a file name";
      return;
    }
    struct stat info = {};
    if (NamesDescriptor(target, &descriptor_)) {
      if (!CheckDescriptor()) return;
      inPlace_ = true;
    }
    const bool exists = inPlace_ || ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
      Fail("cannot write ", errno);
      return;
    }
    if (!inPlace_ && exists && S_ISDIR(info.st_mode)) {
      error_ = "cannot write " + target + ": it is a folder, not a file";
      return;
    }
    if (!inPlace_ && exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      Fail("cannot write ", errno);
      return;
    }
    std::string pattern;
    if (inPlace_ || (exists && !S_ISREG(info.st_mode))) {
      inPlace_ = true;
      if (run.Path().empty()) {
        error_ = "cannot write " + target + ": " + run.Error();
        return;
      }
      pattern = run.Path() + "/output." + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".XXXXXX";
    } else {
      place_ = FollowLinks(target);
      const std::filesystem::path where = std::filesystem::path(place_).parent_path();
      pattern = (where.empty() ? std::string(".") : where.string()) + "/." +
                std::filesystem::path(place_).filename().string() + "." + RunTag(tool) + "XXXXXX";
    }
    // The name is noted before the file is made, so that a run killed at any moment leaves no
    // pending output the next run cannot find.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && fd_ < 0 && error == EEXIST; ++attempt) {
      UniqueEnding(&pattern);
      if (!inPlace_) (void)run.NotePending(pattern);
      fd_ = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      error = fd_ < 0 ? errno : 0;
    }
    if (fd_ < 0) {
      Fail("cannot write ", error);
      return;
    }
    // Held while the run lasts: another run does not take the file for a dead run's.
    (void)::flock(fd_, LOCK_EX);
    path_ = pattern;
    // mkstemp makes the file private; the output gets the mode of the file it replaces, or the
    // one a plain new file would have.
    const mode_t mode = exists ? (info.st_mode & 0777) : (0666 & ~CreationMask());
    if (!inPlace_ && fchmod(fd_, mode) != 0) Fail("cannot write ", errno);
    if (path_.size() < 4096) {
      std::lock_guard<std::mutex> hold(SignalPendingPathLock());
      std::memcpy(SignalPendingPath(), path_.c_str(), path_.size() + 1);
    }
  }
  ~PendingFile() { Discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool Ok() const { return error_.empty(); }
  // "cannot write OUT: no space left on device" and the like; empty while nothing failed.
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }
  // Whether the target is replaced by a new file (false: it is written into, as a device is).
  bool Replaces() const { return !inPlace_; }
  // Where a replacing output goes: the target, its symbolic links followed.
  const std::string& Place() const { return place_; }

  bool Write(const void* bytes, size_t size) {
    if (!Ok() || fd_ < 0) return false;
    if (!WriteAll(fd_, bytes, size)) return Fail("cannot write ", errno);
    return true;
  }
  // Appends a whole file (the file is read through; a read error is named too).
  bool Append(const std::string& path) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail("cannot read " + path + " for ", errno);
    int error = 0;
    const bool copied = Copy(in, fd_, &error);
    ::close(in);
    if (!copied)
      return error == 0  ? Ok()
             : error > 0 ? Fail("cannot write ", error)
                         : Fail("cannot read " + path + " for ", -error);
    return Ok();
  }
  // Flushes the file; the bytes are then on disk.  Commit does this first.
  bool Finish() {
    if (!Ok() || fd_ < 0 || finished_) return Ok();
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail("cannot write ", errno);
    finished_ = true;
    return Ok();
  }
  // Puts the finished output in place: renamed over the target, or written into it; false (and
  // the file removed) on any failure.
  bool Commit() {
    if (!Finish() || path_.empty()) {
      Discard();
      return false;
    }
    if (inPlace_) {
      if (!WriteIntoTarget()) {
        Discard();
        return false;
      }
      Discard();
      return true;
    }
    if (std::rename(path_.c_str(), place_.c_str()) != 0) {
      Fail("cannot put in place ", errno);
      Discard();
      return false;
    }
    ClearSignalPath();
    path_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return true;
  }
  // Removes the file; the target stays as it was.
  void Discard() {
    if (path_.empty()) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return;
    }
    ClearSignalPath();
    // Removed before the lock goes with the close, so that no other run finds it unlocked.
    ::unlink(path_.c_str());
    path_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // The last kUniqueLength characters of the name made anew, as mkstemp makes them.
  static void UniqueEnding(std::string* name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<uint64_t> counter{0};
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t bits = (uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^ (uint64_t(getpid()) << 16)) +
                    0x9e3779b97f4a7c15ull * ++counter;
    for (size_t k = name->size() - kUniqueLength; k < name->size(); ++k) {
      bits ^= bits >> 29;
      bits *= 0xbf58476d1ce4e5b9ull;
      (*name)[k] = letters[bits % (sizeof letters - 1)];
    }
  }
  // Every byte, or false with errno set (ENOSPC for a write that takes none).
  static bool WriteAll(int fd, const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
      ssize_t n = ::write(fd, at, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        return false;
      }
      at += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  // Copies `in` to its end into `out`; on failure *error is errno of the write, or minus that
  // of the read.
  static bool Copy(int in, int out, int* error) {
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = -errno;
        return false;
      }
      if (n == 0) return true;
      if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
        *error = errno;
        return false;
      }
    }
  }
  // How the bytes go into a target that is written into: a plain file never keeps a writer
  // waiting; a pipe, FIFO or device may (no reader, a reader that sleeps, a printer off line),
  // and is then written without blocking, so that an interrupt ends the wait.
  enum class Way { kPlain, kNonBlocking, kSocket, kPollFirst };
  static constexpr int kInterrupted = -1;

  // Waits a moment for `fd` to take bytes; false when poll itself failed (errno set).
  static bool AwaitWritable(int fd) {
    struct pollfd wait = {fd, POLLOUT, 0};
    const int ready = ::poll(&wait, 1, 100);
    if (ready < 0 && errno != EINTR) return false;
    // A device without a poll of its own says it is ready while it refuses: do not spin.
    if (ready > 0) {
      const struct timespec pause = {0, 5 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    return true;
  }
  // Every byte, waiting as the target needs; 0, errno of the failure, or kInterrupted.
  static int WriteWaiting(int fd, const char* at, size_t size, Way way, size_t* written) {
    while (size > 0) {
      if (way != Way::kPlain && CaughtInterrupt() != 0) return kInterrupted;
      size_t chunk = size;
      if (way == Way::kPollFirst) {
        struct pollfd wait = {fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, 100);
        if (ready < 0 && errno != EINTR) return errno;
        if (ready <= 0) continue;
        // A pipe that has room takes PIPE_BUF bytes without blocking.
        chunk = std::min<size_t>(size, PIPE_BUF);
      }
      const ssize_t n =
          way == Way::kSocket ? ::send(fd, at, chunk, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, at, chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && way != Way::kPlain) {
        if (!AwaitWritable(fd)) return errno;
        continue;
      }
      if (n <= 0) return n == 0 ? ENOSPC : errno;
      at += n;
      size -= static_cast<size_t>(n);
      *written += static_cast<size_t>(n);
    }
    return 0;
  }
  // A descriptor the target names must be open for writing, and be no folder.
  bool CheckDescriptor() {
    const std::string number = std::to_string(descriptor_.number);
    if (!descriptor_.own) {
      struct stat info;
      if (::stat(descriptor_.path.c_str(), &info) != 0) return Fail("cannot write ", errno);
      if (S_ISDIR(info.st_mode)) {
        error_ = "cannot write " + target_ + ": it is a folder, not a file";
        return false;
      }
      if (::faccessat(AT_FDCWD, descriptor_.path.c_str(), W_OK, AT_EACCESS) != 0) return Fail("cannot write ", errno);
      return true;
    }
    if (NotGiven(descriptor_.number)) {
      error_ = "cannot write " + target_ + ": " + NotGivenText(descriptor_.number, tool_);
      return false;
    }
    const int flags = ::fcntl(descriptor_.number, F_GETFL);
    if (flags < 0) {
      error_ = "cannot write " + target_ + ": descriptor " + number + " is not open";
      return false;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
      error_ = "cannot write " + target_ + ": descriptor " + number + " is open for reading only (" + number +
               "<FILE): open it for writing (" + number + ">FILE, " + number + ">>FILE) or name a file as OUT";
      return false;
    }
    struct stat info;
    if (::fstat(descriptor_.number, &info) == 0 && S_ISDIR(info.st_mode)) {
      error_ = "cannot write " + target_ + ": it is a folder, not a file";
      return false;
    }
    return true;
  }
  // Opens what the waiting bytes go into, and says how to write it; -1 with errno, or with
  // *stopped set when an interrupt ended the wait for a FIFO's reader.
  int OpenTarget(Way* way, bool* stopped) {
    struct stat info;
    if (descriptor_.own) {
      if (::fstat(descriptor_.number, &info) != 0) return -1;
      if (S_ISREG(info.st_mode)) {
        // The descriptor itself, sharing its offset and its append mode with the shell's.
        *way = Way::kPlain;
        return ::fcntl(descriptor_.number, F_DUPFD_CLOEXEC, 0);
      }
      if (S_ISSOCK(info.st_mode)) {
        *way = Way::kSocket;
        return ::fcntl(descriptor_.number, F_DUPFD_CLOEXEC, 0);
      }
      // A pipe or a device opened anew (through /proc): a description of its own may be made
      // non-blocking without touching the one the shell shares.
      const int out = ::open(descriptor_.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (out >= 0) {
        *way = Way::kNonBlocking;
        return out;
      }
      *way = Way::kPollFirst;
      return ::fcntl(descriptor_.number, F_DUPFD_CLOEXEC, 0);
    }
    const std::string& path = descriptor_.path.empty() ? target_ : descriptor_.path;
    const bool plain = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // Another process's file is added to, never written over.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (plain ? O_APPEND : O_NONBLOCK);
    *way = plain ? Way::kPlain : Way::kNonBlocking;
    for (;;) {
      const int out = ::open(path.c_str(), flags);
      if (out >= 0 || errno == EINTR) {
        if (out >= 0) return out;
        continue;
      }
      // A FIFO without a reader: wait for one, a moment at a time.
      if (errno != ENXIO || plain) return -1;
      if (CaughtInterrupt() != 0) {
        *stopped = true;
        return -1;
      }
      const struct timespec pause = {0, 50 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }
  bool Stopped(size_t written, size_t size) {
    const int signal = CaughtInterrupt();
    std::string what = "stopped by " + std::string(InterruptName(signal)) + " while ";
    if (written == 0 && size > 0) {
      what += "waiting to write " + target_ + "; nothing went into it";
    } else {
      what += "writing " + target_ + ", after " + std::to_string(written) + " of " + std::to_string(size) + " bytes";
    }
    if (error_.empty()) error_ = what;
    return false;
  }
  // The waiting bytes into a target that is not replaced.  A FIFO's open waits for its reader,
  // and every write for room, until an interrupt.
  bool WriteIntoTarget() {
    const InterruptWatch watch;
    struct stat held;
    if (::fstat(fd_, &held) != 0) return Fail("cannot write ", errno);
    const size_t size = static_cast<size_t>(held.st_size);
    if (::lseek(fd_, 0, SEEK_SET) != 0) return Fail("cannot write ", errno);
    if (CaughtInterrupt() != 0) return Stopped(0, size);
    Way way = Way::kPlain;
    bool stopped = false;
    const int out = OpenTarget(&way, &stopped);
    if (stopped) return Stopped(0, size);
    if (out < 0) return Fail("cannot write ", errno);
    size_t written = 0;
    char buffer[65536];
    int error = 0;
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        ::close(out);
        return Fail("cannot write ", error);
      }
      if (n == 0) break;
      error = WriteWaiting(out, buffer, static_cast<size_t>(n), way, &written);
      if (error == kInterrupted) {
        ::close(out);
        return Stopped(written, size);
      }
      if (error != 0) {
        ::close(out);
        return Fail("cannot write ", error);
      }
    }
    if (::fsync(out) != 0 && errno != EINVAL && errno != EROFS) {
      const int failed = errno;
      ::close(out);
      return Fail("cannot write ", failed);
    }
    if (::close(out) != 0 && errno != EINTR) return Fail("cannot write ", errno);
    return true;
  }
  bool Fail(const std::string& what, int error) {
    if (error_.empty()) error_ = what + target_ + ": " + ErrorText(error);
    return false;
  }
  void ClearSignalPath() {
    std::lock_guard<std::mutex> hold(SignalPendingPathLock());
    if (path_ == SignalPendingPath()) SignalPendingPath()[0] = '\0';
  }

  std::string target_;
  std::string tool_;
  std::string place_;  // where a replacing output is renamed to: the target, its links followed
  std::string path_;
  std::string error_;
  Descriptor descriptor_;  // the descriptor the target names, if it names one
  int fd_ = -1;
  bool inPlace_ = false;
  bool finished_ = false;
};

// Puts every file in place, or none of them.  Each target that exists is first copied aside;
// when one rename fails, the targets already replaced get their copies back and those that did
// not exist are removed again, so a run that writes several outputs never leaves a mix of old
// and new ones.  Targets written into (devices, FIFOs) come last, as what went into one cannot
// be taken back.  The first failure is in *error.
inline bool CommitAll(const std::vector<std::unique_ptr<PendingFile>>& files, const std::string& tool,
                      const RunFolder& run, std::string* error) {
  std::vector<std::unique_ptr<PendingFile>> kept(files.size());
  std::vector<size_t> order;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->Finish()) {
      *error = files[i]->Error();
      return false;
    }
    if (files[i]->Replaces()) order.push_back(i);
    // A target that is missing is removed again on the way back.
    struct stat status;
    if (!files[i]->Replaces() || stat(files[i]->Target().c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
    kept[i].reset(new PendingFile(files[i]->Target(), tool, run));
    if (!kept[i]->Append(files[i]->Target()) || !kept[i]->Finish()) {
      *error = kept[i]->Error();
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->Replaces()) order.push_back(i);
  }
  for (size_t at = 0; at < order.size(); ++at) {
    const size_t i = order[at];
    if (files[i]->Commit()) continue;
    *error = files[i]->Error();
    for (size_t back = 0; back < at; ++back) {
      const size_t done = order[back];
      if (!files[done]->Replaces()) {
        *error += "; " + files[done]->Target() + " was written";
        continue;
      }
      if (kept[done] ? kept[done]->Commit() : ::unlink(files[done]->Place().c_str()) == 0) continue;
      *error += "; " + files[done]->Target() + " could not be put back as it was";
    }
    return false;
  }
  return true;
}

// Whether two paths name one existing file (a target that would overwrite an input).
inline bool SameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace runfiles
