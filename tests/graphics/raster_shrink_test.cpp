// Pictures of every depth reduced to the pixels their destination covers: palette and grey
// pictures averaged through their colours, one-bit line art kept sharp, and boxes far larger
// than a few pixels still averaged exactly.
#include "engine/graphics/raster_graphic.h"
#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using bitmapfix::Bytes;

// Reduces the whole bitmap, drawn at its size, by `scale` each way.
GBitmap Shrunk(const GBitmapDescription& description, float scale) {
  const GBitmap original(description);
  const GRect bounds = original.GetBounds();
  GRasterGraphic graphic(original, bounds, bounds, GBitmap(), nullptr, 0);
  EXPECT_TRUE(ShrinkToDevice(graphic, GRealPoint(GReal(scale), GReal(scale))));
  return graphic.GetBitmap();
}

// Four indices a row, two rows: halved, the left box holds indices 0, 1, 1, 0 and the right
// one 2, 3, 3, 2.
const Bytes kEightBitIndices = {0, 1, 2, 3, 1, 0, 3, 2};
const Bytes kFourBitIndices = {0x01, 0x23, 0x10, 0x32};

// Through the palette a grey picture averages to grey levels (a ramp of 256 greys for its
// palette, none when its values were grey levels already) and a coloured one to colour; an
// index past the palette is black, as the raster pipeline reads it.
TEST(RasterShrink, PalettePicturesAverageThroughTheirColours) {
  const struct {
    const char* what;
    uint8_t bits;
    const Bytes& indices;
    std::vector<uint32_t> palette;  // none when empty
    uint8_t reducedBits;
    bool greyRamp;
    Bytes row;
  } cases[] = {
      {"grey palette", 8, kEightBitIndices, {0x000000, 0x646464, 0xC8C8C8, 0xFFFFFF}, 8, true, {50, 228}},
      {"coloured palette",
       8,
       kEightBitIndices,
       {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF},
       24,
       false,
       {128, 0, 128, 128, 255, 128}},
      {"indices past the palette", 8, kEightBitIndices, {0xFFFFFF, 0xFFFFFF}, 8, true, {255, 0}},
      {"grey levels without a palette", 8, kEightBitIndices, {}, 8, false, {1, 3}},
      {"four bits, coloured palette",
       4,
       kFourBitIndices,
       {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF},
       24,
       false,
       {128, 0, 128, 128, 255, 128}},
      // Sixteen levels, 17 apart.
      {"four bits without a palette", 4, kFourBitIndices, {}, 8, false, {9, 43}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GBitmapDescription d = bitmapfix::Describe(c.bits, 1, 4, 2, 1, c.indices);
    if (!c.palette.empty()) d.palette = bitmapfix::PaletteOf(c.palette);
    const GBitmap reduced = Shrunk(d, 0.5f);
    ASSERT_FALSE(reduced.IsNull());
    EXPECT_EQ(reduced.GetBitsPerPixel(), c.reducedBits);
    EXPECT_EQ(reduced.GetBounds().right, 2);
    EXPECT_EQ(reduced.GetBounds().bottom, 1);
    EXPECT_EQ(bitmapfix::Read(reduced, 0, 2, 0, kRowKindColor), c.row);
    const GPaletteTable* palette = reduced.GetPalette();
    EXPECT_EQ(palette != nullptr, c.greyRamp);
    if (palette && c.greyRamp) {
      ASSERT_EQ(palette->Count(), 256u);
      EXPECT_TRUE(palette->IsGray());
      const auto* entry = DynCast<GRGBColor>(palette->At(228));
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->GetRed(), 228);
    }
  }
}

