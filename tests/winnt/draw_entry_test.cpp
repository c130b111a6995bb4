// The drawing entries on a device in direct mode whose bodies record what reaches them: calls
// through a complex clip (which the device does not take) are reshaped or refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "tests/support/quiet_band_sink.h"
#include "tests/support/server_fixture.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_band.h"
#include "winnt/ddi_entry.h"
#include "winnt/device_nt.h"

namespace {

constexpr const char16_t* kDriver = u"Corvane 9100 PCL";

struct Recorded {
  const char* body;
  std::vector<std::vector<POINTFIX>> figures;
  bool clipped;
  BYTE clipComplexity;
  RECTL clipBounds;
  MIX mix;
  FLONG options;
};

std::vector<std::vector<POINTFIX>> Figures(PATHOBJ* ppo) {
  std::vector<std::vector<POINTFIX>> figures;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0) break;
    if (pd.flags & PD_BEGINSUBPATH) figures.emplace_back();
    figures.back().insert(figures.back().end(), pd.pptfx, pd.pptfx + pd.count);
  }
  return figures;
}

// The device bodies record the call and answer success.
class RecordingDeviceNT : public GDeviceNT {
 public:
  using GDeviceNT::GDeviceNT;
  static GDevice* Make(const GPrinterIdentity& identity) {
    return new RecordingDeviceNT(identity.GetPrinterHandle(), identity.GetPrinterName(), identity.GetDriverName(),
                                 identity.GetPortName(), identity.GetGdiDevice());
  }
  int StrokePath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX mix) override {
    return Record("stroke", ppo, pco, mix, 0);
  }
  int FillPath(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ*, POINTL*, MIX mix, FLONG options) override {
    return Record("fill", ppo, pco, mix, options);
  }
  BOOL BitBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
              ROP4 rop4) override {
    return Record("blit", nullptr, pco, rop4, 0);
  }
  BOOL BitBltOnSurface(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                       POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) override {
    punted.push_back({psoSrc ? psoSrc->sizlBitmap : SIZEL{0, 0}, *prclTrg, pxlo != nullptr});
    return GDeviceNT::BitBltOnSurface(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                      rop4);
  }
  struct Punted {
    SIZEL sourceSize;
    RECTL target;
    bool translated;
  };
  std::vector<Punted> punted;
  int Record(const char* body, PATHOBJ* ppo, CLIPOBJ* pco, MIX mix, FLONG options) {
    Recorded call{body, {}, pco != nullptr, 0, {}, mix, options};
    if (ppo != nullptr) call.figures = Figures(ppo);
    if (pco != nullptr) {
      call.clipComplexity = pco->iDComplexity;
      call.clipBounds = pco->rclBounds;
    }
    calls.push_back(call);
    return 1;
  }
  std::vector<Recorded> calls;
};

class DrawEntryTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    factory_->makeDevice = &RecordingDeviceNT::Make;
    GPrinterIdentity* identity = AddPrinter(u"Draw", kDriver, TRV_DRIVER_DATA_FILE);
    identity_.reset(new GPrinterIdentity(*identity));  // the server takes the one it is given
    uint32_t id = 0;
    device_ = dynamic_cast<RecordingDeviceNT*>(server_->GetDevice(identity, &id));
    ASSERT_NE(device_, nullptr);
    record_ = std::make_unique<GPdevRecord>(GPdevRecord{id, device_, nullptr});
    GDIINFO info{};
    DEVINFO devInfo{};
    ASSERT_TRUE(device_->EnablePDEV(record_.get(), nullptr, const_cast<LPWSTR>(u"LPT1:"), 0, nullptr, sizeof(GDIINFO),
                                    reinterpret_cast<ULONG*>(&info), sizeof(DEVINFO), &devInfo,
                                    identity_->GetGdiDevice(), nullptr, identity_->GetPrinterHandle()));
    ASSERT_EQ(device_->GetRenderMode(), kRenderDirect);
    if (record_->palette) EngDeletePalette(record_->palette);
    record_->palette = nullptr;
    surface_.iType = STYPE_DEVICE;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(record_.get());
    surface_.sizlBitmap = {5100, 6600};
    clip_ = EngCreateClip();
    RECTL region[] = {{0, 0, 10, 5}, {2, 5, 8, 9}};  // a region of two stacked rectangles
    ASSERT_TRUE(EngHostSetClipRegion(clip_, region, 2));
    brush_ = EngHostCreateSolidBrush(0);
  }
  void TearDown() override {
    EngDeleteClip(clip_);
    EngHostDeleteBrush(brush_);
    ServerTest::TearDown();
  }
  PATHOBJ* Path(std::vector<POINTFIX> points, bool close) {
    PATHOBJ* path = EngCreatePath();
    EXPECT_TRUE(PATHOBJ_bMoveTo(path, points[0]));
    EXPECT_TRUE(PATHOBJ_bPolyLineTo(path, points.data() + 1, static_cast<ULONG>(points.size() - 1)));
    if (close) {
      EXPECT_TRUE(PATHOBJ_bCloseFigure(path));
    }
    return path;
  }

  std::unique_ptr<GPrinterIdentity> identity_;
  RecordingDeviceNT* device_ = nullptr;
  std::unique_ptr<GPdevRecord> record_;
  SURFOBJ surface_{};
  CLIPOBJ* clip_ = nullptr;
  BRUSHOBJ* brush_ = nullptr;
};

