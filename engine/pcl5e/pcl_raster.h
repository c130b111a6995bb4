// Images and brush patterns as PCL raster graphics: the record one transfer is given, the
// compression methods of the raster data commands and the sizes of the row-block loop.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/rect.h"

#include <cstdint>

class GClip;

// One raster transfer: an image placed on the page, or a pattern downloaded under an id.
struct GPcl5eRasterRequest {
  GBitmap bitmap;
  const GClip* clip = nullptr;  // not owned; null for none
  GRect source;
  GRect destination;  // device dots
  int32_t asPattern = 0;
  int16_t patternId = 0;
  int32_t preScaled = 0;
};

// The finest raster graphics and pattern resolution a PCL 5e printer takes ("ESC*t#R", the
// resolution of a format-20 pattern): a finer job sends its images and patterns at this one, as
// many dots of the job's resolution a raster dot as the two divide.
constexpr uint16_t kPclRasterResolutionLimit = 600;

// Compression methods of "ESC*b#M".
constexpr int32_t kPclRasterPackBits = 2;
constexpr int32_t kPclRasterDeltaRow = 3;
constexpr int32_t kPclRasterAdaptive = 5;

// Rows are gathered into blocks below this many bytes, so that one adaptive transfer never
// outgrows what the printer takes in one "ESC*b#W"; the buffer has room for the last row's
// command on top.
constexpr int32_t kPclRasterBlockLimit = 0x7F00;
constexpr int32_t kPclRasterBlockSize = 32528;
// Colour images with more row bytes than this are not sent adaptively: a whole row must fit
// one adaptive block with its header.
constexpr uint32_t kPclAdaptiveRowLimit = 10836;

// Print modes: 2 monochrome fills, 3 images without a palette; 4-6 images and 7-9 patterns
// with a palette of 1, 4 and 8 bits; 10 stands for none sent.
constexpr uint8_t kPclPrintModeFill = 2;
constexpr uint8_t kPclPrintModeImage = 3;
constexpr uint8_t kPclPrintModeNone = 10;

// Colour modes of the job: 0 grey, 1 colour, 2 monochrome (the default).
constexpr int32_t kPclColourGrey = 0;
constexpr int32_t kPclColourColour = 1;
constexpr int32_t kPclColourMonochrome = 2;
