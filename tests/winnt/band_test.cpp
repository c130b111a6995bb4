// The NT device's band manager: band geometry, the band sequence of a page with its origins
// and codes, what each finished band hands over, the single-band page, page scaling and the
// clip limits of a band.
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_objects.h"
#include "os/win32k/eng_palette.h"
#include "winnt/band_manager_nt.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What a finished band hands over, copied at the moment it is sent.
struct SentBand {
  SURFOBJ* source;
  SIZEL sourceSize;
  ULONG sourceFormat;
  bool topDown;
  uint8_t firstByte;
  RECTL clipBounds;
  BYTE clipComplexity;
  FLONG xlateFlags;
  USHORT srcType;
  USHORT dstType;
  std::vector<ULONG> table;
  RECTL target;
  POINTL sourcePoint;
  ULONG rop4;
};

class RecordingSink : public GBandSink {
 public:
  int SendBand(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target, POINTL* sourcePoint,
               ULONG rop4) override {
    SentBand band{};
    band.source = source;
    band.sourceSize = source->sizlBitmap;
    band.sourceFormat = source->iBitmapFormat;
    band.topDown = (source->fjBitmap & BMF_TOPDOWN) != 0;
    band.firstByte = *static_cast<uint8_t*>(source->pvScan0);
    band.clipBounds = clip->rclBounds;
    band.clipComplexity = clip->iDComplexity;
    band.xlateFlags = translation->flXlate;
    band.srcType = translation->iSrcType;
    band.dstType = translation->iDstType;
    band.table.assign(translation->pulXlate, translation->pulXlate + translation->cEntries);
    band.target = *target;
    band.sourcePoint = *sourcePoint;
    band.rop4 = rop4;
    sent.push_back(band);
    return 1;
  }
  std::vector<SentBand> sent;
};

const HDEV kDevice = reinterpret_cast<HDEV>(0x2468);
const GRealPoint kUnscaled(GReal(1.0f), GReal(1.0f));

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct HeightCase {
  const char* name;
  LONG width, height;
  ULONG bpp;
  int singleBand;
  LONG bandHeight;
  int banding;
};

class BandHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(BandHeight, IsAThirdOfThePageInMultiplesOf16Rows) {
  const HeightCase& c = GetParam();
  LONG height = -1;
  int banding = -1;
  GBandManagerNT::ComputeBandHeight(c.width, c.height, c.bpp, c.singleBand, &height, &banding);
  EXPECT_EQ(height, c.bandHeight) << c.name;
  EXPECT_EQ(banding, c.banding) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, BandHeight,
                         ::testing::Values(
                             // 7016 x 620 / 3 / 620 = 2338, down to 2336.
                             HeightCase{"A4 600 dpi 1 bpp", 4960, 7016, 1, 0, 2336, 1},
                             // Rows of 4960 bytes: 7016 / 3 = 2338 again.
                             HeightCase{"A4 600 dpi 8 bpp", 4960, 7016, 8, 0, 2336, 1},
                             // Letter: 6600 / 3 = 2200, down to 2192.
                             HeightCase{"Letter 600 dpi 24 bpp", 5100, 6600, 24, 0, 2192, 1},
                             HeightCase{"single band", 4960, 7016, 1, 1, 7016, 0},
                             // A third of 40 rows is less than one multiple of 16: one band, never a band of 0 rows.
                             HeightCase{"short page", 100, 40, 1, 0, 40, 0},
                             HeightCase{"empty page", 0, 0, 1, 0, 0, 0}));

