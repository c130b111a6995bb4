// Scaled fonts: the unscaled answers, metrics scaled by their own axis, glyph images enlarged
// and reduced pixel by pixel with the placement scaled, factors that count as 1, and scaled
// images too large for the placement.
#include "engine/fonts/scaled_font.h"

#include "engine/fonts/bitmap_font.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// A bitmap implementation whose every glyph is the image and placement the test chose.
class FixedGlyphImp : public GBitmapFontImp {
 public:
  explicit FixedGlyphImp(const GFontInfo& info) : GBitmapFontImp(nullptr, info, GFontInstanceSpec()) {}
  // The placement is written before the image is looked at, so a test can give a placement with no
  // image. An empty image still yields a buffer object, of size 0, with the return value 0. The
  // glyph and the second argument are ignored: every call answers alike.
  uint32_t GetGlyphBitmap(uint16_t, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    ++calls;
    if (placement) *placement = glyphPlacement;
    if (image.empty()) {
      *buffer = new GByteBuffer(nullptr, 0, 1);
      return 0;
    }
    // Each call hands out a fresh copy, so a caller may free its buffer while the test keeps its
    // image for the next call.
    uint8_t* bytes = new uint8_t[image.size()];
    std::copy(image.begin(), image.end(), bytes);
    *buffer = new GByteBuffer(bytes, static_cast<uint32_t>(image.size()), 1);
    lastBuffer = *buffer;
    return static_cast<uint32_t>(image.size());
  }
  Bytes image;
  GGlyphBitmapPlacement glyphPlacement;
  // Kept for its address alone, to tell whether the font's buffer or a new one came back. Whoever
  // receives the buffer may have freed it, so don't read through this pointer.
  GByteBuffer* lastBuffer = nullptr;
  int calls = 0;
};

// rowBits is the stored row length in bits, padding included, while width is the glyph's own
// width. The two scale differently: rowBits follows the x factor, width stays.
GGlyphBitmapPlacement Placement(int16_t x, int16_t y, int16_t rowBits, int16_t rows, int16_t width) {
  GGlyphBitmapPlacement placement;
  placement.x = x;
  placement.y = y;
  placement.rowBits = rowBits;
  placement.rows = rows;
  placement.width = width;
  return placement;
}

// Pixels run from the high bit down: column 10 is in byte 1 under the mask 0x80 >> 2, which is
// 0x20.
bool Bit(const uint8_t* image, int rowBytes, int row, int column) {
  return image[row * rowBytes + column / 8] & (0x80 >> (column % 8));
}

// Members are initialised in the order they are declared, so imp_ must stand before font_, whose
// constructor takes it. The tests set the image and placement through imp_ and then ask a scaled
// font laid over font_.
class ScaledFontTest : public ::testing::Test {
 protected:
  ScaledFontTest() : imp_(new FixedGlyphImp(Info())), font_(imp_, nullptr) {}
  // Mostly odd metrics, so that halves show how results are rounded: 41 x 1.5 is 61.5 and must
  // come out as 61. The two resolutions differ, so an answer taken from the wrong axis would be
  // seen.
  static GFontInfo Info() {
    GFontInfo info;
    info.resolution = 600;
    info.xResolution = 300;
    info.ascent = 30;
    info.internalLeading = 5;
    info.externalLeading = 3;
    info.height = 41;
    info.averageWidth = 17;
    info.maxWidth = 51;
    info.firstChar = 32;
    info.lastChar = 126;
    info.faceName = "Scaled";
    info.weight = 400;
    return info;
  }
  fonttest::MetricsFactory factory_;
  FixedGlyphImp* imp_;
  GBitmapFont font_;
};

TEST_F(ScaledFontTest, FactorsThatCountAsOneGiveTheFontsOwnAnswers) {
  imp_->image = Bytes(8, 0x5A);
  imp_->glyphPlacement = Placement(-3, 7, 32, 2, 9);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  // Zero of either sign, negative values, NaN and both infinities must all be taken as 1. The
  // pairs put such values on both axes, so each axis has to be checked by itself.
  const float factors[][2] = {{0, 0}, {1, 1}, {-0.0f, 1}, {-2, -0.5f}, {nan, infinity}, {1, -infinity}};
  for (const auto& f : factors) {
    SCOPED_TRACE(testing::Message() << f[0] << " " << f[1]);
    GScaledFont scaled(&font_, GReal(f[0]), GReal(f[1]));
    EXPECT_EQ(scaled.GetXFactor(), GReal(1.0f));
    EXPECT_EQ(scaled.GetYFactor(), GReal(1.0f));
    EXPECT_EQ(scaled.GetHeight(), 41);
    GFontInfo info;
    scaled.GetInfo(info);
    EXPECT_TRUE(info == font_.GetInfo());
    GGlyphBitmapPlacement placement;
    GByteBuffer* buffer = nullptr;
    EXPECT_EQ(scaled.GetGlyphBitmap('A', 1, &placement, &buffer), 8u);
    // Frees the buffer at the end of each pass; buffer keeps its value, so the address can still
    // be compared below.
    std::unique_ptr<GByteBuffer> held(buffer);
    // The font's own buffer comes back, not a copy.
    EXPECT_EQ(buffer, imp_->lastBuffer);
    EXPECT_EQ(placement.x, -3);
    EXPECT_EQ(placement.rows, 2);
  }
  GScaledFont scaled(&font_, GReal(0.0f), GReal(0.0f));
  EXPECT_EQ(scaled.GetResolution(), 600);
  EXPECT_EQ(scaled.GetXResolution(), 300);
  EXPECT_EQ(scaled.GetFirstChar(), 32);
  EXPECT_EQ(scaled.GetLastChar(), 126);
  EXPECT_STREQ(scaled.GetFaceName().data(), "Scaled");
  EXPECT_EQ(scaled.GetDownloadRecord(), nullptr);
  int destroyed = 0;
  // The record is set after the scaled font was made, so the match below holds only if the scaled
  // font asks its font at each call and keeps no copy from construction.
  font_.SetDownloadRecord(new fonttest::CountedRecord(&destroyed));
  EXPECT_EQ(scaled.GetDownloadRecord(), font_.GetDownloadRecord());
}

