// The kinds of realised fonts text output tells apart.
#include <gtest/gtest.h>

#include "os/win32k/eng_font_objects.h"
#include "os/win32k/eng_host_objects.h"
#include "winnt/device_nt.h"

namespace {

TEST(ClassifyFont, TrueTypeRasterAndDeviceFonts) {
  struct Case {
    FLONG type;
    ULONG_PTR trueTypeId;
    int kind;
  };
  const Case cases[] = {
      {FO_TYPE_TRUETYPE, 7, 1},
      {FO_TYPE_TRUETYPE | FO_SIM_BOLD, 7, 1},
      {FO_TYPE_TRUETYPE, 0, -1},                  // no TrueType id: not a TrueType font here
      {FO_TYPE_TRUETYPE | FO_TYPE_RASTER, 0, 0},  // then a raster one
      {FO_TYPE_RASTER, 0, 0},
      {FO_TYPE_RASTER, 3, 0},
      {FO_TYPE_DEVICE, 0, -1},
      {FO_TYPE_DEVICE, 5, -1},
      {0, 0, -1},
  };
  for (const Case& c : cases) {
    FONTOBJ font{};
    font.flFontType = c.type;
    font.iTTUniq = c.trueTypeId;
    EXPECT_EQ(GDeviceNT::ClassifyFont(&font), c.kind) << std::hex << c.type << " " << c.trueTypeId;
  }
}

TEST(ClassifyFont, HostRealisedTrueTypeFont) {
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 100, 1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GDeviceNT::ClassifyFont(font), 1);
  EngHostDeleteFont(font);
}

}  // namespace