TEST(BandManager, A4At600DpiBandsInFourBandsWithTheirOrigins) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{4960, 7016}, BMF_1BPP, 0);
  EXPECT_EQ(bands.IsBandingNeeded(), 1);
  EXPECT_EQ(bands.GetBandHeight(), 2336);
  EXPECT_EQ(bands.GetBandCount(), 4u);

  EXPECT_EQ(bands.BeginPage(kUnscaled), kBandContinue);
  ASSERT_NE(bands.GetBandSurface(), nullptr);
  EXPECT_EQ(bands.GetBandSurface()->sizlBitmap.cx, 4960);
  EXPECT_EQ(bands.GetBandSurface()->sizlBitmap.cy, 2336 + 10);

  struct Step {
    int32_t code;
    LONG originY;
  };
  // StartBanding, then NextBand until the last band is done.
  const Step steps[] = {
      {kBandFirstStarted, 0}, {kBandContinue, 2336}, {kBandContinue, 4672}, {kBandContinue, 7008}, {kBandLastDone, -1}};
  for (const Step& step : steps) {
    POINTL origin = {99, 99};
    EXPECT_EQ(bands.NextBand(&origin, kUnscaled), step.code);
    EXPECT_EQ(origin.x, step.code == kBandLastDone ? -1 : 0);
    EXPECT_EQ(origin.y, step.originY);
  }
  EXPECT_EQ(bands.GetBandIndex(), 0u);

  ASSERT_EQ(sink.sent.size(), 4u);
  const RECTL targets[] = {{0, 0, 4960, 2336}, {0, 2336, 4960, 4672}, {0, 4672, 4960, 7008}, {0, 7008, 4960, 7016}};
  for (size_t i = 0; i < 4; ++i) {
    const SentBand& band = sink.sent[i];
    EXPECT_TRUE(SameRect(band.target, targets[i])) << "band " << i;
    EXPECT_TRUE(SameRect(band.clipBounds, targets[i])) << "band " << i;
    EXPECT_EQ(band.clipComplexity, DC_RECT);
    EXPECT_EQ(band.rop4, 0x8888u);
    EXPECT_EQ(band.sourcePoint.x, 0);
    EXPECT_EQ(band.sourcePoint.y, 0);
    EXPECT_EQ(band.source, bands.GetBandSurface());
    EXPECT_EQ(band.sourceFormat, BMF_1BPP);
    EXPECT_TRUE(band.topDown);
    EXPECT_EQ(band.firstByte, 0xFF) << "an erased 1 bpp band is white";
    EXPECT_EQ(band.xlateFlags, XO_TABLE);
    EXPECT_EQ(band.srcType, USHORT(PAL_RGB));
    EXPECT_EQ(band.dstType, USHORT(PAL_RGB));
    EXPECT_EQ(band.table, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
  }
  // The band rectangle is back to the bitmap's after each send.
  EXPECT_TRUE(SameRect(bands.GetBandRect(), RECTL{0, 0, 4960, 2336}));
}

TEST(BandManager, EightBitBandsTranslateThroughTheGreyRampAndAreErasedWhiteEachBand) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{64, 96}, BMF_8BPP, 0);
  EXPECT_EQ(bands.GetBandHeight(), 32);
  bands.BeginPage(kUnscaled);
  POINTL origin;
  bands.NextBand(&origin, kUnscaled);
  // Draw into the band; the next band must start white again.
  *static_cast<uint8_t*>(bands.GetBandSurface()->pvScan0) = 0x00;
  bands.NextBand(&origin, kUnscaled);
  EXPECT_EQ(*static_cast<uint8_t*>(bands.GetBandSurface()->pvScan0), 0xFF);
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].firstByte, 0x00) << "the band was sent as drawn";
  ASSERT_EQ(sink.sent[0].table.size(), 256u);
  EXPECT_EQ(sink.sent[0].table[0], 0x000000u);
  EXPECT_EQ(sink.sent[0].table[1], 0x010101u);
  EXPECT_EQ(sink.sent[0].table[255], 0xFFFFFFu);
}

