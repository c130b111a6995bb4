// module file: TRVADDON.DLL
// An add-on module with both add-on entries, which tells the test program of every call so
// that the UI library's loading is seen to call neither.
#include "os/win32/modules.h"

extern "C" void UiTestAddonEvent(const char* event);

extern "C" BOOL DllMain(HMODULE, DWORD reason, PVOID) {
  UiTestAddonEvent(reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
  return TRUE;
}

extern "C" uint32_t EnableAddon(uint32_t) {
  UiTestAddonEvent("EnableAddon");
  return 1;
}

extern "C" void DisableAddon(uint32_t) { UiTestAddonEvent("DisableAddon"); }

extern "C" uint32_t AddonAnswer(uint32_t a, uint32_t b) { return a + b; }
