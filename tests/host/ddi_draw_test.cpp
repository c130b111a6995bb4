// The drawing entries of a PDEV in render mode 1, as GDI calls them: hatch brushes reach the
// printer as a downloaded user pattern and the fill that selects it; a drawing the device
// cannot print is refused with an error; a drawing the clip hides sends nothing.
#include "tests/host/ddi_pdev.h"

#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"

#include <functional>
#include <vector>

namespace {

PathPtr Polygon(const std::vector<POINTL>& points) {
  PathPtr path(EngCreatePath());
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{points[0].x * 16, points[0].y * 16}));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < points.size(); ++i) rest.push_back(POINTFIX{points[i].x * 16, points[i].y * 16});
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest.data(), ULONG(rest.size())));
  EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  return path;
}

class DdiDrawTest : public DdiPdevTest {
 protected:
  void SetUp() override {
    DdiPdevTest::SetUp();
    // GDI asks the driver to realise a brush the first time it is drawn with.
    EngHostSetRealizeBrush(&DrvRealizeBrush);
  }
  void TearDown() override {
    EngHostSetRealizeBrush(nullptr);
    DdiPdevTest::TearDown();
  }
  // One document of one page with the drawing; the spooled job, or "" when a call of the frame
  // failed.  *drawn is the drawing's answer.
  std::string PrintPage(const std::function<BOOL()>& draw, BOOL* drawn) {
    if (!StartDocument(u"Draw") || !DrvStartPage(pso_)) return "";
    EngSetLastError(0);
    *drawn = draw();
    lastError_ = EngGetLastError();
    if (!DrvSendPage(pso_) || !DrvEndDoc(pso_, 0) || Spooler::EndDoc(printer_) != ERROR_SUCCESS) return "";
    return Spooled();
  }
  // What the page holds between its GL/2 set-up and its end.
  static std::string PageBody(const std::string& job) {
    const std::string setUp = "IR0,100,0,100";
    size_t from = job.find(setUp);
    size_t to = job.find("\x1b&l1X\x0c");
    if (from == std::string::npos || to == std::string::npos || to < from) return job;
    return job.substr(from + setUp.size(), to - from - setUp.size());
  }
  ULONG lastError_ = 0;
};

// The 8 x 8 images of the hatch styles, top row first, most significant bit leftmost; the 0
// bits are the hatch lines, in the foreground colour.  Indexed by the engine's style.
const uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // horizontal
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // vertical
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},  // diagonal, top left to bottom right
    {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E},  // diagonal, top right to bottom left
    {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72},  // diagonal cross
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},  // cross
};

// The pattern download of a hatch at 600 dpi: id 1, a format-20 header for 32 x 32 one-bit
// pixels (the 8 x 8 image enlarged four times, 150 dpi patterns at 600 dpi), 140 bytes, and the
// rows, in which a set bit prints.  A black line prints whole; a 50 % grey line prints as the
// dither matrix's checkerboard, its first pixel set.
std::string HatchDownload(int style, bool grey, int id = 1) {
  std::string bytes = "\x1b*c" + std::to_string(id) + "G\x1b*c140W";
  bytes += std::string("\x14\x00\x01\x00\x00\x20\x00\x20\x02\x58\x02\x58", 12);
  for (int y = 0; y < 32; ++y) {
    const uint8_t lines = uint8_t(~kHatchRows[style][y / 4]);
    uint32_t row = 0;
    for (int x = 0; x < 32; ++x) {
      if (lines & (0x80 >> (x / 4))) row |= 0x80000000u >> x;
    }
    if (grey) row &= (y % 2 == 0) ? 0xAAAAAAAAu : 0x55555555u;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char(uint8_t(row >> shift));
  }
  return bytes + "\x1b*rC";
}