TEST(BandManager, SingleBandPageIsSentWholeAtThePageEnd) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{4960, 7016}, BMF_1BPP, 1);
  EXPECT_EQ(bands.IsBandingNeeded(), 0);
  EXPECT_EQ(bands.GetBandCount(), 1u);
  EXPECT_EQ(bands.BeginPage(kUnscaled), kBandFirstStarted);
  EXPECT_EQ(bands.IsPending(), 1);
  EXPECT_TRUE(sink.sent.empty());
  EXPECT_EQ(bands.FlushPage(), kBandLastDone);
  EXPECT_EQ(bands.IsPending(), 0);
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_TRUE(SameRect(sink.sent[0].target, RECTL{0, 0, 4960, 7016}));
  EXPECT_EQ(bands.FlushPage(), kBandContinue) << "nothing pending any more";
  EXPECT_EQ(sink.sent.size(), 1u);
}

// Text over a band of "Send Graphics as Raster": what the band holds under the text goes first,
// cut to the band, and is erased so that it does not go again with the band; white goes nowhere.
// The text itself goes on the band that holds its last row.
TEST(BandManager, TextTakesTheRasterBeneathItFirstAndGoesOnTheBandOfItsLastRow) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{64, 96}, BMF_8BPP, 0);
  ASSERT_EQ(bands.GetBandHeight(), 32);
  ASSERT_EQ(bands.GetBandCount(), 3u);
  bands.BeginPage(kUnscaled);
  POINTL origin;
  bands.NextBand(&origin, kUnscaled);
  SURFOBJ* band = bands.GetBandSurface();
  ASSERT_NE(band, nullptr);
  auto pixel = [&](LONG x, LONG y) -> uint8_t& { return static_cast<uint8_t*>(band->pvScan0)[y * band->lDelta + x]; };
  EXPECT_EQ(bands.GetBandOrigin().y, 0);
  pixel(10, 12) = 0x40;
  pixel(9, 30) = 0x20;
  bands.SendUnder(RECTL{30, 0, 40, 8});
  EXPECT_TRUE(sink.sent.empty()) << "only white under the text";
  bands.SendUnder(RECTL{8, 8, 24, 20});
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_TRUE(SameRect(sink.sent[0].target, RECTL{8, 8, 24, 20}));
  EXPECT_TRUE(SameRect(sink.sent[0].clipBounds, RECTL{8, 8, 24, 20}));
  EXPECT_EQ(sink.sent[0].sourcePoint.x, 8);
  EXPECT_EQ(sink.sent[0].sourcePoint.y, 8);
  EXPECT_EQ(sink.sent[0].rop4, 0x8888u);
  EXPECT_EQ(pixel(10, 12), 0xFF) << "sent under the text, then erased";
  // A text reaching below the band takes the band's part only.
  bands.SendUnder(RECTL{8, 28, 24, 40});
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_TRUE(SameRect(sink.sent[1].target, RECTL{8, 28, 24, 32}));
  EXPECT_TRUE(SameRect(bands.GetBandRect(), RECTL{0, 0, 64, 32}));

  // The same call rectangle on each band GDI draws, in that band's coordinates.
  struct Place {
    RECTL text;
    int holds[3];  // on bands 1, 2 and 3
  };
  const Place places[] = {
      {{0, 10, 8, 20}, {1, 1, 1}},   // within the band
      {{0, 20, 8, 40}, {0, 0, 1}},   // its last row below the band: on the last band, beyond the page
      {{0, -20, 8, 0}, {1, 0, 0}},   // above the band: above the page on band 1
      {{0, 90, 8, 100}, {0, 0, 1}},  // far below
  };
  for (uint32_t index = 1; index <= 3; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(bands.GetBandIndex(), index);
    for (const Place& place : places) {
      EXPECT_EQ(bands.HoldsLastRowOf(place.text), place.holds[index - 1]) << place.text.top;
    }
    if (index == 2) {
      // What goes under a text of band 2 lands at the band's place on the page.
      EXPECT_EQ(bands.GetBandOrigin().y, 32);
      pixel(1, 1) = 0x10;
      bands.SendUnder(RECTL{0, 0, 8, 8});
      ASSERT_EQ(sink.sent.size(), 4u);  // band 1 went between
      EXPECT_TRUE(SameRect(sink.sent[3].target, RECTL{0, 32, 8, 40}));
      EXPECT_EQ(sink.sent[3].sourcePoint.y, 0);
    }
    if (index < 3) bands.NextBand(&origin, kUnscaled);
  }
}