// A one-bit picture keeps one bit a pixel, and a pixel takes the ink when any pixel of its box
// has it: a line one pixel wide stays a line, never a pale grey, however far it is reduced.
// The ink is the rarer value; at a tie, the darker.
TEST(RasterShrink, OneBitLinesStaySharp) {
  const struct {
    const char* what;
    int16_t width, height;
    Bytes rows;
    std::vector<uint32_t> palette;
    float scale;
    Bytes reduced;  // one byte a row
  } cases[] = {
      // A cross of black lines on white: a full row 1 and column 3.
      {"dark lines, halved", 8, 4, {0x10, 0xFF, 0x10, 0x10}, {0xFFFFFF, 0x000000}, 0.5f, {0xF0, 0x40}},
      // The same cross white on black: white is the rarer, so white is the ink.
      {"light lines, halved", 8, 4, {0xEF, 0x00, 0xEF, 0xEF}, {0xFFFFFF, 0x000000}, 0.5f, {0x00, 0xB0}},
      // Without a palette 0 is black: a black column 4 of nine, at a third.
      {"a third of a line", 9, 3, {0xF7, 0x80, 0xF7, 0x80, 0xF7, 0x80}, {}, 1.0f / 3, {0xA0}},
      {"a tie, black first", 2, 1, {0x40}, {0x000000, 0xFFFFFF}, 0.5f, {0x00}},
      {"a tie, black second", 2, 1, {0x40}, {0xFFFFFF, 0x000000}, 0.5f, {0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GBitmapDescription d = bitmapfix::Describe(1, 1, c.width, c.height, 1, c.rows);
    if (!c.palette.empty()) d.palette = bitmapfix::PaletteOf(c.palette);
    const GBitmap reduced = Shrunk(d, c.scale);
    ASSERT_FALSE(reduced.IsNull());
    EXPECT_EQ(reduced.GetBitsPerPixel(), 1);
    ASSERT_EQ(size_t(reduced.GetBounds().bottom), c.reduced.size());
    for (int32_t y = 0; y < int32_t(c.reduced.size()); ++y) {
      EXPECT_EQ(bitmapfix::Read(reduced, 0, reduced.GetBounds().right, y, kRowKindColor), Bytes{c.reduced[size_t(y)]})
          << "row " << y;
    }
    ASSERT_EQ(reduced.GetPalette() != nullptr, !c.palette.empty());
    if (!c.palette.empty()) {
      const std::unique_ptr<GPaletteTable> given(bitmapfix::PaletteOf(c.palette));
      EXPECT_TRUE(reduced.GetPalette()->IsEqualTo(given.get()));
    }
  }
}

// Rows stored last first are averaged in the picture's order: a picture of four rows whose
// bytes are 10, 20, 30 and 40 from the top, stored bottom-up, halves to 15 over 35.
TEST(RasterShrink, BottomUpRowsKeepThePicturesOrder) {
  for (uint8_t bits : {uint8_t(24), uint8_t(8)}) {
    SCOPED_TRACE(int(bits));
    const size_t rowBytes = bits / 8 * 2;
    Bytes stored;
    for (uint8_t value : {40, 30, 20, 10}) stored.insert(stored.end(), rowBytes, value);
    GBitmapDescription d = bitmapfix::Describe(bits, 1, 2, 4, 1, stored);
    d.bottomUp = 1;
    const GBitmap reduced = Shrunk(d, 0.5f);
    ASSERT_FALSE(reduced.IsNull());
    EXPECT_EQ(bitmapfix::Read(reduced, 0, 1, 0, kRowKindColor), Bytes(bits / 8, 15));
    EXPECT_EQ(bitmapfix::Read(reduced, 0, 1, 1, kRowKindColor), Bytes(bits / 8, 35));
  }
}

// Boxes of many pixels: a column of 300 white rows stays white (its sums pass 16 bits), and a
// box of 300 x 300 whose pixels are half 0 and half 1 rounds its mean of one half up.
TEST(RasterShrink, LargeBoxesAverageExactly) {
  const struct {
    const char* what;
    int16_t width, height;
    uint8_t first, second;  // the top half's bytes, the bottom half's
    float scale;
    Bytes pixel;
  } cases[] = {
      {"a tall white column", 1, 300, 255, 255, 1.0f / 300, {255, 255, 255}},
      {"half 0, half 1", 300, 300, 0, 1, 1.0f / 300, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t rowBytes = size_t(c.width) * 3;
    Bytes pixels(rowBytes * size_t(c.height), c.second);
    std::fill(pixels.begin(), pixels.begin() + long(rowBytes) * (c.height / 2), c.first);
    const GBitmap reduced = Shrunk(bitmapfix::Describe(24, 1, c.width, c.height, 1, pixels), c.scale);
    ASSERT_FALSE(reduced.IsNull());
    EXPECT_EQ(reduced.GetBounds().right, 1);
    EXPECT_EQ(reduced.GetBounds().bottom, 1);
    EXPECT_EQ(bitmapfix::Read(reduced, 0, 1, 0, kRowKindColor), c.pixel);
  }
}

}  // namespace
