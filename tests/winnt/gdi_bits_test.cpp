// Realised brushes and the bit-block transfers as the commands the NT device sends.
#include "tests/winnt/gdi_fixture.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/bitmap_implementation.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/hatch.h"
#include "engine/graphics/lzw.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/win32k/eng_debug.h"
#include "winnt/gdi_bits.h"
#include "winnt/gdi_brush.h"

#include <cstring>
#include <sstream>
#include <string>

namespace {

GDeviceNT* gRealizingDevice = nullptr;

BOOL RealizeThroughDevice(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo, ULONG hatch) {
  return gRealizingDevice->RealizeBrush(pbo, target, pattern, mask, xlo, hatch);
}

// An engine bitmap surface of the format, locked; its rows filled by the caller.
class Surface {
 public:
  Surface(LONG cx, LONG cy, ULONG format, FLONG fl) {
    bitmap_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr));
    so_ = bitmap_ ? EngLockSurface(bitmap_) : nullptr;
  }
  ~Surface() {
    if (so_) EngUnlockSurface(so_);
    if (bitmap_) EngDeleteSurface(bitmap_);
  }
  SURFOBJ* get() const { return so_; }
  uint8_t* Row(LONG y) const { return static_cast<uint8_t*>(so_->pvScan0) + y * so_->lDelta; }

 private:
  HSURF bitmap_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

class GdiBitsTest : public GdiDrawTest {
 protected:
  void SetUp() override {
    GdiDrawTest::SetUp();
    gRealizingDevice = device_.get();
    EngHostSetRealizeBrush(&RealizeThroughDevice);
  }
  void TearDown() override {
    EngHostSetRealizeBrush(nullptr);
    gRealizingDevice = nullptr;
  }
  GRasterGraphic* Raster(size_t index) {
    std::vector<GGraphic*> drawn = Drawn();
    return index < drawn.size() ? DynCast<GRasterGraphic>(drawn[index]) : nullptr;
  }
};

TEST_F(GdiBitsTest, RealisedHatchBrushRecord) {
  BrushPtr hatch(EngHostCreateHatchBrush(HS_CROSS, 0x000000, 0xFFFFFF, nullptr));
  const void* record = BRUSHOBJ_pvGetRbrush(hatch.get());
  ASSERT_NE(record, nullptr);
  // 0 pattern bytes + 2 colours x 4 + 31.
  const std::vector<uint8_t> expected = {
      'M',  'H',  'F',  'D',  39,   0,    0,    0,                 // signature, size
      2,    0,    4,    0,    1,    0,    0,    0,    0, 0, 0, 0,  // colours, kind HS_CROSS, 1 bpp, height, width, bits
      0,    0,    0,    0,                                         // not bottom-up
      0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,              // colour table
  };
  EXPECT_EQ(Bytes(record, expected.size()), expected);
  EXPECT_EQ(Bytes(static_cast<const uint8_t*>(record) + 35, 4), (std::vector<uint8_t>{'M', 'H', 'F', 'D'}));

  // The brush fills with the cross hatch.
  std::unique_ptr<GBrush> brush(MakeGdiBrush(hatch.get(), 0));
  auto* paint = DynCast<GRasterPaint>(brush->GetPaint());
  ASSERT_NE(paint, nullptr);
  GBitmap image = paint->GetBitmap();
  ASSERT_EQ(image.GetDataSize(), 8u);
  EXPECT_EQ(std::memcmp(image.GetData(), GHatchPattern::PatternBytes(kHatchCross), 8), 0);
}

