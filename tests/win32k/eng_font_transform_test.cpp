// Fonts the host realises as GDI does from a logical font: turned, stretched, emboldened and
// slanted; strings with the code page they came from and strings of glyph indices.
//
// The numbers are DejaVu Sans's own ('A' advance 1401, 'H' advance 1540 with its box x 201..1339,
// y 0..1493) at an em of 2048 pixels, where one design unit is one pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_host_objects.h"

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontDeleter {
  void operator()(FONTOBJ* pfo) const { EngHostDeleteFont(pfo); }
};
using FontPtr = std::unique_ptr<FONTOBJ, FontDeleter>;
struct StringDeleter {
  void operator()(STROBJ* p) const { EngHostDeleteString(p); }
};
using StringPtr = std::unique_ptr<STROBJ, StringDeleter>;

FontPtr Realize(const XFORML& em, FLONG simulations = 0, ULONG emPixels = 2048) {
  const ENGHOSTFONT desc = {0, emPixels, em, simulations, 0};
  return FontPtr(EngHostRealizeFont(kDejaVuSans, &desc));
}

const GLYPHDATA* Glyph(FONTOBJ* font, HGLYPH hg) {
  PVOID data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &data) != 1) return nullptr;
  return static_cast<const GLYPHDATA*>(data);
}

