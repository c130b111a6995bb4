// TrueType fonts through the engine: IFIMETRICS from the tables of DejaVu Sans, glyph images
// and outlines, strings, transforms, text drawn into a bitmap, and font files that are broken.
//
// The expected numbers were read by hand from DejaVu Sans's own tables (head, hhea, OS/2, post,
// cmap, hmtx, glyf); at an em of 2048 pixels one design unit is one pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/hostile_font.h"
#include "tests/support/temp_dir.h"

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

std::u16string WideAt(const IFIMETRICS* ifi, LONG offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

TEST(EngFont, MetricsFromTheFontTables) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 2048, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->flFontType, FO_TYPE_TRUETYPE);
  EXPECT_NE(font->iUniq, 0u);
  EXPECT_NE(font->iTTUniq, 0u);
  const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);  // head
  EXPECT_EQ(ifi->fwdLowestPPEm, 8);
  EXPECT_EQ(ifi->rclFontBox.left, -2090);
  EXPECT_EQ(ifi->rclFontBox.top, 2524);
  EXPECT_EQ(ifi->rclFontBox.right, 3673);
  EXPECT_EQ(ifi->rclFontBox.bottom, -948);
  EXPECT_EQ(ifi->fwdMacAscender, 1901);  // hhea
  EXPECT_EQ(ifi->fwdMacDescender, -483);
  EXPECT_EQ(ifi->fwdMacLineGap, 0);
  EXPECT_EQ(ifi->fwdMaxCharInc, 3838);
  EXPECT_EQ(ifi->fwdWinAscender, 1901);  // OS/2
  EXPECT_EQ(ifi->fwdWinDescender, 483);
  EXPECT_EQ(ifi->fwdTypoAscender, 1556);
  EXPECT_EQ(ifi->fwdTypoDescender, -492);
  EXPECT_EQ(ifi->fwdTypoLineGap, 410);
  EXPECT_EQ(ifi->fwdAveCharWidth, 1038);
  EXPECT_EQ(ifi->usWinWeight, 400);
  EXPECT_EQ(ifi->fsSelection, FM_SEL_REGULAR);
  EXPECT_EQ(ifi->fwdStrikeoutSize, 102);
  EXPECT_EQ(ifi->fwdStrikeoutPosition, 530);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ifi->achVendId), 4), "PfEd");
  EXPECT_EQ(ifi->panose.bFamilyType, 2);
  EXPECT_EQ(ifi->panose.bSerifStyle, 11);
  EXPECT_EQ(ifi->fwdUnderscorePosition, -40);  // post
  EXPECT_EQ(ifi->fwdUnderscoreSize, 90);
  EXPECT_EQ(ifi->lItalicAngle, 0);
  EXPECT_EQ(ifi->wcFirstChar, 0x20);  // cmap
  EXPECT_EQ(ifi->wcLastChar, 0xFFFD);
  // Proportional sans-serif face (no family class; PANOSE says sans serif).
  EXPECT_EQ(ifi->jWinPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
  // Code pages 1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257 and 1258, in bit order.
  const BYTE* sets = reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets;
  EXPECT_EQ(std::vector<BYTE>(sets, sets + 16),
            (std::vector<BYTE>{0, 238, 204, 161, 162, 177, 178, 186, 163, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(ifi->jWinCharSet, ANSI_CHARSET);
  EXPECT_EQ(WideAt(ifi, ifi->dpwszFamilyName), u"DejaVu Sans");
  EXPECT_EQ(WideAt(ifi, ifi->dpwszFaceName), u"DejaVu Sans");
  EXPECT_TRUE(ifi->flInfo & FM_INFO_TECH_TRUETYPE);
  EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));

  ULONG size = 0;
  PVOID file = FONTOBJ_pvTrueTypeFontFile(font.get(), &size);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(size, FileByteVector(kDejaVuSans).size());
  EXPECT_EQ(std::string(static_cast<const char*>(file), 4), std::string("\0\1\0\0", 4));
}

TEST(EngFont, GlyphBitmapAndAdvance) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 2048, 0));
  ASSERT_NE(font, nullptr);
  HGLYPH hg = 43;  // 'H': advance 1540, box x 201..1339, y 0..1493
  PVOID data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &data), 1u);
  auto* gd = static_cast<GLYPHDATA*>(data);
  EXPECT_EQ(gd->hg, 43u);
  EXPECT_EQ(gd->fxD, 1540 * 16);
  const GLYPHBITS* gb = gd->gdf.pgb;
  ASSERT_NE(gb, nullptr);
  EXPECT_EQ(gb->ptlOrigin.x, 201);
  EXPECT_EQ(gb->ptlOrigin.y, -1493);
  EXPECT_EQ(gb->sizlBitmap.cx, 1339 - 201);
  EXPECT_EQ(gb->sizlBitmap.cy, 1493);
  // The bottom row crosses both stems and not the gap between them.
  LONG rowBytes = (gb->sizlBitmap.cx + 7) / 8;
  const BYTE* bottom = gb->aj + rowBytes * (gb->sizlBitmap.cy - 1);
  auto bit = [&](LONG x) { return (bottom[x >> 3] >> (7 - (x & 7))) & 1; };
  EXPECT_EQ(bit(0), 1);
  EXPECT_EQ(bit(gb->sizlBitmap.cx - 1), 1);
  EXPECT_EQ(bit(gb->sizlBitmap.cx / 2), 0);

  HGLYPH missing = 0x7FFFFF;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &missing, &data), 0u);
  EXPECT_EQ(data, nullptr);
}

