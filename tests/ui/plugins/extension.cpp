// module file: QXTSTEXT.DLL
// A driver extension whose every answer comes from the test program: its QXExt_QueryInterface
// hands the request on, and its loading and unloading are told, so that the tests see when the
// UI library holds it.
#include "os/win32/modules.h"

#include <cstdint>

extern "C" uint16_t UiTestExtensionQuery(const char* module, uint16_t interfaceId, void* block);
extern "C" void UiTestExtensionEvent(const char* module, const char* event);

extern "C" BOOL DllMain(HMODULE, DWORD reason, PVOID) {
  UiTestExtensionEvent("QXTSTEXT.DLL", reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
  return TRUE;
}

extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, void* block) {
  return UiTestExtensionQuery("QXTSTEXT.DLL", interfaceId, block);
}