TEST_F(DdiDrawTest, EveryHatchStyleIsDownloadedAndFilledWith) {
  // GDI's styles and the engine's images they print as.
  const struct {
    ULONG gdiStyle;
    int engineStyle;
  } styles[] = {{HS_HORIZONTAL, 0}, {HS_VERTICAL, 1}, {HS_FDIAGONAL, 2},
                {HS_BDIAGONAL, 3},  {HS_CROSS, 5},    {HS_DIAGCROSS, 4}};
  // Under the background mix R2_NOP (a transparent background mode) GDI leaves the gaps alone:
  // the fill leaves GL/2's transparency mode on (the job's reset left it on), where the
  // opaque hatch turns it off so that the pattern's white fills.
  const MIX mixes[] = {0x0D0D, 0x0B0D};
  for (const auto& style : styles) {
    for (ULONG foreground : {0x000000ul, 0x808080ul}) {
      for (MIX mix : mixes) {
        SCOPED_TRACE(testing::Message() << "style " << style.gdiStyle << " colour " << foreground << " mix " << mix);
        // A grey hatch whose gaps are see-through is drawn after its lines' place is cleared:
        // the same hatch in black (pattern 1) whitens under its lines (MC1,175: the logical
        // operation DPno), and the grey one (pattern 2) is then copied (MC1,240).
        const bool cleared = foreground != 0 && (mix >> 8) == 0x0B;
        const std::string download = HatchDownload(style.engineStyle, foreground != 0, cleared ? 2 : 1);
        const std::string pattern = cleared ? "2" : "1";
        BrushPtr brush(EngHostCreateHatchBrush(style.gdiStyle, foreground, 0xFFFFFF, pso_));
        PathPtr triangle = Polygon({{100, 100}, {400, 100}, {250, 300}});
        POINTL origin = {0, 0};
        BOOL drawn = FALSE;
        std::string page = PageBody(PrintPage(
            [&] { return DrvFillPath(pso_, triangle.get(), nullptr, brush.get(), &origin, mix, FP_ALTERNATEMODE); },
            &drawn));
        EXPECT_TRUE(drawn);
        // The download, the figure, then the fill with pattern 1 (FT22,1 and CF2), the
        // transparency mode as the mix asks, and the polygon filled by the odd-even rule.
        const std::string transparency = (mix >> 8) == 0x0B ? "" : "TR0";
        size_t at = page.find(download);
        ASSERT_NE(at, std::string::npos) << page;
        if (cleared) {
          const std::string clearing = HatchDownload(style.engineStyle, false);
          const size_t first = page.find(clearing);
          ASSERT_LT(first, at) << page;
          const std::string between = page.substr(first + clearing.size(), at - first - clearing.size());
          EXPECT_NE(between.find("MC1,175"), std::string::npos) << between;
          EXPECT_NE(between.find("FT22,1CF2FP0"), std::string::npos) << between;
          EXPECT_NE(page.find("MC1,240", at + download.size()), std::string::npos) << page.substr(at);
        }
        size_t fill = page.find("FT22," + pattern + "CF2" + transparency + "FP0", at + download.size());
        EXPECT_NE(fill, std::string::npos) << page.substr(at + download.size());

        const ROP4 rop4 = ((mix >> 8) == 0x0B ? 0xAA00 : 0xF000) | 0xF0;
        RECTL target = {100, 100, 300, 300};
        page = PageBody(PrintPage(
            [&] {
              return DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, brush.get(),
                               &origin, rop4);
            },
            &drawn));
        EXPECT_TRUE(drawn);
        at = page.find(download);
        ASSERT_NE(at, std::string::npos) << page;
        // The rectangle from (100, 100), 200 wide and high, filled with pattern 1.
        EXPECT_NE(page.find("FT22," + pattern + "CF2" + transparency + "PU100,100RQ200,200", at + download.size()),
                  std::string::npos)
            << page.substr(at + download.size());
        if (cleared) {
          EXPECT_LT(page.find(HatchDownload(style.engineStyle, false)), at) << page;
        }
      }
    }
  }
}

