// The page a PDEV was made for, as GDI learns it from DrvEnablePDEV, in the words a script
// writer needs: the sheet and the printable area in device pixels, and the resolution.
#pragma once

#include "os/win32k/gdi_info.h"

#include <cstdio>
#include <string>

inline std::string DescribePage(const GDIINFO& info) {
  const long dpiX = static_cast<long>(info.ulLogPixelsX);
  const long dpiY = static_cast<long>(info.ulLogPixelsY);
  const long width = info.szlPhysSize.cx, length = info.szlPhysSize.cy;
  char text[400];
  std::snprintf(text, sizeof text,
                "page: %ld x %ld pixels (%.2f x %.2f inches, %s) at %ld x %ld dpi; printable area %lu x %lu pixels "
                "from (%ld, %ld); script coordinates run from (0, 0) to (%lu, %lu)\n",
                width, length, dpiX > 0 ? double(width) / dpiX : 0.0, dpiY > 0 ? double(length) / dpiY : 0.0,
                width > length ? "landscape" : "portrait", dpiX, dpiY, static_cast<unsigned long>(info.ulHorzRes),
                static_cast<unsigned long>(info.ulVertRes), static_cast<long>(info.ptlPhysOffset.x),
                static_cast<long>(info.ptlPhysOffset.y), static_cast<unsigned long>(info.ulHorzRes) - 1,
                static_cast<unsigned long>(info.ulVertRes) - 1);
  return text;
}
