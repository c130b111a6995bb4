// Bitmaps: row spans over every depth and layout, run-length images, sharing, equality,
// colour reduction and the stored form.
#include "engine/graphics/bitmap.h"
#include "engine/core/composite.h"
#include "engine/graphics/grey_converters.h"
#include "tests/support/bitmap_fixture.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

using namespace bitmapfix;

// Returns one component unchanged, so the grey byte a case expects shows which stored byte was
// handed over as red. With a weighted mean, swapped red and blue would be much harder to read from
// a failure.
uint8_t TakeRed(uint8_t red, uint8_t, uint8_t) { return red; }
// The counterpart for the other end of the pixel: together the two converters tell blue, green,
// red storage from red, green, blue storage.
uint8_t TakeBlue(uint8_t, uint8_t, uint8_t blue) { return blue; }

// One image of two rows and one span read from it. The columns run from layout to request to
// result, and the test loop below copies them into a description, so a new case needs a new entry
// and no new code.
struct ScanCase {
  const char* name;
  // Bits are counted per plane: 1 bit with 3 planes is a 3-bit pixel, and 8 bits with 3 planes a
  // 24-bit one.
  uint8_t bits, planes;
  int16_t width;
  // Each stored row is padded to a multiple of this many bytes: 10 pixels of 1 bit need 2 bytes
  // and take 4 at alignment 4, but 5 pixels take a single byte at alignment 1.
  uint8_t alignment;
  Bytes stored;  // two rows as stored, first stored row first
  // With bottomUp set, row 0 is the last one stored. A componentOrder of 1 says that 24-bit pixels
  // are stored red first; 0 says blue first.
  int32_t bottomUp, componentOrder;
  // When this is 0 the three masks are ignored and the defaults for the depth apply, which is why
  // most cases can leave them at zero. When it is 1, a zero mask is meant literally and its
  // component reads 0.
  int32_t masksGiven;
  uint32_t masks[3];
  GGreyConverter converter;
  // The span runs from left up to but not including right, so 3 to 10 is seven pixels. For colour
  // pixels kind 2 delivers blue first and kind 3 red first, while 0, 1 and 4 give one grey byte a
  // pixel at 16, 24 and 32 bits.
  int32_t left, right, row, kind;
  // Packed from the top bit of the first byte, whatever column the span starts at, and without the
  // padding of the stored row.
  Bytes expected;
};

