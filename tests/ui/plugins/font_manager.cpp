// module file: TRVFMG32.DLL
// The font manager's stand-in: "PFMToFont" hands every call to the test program, which answers
// as the test has set it.
#include "os/win32k/wintypes.h"

#include <cstdint>

extern "C" int32_t UiTestPfmToFont(uint32_t* detail, const WCHAR* pfmPath, char* name, uint32_t nameSize,
                                   uint32_t* secondDetail, int32_t addPointSize);

extern "C" int32_t PFMToFont(uint32_t* detail, const WCHAR* pfmPath, char* name, uint32_t nameSize,
                             uint32_t* secondDetail, int32_t addPointSize) {
  return UiTestPfmToFont(detail, pfmPath, name, nameSize, secondDetail, addPointSize);
}