// A reduced page (N-up): GDI draws each band from an origin that is the band's top scaled back
// and cut to a whole pixel, so the same text has a bottom in each band's coordinates that
// scales to a slightly different row.  Whatever its bottom, a text goes on exactly one band,
// the one that holds its last row on the page; before, a last row on a band's border fell
// between the two bands and the text was never sent.
TEST(BandManager, AScaledTextGoesOnExactlyOneBandWhereverItsLastRowFalls) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{64, 300}, BMF_8BPP, 0);
  const GRealPoint scale(GReal(0.43f), GReal(0.43f));
  bands.BeginPage(scale);
  POINTL origin = {0, 0};
  ASSERT_EQ(bands.NextBand(&origin, scale), kBandFirstStarted);
  // 300 x 0.43 = 129 rows in bands of 32 (a third of them, down to a multiple of 16): 5 bands,
  // whose GDI origins 74, 148, 223 and 297 are cut from 74.4, 148.8, 223.3 and 297.7.  From 148
  // to 223 is 75 pixels, 32.25 rows: band 3's coordinates put a bottom of 225 on row 33.1 (past
  // its last row), band 4's on row 0.9 (above its first).
  ASSERT_EQ(bands.GetBandHeight(), 32);
  ASSERT_EQ(bands.GetBandCount(), 5u);
  constexpr LONG kPageRows = 300;
  std::vector<int> holders(kPageRows + 40, 0);
  std::vector<uint32_t> holder(kPageRows + 40, 0);
  const LONG origins[] = {0, 74, 148, 223, 297};
  for (uint32_t index = 1; index <= 5; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(bands.GetBandIndex(), index);
    ASSERT_EQ(origin.y, origins[index - 1]);
    // Bottoms (exclusive, page pixels) from the page's top to beyond its end, in this band's
    // coordinates as GDI passes them.
    for (LONG bottom = 1; bottom < LONG(holders.size()); ++bottom) {
      const RECTL text = {0, bottom - 20 - origin.y, 8, bottom - origin.y};
      if (bands.HoldsLastRowOf(text)) {
        ++holders[size_t(bottom)];
        holder[size_t(bottom)] = index;
      }
    }
    bands.NextBand(&origin, scale);
  }
  for (LONG bottom = 1; bottom < LONG(holders.size()); ++bottom) {
    EXPECT_EQ(holders[size_t(bottom)], 1) << "bottom " << bottom;
  }
  // On the page a bottom of 225 is row 96.75: the last row is 95, band 3's last; 226 (97.2)
  // ends on row 96, band 4's first.
  EXPECT_EQ(holder[225], 3u);
  EXPECT_EQ(holder[226], 4u);
  EXPECT_EQ(holder[10], 1u);
  // Bottoms beyond the page go on the last band.
  EXPECT_EQ(holder[kPageRows + 30], 5u);
}