// Covers each depth with the row order, component order and masks that can alter its result. The
// stored arrays are shared between cases, so that two cases often differ in one setting and the
// change in the expected bytes comes from that setting alone.
TEST(BitmapScanLine, DepthsAndRowOrders) {
  // B3 40 is 10110011 01 and six spare bits. From column 3 the seven pixels are 1001101, which
  // moved to the top of a byte give 9A; the last two of them come from the second stored byte.
  const Bytes oneBit = {0xB3, 0x40, 0, 0, 0x0F, 0xC0, 0, 0};          // 10 px, stride 4
  // The planes of a row lie one after another: A8, 60, 38 are 10101, 01100, 00111. Pixel 0 takes
  // 1, 0, 0 and becomes 4, pixel 1 becomes 2, then 7, 1, 5, hence 42 71 5x. With an odd pixel
  // count the unused low half of the last byte is filled with 7; an even span has no such half.
  // Kind 3 reverses the three bits, so 4 becomes 1.
  const Bytes threePlanes = {0xA8, 0x60, 0x38, 0xFF, 0x00, 0x00};     // 5 px, stride 1
  // Two pixels share a byte, high half first. Columns 1 to 3 of 12 34 50 are 2, 3, 4, so each half
  // byte has to move up by one place: 23 40, with the spare half left at zero.
  const Bytes fourBit = {0x12, 0x34, 0x50, 0, 0xAB, 0xCD, 0xE0, 0};   // 5 px, stride 4
  const Bytes eightBit = {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0};  // 3 px, stride 4
  // A row holds 2 bytes of each plane in turn, 6 bytes in all, so the second row starts at 40.
  // Reading interleaves them: pixel 0 is 10 20 30. A stride that forgot the planes would land row
  // 1 in the middle of row 0.
  const Bytes eightPlanes = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31,      // 2 px, stride 2
                             0x40, 0x41, 0x50, 0x51, 0x60, 0x61};
  // Little-endian words. 7C00 has all five red bits set and reads F8, not FF: a component is
  // shifted up to eight bits and its low bits stay zero. 0210 has 16 in green and in blue, which
  // gives 80 80 00. Under the 5-6-5 masks FFFF gives FC for its six green bits.
  const Bytes sixteen = {0x00, 0x7C, 0x10, 0x02, 0xFF, 0xFF, 0x1F, 0x00};        // 2 px, stride 4
  // Two pixels fill 6 bytes and alignment 4 makes the stride 8, so row 1 starts at 7. Bytes are
  // reversed within a pixel when the stored order and the requested kind disagree: order 0 with
  // kind 3, or order 1 with kind 2. When they agree the row is delivered as stored.
  const Bytes twentyFour = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};  // 2 px, stride 8
  // Read as the little-endian word 44332211. The default masks take blue from 11, green from 22
  // and red from 33 and drop the top byte; the given masks each sit one byte higher, so kind 2
  // yields 22 33 44 instead.
  const Bytes thirtyTwo = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};      // 1 px, stride 4
  const ScanCase cases[] = {
      {"1 bit whole row", 1, 1, 10, 4, oneBit, 0, 0, 0, {0, 0, 0}, nullptr, 0, 10, 0, 0, {0xB3, 0x40}},
      {"1 bit from column 3 takes bits of the next byte",
       1,
       1,
       10,
       4,
       oneBit,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       3,
       10,
       0,
       2,
       {0x9A}},
      {"1 bit, 5 pixels inside one byte", 1, 1, 10, 4, oneBit, 0, 0, 0, {0, 0, 0}, nullptr, 1, 6, 0, 2, {0x66}},
      {"1 bit bottom-up row 0 is stored last",
       1,
       1,
       10,
       4,
       oneBit,
       1,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       10,
       0,
       2,
       {0x0F, 0xC0}},
      {"1 bit x 3 planes", 1, 3, 5, 1, threePlanes, 0, 0, 0, {0, 0, 0}, nullptr, 0, 5, 0, 2, {0x42, 0x71, 0x57}},
      {"1 bit x 3 planes swapped",
       1,
       3,
       5,
       1,
       threePlanes,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       5,
       0,
       3,
       {0x12, 0x74, 0x57}},
      {"1 bit x 3 planes, even span", 1, 3, 5, 1, threePlanes, 0, 0, 0, {0, 0, 0}, nullptr, 1, 3, 0, 2, {0x27}},
      {"4 bit from an odd column", 4, 1, 5, 4, fourBit, 0, 0, 0, {0, 0, 0}, nullptr, 1, 4, 0, 0, {0x23, 0x40}},
      {"4 bit bottom-up", 4, 1, 5, 4, fourBit, 1, 0, 0, {0, 0, 0}, nullptr, 0, 5, 0, 0, {0xAB, 0xCD, 0xE0}},
      {"8 bit span of row 1", 8, 1, 3, 4, eightBit, 0, 0, 0, {0, 0, 0}, nullptr, 1, 3, 1, 0, {0x05, 0x06}},
      {"8 bit bottom-up row 1 is stored first",
       8,
       1,
       3,
       4,
       eightBit,
       1,
       0,
       0,
       {0, 0, 0},
       nullptr,
       1,
       3,
       1,
       0,
       {0x02, 0x03}},
      {"8 bit x 3 planes",
       8,
       3,
       2,
       2,
       eightPlanes,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       2,
       {0x10, 0x20, 0x30, 0x11, 0x21, 0x31}},
      {"8 bit x 3 planes swapped",
       8,
       3,
       2,
       2,
       eightPlanes,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       3,
       {0x30, 0x20, 0x10, 0x31, 0x21, 0x11}},
      {"8 bit x 3 planes are not read as grey",
       8,
       3,
       2,
       2,
       eightPlanes,
       1,
       0,
       0,
       {0, 0, 0},
       TakeRed,
       1,
       2,
       0,
       0,
       {0x41, 0x51, 0x61}},
      {"16 bit 5-5-5 as blue, green, red",
       16,
       1,
       2,
       4,
       sixteen,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       2,
       {0x00, 0x00, 0xF8, 0x80, 0x80, 0x00}},
      {"16 bit 5-5-5 swapped",
       16,
       1,
       2,
       4,
       sixteen,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       3,
       {0xF8, 0x00, 0x00, 0x00, 0x80, 0x80}},
      {"16 bit bottom-up",
       16,
       1,
       2,
       4,
       sixteen,
       1,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       2,
       {0xF8, 0xF8, 0xF8, 0xF8, 0x00, 0x00}},
      {"16 bit grey through the converter",
       16,
       1,
       2,
       4,
       sixteen,
       0,
       0,
       0,
       {0, 0, 0},
       TakeRed,
       0,
       2,
       0,
       0,
       {0xF8, 0x00}},
      {"16 bit 5-6-5 masks",
       16,
       1,
       2,
       4,
       sixteen,
       0,
       0,
       1,
       {0xF800, 0x07E0, 0x001F},
       nullptr,
       0,
       1,
       1,
       3,
       {0xF8, 0xFC, 0xF8}},
      {"16 bit mask without bits reads 0",
       16,
       1,
       2,
       4,
       sixteen,
       0,
       0,
       1,
       {0x7C00, 0, 0x001F},
       nullptr,
       0,
       1,
       1,
       3,
       {0xF8, 0x00, 0xF8}},
      {"24 bit as stored", 24, 1, 2, 4, twentyFour, 0, 0, 0, {0, 0, 0}, nullptr, 0, 2, 0, 2, {1, 2, 3, 4, 5, 6}},
      {"24 bit kind 3 reverses each pixel",
       24,
       1,
       2,
       4,
       twentyFour,
       0,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       3,
       {3, 2, 1, 6, 5, 4}},
      {"24 bit order 1 and kind 3 as stored",
       24,
       1,
       2,
       4,
       twentyFour,
       0,
       1,
       0,
       {0, 0, 0},
       nullptr,
       0,
       2,
       0,
       3,
       {1, 2, 3, 4, 5, 6}},
      {"24 bit order 1 and kind 2 reversed",
       24,
       1,
       2,
       4,
       twentyFour,
       0,
       1,
       0,
       {0, 0, 0},
       nullptr,
       1,
       2,
       1,
       2,
       {12, 11, 10}},
      {"24 bit grey: red is the third byte", 24, 1, 2, 4, twentyFour, 0, 0, 0, {0, 0, 0}, TakeRed, 0, 2, 0, 0, {3, 6}},
      {"24 bit grey, order 1: red is the first byte",
       24,
       1,
       2,
       4,
       twentyFour,
       0,
       1,
       0,
       {0, 0, 0},
       TakeRed,
       0,
       2,
       0,
       4,
       {1, 4}},
      {"24 bit grey bottom-up", 24, 1, 2, 4, twentyFour, 1, 0, 0, {0, 0, 0}, TakeBlue, 0, 2, 0, 1, {7, 10}},
      {"32 bit default masks", 32, 1, 1, 4, thirtyTwo, 0, 0, 0, {0, 0, 0}, nullptr, 0, 1, 0, 2, {0x11, 0x22, 0x33}},
      {"32 bit default masks swapped, bottom-up",
       32,
       1,
       1,
       4,
       thirtyTwo,
       1,
       0,
       0,
       {0, 0, 0},
       nullptr,
       0,
       1,
       0,
       3,
       {0x77, 0x66, 0x55}},
      {"32 bit given masks",
       32,
       1,
       1,
       4,
       thirtyTwo,
       0,
       0,
       1,
       {0xFF000000, 0x00FF0000, 0x0000FF00},
       nullptr,
       0,
       1,
       0,
       2,
       {0x22, 0x33, 0x44}},
      {"32 bit grey", 32, 1, 1, 4, thirtyTwo, 0, 0, 0, {0, 0, 0}, TakeBlue, 0, 1, 1, 0, {0x55}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Describe makes a fresh buffer from the stored bytes, and the bitmap built from the
    // description takes it over. The description therefore has to be made anew for each case,
    // although the arrays are shared.
    GBitmapDescription d = Describe(c.bits, c.planes, c.width, 2, c.alignment, c.stored);
    d.bottomUp = c.bottomUp;
    d.componentOrder = c.componentOrder;
    d.masksGiven = c.masksGiven;
    // The masks are copied even when the case gives none; masksGiven decides whether they count.
    d.redMask = c.masks[0];
    d.greenMask = c.masks[1];
    d.blueMask = c.masks[2];
    GBitmap bitmap(d);
    ASSERT_FALSE(bitmap.IsNull());
    bitmap.SetGreyConverter(c.converter);
    // Whole vectors are compared, so a row reported one byte too long or too short fails as well
    // as one with a wrong value.
    EXPECT_EQ(Read(bitmap, c.left, c.right, c.row, c.kind), c.expected);
  }
}

