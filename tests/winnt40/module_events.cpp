// The event record, and the hook through which the test modules tell of their attach and
// detach.
#include "tests/winnt40/module_events.h"

#include "os/win32/modules.h"

#include <mutex>

namespace {

std::mutex eventsLock;
std::vector<std::string> events;

}  // namespace

void RecordEvent(const std::string& event) {
  std::lock_guard<std::mutex> guard(eventsLock);
  events.push_back(event);
}

std::vector<std::string> TakeEvents() {
  std::lock_guard<std::mutex> guard(eventsLock);
  std::vector<std::string> taken;
  taken.swap(events);
  return taken;
}

// Only the application-flags module is watched; TRVWATCH.DLL stands for the library itself.
extern "C" void Win32TestModuleEvent(const char* module, DWORD reason) {
  if (std::string(module) != "TRVAFX32.DLL") return;
  RecordEvent(std::string(module) + (reason == DLL_PROCESS_ATTACH ? " attach" : " detach"));
}
