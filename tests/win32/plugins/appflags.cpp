// module file: TRVAFX32.DLL
// Stands for the sibling module of application flags; tells the test program of its attach
// and detach.
#include "os/win32/modules.h"

extern "C" void Win32TestModuleEvent(const char* module, DWORD reason);

extern "C" BOOL DllMain(HMODULE, DWORD reason, PVOID) {
  Win32TestModuleEvent("TRVAFX32.DLL", reason);
  return TRUE;
}

extern "C" DWORD GetAppFlags() { return 0x00040100; }