TEST(EngFont, GlyphOutlineInDeviceSpace) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 2048, 0));
  ASSERT_NE(font, nullptr);
  HGLYPH hg = 17;  // '.': box x 219..430, y 0..254
  PVOID data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &data), 1u);
  PATHOBJ* path = static_cast<GLYPHDATA*>(data)->gdf.ppo;
  ASSERT_NE(path, nullptr);
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.xLeft, 219 * 16);
  EXPECT_EQ(bounds.xRight, 430 * 16);
  EXPECT_EQ(bounds.yTop, -254 * 16);  // above the baseline
  EXPECT_EQ(bounds.yBottom, 0);
  PATHDATA pd;
  PATHOBJ_vEnumStart(path);
  PATHOBJ_bEnum(path, &pd);
  EXPECT_TRUE(pd.flags & PD_BEGINSUBPATH);
}

TEST(EngFont, TransformFromDesignUnitsToPixels) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 32, 0));
  ASSERT_NE(font, nullptr);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font.get());
  XFORML m;
  ASSERT_EQ(XFORMOBJ_iGetXform(xo, &m), GX_SCALE);
  EXPECT_FLOAT_EQ(m.eM11, 32.0f / 2048);
  POINTL in[2] = {{2048, 1024}, {-64, 0}}, out[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].x, 32);
  EXPECT_EQ(out[0].y, 16);
  EXPECT_EQ(out[1].x, -1);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_LTOL, 1, out, in));
  EXPECT_EQ(in[0].x, 2048);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, in, out));
  EXPECT_EQ(out[0].x, 32 * 16);
}

TEST(EngFont, AFaceBeyondTheFilesFacesIsRefused) {
  FontPtr first(EngHostCreateFontFace(kDejaVuSans, 0, 20, 0));
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(FontPtr(EngHostCreateFontFace(kDejaVuSans, 1, 20, 0)), nullptr);
}

