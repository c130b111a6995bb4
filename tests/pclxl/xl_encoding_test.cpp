// The PCL XL image compression table and the photograph test on hand-made images.
#include "engine/pclxl/xl_encoding.h"

#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A 24-bit image whose pixel (x, y) is the grey or colour the function gives (0xRRGGBB),
// stored blue first as screen images are.
GBitmap Image24(int16_t width, int16_t height, const std::function<uint32_t(int, int)>& pixel) {
  bitmapfix::Bytes bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
      bytes.push_back(uint8_t(c >> 16));
    }
  }
  return GBitmap(bitmapfix::Describe(24, 1, width, height, 1, bytes));
}

uint32_t Grey(int value) { return uint32_t(value) * 0x010101u; }

TEST(XLEncoding, CompressionTable) {
  struct Row {
    int16_t compression;
    bool pattern;
    bool photograph;
    XLRowEncoder encoder;
    uint8_t mode;
  };
  const Row rows[] = {
      {1, false, false, XLRowEncoder::kPackBits, 1},   {2, false, false, XLRowEncoder::kPackBits, 1},
      {4, false, false, XLRowEncoder::kDeltaRow, 3},   {8, false, false, XLRowEncoder::kDeltaRow, 3},
      {16, false, false, XLRowEncoder::kDeltaRow, 3},  {512, false, true, XLRowEncoder::kJpeg, 2},
      {512, false, false, XLRowEncoder::kDeltaRow, 3}, {0, false, false, XLRowEncoder::kRaw, 0},
      {3, false, false, XLRowEncoder::kRaw, 0},        {-1, false, true, XLRowEncoder::kRaw, 0},
      {1, true, false, XLRowEncoder::kRaw, 0},         {512, true, true, XLRowEncoder::kRaw, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.compression << (row.pattern ? " pattern" : "")
                                    << (row.photograph ? " photograph" : ""));
    const XLImageEncoding encoding = XLEncodingFor(row.compression, row.pattern, row.photograph);
    EXPECT_EQ(encoding.encoder, row.encoder);
    EXPECT_EQ(encoding.compressMode, row.mode);
  }
}

TEST(XLEncoding, PhotographNeedsSizeAndTwentyFourBits) {
  const auto noise = [](int x, int y) { return uint32_t((x * 7919 + y * 104729) * 2654435761u); };
  const GBitmap large = Image24(200, 150, noise);
  EXPECT_TRUE(XLIsPhotograph(large, large.GetBounds(), 2));
  // The source rectangle, the image's sides and their sum each have a floor.
  EXPECT_FALSE(XLIsPhotograph(large, GRect{0, 0, 40, 150}, 2));
  EXPECT_FALSE(XLIsPhotograph(large, GRect{0, 0, 200, 40}, 2));
  EXPECT_TRUE(XLIsPhotograph(large, GRect{0, 0, 41, 41}, 2));
  const GBitmap narrow = Image24(40, 300, noise);
  EXPECT_FALSE(XLIsPhotograph(narrow, narrow.GetBounds(), 2));
  const GBitmap small = Image24(50, 50, noise);
  EXPECT_FALSE(XLIsPhotograph(small, small.GetBounds(), 2));
  const GBitmap eightBit(bitmapfix::Describe(8, 1, 200, 150, 1, bitmapfix::Bytes(200 * 150, 7)));
  EXPECT_FALSE(XLIsPhotograph(eightBit, eightBit.GetBounds(), 2));
  EXPECT_FALSE(XLIsPhotograph(GBitmap(), GRect{0, 0, 200, 150}, 2));
}

TEST(XLEncoding, HistogramOfNeighbourStepsDecidesInModeZero) {
  // Columns of black and white: every step is 255, so the counters of 224 to 255 pass 230 in
  // the first sampled row.
  const GBitmap stripes = Image24(200, 150, [](int x, int) { return x % 2 ? Grey(255) : Grey(0); });
  EXPECT_FALSE(XLIsPhotograph(stripes, stripes.GetBounds(), 0));
  // The same stripes say nothing when the mode is not 0.
  EXPECT_TRUE(XLIsPhotograph(stripes, stripes.GetBounds(), 2));
  const GBitmap gradient = Image24(200, 150, [](int x, int y) { return Grey((x + y) * 255 / 350); });
  EXPECT_TRUE(XLIsPhotograph(gradient, gradient.GetBounds(), 0));
  // A flat pure red has no step between pixels: a photograph.
  const GBitmap red = Image24(200, 150, [](int, int) { return 0xFF0000u; });
  EXPECT_TRUE(XLIsPhotograph(red, red.GetBounds(), 0));
  // Only sampled rows count: sharp steps on rows the sampling skips (every ninth of 150) do
  // not make a drawing, the same steps on row 0 and every ninth row do.
  const GBitmap hidden = Image24(200, 150, [](int x, int y) { return y % 9 && x % 2 ? Grey(255) : Grey(0); });
  EXPECT_TRUE(XLIsPhotograph(hidden, hidden.GetBounds(), 0));
  const GBitmap sampled = Image24(200, 150, [](int x, int y) { return y % 9 == 0 && x % 2 ? Grey(255) : Grey(0); });
  EXPECT_FALSE(XLIsPhotograph(sampled, sampled.GetBounds(), 0));
  // The counters add up over the sampled rows: 18 sharp steps a row reach 230 at the
  // thirteenth sampled row, 12 a row never do (204 over 17 rows).
  const GBitmap sparse = Image24(200, 150, [](int x, int) { return x < 6 && x % 2 ? Grey(255) : Grey(0); });
  EXPECT_FALSE(XLIsPhotograph(sparse, sparse.GetBounds(), 0));
  const GBitmap fewer = Image24(200, 150, [](int x, int) { return x < 4 && x % 2 ? Grey(255) : Grey(0); });
  EXPECT_TRUE(XLIsPhotograph(fewer, fewer.GetBounds(), 0));
}

}  // namespace
