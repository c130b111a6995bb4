// The record from which a bitmap is built, and the row kinds in which its rows are read.
#pragma once

#include "engine/graphics/grey_converters.h"
#include "engine/graphics/rect.h"
#include "engine/graphics/rle_decoder.h"

#include <cstdint>

class GPaletteTable;

// Row kinds of GBitmap::GetScanLine and of the raster row pipeline.
constexpr int32_t kRowKindGrey = 0;          // colour images as one grey byte per pixel
constexpr int32_t kRowKindGreyNegative = 1;  // grey, inverted by the pipeline
constexpr int32_t kRowKindColor = 2;         // as stored
constexpr int32_t kRowKindColorSwapped = 3;  // colour with the component order swapped
constexpr int32_t kRowKindGreyInverted = 4;  // grey, every byte inverted by the pipeline

// Owned data is an array from new uint8_t[]; the bitmap frees it with delete[].  The palette
// (a GPaletteTable) always passes to the bitmap.
struct GBitmapDescription {
  int32_t ownsData = 0;
  uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  uint8_t rowAlignment = 1;  // 0 is taken as 1
  GRect bounds;
  uint8_t bitsPerPlane = 1;  // 1, 4, 8, 16, 24 or 32
  uint8_t planes = 1;        // 1, or 3 for 1 and 8 bits per plane
  int32_t componentOrder = 0;
  int32_t compression = kBitmapUncompressed;
  GPaletteTable* palette = nullptr;
  int32_t bottomUp = 0;
  int32_t masksGiven = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  // Segmented layout: rows are kept in 64 KiB segments of the data, rowsPerSegment rows in
  // each, the first row of a segment at its start.  A non-zero step selects the layout.
  uint16_t segmentStep = 0;
  uint16_t rowsPerSegment = 0;
  uint32_t segmentValue = 0;
};