TEST_F(DrawEntryTest, RectangleFillThroughComplexClipFillsTheOutlineThroughTheRectangle) {
  PATHOBJ* rect = Path({{16, 32}, {160, 32}, {160, 320}, {16, 320}}, true);
  EXPECT_TRUE(DrvFillPath(&surface_, rect, clip_, brush_, nullptr, 0x0D0D, FP_ALTERNATEMODE));
  ASSERT_EQ(device_->calls.size(), 1u);
  const Recorded& call = device_->calls[0];
  EXPECT_STREQ(call.body, "fill");
  EXPECT_EQ(call.figures.size(), 2u);  // one closed figure per rectangle of the region
  ASSERT_TRUE(call.clipped);
  EXPECT_EQ(call.clipComplexity, DC_RECT);
  EXPECT_EQ(call.clipBounds.left, 1);
  EXPECT_EQ(call.clipBounds.top, 2);
  EXPECT_EQ(call.clipBounds.right, 10);
  EXPECT_EQ(call.clipBounds.bottom, 20);
  EngDeletePath(rect);
}

TEST_F(DrawEntryTest, FivePointOpenRectangleIsRefused) {
  PATHOBJ* five = Path({{16, 32}, {160, 32}, {160, 320}, {16, 320}, {16, 48}}, true);
  EXPECT_FALSE(DrvFillPath(&surface_, five, clip_, brush_, nullptr, 0x0D0D, FP_ALTERNATEMODE));
  EXPECT_TRUE(device_->calls.empty());
  EngDeletePath(five);
}

