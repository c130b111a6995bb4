#include "os/win32/spawn.h"

#include "os/win32k/eng_debug.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <atomic>
#include <cerrno>
#include <thread>

extern char** environ;

namespace {

std::atomic<Win32ProgramRecorder>& Recorder() {
  static std::atomic<Win32ProgramRecorder> recorder{nullptr};
  return recorder;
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
  // Nobody waits for the program; a detached reaper collects it when it ends.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return TRUE;
}

void Win32HostRecordPrograms(Win32ProgramRecorder recorder) { Recorder().store(recorder); }
