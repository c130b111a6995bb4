// The page a PDEV was made for, as GDI learns it from DrvEnablePDEV, in the words a script
// writer needs: the sheet and the printable area in device pixels, and the resolution.
#pragma once

#include "os/win32k/gdi_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The bytes of a DEVMODE up to the end of its paper width field.
constexpr size_t kDevModePaperEnd = 84;

// The orientation a DEVMODE asks for, "portrait" or "landscape".  Without its orientation field
// the page is turned when its shape is not the paper's upright one: a custom paper may be wider
// than long (an application's DEVMODE gives its sides), every other paper is taller than wide.
inline const char* OrientationWord(const GDIINFO& info, const uint8_t* devMode) {
  const auto word = [devMode](size_t at) { return static_cast<unsigned>(devMode[at] | (devMode[at + 1] << 8)); };
  constexpr size_t kSizeAt = 68, kFieldsAt = 72, kOrientationAt = 76, kLengthAt = 80, kWidthAt = 82;
  constexpr unsigned kOrientationField = 0x1, kLengthField = 0x4, kWidthField = 0x8, kLandscape = 2;
  const bool wide = info.szlPhysSize.cx > info.szlPhysSize.cy;
  const bool known = devMode && word(kSizeAt) >= kDevModePaperEnd;
  if (known && (word(kFieldsAt) & kOrientationField) != 0) {
    return word(kOrientationAt) == kLandscape ? "landscape" : "portrait";
  }
  if (known && (word(kFieldsAt) & (kLengthField | kWidthField)) == (kLengthField | kWidthField) &&
      word(kWidthAt) != 0 && word(kLengthAt) != 0) {
    return wide != (word(kWidthAt) > word(kLengthAt)) ? "landscape" : "portrait";
  }
  return wide ? "landscape" : "portrait";
}

inline std::string DescribePage(const GDIINFO& info, const uint8_t* devMode = nullptr) {
  const long dpiX = static_cast<long>(info.ulLogPixelsX);
  const long dpiY = static_cast<long>(info.ulLogPixelsY);
  const long width = info.szlPhysSize.cx, length = info.szlPhysSize.cy;
  char text[400];
  std::snprintf(text, sizeof text,
                "page: %ld x %ld pixels (%.2f x %.2f inches, %s) at %ld x %ld dpi; printable area %lu x %lu pixels "
                "from (%ld, %ld); script coordinates run from (0, 0) to (%lu, %lu)\n",
                width, length, dpiX > 0 ? double(width) / dpiX : 0.0, dpiY > 0 ? double(length) / dpiY : 0.0,
                OrientationWord(info, devMode), dpiX, dpiY, static_cast<unsigned long>(info.ulHorzRes),
                static_cast<unsigned long>(info.ulVertRes), static_cast<long>(info.ptlPhysOffset.x),
                static_cast<long>(info.ptlPhysOffset.y), static_cast<unsigned long>(info.ulHorzRes) - 1,
                static_cast<unsigned long>(info.ulVertRes) - 1);
  return text;
}