// No converter is set here, in contrast to the grey cases of the table, so the built-in conversion
// has to step in.
TEST(BitmapScanLine, GreyWithoutConverterUsesTheDefault) {
  GBitmap bitmap(Describe(24, 1, 1, 1, 1, {0x00, 0x00, 0xFF}));  // pure red
  EXPECT_EQ(Read(bitmap, 0, 1, 0, kRowKindGrey), Bytes{GrayFromRGB(255, 0, 0)});
  // The line above compares the row with the same conversion function and would still pass if that
  // function changed. The fixed 76, which is 255 times the usual red weight of 0.299 rounded, pins
  // the value itself.
  EXPECT_EQ(Read(bitmap, 0, 1, 0, kRowKindGrey), Bytes{76});
}

// The depth reported is that of the rows delivered, not of the stored ones: 16-bit and 32-bit
// pixels come out as 24 bits, and three 1-bit planes take 4 bits a pixel.
TEST(BitmapScanLine, EffectiveDepthAndRowBytes) {
  struct Case {
    uint8_t bits, planes, effective;
  } cases[] = {{1, 1, 1}, {1, 3, 4}, {4, 1, 4}, {8, 1, 8}, {8, 3, 24}, {16, 1, 24}, {24, 1, 24}, {32, 1, 24}};
  for (const Case& c : cases) {
    GBitmap bitmap(Describe(c.bits, c.planes, 3, 1, 1, Bytes(16, 0)));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), c.effective) << int(c.bits) << "x" << int(c.planes);
    // Row bytes are rounded up to whole bytes. Three pixels of 4 bits are 12 bits, and (12 + 7) /
    // 8 gives 2; at 24 bits, (72 + 7) / 8 gives 9.
    EXPECT_EQ(bitmap.GetRowBytes(0, 3), (c.effective * 3u + 7) / 8) << int(c.bits) << "x" << int(c.planes);
  }
}