TEST(EngFontTransform, AQuarterTurnTurnsTheGlyphsTheAdvanceAndTheString) {
  FontPtr font = Realize(EngHostEmMatrix(900, 1));
  ASSERT_NE(font, nullptr);
  XFORML m;
  ASSERT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &m), GX_GENERAL);
  POINTL in[2] = {{2048, 0}, {0, 2048}}, out[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(font.get()), XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].x, 0);  // the baseline goes up the page
  EXPECT_EQ(out[0].y, -2048);
  EXPECT_EQ(out[1].x, 2048);  // and the glyphs' down goes right
  EXPECT_EQ(out[1].y, 0);

  // 'H' turned a quarter counter-clockwise: its box x 201..1339, y 0..1493 above the baseline
  // becomes 1493 wide to the left of the origin and 1138 high, 201 to 1339 above it.
  const GLYPHDATA* h = Glyph(font.get(), 43);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->gdf.pgb->sizlBitmap.cx, 1493);
  EXPECT_EQ(h->gdf.pgb->sizlBitmap.cy, 1339 - 201);
  EXPECT_EQ(h->gdf.pgb->ptlOrigin.x, -1493);
  EXPECT_EQ(h->gdf.pgb->ptlOrigin.y, -1339);
  EXPECT_EQ(h->fxD, 1540 * 16);
  EXPECT_EQ(h->ptqD.x, 0);
  EXPECT_EQ(h->ptqD.y, -int64_t{1540 * 16} * (int64_t{1} << 28));

  StringPtr str(EngHostCreateString(font.get(), u"AH", 2, {3000, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(str->pgp[1].ptl.x, 3000);
  EXPECT_EQ(str->pgp[1].ptl.y, 3000 - 1401);
  EXPECT_EQ(str->flAccel & (SO_HORIZONTAL | SO_VERTICAL | SO_REVERSED), SO_VERTICAL | SO_REVERSED);
  EXPECT_EQ(str->rclBkGround.bottom, 3000);
  EXPECT_EQ(str->rclBkGround.top, 3000 - 1401 - 1540);
  EXPECT_LT(str->rclBkGround.left, 3000 - 1800);  // the ascender lies to the left
}

TEST(EngFontTransform, EightOfATurnLaysTheStringAlongTheDiagonal) {
  FontPtr font = Realize(EngHostEmMatrix(450, 1));
  ASSERT_NE(font, nullptr);
  StringPtr str(EngHostCreateString(font.get(), u"AH", 2, {0, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  const double step = 1401 / std::sqrt(2.0);
  EXPECT_NEAR(str->pgp[1].ptl.x, step, 1.0);
  EXPECT_NEAR(str->pgp[1].ptl.y, 3000 - step, 1.0);
  EXPECT_EQ(str->flAccel & (SO_HORIZONTAL | SO_VERTICAL), 0u);
}

TEST(EngFontTransform, TwiceTheWidthDoublesWhatRunsAlongTheBaselineOnly) {
  FontPtr font = Realize(EngHostEmMatrix(0, 2));
  ASSERT_NE(font, nullptr);
  const GLYPHDATA* h = Glyph(font.get(), 43);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->gdf.pgb->sizlBitmap.cx, 2 * (1339 - 201));
  EXPECT_EQ(h->gdf.pgb->sizlBitmap.cy, 1493);
  EXPECT_EQ(h->gdf.pgb->ptlOrigin.x, 2 * 201);
  EXPECT_EQ(h->fxD, 2 * 1540 * 16);
  StringPtr str(EngHostCreateString(font.get(), u"AH", 2, {10, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(str->pgp[1].ptl.x, 10 + 2 * 1401);
  EXPECT_EQ(str->flAccel & (SO_HORIZONTAL | SO_VERTICAL | SO_REVERSED), SO_HORIZONTAL);
}

TEST(EngFontTransform, AMirrorRunsTheStringLeftwards) {
  FontPtr font = Realize({-1, 0, 0, 1, 0, 0});
  ASSERT_NE(font, nullptr);
  StringPtr str(EngHostCreateString(font.get(), u"AH", 2, {5000, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(str->pgp[1].ptl.x, 5000 - 1401);
  EXPECT_EQ(str->flAccel & (SO_HORIZONTAL | SO_VERTICAL | SO_REVERSED), SO_HORIZONTAL | SO_REVERSED);
}

TEST(EngFontTransform, SimulatedBoldWidensStrokesAndAdvance) {
  FontPtr font = Realize({}, FO_SIM_BOLD);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->flFontType, FO_TYPE_TRUETYPE | FO_SIM_BOLD);
  // A 24th of the em, 2048 x 64 / 24 = 5461 in 26.6, added to the advance; the strokes grow
  // by as much in all.
  const GLYPHDATA* h = Glyph(font.get(), 43);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->fxD, (1540 * 64 + 5461) / 4);
  EXPECT_NEAR(h->gdf.pgb->sizlBitmap.cx, 1339 - 201 + 85, 1);
  StringPtr str(EngHostCreateString(font.get(), u"AH", 2, {0, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(str->pgp[1].ptl.x, (1401 * 64 + 5461 + 32) / 64);
}

TEST(EngFontTransform, SimulatedItalicSlantsTheUprightGlyph) {
  FontPtr font = Realize({}, FO_SIM_ITALIC);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->flFontType, FO_TYPE_TRUETYPE | FO_SIM_ITALIC);
  // x + 0.2126 y: the foot stays at 201, the top right reaches 1339 + 0.2126 x 1493 = 1656.
  const GLYPHDATA* h = Glyph(font.get(), 43);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->gdf.pgb->ptlOrigin.x, 201);
  EXPECT_NEAR(h->gdf.pgb->sizlBitmap.cx, 1656 - 201, 1);
  EXPECT_EQ(h->gdf.pgb->sizlBitmap.cy, 1493);
  EXPECT_EQ(h->fxD, 1540 * 16);  // the advance stays
  // The transform the driver sees is the font's, without the slant.
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &m), GX_IDENTITY);
}

TEST(EngFontTransform, MatricesAndSimulationsTheHostRefuses) {
  const float inf = INFINITY;
  struct Case {
    const char* name;
    XFORML em;
    FLONG simulations;
  } cases[] = {
      {"singular", {1, 1, 1, 1, 0, 0}, 0},
      {"a line", {1, 0, 0, 0, 0, 0}, 0},
      {"infinite", {inf, 0, 0, 1, 0, 0}, 0},
      {"not a number", {NAN, 0, 0, 1, 0, 0}, 0},
      {"stretched 17 times", {17, 0, 0, 1, 0, 0}, 0},
      {"another simulation", {}, FO_EM_HEIGHT},
  };
  for (const Case& c : cases) EXPECT_EQ(Realize(c.em, c.simulations), nullptr) << c.name;
  EXPECT_EQ(EngHostRealizeFont(kDejaVuSans, nullptr), nullptr);
  EXPECT_NE(Realize({16, 0, 0, -16, 0, 0}, FO_SIM_BOLD | FO_SIM_ITALIC, 100), nullptr);
}

TEST(EngStringOptions, CodePageGlyphIndicesAndRefusedOptions) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 2048, 0));
  ASSERT_NE(font, nullptr);
  StringPtr plain(EngHostCreateString(font.get(), u"AH", 2, {0, 0}, TRUE));
  EXPECT_EQ(STROBJ_dwGetCodePage(plain.get()), 1252u);
  for (DWORD codePage : {0u, 932u, 1251u}) {
    StringPtr str(EngHostCreateStringEx(font.get(), u"AH", 2, {0, 0}, TRUE, codePage, 0));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(STROBJ_dwGetCodePage(str.get()), codePage);
  }

  const WCHAR indices[] = {36, 43};  // 'A' and 'H' by glyph
  StringPtr glyphs(EngHostCreateStringEx(font.get(), indices, 2, {10, 3000}, TRUE, 1252,
                                         SO_GLYPHINDEX_TEXTOUT | SO_DO_NOT_SUBSTITUTE_DEVICE_FONT));
  ASSERT_NE(glyphs, nullptr);
  EXPECT_EQ(glyphs->flAccel & (SO_GLYPHINDEX_TEXTOUT | SO_DO_NOT_SUBSTITUTE_DEVICE_FONT),
            SO_GLYPHINDEX_TEXTOUT | SO_DO_NOT_SUBSTITUTE_DEVICE_FONT);
  EXPECT_EQ(glyphs->pgp[0].hg, 36u);
  EXPECT_EQ(glyphs->pgp[1].hg, 43u);
  EXPECT_EQ(glyphs->pgp[1].ptl.x, 10 + 1401);
  EXPECT_EQ(glyphs->pwszOrg[1], 43);

  EXPECT_EQ(EngHostCreateStringEx(font.get(), u"AH", 2, {0, 0}, TRUE, 1252, SO_REVERSED), nullptr);
  STROBJ stranger{};
  EXPECT_EQ(STROBJ_dwGetCodePage(&stranger), EngHostAnsiCodePage());
}

}  // namespace