TEST_F(ScaledFontTest, MetricsScaleByTheirOwnAxis) {
  const struct {
    float x, y;
    int16_t height, ascent, internalLeading, externalLeading, averageWidth, maxWidth;
  } cases[] = {
      // y 1.0 exactly leaves the vertical metrics; the widths still scale.
      {3.0f, 1.0f, 41, 30, 5, 3, 51, 153},
      {1.0f, 1.5f, 61, 45, 7, 4, 17, 51},
      {0.5f, 0.5f, 20, 15, 2, 1, 8, 25},
      // Extreme factors stop at the 16-bit ends.
      {1.0f, 1e9f, 32767, 32767, 32767, 32767, 17, 51},
  };
  // Fractions are cut off, not rounded: at 1.5 the internal leading 5 gives 7.5 and so 7; at 0.5
  // the maximum width 51 gives 25.5 and so 25.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    GScaledFont scaled(&font_, GReal(c.x), GReal(c.y));
    EXPECT_EQ(scaled.GetHeight(), c.height);
    GFontInfo info;
    scaled.GetInfo(info);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.ascent, c.ascent);
    EXPECT_EQ(info.internalLeading, c.internalLeading);
    EXPECT_EQ(info.externalLeading, c.externalLeading);
    EXPECT_EQ(info.averageWidth, c.averageWidth);
    EXPECT_EQ(info.maxWidth, c.maxWidth);
    // The rest is the font's.
    EXPECT_EQ(info.resolution, 600);
    EXPECT_EQ(info.weight, 400);
    // The factors show only in the metrics; the info's own scale field is not multiplied by them.
    EXPECT_EQ(info.scaleX, GReal(1.0f));
    EXPECT_STREQ(info.faceName.data(), "Scaled");
  }
}

TEST_F(ScaledFontTest, DoublingMakesEachPixelATwoByTwoBlock) {
  // 10 rows of 32 bits: row r has bit r and bit 31 - r set.
  Bytes image(40, 0);
  // Two crossing diagonals, so a shifted, swapped or mirrored row or column would show. Row 9 sets
  // bit 9 (byte 1, 0x40) and bit 22 (byte 2, 0x02).
  for (int r = 0; r < 10; ++r) {
    image[r * 4 + r / 8] |= static_cast<uint8_t>(0x80 >> (r % 8));
    image[r * 4 + (31 - r) / 8] |= static_cast<uint8_t>(0x80 >> ((31 - r) % 8));
  }
  imp_->image = image;
  imp_->glyphPlacement = Placement(-3, 7, 32, 10, 25);
  GScaledFont scaled(&font_, GReal(2.0f), GReal(2.0f));
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  // 20 rows of 64 bits, 8 bytes each, make 160.
  ASSERT_EQ(scaled.GetGlyphBitmap('A', 0, &placement, &buffer), 160u);
  std::unique_ptr<GByteBuffer> held(buffer);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetSize(), 160u);
  EXPECT_EQ(buffer->Owns(), 1);
  EXPECT_NE(buffer, imp_->lastBuffer);
  EXPECT_EQ(placement.x, -6);
  EXPECT_EQ(placement.y, 14);
  EXPECT_EQ(placement.rowBits, 64);
  EXPECT_EQ(placement.rows, 20);
  EXPECT_EQ(placement.width, 25);  // the glyph width stays
  for (int row = 0; row < 20; ++row) {
    for (int column = 0; column < 64; ++column) {
      const int r = row / 2;
      const int c = column / 2;
      // Halving the output position finds the source pixel: row 7, column 57 comes from row 3,
      // column 28, which is set because 31 - 3 is 28.
      EXPECT_EQ(Bit(buffer->GetData(), 8, row, column), c == r || c == 31 - r) << row << "," << column;
    }
  }
}

