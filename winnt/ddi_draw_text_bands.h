// Text of a page whose graphics go as raster while the text goes as text ("Send Graphics as
// Raster"): the raster drawn before the text is sent under it first, and the text goes out
// in the band that holds its last row, so that what is drawn later lies on top.
#pragma once

#include "os/win32k/eng_draw.h"

class GDeviceNT;

// One DrvTextOut on such a page, whatever band GDI draws: the opaque box is painted into the
// band, the band's raster under the text is sent, and on the band that holds the text's last
// row the device draws the text, moved from the band's coordinates onto the page.  FALSE when
// the box or the text fails.
BOOL TextOutOverBands(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                      RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
