// The UI library's module instance and resource module.
#include "ui/core/resource_module.h"

#include "engine/services/string_convert.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"

#include <atomic>
#include <mutex>

namespace {

// Read by every sheet, on its own thread, while another sheet may set them.
std::atomic<HINSTANCE> moduleInstance{nullptr};
std::atomic<HMODULE> resourceModule{nullptr};
// Changed from the built-in module's initialisation and destruction, which run on each sheet's
// own thread when sheets of several printers are open at once: the count and the module change
// together under the lock.
uint16_t resourceModuleUsers = 0;
std::mutex resourceModuleLock;

constexpr int kStringBufferLength = 256;

}  // namespace

HINSTANCE GetModuleInstance() { return moduleInstance; }
void SetModuleInstance(HINSTANCE instance) { moduleInstance = instance; }

HMODULE GetResourceModule() { return resourceModule; }

int LoadResourceModule(const char16_t* path) {
  std::lock_guard<std::mutex> hold(resourceModuleLock);
  if (resourceModuleUsers == 0) {
    resourceModule = LoadLibraryW(path);
    // A load that failed holds nothing: counted, it would make every later load fail without
    // trying until a free that no caller makes.
    if (resourceModule == nullptr) return 0;
  }
  ++resourceModuleUsers;
  return 1;
}

int FreeResourceModule() {
  std::lock_guard<std::mutex> hold(resourceModuleLock);
  // Freeing more often than loading would wrap the count and keep the module for ever.
  if (resourceModuleUsers == 0) return 0;
  --resourceModuleUsers;
  if (resourceModuleUsers != 0 || resourceModule == nullptr) return 0;
  BOOL freed = FreeLibrary(resourceModule);
  resourceModule = nullptr;
  return freed;
}

int LoadResourceString(UINT id, RWWString& text) {
  char16_t buffer[kStringBufferLength] = {};
  int count = LoadStringW(GetResourceModule(), id, buffer, kStringBufferLength);
  if (count < 0) count = 0;
  text = RWWString(buffer, size_t(count));
  return count;
}

RWWString ResourceString(UINT id) {
  RWWString text;
  LoadResourceString(id, text);
  return text;
}

RWCString ResourceStringAnsi(UINT id) {
  RWCString narrow;
  WideToNarrow(ResourceString(id), narrow);
  return narrow;
}