TEST_F(DrawEntryTest, PatternCopyBlitBecomesFillWithMix0D0D) {
  RECTL target = {0, 0, 10, 9};
  EXPECT_TRUE(
      DrvBitBlt(&surface_, nullptr, nullptr, clip_, nullptr, &target, nullptr, nullptr, brush_, nullptr, 0xF0F0));
  ASSERT_EQ(device_->calls.size(), 1u);
  const Recorded& call = device_->calls[0];
  EXPECT_STREQ(call.body, "fill");
  EXPECT_EQ(call.mix, 0x0D0Du);
  EXPECT_EQ(call.options, FP_WINDINGMODE);
  ASSERT_EQ(call.figures.size(), 1u);
  EXPECT_EQ(call.figures[0].size(), 8u);  // the two rectangles' outline with its jogs
  EXPECT_EQ(call.clipComplexity, DC_RECT);

  // A source copy cannot become a fill: the device gets it with its complex clip.
  device_->calls.clear();
  SURFOBJ source{};
  POINTL origin = {0, 0};
  EXPECT_TRUE(
      DrvBitBlt(&surface_, &source, nullptr, clip_, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  ASSERT_EQ(device_->calls.size(), 1u);
  EXPECT_STREQ(device_->calls[0].body, "blit");
  EXPECT_EQ(device_->calls[0].clipComplexity, DC_COMPLEX);
}

TEST_F(DrawEntryTest, ClippedStrokes) {
  LINEATTRS cosmetic{};
  // A zero-length line: nothing to draw, no division, success.
  PATHOBJ* point = Path({{48, 48}, {48, 48}}, false);
  EXPECT_TRUE(DrvStrokePath(&surface_, point, clip_, nullptr, brush_, nullptr, &cosmetic, 0x0D0D));
  EXPECT_TRUE(device_->calls.empty());
  // A line across the region reaches the device as its visible piece without a clip.
  PATHOBJ* across = Path({{0, 16}, {320, 16}}, false);
  EXPECT_TRUE(DrvStrokePath(&surface_, across, clip_, nullptr, brush_, nullptr, &cosmetic, 0x0D0D));
  ASSERT_EQ(device_->calls.size(), 1u);
  EXPECT_STREQ(device_->calls[0].body, "stroke");
  EXPECT_FALSE(device_->calls[0].clipped);
  ASSERT_EQ(device_->calls[0].figures.size(), 1u);
  EXPECT_EQ(device_->calls[0].figures[0][1].x, 144);  // pixel 9, the last inside x < 10
  // A wide geometric pen cannot be cut: refused.
  LINEATTRS wide{};
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 4.0f;
  EXPECT_FALSE(DrvStrokePath(&surface_, across, clip_, nullptr, brush_, nullptr, &wide, 0x0D0D));
  EngDeletePath(point);
  EngDeletePath(across);
}

TEST_F(DrawEntryTest, BlitOnAScaledBandStretchesItsSourceFirst) {
  QuietBandSink sink;
  GBandManagerNT& band = device_->GetBandManager();
  band.Init(&sink, identity_->GetGdiDevice(), SIZEL{64, 64}, BMF_8BPP, 1);
  band.BeginPage(GRealPoint(GReal(0.5f), GReal(0.5f)));
  SURFOBJ* bandSurface = band.GetBandSurface();
  ASSERT_NE(bandSurface, nullptr);
  // An 8 x 8 black source at (8, 8) of the page lands as 4 x 4 at (4, 4) of the half-size band.
  std::vector<BYTE> bits(8 * 8, 0);
  SURFOBJ source{};
  source.sizlBitmap = {8, 8};
  source.pvBits = source.pvScan0 = bits.data();
  source.cjBits = 64;
  source.lDelta = 8;
  source.iBitmapFormat = BMF_8BPP;
  RECTL target = {8, 8, 16, 16};
  POINTL from = {0, 0};
  ASSERT_TRUE(BitBltInBand(*device_, bandSurface, &source, nullptr, nullptr, nullptr, &target, &from, nullptr, nullptr,
                           nullptr, 0xCCCC));
  ASSERT_EQ(device_->punted.size(), 1u);
  EXPECT_EQ(device_->punted[0].sourceSize.cx, 4);
  EXPECT_EQ(device_->punted[0].target.left, 4);
  EXPECT_EQ(device_->punted[0].target.right, 8);
  BYTE* pixels = static_cast<BYTE*>(bandSurface->pvScan0);
  EXPECT_EQ(pixels[bandSurface->lDelta * 4 + 4], 0);
  EXPECT_EQ(pixels[bandSurface->lDelta * 7 + 7], 0);
  EXPECT_EQ(pixels[bandSurface->lDelta * 8 + 8], 0xFF);
  EXPECT_EQ(pixels[bandSurface->lDelta * 3 + 4], 0xFF);
  band.Destroy();
}

TEST_F(DrawEntryTest, TextOnAScaledBandIsAStencilAtThePagesScale) {
  QuietBandSink sink;
  GBandManagerNT& band = device_->GetBandManager();
  band.Init(&sink, identity_->GetGdiDevice(), SIZEL{128, 128}, BMF_8BPP, 1);
  band.BeginPage(GRealPoint(GReal(0.5f), GReal(0.5f)));
  SURFOBJ* bandSurface = band.GetBandSurface();
  ASSERT_NE(bandSurface, nullptr);
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40, 0);
  ASSERT_NE(font, nullptr);
  STROBJ* str = EngHostCreateString(font, u"HH", 2, {10, 60}, FALSE);  // positions enumerated
  ASSERT_NE(str, nullptr);
  RECTL box = str->rclBkGround;
  ASSERT_TRUE(
      TextOutInBand(*device_, bandSurface, str, font, nullptr, nullptr, nullptr, brush_, nullptr, nullptr, 0x0D0D));
  // Black only inside the string's box at half size, and some of it there.
  const BYTE* pixels = static_cast<const BYTE*>(bandSurface->pvScan0);
  int inside = 0;
  for (LONG y = 0; y < 64; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      if (pixels[bandSurface->lDelta * y + x] != 0) continue;
      bool within = x >= box.left / 2 && x < box.right / 2 && y >= box.top / 2 && y < box.bottom / 2;
      EXPECT_TRUE(within) << x << "," << y;
      inside += within;
    }
  }
  EXPECT_GT(inside, 20);
  EngHostDeleteString(str);
  EngHostDeleteFont(font);
  band.Destroy();
}