// Texts kept over the bands: none larger than half the page, and at most a page's area of them on
// a page (each counted within the page); the calls after go into the band as raster.  Each band's
// round answers alike for the same calls, as GDI plays them again for every band.
TEST(BandManager, APageKeepsTextsOfAtMostItsAreaAndNoneOfMoreThanHalfOfIt) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{64, 96}, BMF_8BPP, 0);  // 6,144 pixels
  ASSERT_EQ(bands.GetBandCount(), 3u);
  bands.BeginPage(kUnscaled);
  struct Call {
    RECTL text;
    bool kept;
  };
  const Call calls[] = {
      {{0, 0, 64, 40}, true},           // 2,560
      {{0, 0, 64, 60}, false},          // 3,840: more than half the page
      {{-500, -500, 500, 500}, false},  // the whole page, counted within it
      {{0, 50, 64, 98}, true},          // 3,072, half the page: 5,632 kept
      {{0, 0, 32, 32}, false},          // 1,024 more would pass the page's area
      {{10, 10, 10, 40}, true},         // empty
      {{0, 0, 8, 64}, true},            // 512: 6,144, the page's area
      {{0, 0, 1, 1}, false},
  };
  POINTL origin;
  for (int band = 1; band <= 3; ++band) {
    SCOPED_TRACE(band);
    bands.NextBand(&origin, kUnscaled);
    // The same rectangles as GDI moves them into this band.
    for (const Call& call : calls) {
      const RECTL moved = {call.text.left, call.text.top - origin.y, call.text.right, call.text.bottom - origin.y};
      EXPECT_EQ(bands.KeepsTextOf(moved), call.kept) << call.text.right << " x " << call.text.bottom;
    }
  }
}

TEST(BandManager, HalfScaleHalvesTheBitmapAndScalesOriginsBack) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{4960, 7016}, BMF_1BPP, 0);
  GRealPoint half(GReal(0.5f), GReal(0.5f));
  EXPECT_EQ(bands.BeginPage(half), kBandContinue);
  EXPECT_EQ(bands.GetBitmapSize().cx, 2480);
  EXPECT_EQ(bands.GetBitmapSize().cy, 3508);
  // 3508 / 3 = 1169, down to 1168; four bands (the last of 4 rows).
  EXPECT_EQ(bands.GetBandHeight(), 1168);
  EXPECT_EQ(bands.GetBandCount(), 4u);
  POINTL origin;
  bands.NextBand(&origin, half);
  bands.NextBand(&origin, half);
  EXPECT_EQ(origin.y, 2336) << "1168 rows of the band bitmap are 2336 rows of the page";
  RECTL rect = {10, 20, 30, 40};
  EXPECT_EQ(bands.ScaleRect(&rect), 1);
  EXPECT_TRUE(SameRect(rect, RECTL{5, 10, 15, 20}));
  bands.SuspendScaling();
  EXPECT_EQ(bands.IsScaling(), 0);
  bands.ResumeScaling();
  EXPECT_EQ(bands.IsScaling(), 1);
}