// Spans and rows that do not lie in the image or its data write nothing.
TEST(BitmapScanLine, RefusesWhatIsNotThere) {
  // Valid columns are 0 to 3 and valid rows 0 and 1. All eight bytes are present, so a refusal in
  // the table below comes from the span or the row and not from a lack of data.
  GBitmap bitmap(Describe(8, 1, 4, 2, 4, Bytes(8, 0x55)));
  struct Case {
    const char* name;
    int32_t left, right, row;
  } cases[] = {{"row above", 0, 4, -1},     {"row below", 0, 4, 2},  {"left of the image", -1, 2, 0},
               {"past the right", 2, 5, 0}, {"empty span", 2, 2, 0}, {"reversed span", 3, 1, 0}};
  // A span that lies partly inside, such as -1 to 2 or 2 to 5, is refused whole rather than
  // clipped: a caller gets the pixels it asked for or nothing.
  for (const Case& c : cases) EXPECT_TRUE(Read(bitmap, c.left, c.right, c.row, kRowKindColor).empty()) << c.name;

  // A second row that the data does not hold.
  GBitmap shortData(Describe(8, 1, 4, 2, 4, Bytes(7, 0x55)));
  // The check is made for the row asked for and not for the image as a whole. Row 0 needs bytes 0
  // to 3 and is read; row 1 needs bytes 4 to 7 and there are seven bytes, so it is refused
  // although three of its pixels exist.
  EXPECT_EQ(Read(shortData, 0, 4, 0, kRowKindColor), Bytes(4, 0x55));
  EXPECT_TRUE(Read(shortData, 0, 4, 1, kRowKindColor).empty());
  // No data at all.
  GBitmapDescription empty = Describe(8, 1, 4, 2, 4, Bytes());
  // The buffer from Describe is freed by hand, because once the pointer is cleared nothing else
  // could free it.
  delete[] empty.data;
  empty.data = nullptr;
  // A size without a pointer: the bitmap must report 0 bytes, or the bounds check on rows would
  // pass and read through null.
  empty.dataSize = 64;
  GBitmap noData(empty);
  EXPECT_EQ(noData.GetDataSize(), 0u);
  EXPECT_TRUE(Read(noData, 0, 4, 0, kRowKindColor).empty());
  // Layouts that have no row form, and data still compressed.
  for (auto layout : {std::pair<int, int>{2, 1}, {4, 3}, {24, 3}, {8, 2}, {8, 0}}) {
    // With 64 bytes for one row of two pixels there is data enough for each of these layouts, so
    // it is the layout that is refused.
    GBitmap odd(Describe(layout.first, layout.second, 2, 1, 1, Bytes(64, 0)));
    uint8_t buffer[64];
    EXPECT_EQ(odd.GetScanLine(buffer, 0, 2, 0, kRowKindColor), 0u) << layout.first << "x" << layout.second;
  }
  // Unlike the run-length forms, which are expanded on construction, these pixels stay compressed.
  // Rows are refused until then, since the bytes held are codes and not pixels.
  GBitmapDescription lzw = Describe(8, 1, 4, 1, 1, {4, 0, 0, 0, 1, 2});
  lzw.compression = kBitmapLzw;
  GBitmap compressed(lzw);
  EXPECT_TRUE(compressed.IsCompressed());
  EXPECT_EQ(compressed.GetExpandedSize(), 12u);
  EXPECT_TRUE(Read(compressed, 0, 4, 0, kRowKindColor).empty());
  // An empty handle answers nothing.
  EXPECT_TRUE(Read(GBitmap(), 0, 1, 0, kRowKindColor).empty());
}

// Columns and rows are given in the coordinates of the bounds. Column 11 and row 21 are one step
// in from the corner at 10, 20, which leads to the bytes 5 and 6; a span counted from 0 lies
// outside the image.
TEST(BitmapScanLine, BoundsNotAtTheOrigin) {
  GBitmapDescription d = Describe(8, 1, 3, 2, 1, {1, 2, 3, 4, 5, 6});
  d.bounds = GRect{10, 20, 13, 22};
  GBitmap topDown(d);
  EXPECT_EQ(Read(topDown, 11, 13, 21, kRowKindColor), (Bytes{5, 6}));
  EXPECT_TRUE(Read(topDown, 0, 2, 0, kRowKindColor).empty());
  // Described again because the pixels of the first description now belong to topDown; using them
  // twice would give one buffer two owners.
  d = Describe(8, 1, 3, 2, 1, {1, 2, 3, 4, 5, 6});
  d.bounds = GRect{10, 20, 13, 22};
  d.bottomUp = 1;
  GBitmap bottomUp(d);
  EXPECT_EQ(Read(bottomUp, 10, 13, 20, kRowKindColor), (Bytes{4, 5, 6}));
}

// Rows of the segmented layout: two rows in each 64 KiB segment.
TEST(BitmapScanLine, SegmentedRows) {
  // Row r starts at (r / 2) * 65536 + (r % 2) * 4. Row 1 is therefore at 4, and row 3 at 65540
  // rather than at 12 as in an unbroken layout. The last row ends exactly where the data does.
  Bytes data(65536 + 8, 0);
  for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<uint8_t>(0x10 + i);
  for (int i = 0; i < 4; ++i) data[65536 + 4 + i] = static_cast<uint8_t>(0x30 + i);
  GBitmapDescription d = Describe(8, 1, 4, 4, 4, data);
  d.segmentStep = 8;
  d.rowsPerSegment = 2;
  d.segmentValue = 0x1234;
  GBitmap bitmap(d);
  EXPECT_TRUE(bitmap.IsSegmented());
  EXPECT_EQ(bitmap.GetSegmentValue(), 0x1234u);
  EXPECT_EQ(Read(bitmap, 0, 4, 1, kRowKindColor), (Bytes{0x10, 0x11, 0x12, 0x13}));
  EXPECT_EQ(Read(bitmap, 0, 4, 3, kRowKindColor), (Bytes{0x30, 0x31, 0x32, 0x33}));
  // Row 2 opens the second segment at 65536, where the four bytes before the marked ones are still
  // zero.
  EXPECT_EQ(Read(bitmap, 0, 4, 2, kRowKindColor), Bytes(4, 0));
  // A segment the data does not reach.
  GBitmapDescription cut = Describe(8, 1, 4, 4, 4, Bytes(65536, 0));
  // With 65536 bytes the first segment is complete and row 2 would start right at the end of the
  // data, so the offset has to be checked after the segment has been added.
  cut.segmentStep = 8;
  cut.rowsPerSegment = 2;
  GBitmap shortBitmap(cut);
  EXPECT_TRUE(Read(shortBitmap, 0, 4, 2, kRowKindColor).empty());
  cut = Describe(8, 1, 4, 4, 4, Bytes(64, 0));
  // Segmented, but with no rows per segment there is no way to tell which segment a row is in, and
  // dividing by that count would fail. The 64 bytes would be plenty for the 16 pixels of an
  // unbroken image.
  cut.segmentStep = 8;
  GBitmap noRowsPerSegment(cut);
  EXPECT_TRUE(Read(noRowsPerSegment, 0, 4, 0, kRowKindColor).empty());
}

