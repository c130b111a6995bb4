// The raster row pipeline: vertical repeat counts and kept rows, horizontal scaling, clip
// shift and mask, dithering, the builder's choice of stages and the pass-through sink.
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/raster_sink.h"
#include "engine/graphics/row_clip.h"
#include "engine/graphics/row_encoder.h"
#include "engine/graphics/row_grey.h"
#include "engine/graphics/row_scale.h"
#include "engine/graphics/row_source.h"
#include "tests/graphics/fake_rows.h"
#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

using bitmapfix::Bytes;

constexpr RWClassID BoundsClipId = 31991;

// An inside clip with bounds, standing for the clip attributes of the graphics state.
class BoundsClip : public GClip {
 public:
  TRV_DECLARE_CLASS(BoundsClip);
  BoundsClip() = default;
  // With hasBounds false the clip still carries its rectangle but reports that it has none, which
  // lets a test tell the two conditions apart.
  BoundsClip(GRect bounds, int32_t region, bool hasBounds = true)
      : GClip(region, kClipFillEvenOdd, 0), bounds_(bounds), hasBounds_(hasBounds) {}
  bool GetBounds(GRect& bounds) const override {
    // The rectangle is written even when the result is false, so a caller has to go by the return
    // value and not by what it finds in bounds.
    bounds = bounds_;
    return hasBounds_;
  }
  GStatus SendToHandler(GPeripheral*) override { return 0; }

 private:
  GRect bounds_;
  bool hasBounds_ = false;
};
TRV_DEFINE_CLASS(BoundsClip, GClip);

// Rows whose first byte is their own number; skipping passes rows over as a bitmap does.
class NumberedRows : public GRasterStage {
 public:
  NumberedRows(int16_t width, uint8_t bits, int count, std::vector<uint8_t> repeats = {})
      : width_(width), bits_(bits), count_(count), repeats_(std::move(repeats)) {}
  // Gives the row at next_ and moves on by one. Past count_ it returns success with length 0 and
  // leaves next_ alone, so end of data is told by the length and not by the status. Rows without
  // an entry in repeats_ stand for one device row.
  uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    rowIndex = static_cast<uint16_t>(next_);
    repeatCount = next_ < int(repeats_.size()) ? repeats_[next_] : 1;
    rowStep = 1;
    length = 0;
    if (next_ >= count_) return 0;
    length = GetRowBytes();
    std::memset(buffer, 0, length);
    // Only the first byte differs from zero, and it is the row number modulo 256, so tests that
    // tell rows apart by it must stay below 257 rows.
    buffer[0] = static_cast<uint8_t>(next_++);
    return 0;
  }
  // The position is not held to count_: skipping past the end makes the following reads give
  // length 0.
  void SkipRows(uint32_t count) override { next_ += int(count); }
  // Bits are rounded up to whole bytes: 20 pixels of 1 bit give (20 + 7) / 8 = 3 bytes.
  uint32_t GetRowBytes() override { return (uint32_t(width_) * bits_ + 7) / 8; }
  void GetRectangle(GRect& out) override { out = GRect{0, 0, width_, int16_t(count_)}; }
  uint8_t GetBitsPerPixel() override { return bits_; }

 private:
  int16_t width_;
  uint8_t bits_;
  int count_;
  std::vector<uint8_t> repeats_;
  int next_ = 0;
};

// Rows whose first byte is their own number.
std::vector<Bytes> numberedRows(int count, size_t bytes = 1) {
  std::vector<Bytes> rows;
  for (int i = 0; i < count; ++i) {
    Bytes row(bytes, 0);
    row[0] = static_cast<uint8_t>(i);
    rows.push_back(row);
  }
  return rows;
}

// Three parallel lists with one entry for each row read: its repeat count, its first byte and the
// row index the stage reported.
struct ReadOut {
  std::vector<int> repeats;
  std::vector<int> firstBytes;
  std::vector<int> indexes;
};

// Reads rows as a consumer does: until the repeat counts cover the height.
ReadOut readRows(GRasterStage& stage, int height) {
  ReadOut out;
  Bytes buffer(stage.GetRowBytes() + 1);
  int covered = 0;
  while (covered < height) {
    uint16_t index = 0;
    uint32_t length = 0;
    uint8_t repeat = 0;
    uint8_t step = 0;
    EXPECT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
    // A stage that runs dry before the height is covered gives an empty row. Without this exit
    // covered would stop growing and the loop would not end; the lists then come out short and the
    // caller's comparison fails.
    if (length == 0 || repeat == 0) break;
    out.repeats.push_back(repeat);
    out.firstBytes.push_back(buffer[0]);
    out.indexes.push_back(index);
    // A row counts for repeat times step device rows, so the loop may end after fewer reads than
    // height: repeats 3, 3, 2 cover 8 rows in three reads.
    covered += repeat * step;
  }
  return out;
}

// The two lists run in parallel: entry i of rowsKept is the source row given by read i, and entry
// i of repeats is how many device rows it covers. The repeats add up to destinationRows.
struct VerticalCase {
  int sourceRows;
  int destinationRows;
  std::vector<int> repeats;
  std::vector<int> rowsKept;
};

