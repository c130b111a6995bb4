// The watermark a page filter asks the rendering device to draw: the text with its font, its
// tinted colour and where it goes, as the job's watermark settings give them.
#pragma once

#include "engine/graphics/color.h"
#include "os/kit/rwwstring.h"

#include <cstdint>

struct GWatermarkDescription {
  RWWString text;
  int32_t textLength = 0;
  RWWString faceName;
  // -(resolution x size / 72), filled in just before the device makes the font.
  int32_t height = 0;
  int32_t width = 0;
  int32_t characterSet = 1;
  int32_t precision = 4;
  int32_t reserved[3] = {0, 0, 0};
  int32_t weight = 400;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t strikeOut = 0;
  // Points.
  int16_t size = 0;
  GRGBColor color{0, 0, 0, 0};
  uint16_t level = 0;
  // The settings that place the text, handed to the device as they stand.  The filter reads
  // 396 as the orientation choice and 397 as the custom angle; the user interface keeps its
  // angle mode in 393 and its custom angle in 394.
  int32_t orientationChoice = 0;
  int32_t angle = 0;
  int32_t positionValues[2] = {0, 0};
};
