// How the PCL XL generator compresses an image: the encoder and CompressMode an image
// compression value selects, and the photograph test that lets a colour image go out as JPEG.
#pragma once

#include "engine/graphics/bitmap.h"

#include <cstdint>

enum class XLRowEncoder { kRaw, kPackBits, kDeltaRow, kAdaptive, kJpeg };

struct XLImageEncoding {
  XLRowEncoder encoder = XLRowEncoder::kRaw;
  uint8_t compressMode = 0;  // the CompressMode of ReadImage and ReadRastPattern
};

// The encoding for an image compression value (1 and 2 run-length, 4 delta row, 8 and 16
// adaptive, 512 JPEG for a photograph else delta row, others raw).  Patterns are always raw.
// The caller has already brought the value down to 1 where the protocol lacks the others.
XLImageEncoding XLEncodingFor(int16_t compression, bool pattern, bool photograph);

// Whether the part of a 24-bit image is a photograph: both rectangles large enough and, when
// the compression mode (setting 299) is 0, few sharp steps between neighbouring pixels in
// about 17 sample rows.
bool XLIsPhotograph(const GBitmap& bitmap, const GRect& source, int16_t compressionMode);