// A source pixel n covers the output from n times the factor to (n + 1) times it, both cut to
// whole pixels, and vanishes if they are equal. In "half", bits 4 to 7 of row 1 leave bits 2 and
// 3, hence 0x30. Offsets are cut towards zero: -9 halves to -4. Row lengths are filled up to a
// multiple of 32 bits, so 16 bits become 32.
TEST_F(ScaledFontTest, ReductionAndUnevenFactors) {
  const struct {
    const char* name;
    float x, y;
    Bytes image;
    GGlyphBitmapPlacement in;
    Bytes expected;
    GGlyphBitmapPlacement out;
  } cases[] = {
      // Rows 0 and 2 span nothing (0 to 0.5, 1.0 to 1.5); row 1 lands on row 0.  Columns halve.
      {"half",
       0.5f,
       0.5f,
       {0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       Placement(5, -9, 32, 3, 20),
       {0x30, 0, 0, 0},
       Placement(2, -4, 32, 1, 20)},
      // 40 bits x 1.5 is 60, a row of 64 bits and 8 bytes; rows stay.
      {"row of 40 bits",
       1.5f,
       1.0f,
       {0x80, 0, 0, 0, 0x01, 0, 0, 0},
       Placement(0, 1, 40, 1, 40),
       {0x80, 0, 0, 0, 0, 0, 0, 0x30},
       Placement(0, 1, 64, 1, 40)},
      // Three times as wide, rows unchanged: 1 0 1 becomes 111 000 111.
      {"x only",
       3.0f,
       1.0f,
       {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
       Placement(-1, 2, 32, 2, 3),
       {0xE3, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       Placement(-3, 2, 96, 2, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    imp_->image = c.image;
    imp_->glyphPlacement = c.in;
    GScaledFont scaled(&font_, GReal(c.x), GReal(c.y));
    GGlyphBitmapPlacement placement;
    GByteBuffer* buffer = nullptr;
    ASSERT_EQ(scaled.GetGlyphBitmap('A', 0, &placement, &buffer), c.expected.size());
    std::unique_ptr<GByteBuffer> held(buffer);
    ASSERT_NE(buffer, nullptr);
    // The whole buffer is compared, so the padding must be zero too, such as bits 60 to 63 of the
    // 40-bit case.
    EXPECT_EQ(Bytes(buffer->GetData(), buffer->GetData() + buffer->GetSize()), c.expected);
    EXPECT_EQ(placement.x, c.out.x);
    EXPECT_EQ(placement.y, c.out.y);
    EXPECT_EQ(placement.rowBits, c.out.rowBits);
    EXPECT_EQ(placement.rows, c.out.rows);
    EXPECT_EQ(placement.width, c.out.width);
  }
}

TEST_F(ScaledFontTest, NoImageAndImagesTooLargeForThePlacement) {
  // No image from the font: no buffer, 0, the placement still scaled.
  imp_->glyphPlacement = Placement(4, 6, 32, 3, 5);
  GScaledFont doubled(&font_, GReal(2.0f), GReal(2.0f));
  GGlyphBitmapPlacement placement;
  // Starts as a non-null value that is never followed, so the null check below passes only if the
  // call itself clears the pointer. The empty buffer object made by the implementation must not
  // reach the caller.
  GByteBuffer* buffer = reinterpret_cast<GByteBuffer*>(0x1);
  EXPECT_EQ(doubled.GetGlyphBitmap('A', 0, &placement, &buffer), 0u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(placement.x, 8);
  EXPECT_EQ(placement.rows, 6);
  EXPECT_EQ(placement.rowBits, 64);

  // Scaled past 0x7FFF pixels either way: nothing is made and the placement is 0.
  imp_->image = Bytes(4 * 300, 0xFF);
  // The first case is the control that still fits. In the last, one row becomes 4,000, which fits,
  // but the y offset 10 becomes 40,000, so the offset alone must cause the refusal.
  const struct {
    float x, y;
    GGlyphBitmapPlacement in;
  } large[] = {
      {200.0f, 1.0f, Placement(0, 0, 32, 300, 32)},   // 6400 bits a row fits ...
      {1100.0f, 1.0f, Placement(0, 0, 32, 300, 32)},  // ... 35200 does not
      {1.0f, 110.0f, Placement(0, 0, 32, 300, 32)},   // 33000 rows
      {1.0f, 4000.0f, Placement(0, 10, 32, 1, 32)},   // an offset past 16 bits
  };
  for (size_t i = 0; i < sizeof large / sizeof large[0]; ++i) {
    SCOPED_TRACE(i);
    imp_->glyphPlacement = large[i].in;
    GScaledFont scaled(&font_, GReal(large[i].x), GReal(large[i].y));
    // The placement is carried over from pass to pass: the first leaves 300 rows of 6,400 bits, so
    // the zeros expected in the second show that a refusal clears it.
    const uint32_t size = scaled.GetGlyphBitmap('A', 0, &placement, &buffer);
    std::unique_ptr<GByteBuffer> held(buffer);
    if (i == 0) {
      EXPECT_EQ(size, 800u * 300u);
      EXPECT_EQ(placement.rowBits, 6400);
      continue;
    }
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(placement.rows, 0);
    EXPECT_EQ(placement.rowBits, 0);
    EXPECT_EQ(placement.y, 0);
  }
}

}  // namespace