TEST(Bitmap, RunLengthImagesAreDecodedOnce) {
  // 5 x 2 pixels of 4 bits: a run wrapping onto the second row, then an absolute run.
  GBitmapDescription d = Describe(4, 1, 5, 2, 4, {0x07, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x01});
  // The run of 7 alternates 1 and 2. Five pixels fill row 0 as 1 2 1 2 1, and the other two go on
  // in row 1 as 2 1. The absolute run then adds 3, 4, 5, which makes row 1 the bytes 21 34 50.
  d.compression = kBitmapRle4;
  GBitmap rle4(d);
  ASSERT_FALSE(rle4.IsNull());
  // Decoding happens in the constructor, so from here on the image is an ordinary one to its
  // callers, and its data size is that of the decoded rows.
  EXPECT_FALSE(rle4.IsCompressed());
  EXPECT_EQ(rle4.GetDataSize(), 12u);  // three rows of 4 bytes: one more than the image
  EXPECT_EQ(Read(rle4, 0, 5, 0, kRowKindColor), (Bytes{0x12, 0x12, 0x10}));
  EXPECT_EQ(Read(rle4, 0, 5, 1, kRowKindColor), (Bytes{0x21, 0x34, 0x50}));

  // Bottom-up 8-bit: the first decoded row is the bottom one.
  d = Describe(8, 1, 2, 2, 1, {0x02, 0xAA, 0x02, 0xBB, 0x00, 0x01});
  d.compression = kBitmapRle8;
  // Row order is applied when a row is read, not while decoding: the AA run is stored first and is
  // row 1, the BB run is row 0. No end-of-line code is needed between runs that each fill a row.
  d.bottomUp = 1;
  GBitmap rle8(d);
  EXPECT_EQ(Read(rle8, 0, 2, 1, kRowKindColor), (Bytes{0xAA, 0xAA}));
  EXPECT_EQ(Read(rle8, 0, 2, 0, kRowKindColor), (Bytes{0xBB, 0xBB}));
}

// Malformed run-length data from an application stays inside the image's rows: the row the
// decoder keeps beyond them stays zero, and borrowed data is neither changed nor freed.
TEST(Bitmap, MalformedRunLengthImagesStayInsideTheirRows) {
  // The image is 3 x 2, six pixels, while the first stream asks for 510. The fourth writes two
  // pixels, ends four lines and then writes three more on a row the image does not have.
  const Bytes streams[] = {
      {0xFF, 0x11, 0xFF, 0x22},                                                  // runs past the row and the image
      {0x00, 0xFF, 1, 2, 3},                                                     // absolute run cut short
      {0x00, 0x02, 0xFF, 0xFF, 0x05, 0x33},                                      // delta past the image
      {0x02, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x55},  // lines past the image
      {0x00},                                                                    // a lone byte
  };
  for (int32_t kind : {kBitmapRle4, kBitmapRle8}) {
    for (const Bytes& stream : streams) {
      Bytes borrowed = stream;
      GBitmapDescription d;
      // The description is filled by hand instead of through Describe, so the data stays the
      // property of the test. The bitmap has to decode into a buffer of its own.
      d.data = borrowed.data();
      d.dataSize = static_cast<uint32_t>(borrowed.size());
      d.bounds = GRect{0, 0, 3, 2};
      d.bitsPerPlane = kind == kBitmapRle4 ? 4 : 8;
      d.rowAlignment = 4;
      d.compression = kind;
      GBitmap bitmap(d);
      ASSERT_FALSE(bitmap.IsNull());
      EXPECT_EQ(borrowed, stream);
      ASSERT_EQ(bitmap.GetDataSize(), 12u);  // three rows of 4 bytes
      // Rows take 4 bytes at either depth, so the image ends at byte 8 and the spare row covers
      // bytes 8 to 11. A nonzero byte there means that a run was not stopped at the last row.
      const uint8_t* extraRow = bitmap.GetData() + 8;
      EXPECT_EQ(Bytes(extraRow, extraRow + 4), Bytes(4, 0)) << "kind " << kind << ", stream of " << stream.size();
    }
  }
}

TEST(Bitmap, RunLengthDataAnImageCannotHoldLeavesAnEmptyHandle) {
  GBitmapDescription d = Describe(32, 1, 1, 2, 4, {0x02, 0xAA, 0x00, 0x01});
  // 65535 pixels of 4 bytes make rows of 262140 bytes, and 32767 rows with the spare one come to
  // about 8.6 thousand million bytes, more than a 32-bit size can express. A product that wrapped
  // would allocate a small block for a huge image.
  d.bounds = GRect{-32768, 0, 32767, 32767};
  d.compression = kBitmapRle8;
  GBitmap huge(d);  // the owned data is freed (the leak checker would say otherwise)
  EXPECT_TRUE(huge.IsNull());
}