// The expected values follow device row y taking source row floor(y * source / destination). For
// 10 to 4 that is 0, 2.5, 5, 7.5, cut to 0, 2, 5, 7. For 3 to 8, rows 0 to 2 take source row 0,
// rows 3 to 5 row 1, and rows 6 and 7 row 2, hence 3, 3, 2.
TEST(RasterScaler, VerticalRepeatCountsAndKeptRows) {
  const VerticalCase cases[] = {
      {3, 8, {3, 3, 2}, {0, 1, 2}},
      {10, 4, {1, 1, 1, 1}, {0, 2, 5, 7}},
      {4, 4, {1, 1, 1, 1}, {0, 1, 2, 3}},
      {2, 7, {4, 3}, {0, 1}},
      // A repeat count is one byte: one row standing for 600 device rows is given out three
      // times.
      {1, 600, {255, 255, 90}, {0, 0, 0}},
  };
  for (const VerticalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceRows << " -> " << c.destinationRows);
    NumberedRows source(8, 8, c.sourceRows);
    GRasterScaler scaler(GRect{0, 0, 8, int16_t(c.destinationRows)});
    // LinkStage gives 1 when the stage stays in the chain and 0 when it drops out. The scaler is
    // told only its destination; the source size comes from the stage linked here, so linking has
    // to come before any read.
    ASSERT_EQ(LinkStage(scaler, source), 1);
    ReadOut out = readRows(scaler, c.destinationRows);
    EXPECT_EQ(out.repeats, c.repeats);
    EXPECT_EQ(out.firstBytes, c.rowsKept);
  }
}

TEST(RasterScaler, SkippingKeepsTheRowsAReaderWouldHaveReached) {
  // 10 rows to 4 keep rows 0, 2, 5, 7: after skipping two output rows the next is row 5.
  NumberedRows reduced(8, 8, 10);
  GRasterScaler reducer(GRect{0, 0, 8, 4});
  ASSERT_EQ(LinkStage(reducer, reduced), 1);
  // The count is in output rows, not source rows: two skipped output rows pass over source rows 0
  // to 4.
  reducer.SkipRows(2);
  ReadOut out = readRows(reducer, 2);
  EXPECT_EQ(out.firstBytes, (std::vector<int>{5, 7}));
  // The reported indexes go on counting output rows after a skip, so they are 2 and 3 while the
  // bytes show source rows 5 and 7.
  EXPECT_EQ(out.indexes, (std::vector<int>{2, 3}));
  // 3 rows to 8 repeat 3, 3, 2: skipping 4 lands inside the second row, which then covers 2.
  NumberedRows enlarged(8, 8, 3);
  GRasterScaler enlarger(GRect{0, 0, 8, 8});
  ASSERT_EQ(LinkStage(enlarger, enlarged), 1);
  enlarger.SkipRows(4);
  ReadOut rest = readRows(enlarger, 4);
  EXPECT_EQ(rest.firstBytes, (std::vector<int>{1, 2}));
  EXPECT_EQ(rest.repeats, (std::vector<int>{2, 2}));
}

// Widths are in pixels, while in and expected hold packed bytes, with unused low bits of the last
// byte zero.
struct HorizontalCase {
  const char* what;
  uint8_t bits;
  uint32_t sourceWidth;
  uint32_t destinationWidth;
  Bytes in;
  Bytes expected;
};

// Enlarging splits the remainder differently by depth. For 2 to 5 pixels the 8-bit row gives runs
// of 2 and 3, but the 24-bit row gives 3 and 2. The 1-bit row goes as the 8-bit one: 0xA0 starts
// with pixels 1, 0, 1, and 3 to 10 gives runs of 3, 3 and 4, that is 11100011 11, or 0xE3, 0xC0. A
// change that evens these out breaks the table.
TEST(RasterScaler, HorizontalScalingByDepth) {
  const HorizontalCase cases[] = {
      {"8 bits, 4 to 2", 8, 4, 2, {10, 11, 12, 13}, {10, 12}},
      {"8 bits, 2 to 5", 8, 2, 5, {10, 11}, {10, 10, 11, 11, 11}},
      {"24 bits, 4 to 2", 24, 4, 2, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {1, 1, 1, 2, 2, 2}},
      {"24 bits, 2 to 5", 24, 2, 5, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}},
      {"1 bit, 4 to 8", 1, 4, 8, {0xB0}, {0xCF}},
      {"1 bit, 8 to 4", 1, 8, 4, {0xAA}, {0xF0}},
      {"4 bits, 2 to 4", 4, 2, 4, {0x5A}, {0x55, 0xAA}},
      {"1 bit, 3 to 10", 1, 3, 10, {0xA0}, {0xE3, 0xC0}},
  };
  for (const HorizontalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One guard byte follows the row. It is 0xCD and not zero, so that a stray zero written there
    // shows up as well.
    Bytes out(c.expected.size() + 1, 0xCD);
    GRasterScaler::ScaleRow(c.in.data(), out.data(), c.bits, c.sourceWidth, c.destinationWidth);
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.expected);
    EXPECT_EQ(out.back(), 0xCD) << "written past the row";
  }
}

