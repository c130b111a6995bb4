// The watermarks a printer starts with: the no-watermark item and three stamps, in the face of
// the language the resource module is written in.  The printer's initialisation makes them; a
// sheet that opens on a printer without them makes the same list.
#pragma once

#include "os/win32/modules.h"

#include <cstdint>
#include <string>

class MPersistentObject;

struct GWatermarkFace {
  std::string face;  // in the bytes of the code page
  int16_t characterSet;
};

// The face and character set for a resource module written in the code page.
GWatermarkFace WatermarkFaceOfCodePage(UINT codePage);
// The code page of the first translation in the module's version information; 0 when it has
// none.
UINT ModuleVersionCodePage(HMODULE module);
// Appends the four default watermarks to the list (a composite of watermark items): texts and
// sizes from the resource module in use (ui/pages/framework/ui_resources.h; a size that does
// not load is 100), the face from its version code page, shade and colour the given value.
// Answers how many were appended.
int AppendDefaultWatermarks(MPersistentObject& list, int16_t shade);