// The surface is the paper while the page is its printable area (here A4 at 600 dpi less
// 100-dot margins, 4760 x 6816).  Reduced, the page's bands stop at its printable edge, half of
// it at half size: what lies beyond on the surface is drawing past the page's edge, which the
// page printed whole would not show.  A band wholly past the edge is not sent.  At full size
// they stop at the page's printable edge too: on its own paper the printer's printable area ends
// there anyway, and put on a larger sheet the page leaves sheet beside it where the surface's
// margin would otherwise print.
TEST(BandManager, AReducedPagesBandsStopAtItsPrintableEdge) {
  struct Row {
    const char* what;
    float scale;
    std::vector<RECTL> targets;
  };
  const Row rows[] = {
      {"half size", 0.5f, {{0, 0, 2380, 1168}, {0, 1168, 2380, 2336}, {0, 2336, 2380, 3408}}},
      {"full size", 1.0f, {{0, 0, 4760, 2336}, {0, 2336, 4760, 4672}, {0, 4672, 4760, 6816}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingSink sink;
    GBandManagerNT bands;
    bands.Init(&sink, kDevice, SIZEL{4960, 7016}, BMF_1BPP, 0);
    bands.SetPrintableSize(SIZEL{4760, 6816});
    const GRealPoint scale(GReal(row.scale), GReal(row.scale));
    ASSERT_EQ(bands.BeginPage(scale), kBandContinue);
    POINTL origin;
    while (bands.NextBand(&origin, scale) != kBandLastDone) {
    }
    ASSERT_EQ(sink.sent.size(), row.targets.size());
    for (size_t i = 0; i < row.targets.size(); ++i) {
      EXPECT_TRUE(SameRect(sink.sent[i].target, row.targets[i])) << "band " << i;
      EXPECT_TRUE(SameRect(sink.sent[i].clipBounds, row.targets[i])) << "band " << i;
      EXPECT_EQ(sink.sent[i].sourcePoint.x, 0);
      EXPECT_EQ(sink.sent[i].sourcePoint.y, 0);
    }
  }
}

TEST(BandManager, ClipsOutsideTheBandDrawNothingAndClipsInsideAreRestored) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{100, 480}, BMF_8BPP, 0);
  bands.BeginPage(kUnscaled);
  POINTL origin;
  bands.NextBand(&origin, kUnscaled);
  ASSERT_EQ(bands.GetBandHeight(), 160);

  CLIPOBJ* none = nullptr;
  EXPECT_EQ(bands.ClipToBand(&none), 1);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(SameRect(none->rclBounds, RECTL{0, 0, 100, 160}));

  CLIPOBJ below{};
  below.iDComplexity = DC_RECT;
  below.rclBounds = RECTL{0, 200, 50, 300};
  CLIPOBJ* clip = &below;
  EXPECT_EQ(bands.ClipToBand(&clip), 0);

  CLIPOBJ partly{};
  partly.iDComplexity = DC_RECT;
  partly.rclBounds = RECTL{-5, 100, 500, 300};
  clip = &partly;
  EXPECT_EQ(bands.ClipToBand(&clip), 1);
  EXPECT_TRUE(SameRect(partly.rclBounds, RECTL{0, 100, 100, 160}));
  bands.EndCall();
  EXPECT_TRUE(SameRect(partly.rclBounds, RECTL{-5, 100, 500, 300}));
  EXPECT_EQ(partly.fjOptions, 0);

  RECTL rect = {90, 150, 200, 170};
  EXPECT_EQ(bands.ClampToBand(&rect), 1);
  EXPECT_TRUE(SameRect(rect, RECTL{90, 150, 100, 160}));
  RECTL outside = {0, 170, 10, 180};
  EXPECT_EQ(bands.ClampToBand(&outside), 0);
}

TEST(BandManager, DestroyLeavesNoSurfaceAndAFailedBitmapSendsNothing) {
  size_t before = EngHostLiveSurfaces();
  RecordingSink sink;
  {
    GBandManagerNT bands;
    bands.Init(&sink, kDevice, SIZEL{200, 300}, BMF_8BPP, 0);
    bands.BeginPage(kUnscaled);
    EXPECT_EQ(EngHostLiveSurfaces(), before + 1);
    bands.Destroy();
    EXPECT_EQ(EngHostLiveSurfaces(), before);
    bands.BeginPage(kUnscaled);
  }
  EXPECT_EQ(EngHostLiveSurfaces(), before) << "the destructor deletes the band bitmap";

  GBandManagerNT unbound;
  unbound.Init(&sink, nullptr, SIZEL{200, 300}, BMF_8BPP, 0);
  EXPECT_EQ(unbound.BeginPage(kUnscaled), kBandContinue);
  EXPECT_EQ(unbound.GetBandSurface(), nullptr) << "a bitmap that cannot be associated is not kept";
  POINTL origin;
  unbound.NextBand(&origin, kUnscaled);
  EXPECT_EQ(unbound.NextBand(&origin, kUnscaled), kBandContinue);
  EXPECT_TRUE(sink.sent.empty());
  EXPECT_EQ(EngHostLiveSurfaces(), before);
}

// The points of a path, record by record, with the record flags.
std::vector<std::pair<FLONG, std::vector<POINTFIX>>> Records(PATHOBJ* path) {
  std::vector<std::pair<FLONG, std::vector<POINTFIX>>> out;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count) out.emplace_back(data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count));
  }
  return out;
}

