// Units of paper sizes: conversion of custom sizes between the four units that forms and
// settings use, and the normalisation of orientations to 0..359 degrees.
#pragma once

#include <cstdint>

// The unit codes of custom sizes.
enum GMediaUnit : int32_t {
  kMediaUnitHundredthInch = 0,
  kMediaUnitMillimetre = 1,
  kMediaUnitTenThousandthInch = 2,
  kMediaUnitMicrometre = 3,  // 1/1000 mm: the unit of Windows form sizes
};

// Width and height of a paper size in one of the units above.
struct GUnitSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const GUnitSize& a, const GUnitSize& b) { return a.width == b.width && a.height == b.height; }
};

// Converts one value; halves round up.  A unit outside 0..3, or the same unit on both sides,
// leaves the value as it is.
uint32_t ConvertMediaUnit(int32_t fromUnit, int32_t toUnit, uint32_t value);
// Converts width and height, each by itself.
GUnitSize ConvertMediaUnits(int32_t fromUnit, int32_t toUnit, GUnitSize size);

// Brings an orientation into 0..359: -90 gives 270, -360 gives 0, 450 gives 90.
int32_t NormalizeAngle(int32_t angle);