TEST_F(GdiBitsTest, RealisedPatternBrushRecord) {
  Surface pattern(8, 2, BMF_1BPP, 0);  // bottom-up, rows of 4 bytes
  ASSERT_NE(pattern.get(), nullptr);
  pattern.Row(0)[0] = 0xF0;
  pattern.Row(1)[0] = 0x0F;
  const ULONG colours[2] = {0x112233, 0xFFFFFF};
  GdiXlatePtr xlo(EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_BGR, colours, 2));
  BrushPtr brush(EngHostCreatePatternBrush(pattern.get(), xlo.get(), nullptr));
  const uint8_t* record = static_cast<const uint8_t*>(BRUSHOBJ_pvGetRbrush(brush.get()));
  ASSERT_NE(record, nullptr);
  // 8 pattern bytes + 2 colours x 4 + 31 = 47.
  const std::vector<uint8_t> header = {
      'M', 'H', 'F', 'D', 47, 0, 0, 0, 2,    0,    6,    0,    1,    0,    2,    0,
      8,   0,   8,   0,   1,  0, 0, 0, 0x33, 0x22, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
  };
  EXPECT_EQ(Bytes(record, header.size()), header);
  // The bits as the surface holds them: the bottom row first.
  EXPECT_EQ(record[32], 0x0F);
  EXPECT_EQ(record[36], 0xF0);
  EXPECT_EQ(Bytes(record + 43, 4), (std::vector<uint8_t>{'M', 'H', 'F', 'D'}));

  std::unique_ptr<GPaint> paint(RealizedBrushToPaint(record));
  auto* raster = DynCast<GRasterPaint>(paint.get());
  ASSERT_NE(raster, nullptr);
  GBitmap image = raster->GetBitmap();
  EXPECT_EQ(image.IsBottomUp(), 1);
  EXPECT_EQ(image.GetBounds().right, 8);
  ASSERT_NE(image.GetPalette(), nullptr);
  auto* first = DynCast<GRGBColor>(image.GetPalette()->At(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRed(), 0x11);
  EXPECT_EQ(first->GetBlue(), 0x33);

  // A record whose closing signature was overwritten is not read.
  std::vector<uint8_t> broken(record, record + 47);
  broken[46] = 0;
  EXPECT_EQ(RealizedBrushToPaint(broken.data()), nullptr);
}

TEST_F(GdiBitsTest, BlacknessWithoutBrushIsABlackRectangle) {
  RECTL target{30, 40, 10, 20};
  EXPECT_TRUE(device_->BitBlt(nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0));
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  auto* rect = DynCast<GRectangleGraphic>(drawn[0]);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetBounds().left, 10);
  EXPECT_EQ(rect->GetBounds().bottom, 40);
  GGraphicBundle* bundle = BundleOf(rect);
  auto* paint = DynCast<GColorPaint>(bundle->GetBrush()->GetPaint());
  ASSERT_NE(paint, nullptr);
  auto* colour = DynCast<GRGBColor>(paint->GetColor());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->GetRed() | colour->GetGreen() | colour->GetBlue(), 0);
  EXPECT_EQ(colour->GetAlpha(), 255);
  EXPECT_EQ(bundle->GetRasterOperation()->GetRop(), 0);
  EXPECT_EQ(bundle->GetRasterOperation()->GetRopKind(), kRopForeBack);
}