TEST(Bitmap, CopiesShareThePixels) {
  GBitmap original(Describe(8, 1, 2, 1, 1, {1, 2}));
  // Stays valid to the end of the test because original keeps its share throughout; the counts
  // below are read through it.
  GBitmapImp* imp = original.GetImp();
  {
    GBitmap copy(original);
    EXPECT_EQ(copy.GetImp(), imp);
    EXPECT_EQ(imp->GetShares(), 2);
    GBitmap assigned;
    assigned = copy;
    EXPECT_EQ(imp->GetShares(), 3);
    // The handle's copy() adds a share, just as the copy constructor does, while the copy() of the
    // implementation further down duplicates the pixels.
    std::unique_ptr<GBitmap> kitCopy(static_cast<GBitmap*>(original.copy()));
    EXPECT_EQ(kitCopy->GetImp(), imp);
    EXPECT_EQ(imp->GetShares(), 4);
    // Assigning an empty handle gives one share back; the other two go when copy and kitCopy leave
    // the scope.
    assigned = GBitmap();
    EXPECT_EQ(imp->GetShares(), 3);
  }
  EXPECT_EQ(imp->GetShares(), 1);
  const GBitmap& itself = original;  // a self-assignment the compiler does not flag
  // With a single share left, an assignment that released the old image before taking the new one
  // would free the very image it is about to keep.
  original = itself;
  EXPECT_EQ(imp->GetShares(), 1);
  // The implementation's own copy is deep.
  std::unique_ptr<GBitmapImp> deep(static_cast<GBitmapImp*>(imp->copy()));
  EXPECT_NE(deep->GetData(), imp->GetData());
  EXPECT_EQ(deep->GetShares(), 1);
  EXPECT_TRUE(deep->IsEqualTo(imp));
}

TEST(Bitmap, MakeDataPrivateCopiesBorrowedPixels) {
  uint8_t pixels[2] = {7, 8};
  GBitmapDescription d;
  d.data = pixels;
  d.dataSize = 2;
  d.bounds = GRect{0, 0, 2, 1};
  d.bitsPerPlane = 8;
  GBitmap bitmap(d);
  EXPECT_EQ(bitmap.GetData(), pixels);
  ASSERT_TRUE(bitmap.MakeDataPrivate());
  EXPECT_NE(bitmap.GetData(), pixels);
  // Changes the caller's buffer after the copy: the bitmap must still read 7, which a changed
  // pointer alone would not prove.
  pixels[0] = 99;
  EXPECT_EQ(Read(bitmap, 0, 2, 0, kRowKindColor), (Bytes{7, 8}));
  uint8_t* owned = bitmap.GetData();
  // A second call finds the data already owned and must keep the same block, so that pointers
  // taken after the first call remain good.
  ASSERT_TRUE(bitmap.MakeDataPrivate());
  EXPECT_EQ(bitmap.GetData(), owned);
}

TEST(Bitmap, PaletteAndConverterTravelWithTheImage) {
  GBitmapDescription d = Describe(1, 1, 8, 1, 1, {0xF0});
  d.palette = PaletteOf({0xFFFFFF, 0x000000});
  GBitmap bitmap(d);
  ASSERT_NE(bitmap.GetPalette(), nullptr);
  EXPECT_EQ(bitmap.GetPalette()->Count(), 2u);
  // The bitmap owns its palette: the new one is taken over and the former one is released.
  bitmap.SetPalette(PaletteOf({0x102030}));
  EXPECT_EQ(bitmap.GetPalette()->Count(), 1u);
  bitmap.SetPalette(bitmap.GetPalette());  // the same palette is kept, not freed
  EXPECT_EQ(bitmap.GetPalette()->Count(), 1u);
  GBitmap().SetPalette(PaletteOf({0}));  // an empty handle frees what it is given

  GBitmap colour(Describe(24, 1, 1, 1, 1, {1, 2, 3}));
  colour.SetGreyConverter(TakeBlue);
  // The converter is a plain function pointer beside the pixels, and a deep copy has to carry it
  // along or its grey rows would change to the default conversion.
  std::unique_ptr<GBitmapImp> deep(static_cast<GBitmapImp*>(colour.GetImp()->copy()));
  EXPECT_EQ(deep->GetGreyConverter(), &TakeBlue);
}

TEST(Bitmap, Equality) {
  GBitmap a(Describe(8, 1, 2, 1, 1, {1, 2}));
  GBitmap sameBytes(Describe(8, 1, 2, 1, 1, {1, 2}));
  GBitmap otherBytes(Describe(8, 1, 2, 1, 1, {1, 3}));
  // Two 8-bit pixels have a stride of 2 at alignment 1 and at alignment 2, so the bytes and their
  // places are the same, yet the layout counts as part of the image.
  GBitmap otherAlignment(Describe(8, 1, 2, 1, 2, {1, 2}));
  GBitmap share(a);
  EXPECT_TRUE(a.IsEqualTo(&share));
  EXPECT_TRUE(a.IsEqualTo(&sameBytes));
  EXPECT_FALSE(a.IsEqualTo(&otherBytes));
  EXPECT_FALSE(a.IsEqualTo(&otherAlignment));
  EXPECT_FALSE(a.IsEqualTo(GBitmap().GetImp()));
  EXPECT_FALSE(a.IsEqualTo(a.GetImp()));  // another class
  GBitmap empty1, empty2;
  EXPECT_TRUE(empty1.IsEqualTo(&empty2));
  EXPECT_FALSE(empty1.IsEqualTo(&a));
  EXPECT_FALSE(a.IsEqualTo(&empty1));

  // The pixels here match those of a, which leaves the palettes as the one thing that can tell
  // these images apart.
  GBitmapDescription withPalette = Describe(8, 1, 2, 1, 1, {1, 2});
  withPalette.palette = PaletteOf({0xFF0000, 0x00FF00});
  GBitmapDescription otherPalette = Describe(8, 1, 2, 1, 1, {1, 2});
  otherPalette.palette = PaletteOf({0xFF0000, 0x0000FF});
  GBitmap red(withPalette), blue(otherPalette);
  EXPECT_FALSE(red.IsEqualTo(&blue));
  // A palette on one side only is not compared.
  EXPECT_TRUE(red.IsEqualTo(&a));
}

