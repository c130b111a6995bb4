// What a run of a host program leaves on disk, and how a failed or killed run leaves nothing
// half-done.  Each run has a scratch folder of its own in the temporary folder
// ("<tool>.<pid>.XXXXXX"), which holds the printer's store when none is named, the spool files
// and a note of the run's pending outputs.  An output is written under a temporary name beside
// its target (".<name>.<tool>.<pid>.XXXXXX"), every write, the flush and the close checked,
// and renamed over the target only when the whole run succeeded; otherwise the target stays as
// it was.  A run killed outright leaves both behind: the next run of the tool whose owner is
// gone removes them, the pending outputs through the note wherever they lie.
// Header only: trvhost and trvuihost link no engine code.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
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
  if (owner == 0 || ProcessIsAlive(owner) || !IsPlainFile(path) || !OwnedByMe(path)) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Scratch folders of dead runs of `tool` in the temporary folder, with the pending outputs
// their notes name, and the pending outputs of dead runs beside `target` (if one is given).
inline void RemoveStaleRuns(const std::string& tool, const std::string& target = std::string()) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(TemporaryFolder(), error), end; !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path folder = entries->path();
    long owner = RunOwner(folder.filename().string(), "", tool);
    std::error_code ignored;
    if (owner == 0 || ProcessIsAlive(owner) || !OwnedByMe(folder)) continue;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored))) continue;
    std::ifstream note(folder / kPendingNote);
    for (std::string line; std::getline(note, line);) {
      if (!line.empty()) RemoveStalePending(line, tool);
    }
    std::filesystem::remove_all(folder, ignored);
  }
  if (target.empty()) return;
  std::filesystem::path where = std::filesystem::path(target).parent_path();
  if (where.empty()) where = ".";
  for (std::filesystem::directory_iterator entries(where, error), end; !error && entries != end;
       entries.increment(error)) {
    RemoveStalePending(entries->path(), tool);
  }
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
    std::string pattern = TemporaryFolder() + "/" + RunTag(tool) + "XXXXXX";
    if (mkdtemp(&pattern[0])) {
      path_ = pattern;
    } else {
      error_ = "cannot make a scratch folder in " + TemporaryFolder() + ": " + ErrorText(errno);
    }
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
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
};

// The path of the one pending output a second interrupt removes before the process ends; a
// signal handler may not allocate, so it is kept in a fixed buffer.
inline char* SignalPendingPath() {
  static char path[4096] = {0};
  return path;
}

// Outputs of several threads (trvuihost --printers) are made and committed at once: the path is
// set and cleared under this lock (the signal handler, which may not lock, only reads it).
inline std::mutex& SignalPendingPathLock() {
  static std::mutex lock;
  return lock;
}

// One output of the run, written under a temporary name beside its target.  Every failure is
// kept with errno's text; Commit puts the file in place only when nothing failed.  A file that
// is not committed is removed when the object goes.
class PendingFile {
 public:
  PendingFile(const std::string& target, const std::string& tool, const RunFolder& run) : target_(target) {
    std::filesystem::path where = std::filesystem::path(target).parent_path();
    std::string name = std::filesystem::path(target).filename().string();
    if (name.empty() || name == "." || name == "..") {
      error_ = target + " is not a file name";
      return;
    }
    std::string pattern =
        (where.empty() ? std::string(".") : where.string()) + "/." + name + "." + RunTag(tool) + "XXXXXX";
    fd_ = mkstemp(&pattern[0]);
    if (fd_ < 0) {
      Fail("cannot write ", errno);
      return;
    }
    path_ = pattern;
    (void)run.NotePending(path_);
    // mkstemp makes the file private; the output gets the mode a plain new file would have.
    if (fchmod(fd_, 0666 & ~CreationMask()) != 0) Fail("cannot write ", errno);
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

  bool Write(const void* bytes, size_t size) {
    if (!Ok() || fd_ < 0) return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
      ssize_t n = ::write(fd_, at, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail("cannot write ", n < 0 ? errno : ENOSPC);
      at += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  // Appends a whole file (the file is read through; a read error is named too).
  bool Append(const std::string& path) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail("cannot read " + path + " for ", errno);
    char buffer[65536];
    bool ok = true;
    for (;;) {
      ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = Fail("cannot read " + path + " for ", errno);
        break;
      }
      if (n == 0 || !Write(buffer, static_cast<size_t>(n))) {
        ok = n == 0;
        break;
      }
    }
    ::close(in);
    return ok && Ok();
  }
  // Flushes and closes the file; the bytes are then on disk.  Commit does this first.
  bool Finish() {
    if (!Ok() || fd_ < 0) return Ok();
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail("cannot write ", errno);
    if (::close(fd_) != 0 && Ok()) Fail("cannot write ", errno);
    fd_ = -1;
    return Ok();
  }
  // Renames the finished file over the target; false (and the file removed) on any failure.
  bool Commit() {
    if (!Finish() || path_.empty()) {
      Discard();
      return false;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
      Fail("cannot put in place ", errno);
      Discard();
      return false;
    }
    ClearSignalPath();
    path_.clear();
    return true;
  }
  // Removes the file; the target stays as it was.
  void Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (path_.empty()) return;
    ClearSignalPath();
    ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  bool Fail(const std::string& what, int error) {
    if (error_.empty()) error_ = what + target_ + ": " + ErrorText(error);
    return false;
  }
  void ClearSignalPath() {
    std::lock_guard<std::mutex> hold(SignalPendingPathLock());
    if (path_ == SignalPendingPath()) SignalPendingPath()[0] = '\0';
  }

  std::string target_;
  std::string path_;
  std::string error_;
  int fd_ = -1;
};

// Puts every file in place, or none of them.  Each target that exists is first copied aside;
// when one rename fails, the targets already replaced get their copies back and those that did
// not exist are removed again, so a run that writes several outputs never leaves a mix of old
// and new ones.  The first failure is in *error.
inline bool CommitAll(const std::vector<std::unique_ptr<PendingFile>>& files, const std::string& tool,
                      const RunFolder& run, std::string* error) {
  std::vector<std::unique_ptr<PendingFile>> kept(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->Finish()) {
      *error = files[i]->Error();
      return false;
    }
    // A target that is missing is removed again on the way back; a folder cannot be replaced,
    // so its rename fails before anything needs putting back.
    struct stat status;
    if (stat(files[i]->Target().c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
    kept[i].reset(new PendingFile(files[i]->Target(), tool, run));
    if (!kept[i]->Append(files[i]->Target()) || !kept[i]->Finish()) {
      *error = kept[i]->Error();
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]->Commit()) continue;
    *error = files[i]->Error();
    for (size_t done = 0; done < i; ++done) {
      if (kept[done] ? kept[done]->Commit() : ::unlink(files[done]->Target().c_str()) == 0) continue;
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
