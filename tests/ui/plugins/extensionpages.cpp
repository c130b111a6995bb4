// module file: QXTSTPG.DLL
// A second driver extension library of the test program, so that an extension can name one
// library for its installation and another for its pages; it hands every request on and tells
// its loading and unloading as the first does.
#include "os/win32/modules.h"

#include <cstdint>

extern "C" uint16_t UiTestExtensionQuery(const char* module, uint16_t interfaceId, void* block);
extern "C" void UiTestExtensionEvent(const char* module, const char* event);

extern "C" BOOL DllMain(HMODULE, DWORD reason, PVOID) {
  UiTestExtensionEvent("QXTSTPG.DLL", reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
  return TRUE;
}

extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, void* block) {
  return UiTestExtensionQuery("QXTSTPG.DLL", interfaceId, block);
}