TEST(Bitmap, StoredFormKeepsEverything) {
  // Nearly all fields are given values other than zero, so that one dropped or swapped on its way
  // through a stored form shows up in the comparison.
  GBitmapDescription d = Describe(16, 1, 2, 2, 4, {0x00, 0x7C, 0x10, 0x02, 0xFF, 0xFF, 0x1F, 0x00});
  d.bounds = GRect{3, 4, 5, 6};
  d.bottomUp = 1;
  d.componentOrder = 1;
  d.masksGiven = 1;
  d.redMask = 0xF800;
  d.greenMask = 0x07E0;
  d.blueMask = 0x001F;
  d.segmentValue = 77;
  d.palette = PaletteOf({0x123456});
  GBitmap bitmap(d);
  bitmap.SetKey(9);
  for (auto& back : roundtrip::ThroughEveryForm(bitmap)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKey(), 9);
    EXPECT_TRUE(back->IsEqualTo(&bitmap));
    // Each restored handle has an implementation of its own with one share and pixels it owns, so
    // it can outlive the bitmap it was saved from.
    EXPECT_NE(back->GetImp(), bitmap.GetImp());
    EXPECT_EQ(back->GetImp()->GetShares(), 1);
    EXPECT_EQ(back->GetImp()->OwnsData(), 1);
    ASSERT_NE(back->GetPalette(), nullptr);
    EXPECT_TRUE(back->GetPalette()->IsEqualTo(bitmap.GetPalette()));
    // Reads a real row as well, since the bounds, row order and masks have to work together after
    // loading. Row 5 is the lower of the rows 4 and 5 and, bottom-up, the one stored first.
    EXPECT_EQ(Read(*back, 3, 5, 5, kRowKindColor), Read(bitmap, 3, 5, 5, kRowKindColor));
  }
  GBitmap empty;
  for (auto& back : roundtrip::ThroughEveryForm(empty)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsNull());
  }
  // An empty handle still writes its 4-byte version, and 6 bytes stand where the image would be. A
  // change in these sizes means that the stored layout has changed.
  EXPECT_EQ(empty.binaryStoreSize(), MPersistentObject().binaryStoreSize() + 4 + 6);
  // The implementation's own fields: 81 bytes, then the palette and the pixels.
  EXPECT_EQ(bitmap.GetImp()->binaryStoreSize(),
            MPersistentObject().binaryStoreSize() + 81 + rwStoreSize(bitmap.GetPalette()) + 8);
}

// Two handles on one image saved together come back sharing one image.
TEST(Bitmap, SharedImagesStaySharedThroughAStream) {
  GBitmap a(Describe(8, 1, 2, 1, 1, {1, 2}));
  MPersistentComposite holder;
  holder.AddChild(new GBitmap(a));
  holder.AddChild(new GBitmap(a));
  auto back = roundtrip::ThroughBinary(holder);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetCount(), 2u);
  const GBitmap* first = DynCast<GBitmap>(back->ChildAt(0));
  const GBitmap* second = DynCast<GBitmap>(back->ChildAt(1));
  ASSERT_TRUE(first && second);
  // The image is written once and the second handle refers back to it. The count must be exactly
  // 2: too few would free the image while a handle still uses it, too many would leak it, and the
  // original a has no part in it.
  EXPECT_EQ(first->GetImp(), second->GetImp());
  EXPECT_EQ(first->GetImp()->GetShares(), 2);
  EXPECT_TRUE(first->IsEqualTo(&a));
}

TEST(Bitmap, DamagedRecordsFailWithoutHarm) {
  GBitmapDescription d = Describe(8, 1, 4, 2, 4, Bytes(8, 0x42));
  d.palette = PaletteOf({0xFFFFFF, 0});
  GBitmap bitmap(d);
  roundtrip::Bytes good = roundtrip::SaveBinary(&bitmap);
  // Every truncation fails cleanly.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    // The cuts run through each byte position, so they fall inside the frames, the fields, the
    // palette and the pixels alike. Reporting failure or returning nothing are both accepted.
    roundtrip::Bytes shortened(good.begin(), good.begin() + cut);
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GBitmap>(shortened, &failed);
    EXPECT_TRUE(failed || !back) << "cut at " << cut;
  }
  // A record whose stride and row bytes lie: they are derived again, so rows stay inside.
  // The image's stride follows the bitmap's frame and root part (16), its version (4), the
  // image's frame and root part (16) and 51 bytes of its fields.
  const size_t strideAt = 16 + 4 + 16 + 51;
  roundtrip::Bytes lying = good;
  // These two assertions guard the computed offset: if the stored layout moves, the test stops
  // here instead of damaging some other field.
  ASSERT_EQ(lying[strideAt], 4);
  ASSERT_EQ(lying[strideAt + 4], 4);
  // The third byte of a little-endian 4 becomes FF, which turns it into 16711684. Believed as it
  // stands, that stride would put row 1 far beyond the eight bytes of data.
  lying[strideAt + 2] = 0xFF;
  lying[strideAt + 6] = 0xFF;
  // Starts as true, so the check below passes only if the restore has actually cleared it.
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GBitmap>(lying, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back && !back->IsNull());
  EXPECT_EQ(back->GetImp()->GetStride(), 4u);
  EXPECT_EQ(Read(*back, 0, 4, 1, kRowKindColor), Bytes(4, 0x42));
}