// A run-length-encoded source prints as the same image given as 8 bpp with the same palette:
// the device copies it into an 8-bpp bitmap with the indices kept and lets the call's
// translation make the palette once.  The delta leaves two pixels unset, which the copy holds as
// index 0, as the plain image does.
TEST_F(DdiDrawTest, ARunLengthEncodedSourcePrintsAsTheSameImageUncompressed) {
  struct XlateDeleter {
    void operator()(XLATEOBJ* p) const { EngHostDeleteXlate(p); }
  };
  std::vector<ULONG> colours(256);
  for (ULONG i = 0; i < 256; ++i) colours[i] = (i * 0x010203u) & 0xFFFFFF;
  std::unique_ptr<XLATEOBJ, XlateDeleter> xlate(
      EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_BGR, colours.data(), ULONG(colours.size())));
  // 5 x 2, bottom row first: a run of three of index 9, runs of one of 7 and 8, end of line; a
  // delta of 2 right on the top row, a run of three of index 0x30, end of bitmap.
  const std::vector<BYTE> data8 = {0x03, 0x09, 0x01, 0x07, 0x01, 0x08, 0x00, 0x00,
                                   0x00, 0x02, 0x02, 0x00, 0x03, 0x30, 0x00, 0x01};
  HBITMAP rle = EngHostCreateRunLengthBitmap(SIZEL{5, 2}, BMF_8RLE, data8.data(), ULONG(data8.size()));
  ASSERT_NE(rle, nullptr);
  SURFOBJ* rleSource = EngLockSurface(rle);
  ASSERT_NE(rleSource, nullptr);
  // The same pixels top-down, rows padded to 8 bytes.
  uint8_t plainBits[16] = {0, 0, 0x30, 0x30, 0x30, 0, 0, 0, 9, 9, 9, 7, 8, 0, 0, 0};
  SURFOBJ plain{};
  plain.sizlBitmap = SIZEL{5, 2};
  plain.iBitmapFormat = BMF_8BPP;
  plain.pvBits = plain.pvScan0 = plainBits;
  plain.cjBits = sizeof plainBits;
  plain.lDelta = 8;
  plain.fjBitmap = BMF_TOPDOWN;
  std::string pages[2];
  SURFOBJ* sources[2] = {rleSource, &plain};
  for (int i = 0; i < 2; ++i) {
    RECTL target = {10, 10, 15, 12};
    POINTL from = {0, 0};
    BOOL drawn = FALSE;
    pages[i] = PageBody(PrintPage(
        [&] {
          return DrvBitBlt(pso_, sources[i], nullptr, nullptr, xlate.get(), &target, &from, nullptr, nullptr, nullptr,
                           0xCCCC);
        },
        &drawn));
    EXPECT_TRUE(drawn) << i;
    EXPECT_EQ(lastError_, 0u) << i;
  }
  EXPECT_NE(pages[0].find("\x1b*r"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[0], pages[1]);
  EngUnlockSurface(rleSource);
  EXPECT_TRUE(EngDeleteSurface(rle));
}

// A fill and a blit the clip hides entirely are done: they answer TRUE and send no figure.
TEST_F(DdiDrawTest, ADrawingClippedAwayAnswersTrueAndSendsNothing) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr triangle = Polygon({{100, 100}, {400, 100}, {250, 300}});
  ClipPtr away(EngCreateClip());
  const RECTL elsewhere[] = {{1000, 1000, 1100, 1100}, {1100, 1100, 1200, 1200}};
  ASSERT_TRUE(EngHostSetClipRegion(away.get(), elsewhere, 2));
  POINTL origin = {0, 0};
  BOOL drawn = FALSE;
  const std::string empty = PageBody(PrintPage([&] { return TRUE; }, &drawn));
  std::string page = PageBody(PrintPage(
      [&] { return DrvFillPath(pso_, triangle.get(), away.get(), black.get(), &origin, 0x0D0D, FP_ALTERNATEMODE); },
      &drawn));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(page, empty);
  RECTL target = {100, 100, 300, 300};
  page = PageBody(PrintPage(
      [&] {
        return DrvBitBlt(pso_, nullptr, nullptr, away.get(), nullptr, &target, nullptr, nullptr, black.get(), &origin,
                         0xF0F0);
      },
      &drawn));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(page, empty);
}

}  // namespace
