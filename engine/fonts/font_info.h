// The two records a realised font keeps: what the font is (GFontInfo) and how it was realised
// for the text that made it (GFontInstanceSpec).  Both are plain values, copied field by field.
#pragma once

#include "engine/core/real.h"
#include "os/kit/rwcstring.h"

#include <cstdint>

class GFontInfo {
 public:
  // Family values.
  static constexpr int32_t kFamilyUnknown = 0;
  static constexpr int32_t kFamilyRoman = 16;
  static constexpr int32_t kFamilySwiss = 32;
  static constexpr int32_t kFamilyModern = 48;
  static constexpr int32_t kFamilyScript = 64;
  static constexpr int32_t kFamilyDecorative = 80;

  void Assign(const GFontInfo& other) { *this = other; }
  bool operator==(const GFontInfo& other) const;
  bool operator!=(const GFontInfo& other) const { return !(*this == other); }

  int16_t resolution = 0;
  int16_t xResolution = 0;
  int16_t ascent = 0;
  int16_t internalLeading = 0;
  int16_t externalLeading = 0;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t strikeOut = 0;
  uint16_t weight = 0;
  int32_t encoding = 0;
  GReal scaleX = GReal(1.0f);
  GReal scaleY = GReal(1.0f);
  int16_t height = 0;
  int32_t fixedPitch = 0;
  int32_t family = kFamilyUnknown;
  int16_t averageWidth = 0;
  int16_t maxWidth = 0;
  uint16_t firstChar = 0;
  uint16_t lastChar = 0;
  uint16_t defaultChar = 0;
  uint16_t breakChar = 0;
  // In the system code page, without a leading "@".
  RWCString faceName;
  int32_t vertical = 0;
  int16_t unitsPerEm = 0;
  // The platform's number for the face (for a TrueType face, the file and the face in it): two
  // faces of one family and style are two fonts on the printer.  0 when the platform tells none,
  // as for a font restored from a store.
  uint32_t faceId = 0;
};

class GFontInstanceSpec {
 public:
  // Render flag values.
  static constexpr uint32_t kBitmapGlyphs = 1;
  static constexpr uint32_t kResidentFont = 2;
  static constexpr uint32_t kSelectionHint = 4;

  GAngle escapement;
  GAngle baselineAngle;
  uint16_t weight = 0;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t strikeOut = 0;
  uint32_t renderFlags = 0;
  GAngle orientation;
  int32_t outlineEncoding = 0;
  uint32_t glyphOptions = 0;
};

// Field-by-field copy of a spec, as the font constructors take it.
inline void CopyFontInstanceSpec(GFontInstanceSpec& target, const GFontInstanceSpec& source) { target = source; }
