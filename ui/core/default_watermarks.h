// The watermarks a printer starts with: the no-watermark item and three stamps, in the face of
// the language the resource module is written in.  The printer's initialisation makes them; a
// sheet that opens on a printer without them makes the same list.
#pragma once

#include "os/kit/rwcstring.h"
#include "os/win32/modules.h"

#include <cstdint>
#include <string>

class GAttributeComposite;
class MPersistentObject;

struct GWatermarkFace {
  std::string face;  // in the bytes of the code page
  int16_t characterSet;
};

// The face and character set of default watermarks written in the code page: for a resource
// module's code page, or for new watermarks on a system of that ANSI code page, where NT
// systems have faces of their own for some pages.
GWatermarkFace WatermarkFaceOfCodePage(UINT codePage, bool onNTPlatform = false);
// A watermark item (diagonal, custom angle 0, the unedited fields 0) with the shade in its
// level and in each colour channel.
GAttributeComposite* NewWatermarkItem(const RWCString& name, const RWCString& text, int16_t size, int16_t style,
                                      const GWatermarkFace& face, int16_t shade);
// The code page of the first translation in the module's version information; 0 when it has
// none.
UINT ModuleVersionCodePage(HMODULE module);
// Appends the four default watermarks to the list (a composite of watermark items): texts and
// sizes from the resource module in use (ui/pages/framework/ui_resources.h; a size that does
// not load is 100), the face from its version code page, shade and colour the given value.
// Answers how many were appended.
int AppendDefaultWatermarks(MPersistentObject& list, int16_t shade);
