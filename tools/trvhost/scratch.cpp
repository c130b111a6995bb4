// Pending output, interruption and stale files of a trvhost run.
#include "tools/trvhost/scratch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace trvhost {
namespace {

constexpr const char kRunTag[] = "trvhost.";
constexpr size_t kUniqueLength = 6;  // the XXXXXX of mkstemp and mkdtemp

volatile std::sig_atomic_t caughtSignal = 0;
// The pending output's name, for the handler of a second signal (which may not allocate).
char pendingPath[4096] = {0};

std::string TemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

std::string RunTag() { return kRunTag + std::to_string(getpid()) + "."; }

bool ProcessIsAlive(long pid) {
  if (pid <= 0) return true;  // not a name we made: never touched
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The process id in "<prefix>trvhost.<pid>.XXXXXX", or 0 when the name is not of that form.
long RunOwner(const std::string& name, const std::string& prefix) {
  const std::string head = prefix + kRunTag;
  if (name.compare(0, head.size(), head) != 0) return 0;
  size_t at = head.size();
  size_t digits = 0;
  while (at + digits < name.size() && name[at + digits] >= '0' && name[at + digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return 0;
  if (name.size() != at + digits + 1 + kUniqueLength || name[at + digits] != '.') return 0;
  return std::strtol(name.substr(at, digits).c_str(), nullptr, 10);
}

bool OwnedByMe(const std::filesystem::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
}

void RemoveStale(const std::filesystem::path& folder, const std::string& prefix, bool folders) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const std::filesystem::directory_entry& entry : entries) {
    long owner = RunOwner(entry.path().filename().string(), prefix);
    if (owner == 0 || ProcessIsAlive(owner) || !OwnedByMe(entry.path())) continue;
    std::error_code ignored;
    if (folders && entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    } else if (!folders && entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

void OnInterrupt(int signal) {
  if (caughtSignal == 0) {
    caughtSignal = signal;
    return;
  }
  // The job did not stop at the first request: leave no partial output and go now.  The
  // scratch folder stays for the next run to remove.
  if (pendingPath[0] != '\0') unlink(pendingPath);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

PendingOutput::PendingOutput(const std::string& target) : target_(target) {
  std::filesystem::path where = std::filesystem::path(target).parent_path();
  std::string name = std::filesystem::path(target).filename().string();
  if (name.empty()) return;
  std::string pattern = (where.empty() ? std::string(".") : where.string()) + "/." + name + "." + RunTag() + "XXXXXX";
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) return;
  // mkstemp makes the file private; the output gets the mode a plain new file would have.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 || close(fd) != 0) {
    unlink(pattern.c_str());
    return;
  }
  path_ = pattern;
  if (path_.size() < sizeof pendingPath) std::memcpy(pendingPath, path_.c_str(), path_.size() + 1);
}

PendingOutput::~PendingOutput() {
  if (path_.empty()) return;
  pendingPath[0] = '\0';
  unlink(path_.c_str());
}

bool PendingOutput::Commit() {
  if (path_.empty()) return false;
  pendingPath[0] = '\0';
  bool renamed = std::rename(path_.c_str(), target_.c_str()) == 0;
  if (!renamed) unlink(path_.c_str());
  path_.clear();
  return renamed;
}

void RemoveStaleRunFiles(const std::string& target) {
  RemoveStale(TemporaryFolder(), "", true);
  std::filesystem::path where = std::filesystem::path(target).parent_path();
  std::string name = std::filesystem::path(target).filename().string();
  if (!name.empty()) RemoveStale(where.empty() ? std::filesystem::path(".") : where, "." + name + ".", false);
}

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = &OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

const volatile std::sig_atomic_t* InterruptFlag() { return &caughtSignal; }

void RaiseCaughtInterrupt() {
  int signal = caughtSignal;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace trvhost
