// module file: TRVSETUP.DLL
// The mini-installer's stand-in: both calls go to the test program.
#include "os/win32k/wintypes.h"

#include <cstdint>

extern "C" int32_t UiTestInitializeMiniInstaller(HANDLE printer, const WCHAR* printerName, uint32_t flag);
extern "C" int32_t UiTestKillMiniInstaller(HANDLE printer, const WCHAR* printerName, uint32_t flag);

extern "C" int32_t InitializeMiniInstaller(HANDLE printer, const WCHAR* printerName, uint32_t flag) {
  return UiTestInitializeMiniInstaller(printer, printerName, flag);
}
extern "C" int32_t KillMiniInstaller(HANDLE printer, const WCHAR* printerName, uint32_t flag) {
  return UiTestKillMiniInstaller(printer, printerName, flag);
}
