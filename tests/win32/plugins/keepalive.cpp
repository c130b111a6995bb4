// module file: TRVWATCH.DLL
// A keep-alive watcher in the manner of the UI library's: it holds a reference to its own
// module and a thread whose code lives here ends by freeing that reference.
#include "os/win32/modules.h"
#include "os/win32/threads.h"

extern "C" void Win32TestModuleEvent(const char* module, DWORD reason);

namespace {

HMODULE self = nullptr;

DWORD Watch(PVOID release) {
  // Waits for the test's go, then frees the module its own code lives in.
  WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
  FreeLibraryAndExitThread(self, 7);
}

}  // namespace

extern "C" BOOL DllMain(HMODULE module, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = module;
  Win32TestModuleEvent("TRVWATCH.DLL", reason);
  return TRUE;
}

// Takes a reference on the module by its own path and starts the watcher with the keep-alive's
// 4096-byte stack request; answers the thread's handle.
extern "C" HANDLE StartWatcher(HANDLE release) {
  char path[260];
  if (!GetModuleFileNameA(self, path, sizeof path) || !LoadLibraryA(path)) return nullptr;
  return CreateThread(nullptr, 4096, Watch, release, 0, nullptr);
}
