// A check shared by the devices whose printers scale the page in their own matrix (PostScript and
// PCL XL): the driver sends GDI's places under a scaled matrix, and the printer draws each glyph
// where the scale puts its origin, between dots; a PCL 5e printer is sent the place cut to a dot.
// Mode 3 draws such a reduced page's glyphs from their exact places: at 75 % the "l" at x = 29
// stands at 21.75 on the sheet, and its stem (2.81 to 5.5 pixels right of its origin at 30 pixels
// an em) covers the centres of columns 25 and 26 (24.56 to 27.25), where cut to 21 it would cover
// 24 and 25.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "os/win32k/eng_host_objects.h"
#include "tests/support/quiet_band_sink.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_band.h"
#include "winnt/device_nt.h"

inline void ExpectReducedGlyphsBetweenDots(GDeviceNT& device, HDEV gdiDevice) {
  const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  QuietBandSink sink;
  GBandManagerNT& band = device.GetBandManager();
  band.Init(&sink, gdiDevice, SIZEL{128, 128}, BMF_8BPP, 1);
  band.BeginPage(GRealPoint(GReal(0.75f), GReal(0.75f)));
  SURFOBJ* bandSurface = band.GetBandSurface();
  ASSERT_NE(bandSurface, nullptr);
  FONTOBJ* font = EngHostCreateFont(kFace, 40, 0);
  FONTOBJ* sheetFont = EngHostCreateFont(kFace, 30, 0);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(sheetFont, nullptr);
  STROBJ* str = EngHostCreateString(font, u"l", 1, {29, 100}, TRUE);
  ASSERT_NE(str, nullptr);
  BRUSHOBJ black = {0, nullptr, 0};
  ASSERT_TRUE(
      TextOutInBand(device, bandSurface, str, font, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D));
  HGLYPH hg = str->pgp[0].hg;
  PVOID answer = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(sheetFont, FO_PATHOBJ, 1, &hg, &answer), 1u);
  RECTFX stem{};
  PATHOBJ_vGetBounds(static_cast<GLYPHDATA*>(answer)->gdf.ppo, &stem);
  auto firstCentre = [](FIX at) { return LONG((int64_t(at) - 8 + 15) >> 4); };
  const FIX x = FIX(std::lround(29 * 0.75 * 16));
  const LONG left = firstCentre(x + stem.xLeft), right = firstCentre(x + stem.xRight);
  ASSERT_EQ(left, 25);
  ASSERT_EQ(right, 27);
  const LONG middle = firstCentre(75 * 16 + (stem.yTop + stem.yBottom) / 2);
  const BYTE* pixels = static_cast<const BYTE*>(bandSurface->pvScan0);
  for (LONG column = left - 3; column < right + 3; ++column) {
    EXPECT_EQ(pixels[bandSurface->lDelta * middle + column] == 0, column >= left && column < right)
        << "column " << column;
  }
  EngHostDeleteString(str);
  EngHostDeleteFont(sheetFont);
  EngHostDeleteFont(font);
  band.Destroy();
}