TEST(BitmapReduceColors, TwoColourImageBecomesOneBit) {
  // 100 x 100 pixels, white with a black left column, stored blue, green, red.
  const int size = 100;
  Bytes pixels(static_cast<size_t>(size) * size * 3, 0xFF);
  for (int y = 0; y < size; ++y)
    pixels[static_cast<size_t>(y) * size * 3 + 0] = 0, pixels[y * size * 3 + 1] = 0, pixels[y * size * 3 + 2] = 0;
  // The 10000 pixels are within the limit of 32767 up to which colours are reduced.
  GBitmap image(Describe(24, 1, size, size, 1, pixels));
  GBitmap reduced;
  image.ReduceColors(reduced);
  ASSERT_FALSE(reduced.IsNull());
  EXPECT_EQ(reduced.GetBitsPerPixel(), 1);
  EXPECT_EQ(reduced.GetRowAlignment(), 1);
  EXPECT_EQ(reduced.GetComponentOrder(), 1);
  EXPECT_EQ(reduced.GetBounds().right, size);
  EXPECT_EQ(reduced.GetBounds().bottom, size);
  EXPECT_EQ(reduced.GetDataSize(), 13u * size);  // 100 bits padded to 13 bytes
  ASSERT_NE(reduced.GetPalette(), nullptr);
  ASSERT_EQ(reduced.GetPalette()->Count(), 2u);
  // The first colour met is black: index 0, a clear bit; white is index 1.
  const GRGBColor* first = DynCast<GRGBColor>(reduced.GetPalette()->At(0));
  const GRGBColor* second = DynCast<GRGBColor>(reduced.GetPalette()->At(1));
  ASSERT_TRUE(first && second);
  // The sum is 0 only when all three components are; the bitwise and in the next line is FF only
  // when all three are FF.
  EXPECT_EQ(first->GetRed() + first->GetGreen() + first->GetBlue(), 0);
  EXPECT_EQ(second->GetRed() & second->GetGreen() & second->GetBlue(), 0xFF);
  Bytes row = Read(reduced, 0, size, 57, kRowKindColor);
  ASSERT_EQ(row.size(), 13u);
  // Column 0 is black and so a clear top bit, followed by seven white pixels: 01111111. The last
  // byte holds columns 96 to 99 in its upper half and zero padding below, F0.
  EXPECT_EQ(row[0], 0x7F);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(row[i], 0xFF) << i;
  EXPECT_EQ(row[12], 0xF0);
}

TEST(BitmapReduceColors, WhatIsNotReduced) {
  // More than 32767 pixels.
  GBitmap large(Describe(24, 1, 200, 200, 1, Bytes(200 * 200 * 3, 0)));
  // Reused for all the calls below, so each reduction also has to replace what the handle held
  // before. An image that is not reduced is handed back as a share, not as an empty handle.
  GBitmap result;
  large.ReduceColors(result);
  EXPECT_EQ(result.GetImp(), large.GetImp());
  // 257 colours.
  Bytes many(257 * 3, 0);
  // Writes i as two bytes so that the colours are all different: 256 becomes 0, 1, 0 and does not
  // collide with the 0, 0, 0 of the first pixel. That makes one colour more than an 8-bit index
  // can name.
  for (int i = 0; i < 257; ++i) many[3 * i] = static_cast<uint8_t>(i), many[3 * i + 1] = static_cast<uint8_t>(i >> 8);
  GBitmap colourful(Describe(24, 1, 257, 1, 1, many));
  colourful.ReduceColors(result);
  EXPECT_EQ(result.GetImp(), colourful.GetImp());
  // Images of up to 7 bits are shared.
  GBitmap oneBit(Describe(1, 1, 8, 1, 1, {0x55}));
  oneBit.ReduceColors(result);
  EXPECT_EQ(result.GetImp(), oneBit.GetImp());
  // Three colours stay an 8-bit palette image.
  GBitmap three(Describe(24, 1, 3, 1, 1, {1, 1, 1, 2, 2, 2, 3, 3, 3}));
  // Three colours do not fit in one bit, so the result keeps 8-bit indexes, numbered in the order
  // in which the colours are first met.
  three.ReduceColors(result);
  ASSERT_FALSE(result.IsNull());
  EXPECT_EQ(result.GetBitsPerPixel(), 8);
  EXPECT_EQ(result.GetPalette()->Count(), 3u);
  EXPECT_EQ(Read(result, 0, 3, 0, kRowKindColor), (Bytes{0, 1, 2}));
  // An 8-bit image without a palette stays as it is.
  GBitmap bare(Describe(8, 1, 2, 1, 1, {0, 1}));
  bare.ReduceColors(result);
  EXPECT_EQ(result.GetImp(), bare.GetImp());
  // An 8-bit image with a two-colour palette becomes 1 bit.
  GBitmapDescription d = Describe(8, 1, 3, 1, 1, {0, 5, 0});
  d.palette = PaletteOf({0, 0xFFFFFF});
  GBitmap twoColours(d);
  twoColours.ReduceColors(result);
  EXPECT_EQ(result.GetBitsPerPixel(), 1);
  EXPECT_EQ(Read(result, 0, 3, 0, kRowKindColor), (Bytes{0x40}));
  // The reduced image gets a palette object of its own: each image releases its palette, and a
  // shared pointer would be released twice.
  EXPECT_NE(result.GetPalette(), twoColours.GetPalette());
}

}  // namespace