// A face is its file's bytes.  Two files of one size whose quick digests agree (bit 7 flipped in
// the last byte of two 8-byte words cancels out in a hash of whole words) are two faces; the
// same bytes read from the file or handed in from memory are one.
TEST(EngFont, FilesOfOneDigestButOtherBytesAreOtherFaces) {
  std::ifstream in(kDejaVuSans, std::ios::binary);
  const std::vector<BYTE> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(original.size(), 4096u);
  std::vector<BYTE> altered = original;
  const size_t at = (original.size() / 2) / 8 * 8 + 7;
  altered[at] ^= 0x80;
  altered[at + 64] ^= 0x80;

  FontPtr fromFile(EngHostCreateFont(kDejaVuSans, 20, 0));
  FontPtr fromMemory(EngHostCreateFontFromMemory(original.data(), static_cast<ULONG>(original.size()), 20, 0));
  FontPtr other(EngHostCreateFontFromMemory(altered.data(), static_cast<ULONG>(altered.size()), 20, 0));
  FontPtr otherAgain(EngHostCreateFontFromMemory(altered.data(), static_cast<ULONG>(altered.size()), 40, 0));
  ASSERT_NE(fromFile, nullptr);
  ASSERT_NE(fromMemory, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(otherAgain, nullptr);
  EXPECT_EQ(fromMemory->iTTUniq, fromFile->iTTUniq);
  EXPECT_NE(other->iTTUniq, fromFile->iTTUniq);
  EXPECT_EQ(otherAgain->iTTUniq, other->iTTUniq);
}

// Faces are numbered by their bytes while the bytes are known: a face realised again while a
// font of it lives, or soon after, keeps its number; a process that goes on to read many other
// files forgets it (holding every file it ever read would grow without end) and numbers it anew,
// with a number no face had before.  Numbers are never given twice.
TEST(EngFont, FaceNumbersLastWhileTheFaceIsKnownAndAreNeverGivenTwice) {
  const auto bytes = [](int n) {
    const std::string font = hostile_font::Make(1000, "Face" + std::to_string(n));
    return std::vector<BYTE>(font.begin(), font.end());
  };
  const auto realise = [](const std::vector<BYTE>& file) {
    return FontPtr(EngHostCreateFontFromMemory(file.data(), static_cast<ULONG>(file.size()), 20, 0));
  };
  const std::vector<BYTE> held = bytes(0), dropped = bytes(1);
  FontPtr heldFont = realise(held);
  ASSERT_NE(heldFont, nullptr);
  const ULONG heldNumber = heldFont->iTTUniq;
  ULONG droppedNumber = 0;
  {
    FontPtr font = realise(dropped);
    ASSERT_NE(font, nullptr);
    droppedNumber = font->iTTUniq;
  }
  EXPECT_NE(droppedNumber, heldNumber);
  // Soon after, a copy of the dropped face's bytes is still that face.
  EXPECT_EQ(realise(dropped)->iTTUniq, droppedNumber);

  std::set<ULONG> given = {heldNumber, droppedNumber};
  for (int n = 2; n < 202; ++n) {
    FontPtr font = realise(bytes(n));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(given.insert(font->iTTUniq).second) << "face " << n << " took a number given before";
    // A face whose font lives keeps its number however many others come and go.
    EXPECT_EQ(realise(held)->iTTUniq, heldNumber);
  }
  FontPtr again = realise(dropped);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(given.count(again->iTTUniq), 0u) << "a forgotten face came back under a number given before";
  EXPECT_EQ(realise(dropped)->iTTUniq, again->iTTUniq);
  EXPECT_EQ(heldFont->iTTUniq, heldNumber);
}

TEST(EngXform, FloatObjectFormCarriesTheSameMatrix) {
  const XFORML turned = {0, 0.5f, -0.25f, 0, 3, -4};
  XFORMOBJ* xo = EngHostCreateXform(&turned);
  ASSERT_NE(xo, nullptr);
  FLOATOBJ_XFORM m;
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(xo, &m), GX_GENERAL);
  EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM11), 0.0f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM12), 0.5f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM21), -0.25f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&m.eM22), 0.0f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&m.eDx), 3.0f);
  EXPECT_EQ(FLOATOBJ_GetFloat(&m.eDy), -4.0f);
  EngHostDeleteXform(xo);
  EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(nullptr, &m), GX_IDENTITY);
}

