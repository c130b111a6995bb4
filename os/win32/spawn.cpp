#include "os/win32/spawn.h"

#include "os/win32k/eng_debug.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

extern char** environ;

namespace {

std::atomic<Win32ProgramRecorder>& Recorder() {
  static std::atomic<Win32ProgramRecorder> recorder{nullptr};
  return recorder;
}

std::mutex& StartedLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Programs started and not yet collected; under StartedLock.
std::vector<pid_t>& Started() {
  static std::vector<pid_t>* started = new std::vector<pid_t>;
  return *started;
}

// Collects the started programs that have ended.
void CollectEnded() {
  std::lock_guard<std::mutex> guard(StartedLock());
  std::vector<pid_t>& started = Started();
  started.erase(std::remove_if(started.begin(), started.end(),
                               [](pid_t child) {
                                 int status = 0;
                                 pid_t got;
                                 while ((got = waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
                                 }
                                 // Gone, or no longer ours to wait for.
                                 return got != 0;
                               }),
                started.end());
}

}  // namespace

BOOL Win32StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Win32ProgramRecorder recorder = Recorder().load()) {
    recorder(program, arguments);
    return TRUE;
  }
  CollectEnded();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t child = 0;
  int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Nobody waits for the program.  It is collected once it has ended, at the next start (or by
  // the system after the process): no thread is left waiting for it, which a process ending
  // meanwhile would meet half gone.
  std::lock_guard<std::mutex> guard(StartedLock());
  Started().push_back(child);
  return TRUE;
}

void Win32HostRecordPrograms(Win32ProgramRecorder recorder) { Recorder().store(recorder); }