// A reduced page draws a glyph from its outline once for its size and sixteenth of a dot: the
// string's second "H" and the string drawn again ask the font for no outline, and draw what the
// first drawing drew, in a band of one bit a pixel as in one of eight.
TEST_F(DrawEntryTest, AGlyphDrawnAgainAtTheSameSizeAndPhaseIsNotWorkedOutAgain) {
  std::vector<std::vector<bool>> drawn;
  for (const ULONG format : {BMF_8BPP, BMF_1BPP}) {
    SCOPED_TRACE(format);
    QuietBandSink sink;
    GBandManagerNT& band = device_->GetBandManager();
    band.Init(&sink, identity_->GetGdiDevice(), SIZEL{160, 64}, format, 1);
    band.BeginPage(GRealPoint(GReal(0.5f), GReal(0.5f)));
    SURFOBJ* bandSurface = band.GetBandSurface();
    ASSERT_NE(bandSurface, nullptr);
    FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40, 0);
    ASSERT_NE(font, nullptr);
    // A fixed advance of 32 page pixels, 16 on the sheet: every "H" at the same phase.
    STROBJ* str = EngHostCreateString(font, u"HHHH", 4, {10, 60}, TRUE);
    ASSERT_NE(str, nullptr);
    for (ULONG i = 0; i < str->cGlyphs; ++i) str->pgp[i].ptl = {10 + 32 * LONG(i), 60};
    const auto outlines = [&] { return EngHostGlyphRequests(font) - EngHostGlyphImageRequests(font); };
    const auto pixels = [&] {
      std::vector<bool> black;
      for (LONG y = 0; y < bandSurface->sizlBitmap.cy; ++y) {
        const BYTE* row = static_cast<const BYTE*>(bandSurface->pvScan0) + bandSurface->lDelta * y;
        for (LONG x = 0; x < bandSurface->sizlBitmap.cx; ++x) {
          black.push_back(format == BMF_1BPP ? ((row[x / 8] >> (7 - x % 8)) & 1) == 0 : row[x] == 0);
        }
      }
      return black;
    };
    ASSERT_TRUE(
        TextOutInBand(*device_, bandSurface, str, font, nullptr, nullptr, nullptr, brush_, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(outlines(), 1u);
    const std::vector<bool> first = pixels();
    EXPECT_GT(std::count(first.begin(), first.end(), true), 40);
    // The four glyphs alike, 16 pixels apart on the half-size band.
    const LONG width = bandSurface->sizlBitmap.cx;
    ASSERT_EQ(width, 80);
    for (LONG y = 0; y < bandSurface->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < 16; ++x) {
        for (LONG k = 1; k < 4; ++k) {
          ASSERT_EQ(first[size_t(y * width + x + 5)], first[size_t(y * width + x + 5 + 16 * k)]) << x << "," << y;
        }
      }
    }
    std::fill_n(static_cast<BYTE*>(bandSurface->pvBits), bandSurface->cjBits, BYTE{0xFF});
    ASSERT_TRUE(
        TextOutInBand(*device_, bandSurface, str, font, nullptr, nullptr, nullptr, brush_, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(outlines(), 1u);
    EXPECT_EQ(pixels(), first);
    drawn.push_back(first);
    EngHostDeleteString(str);
    EngHostDeleteFont(font);
    band.Destroy();
  }
  EXPECT_EQ(drawn[0], drawn[1]);
}

// The glyphs a scaled page worked out serve the pages after it in the job: the band manager
// keeps them from page to page, not only within one.  A font GDI destroys takes its glyphs
// along: another font made later at its address with its number would be drawn with them.
TEST_F(DrawEntryTest, AGlyphDrawnOnALaterPageIsNotWorkedOutAgainUntilItsFontGoes) {
  QuietBandSink sink;
  GBandManagerNT& band = device_->GetBandManager();
  band.Init(&sink, identity_->GetGdiDevice(), SIZEL{160, 64}, BMF_8BPP, 1);
  const GRealPoint half(GReal(0.5f), GReal(0.5f));
  FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 40, 0);
  ASSERT_NE(font, nullptr);
  STROBJ* str = EngHostCreateString(font, u"HH", 2, {10, 60}, TRUE);
  ASSERT_NE(str, nullptr);
  for (ULONG i = 0; i < str->cGlyphs; ++i) str->pgp[i].ptl = {10 + 32 * LONG(i), 60};
  const auto outlines = [&] { return EngHostGlyphRequests(font) - EngHostGlyphImageRequests(font); };
  const auto inked = [&] {
    SURFOBJ* surface = band.GetBandSurface();
    std::vector<bool> black;
    for (LONG y = 0; y < surface->sizlBitmap.cy; ++y) {
      const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + surface->lDelta * y;
      for (LONG x = 0; x < surface->sizlBitmap.cx; ++x) black.push_back(row[x] == 0);
    }
    return black;
  };
  std::vector<bool> first;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    // Each page starts its single band (and erases it) and sends it at its end.
    band.BeginPage(half);
    ASSERT_NE(band.GetBandSurface(), nullptr);
    ASSERT_TRUE(TextOutInBand(*device_, band.GetBandSurface(), str, font, nullptr, nullptr, nullptr, brush_, nullptr,
                              nullptr, 0x0D0D));
    EXPECT_EQ(outlines(), 1u) << "the one outline of the first page serves every page";
    if (page == 1) first = inked();
    EXPECT_EQ(inked(), first);
    band.FlushPage();
  }
  EXPECT_GT(std::count(first.begin(), first.end(), true), 20);
  EXPECT_GT(band.GetGlyphForms().Count(), 0u);

  // GDI destroys the font between pages: nothing of it stays.  Another font's glyphs are kept.
  FONTOBJ* other = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 40, 0);
  ASSERT_NE(other, nullptr);
  STROBJ* otherStr = EngHostCreateString(other, u"H", 1, {10, 60}, TRUE);
  ASSERT_NE(otherStr, nullptr);
  band.BeginPage(half);
  ASSERT_TRUE(TextOutInBand(*device_, band.GetBandSurface(), otherStr, other, nullptr, nullptr, nullptr, brush_,
                            nullptr, nullptr, 0x0D0D));
  band.FlushPage();
  const size_t both = band.GetGlyphForms().Count();
  ASSERT_EQ(both, 2u) << "an H of each face";
  DrvDestroyFont(font);
  EngHostDeleteString(str);
  EngHostDeleteFont(font);
  EXPECT_EQ(band.GetGlyphForms().Count(), 1u);
  // The other font's H is still kept: drawn again, it asks for no outline.
  const size_t otherOutlines = EngHostGlyphRequests(other) - EngHostGlyphImageRequests(other);
  band.BeginPage(half);
  ASSERT_TRUE(TextOutInBand(*device_, band.GetBandSurface(), otherStr, other, nullptr, nullptr, nullptr, brush_,
                            nullptr, nullptr, 0x0D0D));
  band.FlushPage();
  EXPECT_EQ(EngHostGlyphRequests(other) - EngHostGlyphImageRequests(other), otherOutlines);
  DrvDestroyFont(other);
  EngHostDeleteString(otherStr);
  EngHostDeleteFont(other);
  EXPECT_EQ(band.GetGlyphForms().Count(), 0u);
  band.Destroy();
}

