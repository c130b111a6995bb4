// The run-length DIB trvhost makes of a PNG for `bitmap rle=4|8`: a palette of the image's
// colours and the rows compressed as GDI hands such a bitmap to a driver.
#pragma once

#include <vector>

#include "os/win32k/eng_surface.h"

namespace trvhost {

struct RunLengthDib {
  std::vector<ULONG> colours;  // 0xRRGGBB, at most 16 (RLE4) or 256 (RLE8)
  std::vector<BYTE> data;      // bottom row first, ended by the end-of-bitmap escape
};

// Compresses a 24-bpp surface (bytes blue, green, red) with 4 or 8 bits an index.  An image of
// at most 16 (256) colours gets those colours, in the order they first appear from the bottom
// row; one of more gets a fixed palette, 16 greys (each pixel the grey of its luminance) or a
// 6 x 7 x 6 colour cube (each pixel the nearest entry).  Equal neighbours become runs, stretches of three or more
// differing pixels literal runs padded to a 16-bit boundary, one or two pixels runs of one.  The data is at most height
// * (2 * width + 2) + 2 bytes.
RunLengthDib EncodeRunLength(const SURFOBJ* bgr, ULONG bitsPerIndex);

}  // namespace trvhost
