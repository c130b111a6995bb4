// What GDI does when a driver refuses a fill or a stroke (the call answers FALSE with
// ERROR_NOT_SUPPORTED): the figure is made into a clip region and painted through DrvPaint; a
// refused paint is painted by the engine, which on a device surface means one pattern blit
// (DrvBitBlt) per rectangle of the region.
#pragma once

#include <string>

#include "os/win32k/driver_functions.h"

namespace trvhost {

struct DrawEntries;

// Whether the driver's last FALSE was a refusal that GDI answers by drawing another way.
bool WasRefused();

// Paints the pixels of the path's fill (lineAttributes null, fill rule from options) or of its
// stroke, within the clip, with the brush.  False when every way was refused or failed; *call
// names the last call made and *how says which way drew it.
bool PaintPathRegion(const DrawEntries& entries, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                     const LINEATTRS* lineAttributes, FLONG options, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                     const char** call, std::string* how);

}  // namespace trvhost