TEST(EngString, PositionsFromAdvancesAndBatches) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 2048, 0));
  ASSERT_NE(font, nullptr);
  StringPtr str(EngHostCreateString(font.get(), u"AH", 2, {10, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  ASSERT_NE(str->pgp, nullptr);
  EXPECT_EQ(str->pgp[0].hg, 36u);
  EXPECT_EQ(str->pgp[0].ptl.x, 10);
  EXPECT_EQ(str->pgp[1].hg, 43u);
  EXPECT_EQ(str->pgp[1].ptl.x, 10 + 1401);
  EXPECT_EQ(str->pgp[1].ptl.y, 3000);
  EXPECT_EQ(str->rclBkGround.right, 10 + 1401 + 1540);
  EXPECT_EQ(str->pwszOrg[1], u'H');

  FontPtr small(EngHostCreateFont(kDejaVuSans, 12, 0));
  std::u16string text(20, u'x');
  StringPtr enumerated(EngHostCreateString(small.get(), text.data(), 20, {0, 20}, FALSE));
  ASSERT_NE(enumerated, nullptr);
  EXPECT_EQ(enumerated->pgp, nullptr);
  STROBJ_vEnumStart(enumerated.get());
  std::vector<ULONG> counts;
  std::vector<BOOL> more;
  BOOL again = TRUE;
  while (again) {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    again = STROBJ_bEnum(enumerated.get(), &c, &gp);
    counts.push_back(c);
    more.push_back(again);
  }
  EXPECT_EQ(counts, (std::vector<ULONG>{16, 4}));
  EXPECT_EQ(more, (std::vector<BOOL>{TRUE, FALSE}));
}

// A pair of surrogates is one character: one glyph, looked up whole, whose advance moves the pen
// once; the text the driver is shown keeps one unit a glyph, the pair's first half standing for
// it.  A half alone is a character no face has; glyph indices are never paired.
TEST(EngString, ACharacterBeyondTheBmpIsOneGlyph) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 2048, 0));
  ASSERT_NE(font, nullptr);
  StringPtr alone(EngHostCreateString(font.get(), u"\U0001F600", 2, {0, 0}, TRUE));
  ASSERT_NE(alone, nullptr);
  ASSERT_EQ(alone->cGlyphs, 1u);
  EXPECT_NE(alone->pgp[0].hg, 0u);  // DejaVu Sans has the grinning face
  const LONG emojiAdvance = alone->rclBkGround.right;

  StringPtr str(EngHostCreateString(font.get(), u"A\U0001F600B", 4, {10, 3000}, TRUE));
  ASSERT_NE(str, nullptr);
  ASSERT_EQ(str->cGlyphs, 3u);
  EXPECT_EQ(str->pgp[0].hg, 36u);
  EXPECT_EQ(str->pgp[1].hg, alone->pgp[0].hg);
  EXPECT_EQ(str->pgp[2].hg, 37u);
  EXPECT_EQ(str->pgp[1].ptl.x, 10 + 1401);
  EXPECT_EQ(str->pgp[2].ptl.x, 10 + 1401 + emojiAdvance);
  EXPECT_EQ(std::u16string(str->pwszOrg),
            u"A\xD83D"
            u"B");
  POINTL end{};
  ASSERT_TRUE(EngHostGetStringEnd(str.get(), &end));
  EXPECT_EQ(end.x, str->rclBkGround.right);
  EXPECT_EQ(end.y, 3000);

  StringPtr halves(EngHostCreateString(font.get(),
                                       u"\xDE00"
                                       u"A\xD83D",
                                       3, {0, 0}, TRUE));
  ASSERT_NE(halves, nullptr);
  ASSERT_EQ(halves->cGlyphs, 3u);
  EXPECT_EQ(halves->pgp[0].hg, 0u);
  EXPECT_EQ(halves->pgp[2].hg, 0u);

  const WCHAR indices[] = {0xD83D, 0xDE00};
  StringPtr glyphs(EngHostCreateStringEx(font.get(), indices, 2, {0, 0}, TRUE, 0, SO_GLYPHINDEX_TEXTOUT));
  ASSERT_NE(glyphs, nullptr);
  EXPECT_EQ(glyphs->cGlyphs, 2u);
}