// The stage scales every row of an image by one walk worked out at its start: its rows are those
// the walk of each row gives, at every enlargement and reduction (runs longer than eight pixels
// and runs ending at the row's end included), and it writes nothing past the row.
TEST(RasterScaler, StageRowsAreTheRowWalkAtEveryWidth) {
  // A fixed seed gives the same rows on every run, so a failing width can be reproduced.
  std::mt19937 random(11);
  // The pairs cover fractional enlargements, a single pixel spread over 9 and 40, reductions, and
  // steps just above and below one to one (8 to 9, 9 to 8).
  const std::pair<int16_t, int16_t> widths[] = {{256, 624}, {256, 936}, {2, 5},    {3, 10},    {1, 9}, {1, 40},
                                                {7, 64},    {5, 3},     {100, 37}, {624, 256}, {9, 8}, {8, 9}};
  for (uint8_t bits : {8, 24}) {
    for (const auto& [sourceWidth, destinationWidth] : widths) {
      SCOPED_TRACE(testing::Message() << int(bits) << " bits, " << sourceWidth << " -> " << destinationWidth);
      const size_t sourceBytes = size_t(sourceWidth) * bits / 8;
      std::vector<Bytes> rows(3, Bytes(sourceBytes));
      for (Bytes& row : rows) {
        for (uint8_t& byte : row) byte = static_cast<uint8_t>(random());
      }
      FakeRowSource source(sourceWidth, bits, rows);
      // The destination is three rows high like the source, so no row is repeated or left out and
      // read i can be compared with source row i.
      GRasterScaler scaler(GRect{0, 0, destinationWidth, 3});
      ASSERT_EQ(LinkStage(scaler, source), 1);
      const size_t outputBytes = size_t(destinationWidth) * bits / 8;
      for (const Bytes& row : rows) {
        Bytes expected(outputBytes + 1, 0xCD);
        // ScaleRow serves as the reference here, so this test shows only that the two ways agree;
        // the fixed values in HorizontalScalingByDepth are what pin ScaleRow itself.
        GRasterScaler::ScaleRow(row.data(), expected.data(), bits, uint32_t(sourceWidth), uint32_t(destinationWidth));
        // The buffer is sized by GetRowBytes, which may be more than the scaled row needs.
        // Everything from outputBytes on, guard byte included, must still be 0xCD after the read.
        Bytes buffer(scaler.GetRowBytes() + 1, 0xCD);
        uint16_t index;
        uint32_t length;
        uint8_t repeat, step;
        ASSERT_EQ(scaler.ReadRow(buffer.data(), index, length, repeat, step), 0);
        ASSERT_EQ(length, outputBytes);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + long(outputBytes)),
                  Bytes(expected.begin(), expected.end() - 1));
        EXPECT_EQ(Bytes(buffer.begin() + long(outputBytes), buffer.end()), Bytes(buffer.size() - outputBytes, 0xCD))
            << "written past the row";
      }
    }
  }
}

TEST(RasterScaler, RowsPastTheSourceAreBlankAndEmptyDestinationsGiveNone) {
  FakeRowSource source(8, 8, numberedRows(2, 8));
  source.SetHeight(4);  // claims more rows than it has
  GRasterScaler scaler(GRect{0, 0, 4, 4});
  ASSERT_EQ(LinkStage(scaler, source), 1);
  Bytes buffer(scaler.GetRowBytes(), 0xCD);
  uint16_t index;
  uint32_t length;
  uint8_t repeat, step;
  // Heights are equal, so the third read asks for row 2, which the source claims but does not
  // have. The buffer is reused and last held row 1, whose first byte is 1, so the zeros expected
  // below must have been written by the stage.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(scaler.ReadRow(buffer.data(), index, length, repeat, step), 0);
  // A blank row has its full length; it is not reported as an end of data.
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), Bytes(4, 0));

  FakeRowSource other(8, 8, numberedRows(2, 8));
  // Left equals right, so the width is zero although the height is 4. Such a scaler still links,
  // and it reads successfully with length 0.
  GRasterScaler empty(GRect{5, 5, 5, 9});
  ASSERT_EQ(LinkStage(empty, other), 1);
  ASSERT_EQ(empty.ReadRow(buffer.data(), index, length, repeat, step), 0);
  EXPECT_EQ(length, 0u);
}

// The fields shift, mask and outputBytes are compared only where expectedInit is 1; a dropped
// stage leaves them unchecked.
struct ClipCase {
  const char* what;
  GRect bounds;
  int32_t region;
  int expectedInit;
  uint32_t shift;
  uint8_t mask;
  uint32_t outputBytes;
};