TEST(BandManager, ScaledPathKeepsFiguresAndIsDeletedAtTheEndOfTheCall) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{400, 400}, BMF_8BPP, 0);
  PATHOBJ* path = EngCreatePath();
  POINTFIX start = {160, 320};
  POINTFIX line[2] = {{480, 320}, {480, 640}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, start));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, line, 2));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  PATHOBJ* given = path;
  EXPECT_EQ(bands.ScalePath(&given), 0) << "nothing to scale at 1.0";
  EXPECT_EQ(given, path);

  bands.BeginPage(GRealPoint(GReal(0.5f), GReal(0.25f)));
  ASSERT_EQ(bands.ScalePath(&given), 1);
  ASSERT_NE(given, path);
  auto records = Records(given);
  std::vector<POINTFIX> points;
  FLONG flags = 0;
  for (auto& record : records) {
    flags |= record.first;
    points.insert(points.end(), record.second.begin(), record.second.end());
  }
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].x, 80);
  EXPECT_EQ(points[0].y, 80);
  EXPECT_EQ(points[1].x, 240);
  EXPECT_EQ(points[2].y, 160);
  EXPECT_NE(flags & PD_CLOSEFIGURE, 0u);
  EXPECT_NE(flags & PD_BEGINSUBPATH, 0u);
  bands.SuspendScaling();
  PATHOBJ* again = path;
  EXPECT_EQ(bands.ScalePath(&again), 0) << "suspended";
  bands.ResumeScaling();
  bands.EndCall();
  EngDeletePath(path);
}

TEST(BandManager, ClipPiecesOfAComplexClipAreMergedRowsWithinTheBand) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{100, 480}, BMF_8BPP, 0);
  bands.BeginPage(GRealPoint(GReal(0.5f), GReal(0.5f)));
  POINTL origin;
  bands.NextBand(&origin, GRealPoint(GReal(0.5f), GReal(0.5f)));
  // Bitmap 50 x 240, bands of 80 rows.
  ASSERT_EQ(bands.GetBandHeight(), 80);
  CLIPOBJ* clip = EngCreateClip();
  const RECTL region[] = {{0, 0, 20, 40}, {20, 0, 60, 40}, {80, 0, 100, 40}, {0, 100, 40, 140}, {0, 200, 100, 300}};
  ASSERT_TRUE(EngHostSetClipRegion(clip, region, 5));
  std::vector<RECTL> pieces;
  {
    GBandClipIterator it(bands, clip);
    while (CLIPOBJ* piece = it.Next()) {
      EXPECT_EQ(piece->iDComplexity, DC_RECT);
      pieces.push_back(piece->rclBounds);
    }
  }
  // Scaled by one half: the touching pair of the first row becomes one piece; the third row
  // starts at 100, below the first band.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(SameRect(pieces[0], RECTL{0, 0, 30, 20}));
  EXPECT_TRUE(SameRect(pieces[1], RECTL{40, 0, 50, 20}));
  EXPECT_TRUE(SameRect(pieces[2], RECTL{0, 50, 20, 70}));
  EngDeleteClip(clip);

  // Touching rectangles of different heights stay apart: one piece of both would cover what
  // neither covers.
  clip = EngCreateClip();
  const RECTL steps[] = {{0, 0, 20, 40}, {20, 0, 60, 80}};
  ASSERT_TRUE(EngHostSetClipRegion(clip, steps, 2));
  pieces.clear();
  {
    GBandClipIterator it(bands, clip);
    while (CLIPOBJ* piece = it.Next()) pieces.push_back(piece->rclBounds);
    EXPECT_FALSE(it.Failed());
  }
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(SameRect(pieces[0], RECTL{0, 0, 10, 20}));
  EXPECT_TRUE(SameRect(pieces[1], RECTL{10, 0, 30, 40}));
  EngDeleteClip(clip);

  GBandClipIterator trivial(bands, nullptr);
  CLIPOBJ* whole = trivial.Next();
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(SameRect(whole->rclBounds, RECTL{0, 0, 50, 80}));
  EXPECT_EQ(trivial.Next(), nullptr);
  bands.EndCall();
}