// A page scaled onto the sheet, up or down: each glyph lands where the page's scale puts GDI's
// origin for it and is drawn as the face draws it at the scaled em, as a printer draws the page.
// Enlarged, the image at the page's size doubled made every edge a pair of pixels: the stem of
// "l", hinted to 3 pixels at 31 pixels an em, came out 6 wide where the face at 62 covers 5
// pixels' centres (5.56 pixels), and both glyphs' tops a row high.  Reduced, the image at the
// page's size sampled a pixel under each dot's right edge, which put a glyph up to half a dot
// left of its outline: a line's last stem ended a dot left of the printer's.
TEST_F(DrawEntryTest, TextOnAScaledBandIsDrawnAtTheSheetsSize) {
  const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  struct Case {
    float scale;
    ULONG pageEm, sheetEm;
    POINTL origin;
    LONG widest;  // the stems' least width and height at the sheet's size, in pixels
    LONG tallest;
  };
  // At 75 % the sampled "l" inked the column left of its outline's first centre.
  const Case cases[] = {
      {2.0f, 31, 62, {13, 60}, 4, 30}, {0.5f, 62, 31, {26, 120}, 2, 15}, {0.75f, 40, 30, {22, 100}, 2, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    QuietBandSink sink;
    GBandManagerNT& band = device_->GetBandManager();
    band.Init(&sink, identity_->GetGdiDevice(), SIZEL{128, 128}, BMF_8BPP, 1);
    band.BeginPage(GRealPoint(GReal(c.scale), GReal(c.scale)));
    SURFOBJ* bandSurface = band.GetBandSurface();
    ASSERT_NE(bandSurface, nullptr);
    FONTOBJ* font = EngHostCreateFont(kFace, c.pageEm, 0);
    FONTOBJ* sheetFont = EngHostCreateFont(kFace, c.sheetEm, 0);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(sheetFont, nullptr);
    STROBJ* str = EngHostCreateString(font, u"lI", 2, c.origin, TRUE);
    ASSERT_NE(str, nullptr);
    ASSERT_EQ(str->cGlyphs, 2u);
    ASSERT_TRUE(
        TextOutInBand(*device_, bandSurface, str, font, nullptr, nullptr, nullptr, brush_, nullptr, nullptr, 0x0D0D));
    const BYTE* pixels = static_cast<const BYTE*>(bandSurface->pvScan0);
    auto ink = [&](LONG x, LONG y) { return pixels[bandSurface->lDelta * y + x] == 0; };
    // The pixels whose centres (16p + 8 in 28.4) lie in [from, to).
    auto firstCentre = [](FIX at) { return LONG((int64_t(at) - 8 + 15) >> 4); };
    for (ULONG i = 0; i < str->cGlyphs; ++i) {
      SCOPED_TRACE(i);
      HGLYPH hg = str->pgp[i].hg;
      PVOID answer = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(sheetFont, FO_PATHOBJ, 1, &hg, &answer), 1u);
      RECTFX stem{};
      PATHOBJ_vGetBounds(static_cast<GLYPHDATA*>(answer)->gdf.ppo, &stem);
      // Each glyph's own origin on the page, scaled and cut to a pixel: the second one's is
      // GDI's advance away.
      const FIX x = FIX(LONG(str->pgp[i].ptl.x * c.scale) * 16), y = FIX(LONG(str->pgp[i].ptl.y * c.scale) * 16);
      const LONG left = firstCentre(x + stem.xLeft), right = firstCentre(x + stem.xRight);
      const LONG top = firstCentre(y + stem.yTop), bottom = firstCentre(y + stem.yBottom);
      ASSERT_GE(right - left, c.widest);
      ASSERT_GE(bottom - top, c.tallest);
      const LONG middle = (top + bottom) / 2;
      for (LONG column = left - 3; column < right + 3; ++column) {
        EXPECT_EQ(ink(column, middle), column >= left && column < right) << "column " << column;
      }
      for (LONG row = top - 3; row < bottom + 3; ++row) {
        EXPECT_EQ(ink((left + right) / 2, row), row >= top && row < bottom) << "row " << row;
      }
    }
    EngHostDeleteString(str);
    EngHostDeleteFont(sheetFont);
    EngHostDeleteFont(font);
    band.Destroy();
  }
}

}  // namespace