// The shift is the left edge modulo 8 and the mask keeps the used bits of the last byte. From 3 to
// 13 the shift is 3, and 10 pixels need 2 bytes with two bits used in the second, so 0xC0. From 8
// to 16 the shift is 0 and the row fills its one byte, for which the mask is 0: that value means
// no partial byte, not that everything is cut. A clip that misses the rows also drops the stage.
TEST(RasterClipStage, ShiftMaskAndWhenTheStageDropsItself) {
  // Upstream rows: 1 bit, 20 pixels, rectangle (0, 0, 20, 4).
  const ClipCase cases[] = {
      {"3 pixels in, 10 wide", {3, 1, 13, 3}, kClipInside, 1, 3, 0xC0, 2},
      {"8 pixels in, 8 wide", {8, 0, 16, 4}, kClipInside, 1, 0, 0, 1},
      {"covers all", {-5, -5, 40, 40}, kClipInside, 0, 0, 0, 0},
      {"misses", {30, 0, 40, 4}, kClipInside, 0, 0, 0, 0},
      {"outside clip", {3, 1, 13, 3}, kClipOutside, 0, 0, 0, 0},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRowSource source(20, 1, numberedRows(4, 3));
    BoundsClip clip(c.bounds, c.region);
    GRasterClipStage stage(&clip);
    ASSERT_EQ(LinkStage(stage, source), c.expectedInit);
    if (!c.expectedInit) continue;
    EXPECT_EQ(stage.GetBitShift(), c.shift);
    EXPECT_EQ(stage.GetLastByteMask(), c.mask);
    EXPECT_EQ(stage.GetOutputRowBytes(), c.outputBytes);
  }
  // The rectangle is that of the first kept case, so only the false result of GetBounds can make
  // the stage drop out.
  BoundsClip noBounds(GRect{3, 1, 13, 3}, kClipInside, false);
  GRasterClipStage unbounded(&noBounds);
  FakeRowSource source(20, 1, numberedRows(4, 3));
  EXPECT_EQ(LinkStage(unbounded, source), 0);
}

TEST(RasterClipStage, RowsMovedLeftByBitsAndCut) {
  // Pixels 3..12 of 1-bit rows, rows 1 and 2 only.
  NumberedRows source(20, 1, 4, {1, 1, 3, 1});
  BoundsClip clip(GRect{3, 1, 13, 3}, kClipInside);
  GRasterClipStage stage(&clip);
  ASSERT_EQ(LinkStage(stage, source), 1);
  GRect rect;
  stage.GetRectangle(rect);
  // The rectangle stays in the coordinates of the source, with left at 3, whereas the row indexes
  // checked below start from 0 at the clip's first row.
  EXPECT_EQ(rect.left, 3);
  EXPECT_EQ(rect.bottom, 3);
  Bytes buffer(stage.GetRowBytes(), 0xCD);
  uint16_t index;
  uint32_t length;
  uint8_t repeat, step;
  ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  // Row 1 is 0x01 0x00 0x00: from bit 3 the ten bits 00001 00000 -> 0x08, 0x00.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(buffer[0], 0x08);
  EXPECT_EQ(buffer[1], 0x00);
  // Row 2 is 0x02 0x00 0x00, which the shift moves out but for one bit: 0x10, 0x00.  It said
  // 3 repeats; only one row of the clip is left.
  ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(repeat, 1);
  EXPECT_EQ(buffer[0], 0x10);
}

TEST(GrayRowStage, DithersEachDeviceRowWithItsOwnThresholds) {
  // A 2 x 2 matrix: row 0 thresholds 64, 192; row 1 192, 64.
  const uint8_t thresholds[] = {64, 192, 192, 64};
  // Thresholds are stored row by row, so the second pair is matrix row 1.
  GDitherMatrix matrix(2, 2, thresholds, 600);
  // One 8-bit row of four greys that repeats twice.
  FakeRowSource source(4, 8, {{0, 100, 200, 255}}, {2});
  GGrayRowStage stage(GRect{0, 0, 4, 2}, &matrix, nullptr);
  ASSERT_EQ(LinkStage(stage, source), 1);
  EXPECT_EQ(stage.GetBitsPerPixel(), 1);
  ASSERT_NE(stage.GetPalette(), nullptr);
  // Output pixels have one bit, so the stage's palette has one entry for each of the two values.
  ASSERT_EQ(stage.GetPalette()->Count(), 2u);
  Bytes buffer(stage.GetRowBytes(), 0);
  uint16_t index;
  uint32_t length;
  uint8_t repeat, step;
  ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  // Row 0: 0<64 no, 100<192 no, 200>=64 yes, 255>=192 yes -> 0011.
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(buffer[0], 0x30);
  // The source row repeats twice, but the stage gives it out as two rows of repeat 1. Passing the
  // count on would print one dither pattern on both device rows, though their thresholds differ.
  EXPECT_EQ(repeat, 1);
  ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  // Row 1: 0<192, 100>=64, 200>=192, 255>=64 -> 0111.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(buffer[0], 0x70);
}