struct Bitmap1 {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Bitmap1(LONG cx, LONG cy) {
    LONG delta = ((cx + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(delta) * cy, 0xFF);
    so.sizlBitmap = {cx, cy};
    so.pvBits = so.pvScan0 = bits.data();
    so.cjBits = static_cast<ULONG>(bits.size());
    so.lDelta = delta;
    so.iBitmapFormat = BMF_1BPP;
  }
  bool Black(LONG x, LONG y) const { return !((bits[so.lDelta * y + (x >> 3)] >> (7 - (x & 7))) & 1); }
};

TEST(EngTextOut, GlyphsPaintOnlyTheirInkInsideTheClip) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 40, 0));
  ASSERT_NE(font, nullptr);
  StringPtr str(EngHostCreateString(font.get(), u"H", 1, {4, 40}, TRUE));
  ASSERT_NE(str, nullptr);
  HGLYPH hg = str->pgp[0].hg;
  PVOID data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &data), 1u);
  const GLYPHBITS* gb = static_cast<GLYPHDATA*>(data)->gdf.pgb;
  LONG ink = 0;
  for (LONG i = 0; i < ((gb->sizlBitmap.cx + 7) / 8) * gb->sizlBitmap.cy; ++i) {
    ink += __builtin_popcount(gb->aj[i]);
  }
  ASSERT_GT(ink, 0);
  LONG left = 4 + gb->ptlOrigin.x, top = 40 + gb->ptlOrigin.y;

  BRUSHOBJ* black = EngHostCreateSolidBrush(0);
  Bitmap1 page(64, 64);
  ASSERT_TRUE(EngTextOut(&page.so, str.get(), font.get(), nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
  LONG painted = 0;
  for (LONG y = 0; y < 64; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      if (!page.Black(x, y)) continue;
      ++painted;
      EXPECT_TRUE(x >= left && x < left + gb->sizlBitmap.cx && y >= top && y < top + gb->sizlBitmap.cy);
    }
  }
  EXPECT_EQ(painted, ink);

  // Clipped to the right of the glyph's middle, nothing lands left of it.
  CLIPOBJ* clip = EngCreateClip();
  RECTL right = {left + gb->sizlBitmap.cx / 2, 0, 64, 64};
  ASSERT_TRUE(EngHostSetClipRegion(clip, &right, 1));
  Bitmap1 clipped(64, 64);
  ASSERT_TRUE(EngTextOut(&clipped.so, str.get(), font.get(), clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
  LONG kept = 0;
  for (LONG y = 0; y < 64; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      if (!clipped.Black(x, y)) continue;
      ++kept;
      EXPECT_GE(x, right.left);
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, ink);
  EngDeleteClip(clip);
  EngHostDeleteBrush(black);
}

// A page drawn band by band, as a banded job draws every string into each band: the bands
// together are the page drawn at once, accents above the ascender and tails below the
// descender included, and a band the string cannot reach fetches none of its glyphs.
TEST(EngTextOut, BandsMakeTheWholeStringAndFarBandsFetchNoGlyph) {
  FontPtr font(EngHostCreateFont(kDejaVuSans, 40, 0));
  ASSERT_NE(font, nullptr);
  const std::u16string text = u"\u00C5\u00C9gjQ|\u00C7y";
  StringPtr str(EngHostCreateString(font.get(), text.data(), ULONG(text.size()), {6, 60}, TRUE));
  ASSERT_NE(str, nullptr);
  BRUSHOBJ* black = EngHostCreateSolidBrush(0);
  Bitmap1 whole(512, 160);
  ASSERT_TRUE(EngTextOut(&whole.so, str.get(), font.get(), nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
  Bitmap1 banded(512, 160);
  for (LONG top = 0; top < 160; top += 8) {
    CLIPOBJ* clip = EngCreateClip();
    RECTL band = {0, top, 512, top + 8};
    ASSERT_TRUE(EngHostSetClipRegion(clip, &band, 1));
    ASSERT_TRUE(EngTextOut(&banded.so, str.get(), font.get(), clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
    EngDeleteClip(clip);
  }
  EXPECT_EQ(banded.bits, whole.bits);
  LONG painted = 0;
  for (LONG y = 0; y < 160; ++y) {
    for (LONG x = 0; x < 512; ++x) painted += whole.Black(x, y) ? 1 : 0;
  }
  EXPECT_GT(painted, 100);

  // Bands well above and below the string, and one far to its right: no glyph asked for.
  for (RECTL far : {RECTL{0, 140, 512, 160}, RECTL{0, 0, 512, 2}, RECTL{480, 0, 512, 160}}) {
    CLIPOBJ* clip = EngCreateClip();
    ASSERT_TRUE(EngHostSetClipRegion(clip, &far, 1));
    const ULONG before = EngHostGlyphRequests(font.get());
    Bitmap1 page(512, 160);
    ASSERT_TRUE(EngTextOut(&page.so, str.get(), font.get(), clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(EngHostGlyphRequests(font.get()), before) << far.top << " " << far.left;
    EXPECT_EQ(page.bits, Bitmap1(512, 160).bits);
    EngDeleteClip(clip);
  }
  // A band through the string asks for its glyphs.
  CLIPOBJ* clip = EngCreateClip();
  RECTL through = {0, 40, 512, 48};
  ASSERT_TRUE(EngHostSetClipRegion(clip, &through, 1));
  const ULONG before = EngHostGlyphRequests(font.get());
  Bitmap1 page(512, 160);
  ASSERT_TRUE(EngTextOut(&page.so, str.get(), font.get(), clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
  EXPECT_GT(EngHostGlyphRequests(font.get()), before);
  EngDeleteClip(clip);
  EngHostDeleteBrush(black);
}

TEST(EngFont, BrokenFontFilesAreRefused) {
  std::vector<BYTE> dejavu = FileByteVector(kDejaVuSans);
  ASSERT_GT(dejavu.size(), 5000u);
  std::vector<BYTE> manyTables = dejavu;
  manyTables[4] = 0xFF;  // a table directory far longer than the file
  manyTables[5] = 0xFF;
  std::vector<BYTE> noGlyf = dejavu;
  for (size_t i = 12; i + 16 <= 12 + 16 * 20 && i + 4 <= noGlyf.size(); i += 16) {
    if (std::string(reinterpret_cast<char*>(&noGlyf[i]), 4) == "glyf") noGlyf[i] = 'x';
  }
  std::vector<BYTE> collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"one byte", {0}},
      {"junk", std::vector<BYTE>(64, 0xA5)},
      {"header only", std::vector<BYTE>(dejavu.begin(), dejavu.begin() + 12)},
      {"truncated directory", std::vector<BYTE>(dejavu.begin(), dejavu.begin() + 100)},
      {"truncated tables", std::vector<BYTE>(dejavu.begin(), dejavu.begin() + 5000)},
      {"huge table count", manyTables},
      {"collection of too many fonts", collection},
  };
  for (const Case& c : cases) {
    FontPtr font(EngHostCreateFontFromMemory(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), 12, 0));
    if (font == nullptr) continue;  // refused: fine
    // FreeType may accept a damaged file lazily; every service must then still answer safely.
    HGLYPH hg = 1;
    PVOID data = nullptr;
    FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, &data);
    FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &data);
    StringPtr str(EngHostCreateString(font.get(), u"Hi", 2, {0, 0}, TRUE));
    EXPECT_NE(FONTOBJ_pifi(font.get()), nullptr) << c.name;
  }
  // A font without glyph outlines draws nothing rather than reading what is not there.
  FontPtr hollow(EngHostCreateFontFromMemory(noGlyf.data(), static_cast<ULONG>(noGlyf.size()), 12, 0));
  if (hollow != nullptr) {
    HGLYPH hg = 43;
    PVOID data = nullptr;
    FONTOBJ_cGetGlyphs(hollow.get(), FO_GLYPHBITS, 1, &hg, &data);
  }
  EXPECT_EQ(EngHostCreateFont("/nonexistent/font.ttf", 12, 0), nullptr);
  EXPECT_EQ(EngHostCreateFontFromMemory(dejavu.data(), static_cast<ULONG>(dejavu.size()), 0, 0), nullptr);
  FONTOBJ stranger{};
  EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
  ULONG size = 7;
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&stranger, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

// Glyphs on a byte-a-pixel surface, each mix applied where the glyph has ink and the surface
// kept elsewhere: the ink is that of the one-bit surface, under clips that cut glyphs at odd
// columns and rows (band edges), at both sides, a few pixels short of the surface's right edge,
// and one of two rectangles; for glyphs wider than 64 pixels, glyphs cut by the surface's left
// edge and strings that run off its right and bottom edges.
TEST(EngTextOut, EightBitGlyphsAreTheOneBitInkThroughEachMix) {
  struct Eight {
    std::vector<BYTE> bits;
    SURFOBJ so{};
    Eight(LONG width, LONG height, LONG rowBytes) {
      bits.resize(static_cast<size_t>(rowBytes) * height);
      for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < rowBytes; ++x) bits[size_t(rowBytes) * y + x] = Before(x, y);
      }
      so.sizlBitmap = {width, height};
      so.pvBits = so.pvScan0 = bits.data();
      so.cjBits = static_cast<ULONG>(bits.size());
      so.lDelta = rowBytes;
      so.iBitmapFormat = BMF_8BPP;
    }
    static BYTE Before(LONG x, LONG y) { return static_cast<BYTE>(x * 7 + y * 13 + 1); }
    BYTE At(LONG x, LONG y) const { return bits[size_t(so.lDelta) * y + x]; }
  };
  struct Mix {
    MIX mix;
    BYTE (*ink)(BYTE p, BYTE d);
  };
  const Mix mixes[] = {{0x0D0D, [](BYTE pen, BYTE) { return pen; }},
                       {0x0606, [](BYTE, BYTE d) { return static_cast<BYTE>(~d); }},
                       {0x0707, [](BYTE pen, BYTE d) { return static_cast<BYTE>(pen ^ d); }},
                       {0x0909, [](BYTE pen, BYTE d) { return static_cast<BYTE>(pen & d); }}};
  struct Line {
    ULONG size;
    std::u16string text;
    POINTL origin;
    LONG cx, cy;
  };
  const Line lines[] = {
      {40, u"Hgjx|W\u00C5m", {3, 50}, 203, 90},
      // Glyphs of about 100 pixels, the first cut by the left edge.
      {120, u"WMH", {-17, 110}, 301, 140},
      // The last glyphs run off the bottom and the right edge, rows of exactly the surface's
      // width: the ink of the last row ends within eight pixels of the row's end (one of the
      // two widths leaves four to seven).
      {40, u"mWggggg", {60, 62}, 212, 70},
      {40, u"mWggggg", {60, 62}, 216, 70},
  };
  BRUSHOBJ* brush = EngHostCreateSolidBrush(0);
  for (const Line& line : lines) {
    FontPtr font(EngHostCreateFont(kDejaVuSans, line.size, 0));
    ASSERT_NE(font, nullptr);
    StringPtr str(EngHostCreateString(font.get(), line.text.data(), ULONG(line.text.size()), line.origin, TRUE));
    ASSERT_NE(str, nullptr);
    const LONG cx = line.cx, cy = line.cy;
    const LONG delta = ((cx + 3) / 4) * 4;
    // The brush's own value: where a copy of it has ink.
    Eight copied(cx, cy, delta);
    ASSERT_TRUE(
        EngTextOut(&copied.so, str.get(), font.get(), nullptr, nullptr, nullptr, brush, nullptr, nullptr, 0x0D0D));
    Bitmap1 all(cx, cy);
    ASSERT_TRUE(EngTextOut(&all.so, str.get(), font.get(), nullptr, nullptr, nullptr, brush, nullptr, nullptr, 0x0D0D));
    BYTE p = 0;
    LONG ink = 0;
    for (LONG y = 0; y < cy; ++y) {
      for (LONG x = 0; x < cx; ++x) {
        if (!all.Black(x, y)) continue;
        if (ink++ == 0) p = copied.At(x, y);
        ASSERT_EQ(copied.At(x, y), p) << x << "," << y;
      }
    }
    ASSERT_GT(ink, 200);

    const std::vector<std::vector<RECTL>> clips = {{},
                                                   {{0, 37, cx, 45}},
                                                   {{13, 0, 77, cy}},
                                                   {{5, 29, 131, 61}},
                                                   {{7, 0, cx - 5, cy}},
                                                   {{0, 0, 50, 40}, {61, 40, 150, cy}}};
    for (const std::vector<RECTL>& rects : clips) {
      CLIPOBJ* clip = nullptr;
      if (!rects.empty()) {
        clip = EngCreateClip();
        ASSERT_TRUE(EngHostSetClipRegion(clip, const_cast<RECTL*>(rects.data()), ULONG(rects.size())));
      }
      Bitmap1 mask(cx, cy);
      ASSERT_TRUE(EngTextOut(&mask.so, str.get(), font.get(), clip, nullptr, nullptr, brush, nullptr, nullptr, 0x0D0D));
      for (const Mix& m : mixes) {
        Eight page(cx, cy, delta);
        ASSERT_TRUE(
            EngTextOut(&page.so, str.get(), font.get(), clip, nullptr, nullptr, brush, nullptr, nullptr, m.mix));
        for (LONG y = 0; y < cy; ++y) {
          for (LONG x = 0; x < delta; ++x) {
            const BYTE before = Eight::Before(x, y);
            const BYTE expected = x < cx && mask.Black(x, y) ? m.ink(p, before) : before;
            ASSERT_EQ(page.At(x, y), expected) << "size " << line.size << ", mix " << std::hex << m.mix << std::dec
                                               << ", clip of " << rects.size() << " at " << x << "," << y;
          }
        }
      }
      if (clip) EngDeleteClip(clip);
    }
  }
  EngHostDeleteBrush(brush);
}

}  // namespace