TEST_F(GdiBitsTest, MirroredStretch) {
  Surface source(4, 2, BMF_8BPP, BMF_TOPDOWN);
  ASSERT_NE(source.get(), nullptr);
  const uint8_t rows[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  std::memcpy(source.Row(0), rows[0], 4);
  std::memcpy(source.Row(1), rows[1], 4);
  RECTL destination{400, 0, 0, 100};  // right of left: mirrored
  RECTL sourceRect{0, 0, 1, 2};       // the leftmost column
  EXPECT_TRUE(device_->StretchBlt(source.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &destination, &sourceRect,
                                  nullptr, COLORONCOLOR));
  GRasterGraphic* raster = Raster(0);
  ASSERT_NE(raster, nullptr);
  GBitmap bitmap = raster->GetBitmap();
  ASSERT_NE(bitmap.GetData(), nullptr);
  EXPECT_EQ(Bytes(bitmap.GetData(), 4), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(Bytes(bitmap.GetData() + 4, 4), (std::vector<uint8_t>{8, 7, 6, 5}));
  EXPECT_EQ(bitmap.IsBottomUp(), 0);
  // The leftmost source column now lies at the right of the mirrored image.
  EXPECT_EQ(raster->GetSourceRect().left, 3);
  EXPECT_EQ(raster->GetSourceRect().right, 4);
  EXPECT_EQ(raster->GetDestinationRect().left, 0);
  EXPECT_EQ(raster->GetDestinationRect().right, 400);
  EXPECT_EQ(BundleOf(raster)->GetRasterOperation()->GetRop(), 0xCCCC);
}

TEST_F(GdiBitsTest, SameSourceTwiceIsOneBitmapUntilItsPixelsChange) {
  Surface source(16, 4, BMF_1BPP, 0);
  ASSERT_NE(source.get(), nullptr);
  ASSERT_NE(source.get()->iUniq, 0u);
  source.Row(0)[0] = 0x81;
  const ULONG colours[2] = {0x000000, 0xFFFFFF};
  GdiXlatePtr xlo(EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_BGR, colours, 2));
  RECTL target{0, 0, 16, 4};
  POINTL origin{0, 0};
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(device_->BitBlt(source.get(), nullptr, nullptr, xlo.get(), &target, &origin, nullptr, nullptr, nullptr,
                                0xCCCC));
  }
  // Drawn into without a new iUniq, as the engine's drawing functions do.
  source.Row(3)[1] = 0xFF;
  EXPECT_TRUE(
      device_->BitBlt(source.get(), nullptr, nullptr, xlo.get(), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  ASSERT_NE(Raster(2), nullptr);
  EXPECT_EQ(Raster(0)->GetBitmap().GetImp(), Raster(1)->GetBitmap().GetImp());
  EXPECT_NE(Raster(1)->GetBitmap().GetImp(), Raster(2)->GetBitmap().GetImp());
  // Kept past the page's calls, the bitmaps never point into GDI's bits.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Raster(i)->GetBitmap().GetImp()->OwnsData()) << i;
    EXPECT_NE(Raster(i)->GetBitmap().GetData(), source.get()->pvBits) << i;
  }
  ASSERT_NE(Raster(0)->GetBitmap().GetPalette(), nullptr);
  EXPECT_EQ(Raster(0)->GetBitmap().GetPalette()->Count(), 2u);
  EXPECT_EQ(BundleOf(Raster(0))->GetRasterOperation()->GetRop(), 0xCCCC);
}

TEST_F(GdiBitsTest, HeldTransferOfASourceWithoutIdGetsItsOwnPixels) {
  Surface source(8, 2, BMF_8BPP, 0);
  ASSERT_NE(source.get(), nullptr);
  source.Row(0)[0] = 7;
  source.get()->iUniq = 0;  // never cached
  RECTL target{0, 0, 8, 2};
  POINTL origin{0, 0};
  EXPECT_TRUE(device_->CopyBits(source.get(), nullptr, nullptr, &target, &origin));
  GRasterGraphic* raster = Raster(0);
  ASSERT_NE(raster, nullptr);
  GBitmap bitmap = raster->GetBitmap();
  EXPECT_TRUE(bitmap.GetImp()->OwnsData());
  EXPECT_NE(bitmap.GetData(), source.get()->pvBits);
  // Bottom-up as the surface: its top row is the last in memory.
  EXPECT_EQ(bitmap.IsBottomUp(), 1);
  EXPECT_EQ(bitmap.GetData()[8], 7);
  EXPECT_EQ(BundleOf(raster)->GetRasterOperation()->GetRop(), 0xCCCC);
}

// A source the device cannot read is refused with an error, never answered as drawn: GDI then
// draws it another way.  An empty source has nothing to draw.
TEST_F(GdiBitsTest, OversizeOrUnreadableSourcesAreRefusedAndEmptyOnesDrawNothing) {
  SURFOBJ wide{};
  wide.sizlBitmap = SIZEL{40000, 1};
  wide.iBitmapFormat = BMF_8BPP;
  SURFOBJ unknown{};
  uint8_t bits[4] = {};
  unknown.sizlBitmap = SIZEL{1, 1};
  unknown.iBitmapFormat = 9;  // no format GDI has
  unknown.pvBits = unknown.pvScan0 = bits;
  unknown.lDelta = 4;
  unknown.cjBits = 4;
  RECTL target{0, 0, 1, 1};
  POINTL origin{0, 0};
  SURFOBJ empty = unknown;
  empty.iBitmapFormat = BMF_8BPP;
  empty.sizlBitmap = SIZEL{0, 1};
  RECTL source{0, 0, 1, 1};
  for (SURFOBJ* refused : {&wide, &unknown}) {
    EngSetLastError(0);
    EXPECT_FALSE(
        device_->BitBlt(refused, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(EngGetLastError(), ERROR_NOT_SUPPORTED);
    EngSetLastError(0);
    EXPECT_FALSE(device_->StretchBlt(refused, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr,
                                     COLORONCOLOR));
    EXPECT_EQ(EngGetLastError(), ERROR_NOT_SUPPORTED);
    EngSetLastError(0);
    EXPECT_FALSE(device_->CopyBits(refused, nullptr, nullptr, &target, &origin));
    EXPECT_EQ(EngGetLastError(), ERROR_NOT_SUPPORTED);
  }
  EngSetLastError(0);
  EXPECT_TRUE(device_->BitBlt(&empty, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(EngGetLastError(), 0u);
  EXPECT_TRUE(Drawn().empty());
}

// A run-length source reaches the printer as an 8-bpp top-down bitmap of its palette indices
// (the skipped pixels index 0) whose palette is the call's translation, entry for entry: the
// indices are not translated on the way.  Every transfer takes it.
TEST_F(GdiBitsTest, RunLengthSourcesBecomeEightBitIndexBitmapsWithTheCallsPalette) {
  // 3 x 2 RLE4, bottom row first: a run of three alternating 1 and 2; end of line; a delta of
  // 1 right, a run of two of index 15; end of bitmap.
  const uint8_t data[] = {0x03, 0x12, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x02, 0xFF, 0x00, 0x01};
  HBITMAP handle = EngHostCreateRunLengthBitmap(SIZEL{3, 2}, BMF_4RLE, data, sizeof data);
  ASSERT_NE(handle, nullptr);
  SURFOBJ* rle = EngLockSurface(handle);
  ASSERT_NE(rle, nullptr);
  ULONG colours[16] = {};
  for (ULONG i = 0; i < 16; ++i) colours[i] = i * 0x101010;
  GdiXlatePtr xlo(EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_BGR, colours, 16));
  RECTL target{0, 0, 3, 2};
  RECTL sourceRect{0, 0, 3, 2};
  POINTL origin{0, 0};
  const size_t surfaces = EngHostLiveSurfaces();
  EXPECT_TRUE(device_->BitBlt(rle, nullptr, nullptr, xlo.get(), &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_TRUE(device_->StretchBlt(rle, nullptr, nullptr, xlo.get(), nullptr, nullptr, &target, &sourceRect, nullptr,
                                  COLORONCOLOR));
  EXPECT_TRUE(device_->CopyBits(rle, nullptr, xlo.get(), &target, &origin));
  // The copies are gone with their calls.
  EXPECT_EQ(EngHostLiveSurfaces(), surfaces);
  for (size_t i = 0; i < 3; ++i) {
    GRasterGraphic* raster = Raster(i);
    ASSERT_NE(raster, nullptr) << i;
    GBitmap bitmap = raster->GetBitmap();
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 8) << i;
    EXPECT_EQ(bitmap.IsBottomUp(), 0) << i;
    ASSERT_NE(bitmap.GetData(), nullptr) << i;
    // Rows padded to 4 bytes, top row first.
    EXPECT_EQ(Bytes(bitmap.GetData(), 3), (std::vector<uint8_t>{0, 15, 15})) << i;
    EXPECT_EQ(Bytes(bitmap.GetData() + 4, 3), (std::vector<uint8_t>{1, 2, 1})) << i;
    const GPaletteTable* palette = bitmap.GetPalette();
    ASSERT_NE(palette, nullptr) << i;
    EXPECT_EQ(palette->Count(), 16u) << i;
  }
  EngUnlockSurface(rle);
  EXPECT_TRUE(EngDeleteSurface(handle));
}

}  // namespace

namespace {

class GdiStoredPageTest : public GdiBitsTest {
 protected:
  // A manual-duplex job drawn in bands.
  void SetUp() override {
    GdiBitsTest::SetUp();
    GAttributeComposite* settings = new GAttributeComposite(360);
    settings->AddChild(new GValueAttribute(int16_t(1), keys::document::kDuplex));
    settings->AddChild(new GValueAttribute(int16_t(1), keys::document::kPrintOnBack));
    device_->SetJobSettings(settings);
    device_->SetRenderMode(kRenderBandWhenNeeded);
  }
};

TEST_F(GdiStoredPageTest, ColourSourceIsCompressedGrey) {
  Surface source(32, 8, BMF_24BPP, BMF_TOPDOWN);
  ASSERT_NE(source.get(), nullptr);
  for (LONG y = 0; y < 8; ++y) std::memset(source.Row(y), y < 4 ? 0xFF : 0x00, 96);
  RECTL target{0, 0, 32, 8};
  POINTL origin{0, 0};
  EXPECT_TRUE(
      device_->BitBlt(source.get(), nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  GRasterGraphic* raster = Raster(0);
  ASSERT_NE(raster, nullptr);
  GBitmap bitmap = raster->GetBitmap();
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 8);
  ASSERT_EQ(bitmap.GetCompression(), kBitmapLzw);
  ASSERT_NE(bitmap.GetPalette(), nullptr);
  EXPECT_EQ(bitmap.GetPalette()->Count(), 256u);
  EXPECT_TRUE(bitmap.GetPalette()->IsGray());
  const uint8_t* data = bitmap.GetData();
  ASSERT_GT(bitmap.GetDataSize(), 4u);
  EXPECT_EQ(Bytes(data, 4), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));  // 32 x 8 rows
  EXPECT_LE(bitmap.GetDataSize(), 256u - 5u + 4u);
  std::istringstream packed(std::string(reinterpret_cast<const char*>(data) + 4, bitmap.GetDataSize() - 4));
  std::ostringstream rows;
  GLzwCodec codec;
  ASSERT_EQ(codec.Decompress(packed, rows), 1);
  std::string expected(128, '\xFF');
  expected.append(128, '\x00');
  EXPECT_EQ(rows.str(), expected);
}

TEST_F(GdiStoredPageTest, TinySourceStaysRaw) {
  Surface source(2, 1, BMF_24BPP, BMF_TOPDOWN);
  ASSERT_NE(source.get(), nullptr);
  std::memset(source.Row(0), 0xFF, 6);
  RECTL target{0, 0, 2, 1};
  POINTL origin{0, 0};
  EXPECT_TRUE(
      device_->BitBlt(source.get(), nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  GRasterGraphic* raster = Raster(0);
  ASSERT_NE(raster, nullptr);
  GBitmap bitmap = raster->GetBitmap();
  EXPECT_EQ(bitmap.GetCompression(), kBitmapUncompressed);
  ASSERT_EQ(bitmap.GetDataSize(), 4u);  // one row of two grey bytes padded to four
  EXPECT_EQ(bitmap.GetData()[0], 0xFF);
  EXPECT_EQ(bitmap.GetData()[1], 0xFF);
}

}  // namespace

namespace {

// A bitmap of the given rows (each `stride` bytes), owned by the bitmap.
GBitmap ColourBitmap(int16_t width, int16_t height, uint8_t bitsPerPixel, const std::vector<uint8_t>& rows) {
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = new uint8_t[rows.size()];
  std::memcpy(description.data, rows.data(), rows.size());
  description.dataSize = uint32_t(rows.size());
  description.rowAlignment = 4;
  description.bounds = GRect{0, 0, width, height};
  description.bitsPerPlane = bitsPerPixel;
  return GBitmap(description);
}

// A printer that prints colour keeps the colour of a held picture or band: 24-bit rows, blue,
// green, red as GDI's, padded to 4 bytes, kept raw for the held page's store; a 32-bit source
// comes out as the same three bytes a pixel.
TEST(StoredPageColourTest, ColourIsKeptAsTwentyFourBitRows) {
  // 5 pixels a row: 15 bytes of colour and one of padding.  Rows of red, then rows of blue.
  const uint8_t red[3] = {0x00, 0x00, 0xFE};
  const uint8_t blue[3] = {0xFE, 0x00, 0x00};
  std::vector<uint8_t> rows24, rows32;
  std::string expected;
  for (int y = 0; y < 8; ++y) {
    const uint8_t* colour = y < 4 ? red : blue;
    for (int x = 0; x < 5; ++x) {
      rows24.insert(rows24.end(), colour, colour + 3);
      rows32.insert(rows32.end(), colour, colour + 3);
      rows32.push_back(0);
      expected.append(reinterpret_cast<const char*>(colour), 3);
    }
    rows24.push_back(0);
    expected.push_back('\0');
  }
  for (uint8_t depth : {uint8_t(24), uint8_t(32)}) {
    SCOPED_TRACE(int(depth));
    const GBitmap source = ColourBitmap(5, 8, depth, depth == 24 ? rows24 : rows32);
    ASSERT_FALSE(source.IsNull());
    const GBitmap held = MakeStoredPageBitmap(source, StoredPageColour::kKeep);
    ASSERT_FALSE(held.IsNull());
    EXPECT_EQ(held.GetBitsPerPixel(), 24);
    EXPECT_EQ(held.GetBitsPerPlane(), 24);
    EXPECT_EQ(held.GetComponentOrder(), 0);
    EXPECT_EQ(held.GetPalette(), nullptr);
    EXPECT_EQ(held.GetBounds().right, 5);
    EXPECT_EQ(held.GetBounds().bottom, 8);
    // Kept raw: the held page's store codes its rows, as cheaply as it codes the grey ones.
    ASSERT_EQ(held.GetCompression(), kBitmapUncompressed);
    ASSERT_EQ(held.GetDataSize(), 128u);  // 8 rows of 16 bytes
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held.GetData()), 128), expected);
  }
}

// The grey choice keeps what a monochrome printer always had; a tiny colour source stays raw.
TEST(StoredPageColourTest, GreyChoiceAndTinyColourSources) {
  // Red (0, 0, 254) in blue-green-red order, two pixels, padded to 8 bytes.
  const GBitmap source = ColourBitmap(2, 1, 24, {0x00, 0x00, 0xFE, 0x00, 0x00, 0xFE, 0x00, 0x00});
  ASSERT_FALSE(source.IsNull());
  const GBitmap kept = MakeStoredPageBitmap(source, StoredPageColour::kKeep);
  ASSERT_FALSE(kept.IsNull());
  EXPECT_EQ(kept.GetBitsPerPixel(), 24);
  EXPECT_EQ(kept.GetCompression(), kBitmapUncompressed);
  ASSERT_EQ(kept.GetDataSize(), 8u);
  EXPECT_EQ(Bytes(kept.GetData(), 6), (std::vector<uint8_t>{0x00, 0x00, 0xFE, 0x00, 0x00, 0xFE}));

  const GBitmap grey = MakeStoredPageBitmap(source, StoredPageColour::kGrey);
  ASSERT_FALSE(grey.IsNull());
  EXPECT_EQ(grey.GetBitsPerPixel(), 8);
  ASSERT_NE(grey.GetPalette(), nullptr);
  EXPECT_TRUE(grey.GetPalette()->IsGray());
  ASSERT_EQ(grey.GetDataSize(), 4u);
  // Red 254 weighs 76/256 of the grey: (76 x 254 + 255) / 256 = 76.
  EXPECT_EQ(Bytes(grey.GetData(), 2), (std::vector<uint8_t>{76, 76}));
}

}  // namespace