TEST(GrayRowStage, PaletteRowsAreLookedUpInPlaceAndOtherDepthsDropTheStage) {
  const uint8_t thresholds[] = {128};
  GDitherMatrix matrix(1, 1, thresholds, 600);
  GBitmapDescription d = bitmapfix::Describe(1, 1, 8, 1, 1, {0xA5});
  // Bit 0 stands for black and bit 1 for white. Against the single threshold 128 white passes and
  // black does not, so the dithered row equals the source bits and 0xA5 comes back unchanged.
  d.palette = bitmapfix::PaletteOf({0x000000, 0xFFFFFF});
  GBitmap bitmap(d);
  GBitmapRowSource source(kRowKindGrey, GRect{0, 0, 8, 1}, bitmap);
  GGrayRowStage stage(GRect{0, 0, 8, 1}, &matrix, nullptr);
  ASSERT_EQ(LinkStage(stage, source), 1);
  Bytes buffer(stage.GetRowBytes(), 0);
  uint16_t index;
  uint32_t length;
  uint8_t repeat, step;
  ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  EXPECT_EQ(buffer[0], 0xA5);

  FakeRowSource sixteen(4, 16, {{0, 0, 0, 0, 0, 0, 0, 0}});
  GGrayRowStage dropped(GRect{0, 0, 4, 1}, &matrix, nullptr);
  EXPECT_EQ(LinkStage(dropped, sixteen), 0);
  FakeRowSource grey(4, 8, {{0, 0, 0, 0}});
  // The 8-bit source is one the stage accepts, so here the null matrix alone makes it drop out.
  GGrayRowStage noMatrix(GRect{0, 0, 4, 1}, nullptr, nullptr);
  EXPECT_EQ(LinkStage(noMatrix, grey), 0);
}