// Under a further clip of more runs than a stretch holds, the pieces come as several region
// clips, each of a stretch of rows below the last and of at most a stretch's runs, together
// exactly the pixels both clips hold; a clip of few runs comes whole, as one region clip.
TEST(BandManager, AFurtherClipOfManyRunsIsHandedOutAStretchOfRowsAtATime) {
  RecordingSink sink;
  GBandManagerNT bands;
  bands.Init(&sink, kDevice, SIZEL{640, 400}, BMF_1BPP, 1);
  bands.BeginPage(kUnscaled);
  POINTL origin;
  bands.NextBand(&origin, kUnscaled);
  const RECTL band = bands.GetBandRect();
  ASSERT_GE(band.right, 640);
  ASSERT_GE(band.bottom, 400);
  // 400 rows of 200 runs, each row's runs one pixel on from the row above's: no two rows join.
  auto region = std::make_shared<BandRegion>();
  std::vector<BandRegion::Run> runs;
  for (LONG y = 0; y < 400; ++y) {
    runs.clear();
    for (LONG x = y % 2; x + 1 < 600; x += 3) runs.push_back({x, x + 2});
    region->AddRows(y, y + 1, runs.data(), runs.size());
  }
  ASSERT_GT(region->RunCount(), GBandClipIterator::kStretchRuns);
  bands.SetFurtherClip(region);
  // GDI's clip: two boxes, one across the other's rows.
  CLIPOBJ* gdi = EngCreateClip();
  const RECTL boxes[] = {{10, 5, 300, 390}, {350, 100, 620, 200}};
  ASSERT_TRUE(EngHostSetClipRegion(gdi, boxes, 2));

  std::vector<std::vector<bool>> drawn(400, std::vector<bool>(640));
  int clips = 0;
  LONG below = 0;
  {
    GBandClipIterator it(bands, gdi);
    while (CLIPOBJ* clip = it.Next()) {
      ++clips;
      EXPECT_GE(clip->rclBounds.top, below) << "a stretch starts below the one before";
      below = clip->rclBounds.bottom;
      ULONG count = CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
      EXPECT_LE(count, GBandClipIterator::kStretchRuns);
      struct {
        ULONG c;
        RECTL rects[64];
      } batch;
      BOOL more = TRUE;
      while (more) {
        more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
        for (ULONG i = 0; i < batch.c; ++i) {
          const RECTL& r = batch.rects[i];
          for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
              EXPECT_FALSE(drawn[size_t(y)][size_t(x)]) << "pixel " << x << ", " << y << " twice";
              drawn[size_t(y)][size_t(x)] = true;
            }
          }
        }
      }
    }
    EXPECT_FALSE(it.Failed());
  }
  EXPECT_GT(clips, 1);
  int wrong = 0;
  for (LONG y = 0; y < 400; ++y) {
    for (LONG x = 0; x < 640; ++x) {
      const bool inBox = (x >= 10 && x < 300 && y >= 5 && y < 390) || (x >= 350 && x < 620 && y >= 100 && y < 200);
      const LONG start = x - (x - y % 2) % 3;
      const bool inRun = x >= y % 2 && (x - y % 2) % 3 < 2 && start + 1 < 600;
      wrong += drawn[size_t(y)][size_t(x)] != (inBox && inRun);
    }
  }
  EXPECT_EQ(wrong, 0);

  // Few runs: the one region clip of all the pieces.
  auto few = std::make_shared<BandRegion>();
  few->AddRows(0, 50, runs.data(), 10);
  bands.SetFurtherClip(few);
  {
    GBandClipIterator it(bands, gdi);
    CLIPOBJ* clip = it.Next();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(it.Next(), nullptr);
  }
  bands.ClearFurtherClip();
  EngDeleteClip(gdi);
  bands.EndCall();
}

}  // namespace
