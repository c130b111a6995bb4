// The bitmap row source in every row kind, and hostile requests through the whole pipeline:
// whatever rectangles an application gives, no stage writes past the row size it announced.
#include "engine/graphics/row_source.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/row_encoder.h"
#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

namespace {

using bitmapfix::Bytes;

// Reads the stage's next row and cuts the buffer to the length reported, so comparing the result
// checks length and content together. At the end of the rows the result is empty and length is 0.
// A status other than 0 is recorded as a failure and not tried again.
Bytes readOne(GRasterStage& stage, uint32_t& length) {
  Bytes buffer(stage.GetRowBytes() + 8, 0xCD);
  uint16_t index;
  uint8_t repeat, step;
  EXPECT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  buffer.resize(length);
  return buffer;
}

TEST(BitmapRowSource, RowKindsInvertWhereTheyShould) {
  // Two 24-bit pixels (blue, green, red): white and black.
  Bytes pixels = {255, 255, 255, 0, 0, 0};
  GBitmap colour(bitmapfix::Describe(24, 1, 2, 1, 1, pixels));
  struct Case {
    int32_t kind;
    // The depth of the rows the source gives out, not of the bitmap: the grey kinds turn 24 bits
    // into 8.
    uint8_t bits;
    Bytes row;
  };
  const Case cases[] = {
      {kRowKindGrey, 8, {255, 0}},
      {kRowKindGreyNegative, 8, {0, 255}},
      {kRowKindColor, 24, {255, 255, 255, 0, 0, 0}},
      {kRowKindGreyInverted, 8, {0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    GBitmapRowSource source(c.kind, GRect{0, 0, 2, 1}, colour);
    EXPECT_EQ(source.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(source.GetPalette(), nullptr);
    uint32_t length = 0;
    EXPECT_EQ(readOne(source, length), c.row);
    // Called for the length only: the bitmap has one row, so this read must find the end.
    readOne(source, length);
    EXPECT_EQ(length, 0u) << "one row only";
  }
}

TEST(BitmapRowSource, NegativeKindInvertsThePaletteNotThePixels) {
  GBitmapDescription d = bitmapfix::Describe(8, 1, 2, 1, 1, {0, 1});
  // The first entry has red 0x10 and blue 0x30, so the inverted palette must hold 239 and 207.
  d.palette = bitmapfix::PaletteOf({0x102030, 0xFFFFFF});
  GBitmap indexed(d);
  GBitmapRowSource source(kRowKindGreyNegative, GRect{0, 0, 2, 1}, indexed);
  GPaletteTable* palette = source.GetPalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->Count(), 2u);
  const GRGBColor* first = DynCast<GRGBColor>(palette->At(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRed(), 255 - 0x10);
  EXPECT_EQ(first->GetBlue(), 255 - 0x30);
  uint32_t length = 0;
  // The indices stay as stored. Inverting them as well would turn index 0 into 255, past a palette
  // of two entries.
  EXPECT_EQ(readOne(source, length), (Bytes{0, 1}));
  GBitmapRowSource plain(kRowKindGrey, GRect{0, 0, 2, 1}, indexed);
  // Without inversion the bitmap's own palette object is handed on, the same pointer and not a
  // copy.
  EXPECT_EQ(plain.GetPalette(), indexed.GetPalette());
}

TEST(BitmapRowSource, SkippingStopsAtTheEnd) {
  GBitmap grey(bitmapfix::Describe(8, 1, 1, 4, 1, {10, 11, 12, 13}));
  GBitmapRowSource source(kRowKindGrey, GRect{0, 0, 1, 4}, grey);
  source.SkipRows(2);
  uint32_t length = 0;
  EXPECT_EQ(readOne(source, length), Bytes{12});
  // Three of the four rows are used up, so the skip has to stop after the one that is left.
  source.SkipRows(100);
  readOne(source, length);
  EXPECT_EQ(length, 0u);
}

struct HostileCase {
  const char* what;
  GRect source;
  GRect destination;
  int32_t mode;
  // When false, the clip built from clipBounds is not handed to the pipeline.
  bool clip;
  GRect clipBounds;
};

TEST(RasterPipeline, HostileRectanglesStayInsideEveryBuffer) {
  const uint8_t thresholds[] = {100, 200, 50, 150};
  GDitherMatrix matrix(2, 2, thresholds, 600);
  // The huge page runs from -32768 to 32767, a width of 65535 that does not fit the 16 bits of a
  // coordinate, so sizes have to be computed in a wider type.
  const HostileCase cases[] = {
      {"inside-out source", {7, 5, 0, 0}, {0, 0, 10, 10}, 1, false, {}},
      {"inside-out destination", {0, 0, 7, 5}, {10, 10, 0, 0}, 1, false, {}},
      {"source far past the image", {-30000, -30000, 30000, 30000}, {0, 0, 9, 9}, 1, false, {}},
      {"one pixel to a huge page", {0, 0, 1, 1}, {-32768, -32768, 32767, 32767}, 1, true, {0, 0, 13, 3}},
      {"huge clip offset", {0, 0, 7, 5}, {-32768, 0, 32767, 40}, 0, true, {32700, 1, 32767, 30}},
      {"reduced with odd clip", {0, 0, 7, 5}, {3, 3, 6, 5}, 0, true, {4, 4, 5, 5}},
      {"mode 2 tiny", {0, 0, 7, 5}, {0, 0, 1, 1}, 2, false, {}},
  };
  Bytes pixels(8 * 5);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 29);
  for (const HostileCase& c : cases) {
    for (int32_t kind = 0; kind <= 4; ++kind) {
      SCOPED_TRACE(testing::Message() << c.what << ", kind " << kind);
      // Seven pixels of 4 bits take 28 bits, so 4 bytes a row and 20 bytes for the five rows.
      GBitmapDescription d = bitmapfix::Describe(4, 1, 7, 5, 1, Bytes(pixels.begin(), pixels.begin() + 20));
      // Sixteen entries, one for each value a 4-bit pixel can have.
      d.palette = bitmapfix::PaletteOf({0, 0x808080, 0xFFFFFF, 0x123456, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      GClipToSingleRectangle clip(c.clipBounds, kClipInside, kClipFillEvenOdd);
      // The request keeps pointers to this copy and to the clip, so both are declared before the
      // pipeline and outlive it. The height below is read from the copy once the pipeline is
      // built.
      GRect destination = c.destination;
      GRasterPipelineRequest request;
      request.source = c.source;
      request.destination = &destination;
      request.clip = c.clip ? &clip : nullptr;
      request.bitmap = GBitmap(d);
      request.rowKind = kind;
      request.scalingMode = c.mode;
      request.ditherMatrix = &matrix;
      // Padding to 4 bytes and inversion are asked for together, so the encoder has to change the
      // rows it gets.
      request.encoder = new GPackBitsRowEncoder(4, 1);
      GRasterPipelineBuilder pipeline(request);
      const uint32_t rowBytes = pipeline.GetRowBytes();
      // The 32 bytes past the announced size are a guard: a write there replaces 0xCD.
      Bytes buffer(rowBytes + 32, 0xCD);
      // The coordinates are promoted to int, so 32767 + 32768 gives 65535 without overflow. An
      // inside-out rectangle gives 0, and no row is read.
      int32_t height = std::max(0, destination.bottom - destination.top);
      int32_t covered = 0;
      // Enough rows to meet every stage, not the whole of a 65535-row page.
      for (int reads = 0; covered < height && reads < 300; ++reads) {
        uint16_t index;
        uint32_t length;
        uint8_t repeat, step;
        uint16_t status = pipeline.ReadRow(buffer.data(), index, length, repeat, step);
        if (status == kRasterRowBufferTooSmall) {
          buffer.assign(pipeline.GetRowBytes() + 32, 0xCD);
          // Tries again with a buffer of the new size and a fresh guard. The attempt counts
          // towards the 300 reads, so a stage that keeps refusing cannot hold the loop.
          continue;
        }
        ASSERT_EQ(status, 0);
        if (length == 0) break;
        ASSERT_LE(length, pipeline.GetRowBytes());
        // Checked apart from the length, since a stage could report a short row and still have
        // written past its size.
        for (size_t i = pipeline.GetRowBytes(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCD) << "byte " << i;
        // One read may stand for several rows: repeat 3 with step 1 covers 3. At least 1 is
        // counted, so a zero in either still moves the loop on.
        covered += std::max(1, repeat * step);
      }
    }
  }
}

}  // namespace