TEST(GrayRowStage, OneBitRowsAcrossMatrixWidthsThatDoNotDivideEight) {
  // Thresholds 0, 128, 255: a white pixel passes every one, a black pixel only the 0, so an
  // output bit is the pixel or-ed with "column mod 3 is 0".
  const uint8_t thresholds[] = {0, 128, 255};
  GDitherMatrix matrix(3, 1, thresholds, 600);
  // Or-ing in columns 0, 3, 6 and so on gives 0x96, 0x7D, 0xF0. The last byte has five pixels in
  // use; its low bits 101 lie past column 20 and must come out as zero.
  const Bytes row = {0x96, 0x3C, 0xF5};
  GBitmapDescription d = bitmapfix::Describe(1, 1, 21, 1, 1, row);
  d.palette = bitmapfix::PaletteOf({0x000000, 0xFFFFFF});
  GBitmap bitmap(d);
  GBitmapRowSource source(kRowKindGrey, GRect{0, 0, 21, 1}, bitmap);
  GGrayRowStage stage(GRect{0, 0, 21, 1}, &matrix, nullptr);
  ASSERT_EQ(LinkStage(stage, source), 1);
  Bytes expected(3, 0);
  for (int x = 0; x < 21; ++x) {
    bool pixel = row[x / 8] & (0x80 >> (x % 8));
    if (pixel || x % 3 == 0) expected[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  Bytes buffer(stage.GetRowBytes(), 0xCD);
  uint16_t index;
  uint32_t length;
  uint8_t repeat, step;
  ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
  EXPECT_EQ(length, 3u);
  // The whole buffer is compared, so GetRowBytes must be exactly 3 and the padding bits must be
  // cleared over the 0xCD fill.
  EXPECT_EQ(buffer, expected);
}

// Grey rows of white and black stretches (which the stage takes eight pixels at a time) and
// of other greys, at widths around whole bytes and with matrix widths that do and do not divide
// eight, against the plain rule: a pixel is white where its grey reaches its threshold.
TEST(GrayRowStage, GreyRowsAsThePlainRuleAtEveryWidthAndMatrix) {
  std::mt19937 random(8);
  for (uint8_t matrixWidth : {1, 2, 3, 5, 7, 8, 12, 16, 24, 63, 64}) {
    const uint8_t matrixHeight = 3;
    Bytes thresholds(size_t(matrixWidth) * matrixHeight);
    for (uint8_t& t : thresholds) t = static_cast<uint8_t>(random());
    thresholds[0] = 0;  // a black pixel reaches at least one threshold
    // Against 255 only a fully white pixel passes, 254 does not. The matrix has at least three
    // entries, so this lands on index 1 and does not overwrite the zero; for width 1 that is
    // matrix row 1.
    thresholds[1 % thresholds.size()] = 255;
    GDitherMatrix matrix(matrixWidth, matrixHeight, thresholds.data(), 600);
    for (int16_t width : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 200}) {
      std::vector<Bytes> rows;
      // Four rows against a matrix of three make the last row wrap round to matrix row 0.
      for (int r = 0; r < 4; ++r) {
        Bytes row(static_cast<size_t>(width));
        // The inner loop advances x. A stretch is at least one pixel long, so the outer loop
        // always moves forward, and the inner bound cuts the last stretch at the row's end.
        for (size_t x = 0; x < row.size();) {
          const size_t stretch = 1 + random() % 20;
          const uint32_t kind = random() % 3;
          for (size_t i = 0; i < stretch && x < row.size(); ++i, ++x) {
            row[x] = kind == 0 ? 0xFF : kind == 1 ? 0x00 : static_cast<uint8_t>(random());
          }
        }
        rows.push_back(row);
      }
      FakeRowSource source(width, 8, rows);
      GGrayRowStage stage(GRect{0, 0, width, int16_t(rows.size())}, &matrix, nullptr);
      ASSERT_EQ(LinkStage(stage, source), 1);
      for (size_t r = 0; r < rows.size(); ++r) {
        Bytes expected((size_t(width) + 7) / 8, 0);
        for (int16_t x = 0; x < width; ++x) {
          // Both coordinates wrap round the matrix: with width 5, row 3 and column 7 use entry 0 *
          // 5 + 2. A grey equal to its threshold counts as white.
          if (rows[r][size_t(x)] >= thresholds[(r % matrixHeight) * matrixWidth + x % matrixWidth]) {
            expected[size_t(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          }
        }
        // The 0xCD fill exposes bytes left unwritten and padding bits left set: at width 9 the
        // second byte may only be 0x80 or 0x00.
        Bytes buffer(stage.GetRowBytes(), 0xCD);
        uint16_t index;
        uint32_t length;
        uint8_t repeat, step;
        ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
        ASSERT_EQ(length, expected.size());
        ASSERT_EQ(buffer, expected) << "matrix width " << int(matrixWidth) << ", width " << width << ", row " << r;
      }
    }
  }
}

// Rows of long white and black stretches, which the stage takes sixty-four pixels at a time
// where the matrix's masks repeat within eight bytes, broken here and there by other greys.
TEST(GrayRowStage, LongStretchesAsThePlainRuleAtEveryMatrix) {
  std::mt19937 random(9);
  // Widths 1 to 64 in powers of two divide sixty-four; 3 and 12 do not, so with those the pattern
  // does not line up again after sixty-four pixels.
  for (uint8_t matrixWidth : {1, 2, 4, 8, 16, 32, 64, 3, 12}) {
    const uint8_t matrixHeight = 2;
    Bytes thresholds(size_t(matrixWidth) * matrixHeight);
    // Thresholds lie in 1 to 254, so white passes and black fails in every cell. Within pure
    // stretches the output is solid, and only the other greys depend on the matrix cell.
    for (uint8_t& t : thresholds) t = static_cast<uint8_t>(1 + random() % 254);
    GDitherMatrix matrix(matrixWidth, matrixHeight, thresholds.data(), 600);
    // Besides whole multiples of sixty-four there are rows with a remainder: 71 leaves 7 pixels,
    // 513 leaves 1 and 700 leaves 60.
    for (int16_t width : {64, 71, 128, 513, 700}) {
      std::vector<Bytes> rows;
      for (int r = 0; r < 4; ++r) {
        Bytes row(static_cast<size_t>(width));
        for (size_t x = 0; x < row.size();) {
          const size_t stretch = 1 + random() % 200;
          // Of five kinds two give white and two black, so most stretches are solid; the fifth
          // draws a new grey for each pixel.
          const uint32_t kind = random() % 5;
          for (size_t i = 0; i < stretch && x < row.size(); ++i, ++x) {
            row[x] = kind < 2 ? 0xFF : kind < 4 ? 0x00 : static_cast<uint8_t>(random());
          }
        }
        rows.push_back(row);
      }
      FakeRowSource source(width, 8, rows);
      GGrayRowStage stage(GRect{0, 0, width, int16_t(rows.size())}, &matrix, nullptr);
      ASSERT_EQ(LinkStage(stage, source), 1);
      for (size_t r = 0; r < rows.size(); ++r) {
        Bytes expected((size_t(width) + 7) / 8, 0);
        for (int16_t x = 0; x < width; ++x) {
          if (rows[r][size_t(x)] >= thresholds[(r % matrixHeight) * matrixWidth + x % matrixWidth]) {
            expected[size_t(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          }
        }
        Bytes buffer(stage.GetRowBytes(), 0xCD);
        uint16_t index;
        uint32_t length;
        uint8_t repeat, step;
        ASSERT_EQ(stage.ReadRow(buffer.data(), index, length, repeat, step), 0);
        ASSERT_EQ(buffer, expected) << "matrix width " << int(matrixWidth) << ", width " << width << ", row " << r;
      }
    }
  }
}

GBitmap greyBitmap(int16_t width, int16_t height) {
  Bytes pixels(size_t(width) * height, 0x80);
  return GBitmap(bitmapfix::Describe(8, 1, width, height, 1, pixels));
}

struct BuilderCase {
  const char* what;
  int32_t mode;
  GRect source;
  GRect destination;
  bool clip;
  int32_t force;
  uint32_t stages;  // source and encoder included
};

// In the pairs for modes 0 and 1 a clip adds one stage. In mode 2 it also changes the choice: 300
// x 300 alone stays at 2 stages, but clipped to 25 x 300 = 7500 it is outweighed by 80000, and the
// count becomes 4 plus the clip stage.
TEST(RasterPipelineBuilder, StagesChosenByModeAreaAndClip) {
  const uint8_t thresholds[] = {128};
  GDitherMatrix matrix(1, 1, thresholds, 600);
  const BuilderCase cases[] = {
      {"mode 0, enlarging: no middle stage", 0, {0, 0, 100, 100}, {0, 0, 300, 300}, false, 0, 2},
      {"mode 0, forced", 0, {0, 0, 100, 100}, {0, 0, 300, 300}, false, 1, 3},
      {"mode 0, reducing", 0, {0, 0, 100, 100}, {0, 0, 50, 50}, false, 0, 3},
      {"mode 0, reducing with a clip", 0, {0, 0, 100, 100}, {0, 0, 50, 50}, true, 0, 4},
      {"mode 1", 1, {0, 0, 100, 100}, {0, 0, 300, 300}, false, 0, 4},
      {"mode 1 with a clip", 1, {0, 0, 100, 100}, {0, 0, 300, 300}, true, 0, 5},
      // 100 x 100 x 8 = 80000 is not more than 300 x 300 = 90000.
      {"mode 2, 80000 against 90000", 2, {0, 0, 100, 100}, {0, 0, 300, 300}, false, 0, 2},
      {"mode 2, 80000 against 78400", 2, {0, 0, 100, 100}, {0, 0, 280, 280}, false, 0, 4},
      // The clipped area counts: 80000 against 25 x 300.
      {"mode 2, the clipped area", 2, {0, 0, 100, 100}, {0, 0, 300, 300}, true, 0, 5},
      {"another mode", 7, {0, 0, 100, 100}, {0, 0, 50, 50}, false, 0, 2},
  };
  for (const BuilderCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoundsClip clip(GRect{0, 0, 25, 300}, kClipInside);
    // The builder writes the clipped rectangle back through the request's pointer, so each case
    // needs a copy that can be changed.
    GRect destination = c.destination;
    GRasterPipelineRequest request;
    request.source = c.source;
    request.destination = &destination;
    request.clip = c.clip ? &clip : nullptr;
    request.bitmap = greyBitmap(100, 100);
    request.scalingMode = c.mode;
    request.ditherMatrix = &matrix;
    request.encoder = new GRawRowEncoder(1, 0);
    request.forceScaling = c.force;
    GRasterPipelineBuilder pipeline(request);
    EXPECT_EQ(pipeline.GetStageCount(), c.stages);
    if (c.clip) {
      // Each clipped case is wider than 25, so the cut to the clip's right edge must show in the
      // caller's rectangle.
      EXPECT_EQ(destination.right, 25);
    }
  }
}

TEST(RasterPipelineBuilder, AreaRuleIsExactBeyond32Bits) {
  GRect big{0, 0, 32767, 32767};
  // 32767 x 32767 x 24 is 25768230936, far more than 32 bits hold.
  EXPECT_TRUE(GRasterPipelineBuilder::SourceOutweighs(big, 24, big));
  // At one bit both sides are equal, and equal is not more: the comparison is strict.
  EXPECT_FALSE(GRasterPipelineBuilder::SourceOutweighs(big, 1, big));
  EXPECT_FALSE(GRasterPipelineBuilder::SourceOutweighs(GRect{0, 0, 100, 100}, 8, GRect{0, 0, 300, 300}));
}

TEST(RasterPipelineBuilder, ApplicationRectanglesPastTheImageReadOnlyTheImage) {
  // A 4 x 2 image asked for (2, -3, 40, 50): rows and columns outside it are not read.
  GRect destination{0, 0, 38, 53};
  GRasterPipelineRequest request;
  // The request is 38 x 53, the same size as the destination, so the asked scale is one to one
  // although only columns 2 and 3 of rows 0 and 1 exist.
  request.source = GRect{2, -3, 40, 50};
  request.destination = &destination;
  request.bitmap = GBitmap(bitmapfix::Describe(8, 1, 4, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
  request.scalingMode = 0;
  request.forceScaling = 1;
  request.encoder = new GRawRowEncoder(1, 0);
  GRasterPipelineBuilder pipeline(request);
  GRect rows;
  pipeline.GetStage(0)->GetRectangle(rows);
  EXPECT_EQ(rows.left, 2);
  EXPECT_EQ(rows.top, 0);
  EXPECT_EQ(rows.right, 4);
  EXPECT_EQ(rows.bottom, 2);
  ReadOut out = readRows(pipeline, 53);
  ASSERT_FALSE(out.firstBytes.empty());
  // Image row 0 is 1, 2, 3, 4 and reading starts at column 2, so the first byte is 3.
  EXPECT_EQ(out.firstBytes.front(), 3);
}

TEST(RasterPipelineBuilder, ExplicitStagesDropThoseThatCannotWork) {
  const uint8_t thresholds[] = {128};
  GDitherMatrix matrix(1, 1, thresholds, 600);
  GRasterPipelineStages stages;
  stages.source = new FakeRowSource(4, 16, {{0, 0, 0, 0, 0, 0, 0, 0}});
  stages.middle[0] = new GGrayRowStage(GRect{0, 0, 4, 1}, &matrix, nullptr);  // 16 bits: dropped
  stages.last = new GRawRowEncoder(1, 0);
  GRasterPipelineBuilder pipeline(stages);
  EXPECT_EQ(pipeline.GetStageCount(), 2u);
  // The depth is that of the 16-bit source; had the grey stage stayed, it would be 1.
  EXPECT_EQ(pipeline.GetBitsPerPixel(), 16);
}

// Records what reaches the device layer.
class RecordingTarget : public GRasterSinkTarget {
 public:
  // Holds the length, the tags and the first byte of a write. That byte is enough to tell which
  // buffer it came from, as each is filled with one letter.
  struct Chunk {
    uint32_t length;
    uint16_t tag16;
    uint32_t tag32;
    uint8_t first;
  };
  // A write is recorded before status is returned, so a write that fails still appears in chunks.
  uint16_t WriteChunk(const uint8_t* bytes, uint16_t length, uint16_t tag16, uint32_t tag32, int32_t flag,
                      int32_t reserved) override {
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(reserved, 0);
    chunks.push_back({length, tag16, tag32, bytes[0]});
    return status;
  }
  std::vector<Chunk> chunks;
  uint16_t status = 0;
};

TEST(BufferedRasterSink, DirectChunksBufferedRunsAndTheirLimits) {
  RecordingTarget target;
  GBufferedRasterSink sink;
  sink.SetTarget(nullptr, &target);
  Bytes a(6000, 'a'), b(4000, 'b'), c(5631, 'c'), d(70000, 'd');
  ASSERT_EQ(sink.Write(a.data(), 6000, 1001, 0), 0);  // straight through
  ASSERT_EQ(sink.Write(b.data(), 4000, 1001, 0), 0);  // buffered
  ASSERT_EQ(target.chunks.size(), 1u);
  EXPECT_TRUE(sink.HasPending());
  ASSERT_EQ(sink.Write(c.data(), 5631, 1001, 1), 0);  // other tags: the 4000 go first
  ASSERT_EQ(target.chunks.size(), 2u);
  EXPECT_EQ(target.chunks[1].length, 4000u);
  EXPECT_EQ(target.chunks[1].first, 'b');
  ASSERT_EQ(sink.Write(c.data(), 5631, 1001, 1), 0);  // 11262: still buffered
  // Writes with equal tags are joined: 5631 + 5631 = 11262.
  EXPECT_EQ(sink.GetFill(), 11262u);
  ASSERT_EQ(sink.Write(b.data(), 3, 1001, 1), 0);  // 11265 would pass the buffer
  ASSERT_EQ(target.chunks.size(), 3u);
  EXPECT_EQ(target.chunks[2].length, 11262u);
  // The joined run goes out under the tags it was collected with. The 3 new bytes are held back
  // until the flush, which makes them chunk 3.
  EXPECT_EQ(target.chunks[2].tag32, 1u);
  ASSERT_EQ(sink.Flush(), 0);
  EXPECT_FALSE(sink.HasPending());
  // The flush before this leaves nothing pending, so the long write starts at chunk 4: 65535
  // bytes, then the remaining 4465.
  ASSERT_EQ(sink.Write(d.data(), 70000, 1001, 0), 0);  // longer than one 16-bit write
  ASSERT_EQ(target.chunks.size(), 6u);
  EXPECT_EQ(target.chunks[4].length, 65535u);
  EXPECT_EQ(target.chunks[5].length, 70000u - 65535u);
  EXPECT_TRUE(sink.IsKind(608));
  EXPECT_FALSE(sink.IsKind(605));
}

TEST(BufferedRasterSink, TargetErrorsEndTheWriteAndTheBaseRefuses) {
  RecordingTarget target;
  GBufferedRasterSink sink;
  sink.SetTarget(nullptr, &target);
  Bytes b(100, 'b');
  ASSERT_EQ(sink.Write(b.data(), 100, 1, 0), 0);
  // The first write is only held, so the error is set after it and first meets the sink when the
  // changed tag forces the held bytes out.
  target.status = 5;
  EXPECT_EQ(sink.Write(b.data(), 100, 2, 0), 5);
  // The one chunk is the failed attempt to pass on the held bytes; the bytes of the second write
  // do not reach the target.
  EXPECT_EQ(target.chunks.size(), 1u);
  GRasterSink base;
  EXPECT_EQ(base.Write(b.data(), 100, 1, 0), kRasterSinkNotSupported);
  EXPECT_EQ(base.Reserved(), kRasterSinkNotSupported);
  // Without a target even a write small enough to be held is refused at once, not at a later
  // flush.
  GBufferedRasterSink unattached;
  EXPECT_EQ(unattached.Write(b.data(), 100, 1, 0), kRasterSinkNotSupported);
}

}  // namespace
