// Run-length-encoded sources read by the engine's transfers: the escapes, odd literal runs and
// skipped pixels, through a clip, by copy, ROP blit and stretch; damaged data bounded.  The
// expected pixels are worked out by hand from the encoding rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"

namespace {

constexpr BYTE kFill = 0xEE;  // what the target held before
constexpr int kSkipped = -1;  // a pixel the data does not set

// A top-down 8-bpp bitmap over our own memory.
struct Bitmap {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Bitmap(LONG cx, LONG cy, BYTE fill) {
    LONG delta = (cx + 3) & ~3;
    bits.assign(static_cast<size_t>(delta) * cy, fill);
    so.sizlBitmap = {cx, cy};
    so.cjBits = static_cast<ULONG>(bits.size());
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = delta;
    so.iBitmapFormat = BMF_8BPP;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
  }
  BYTE At(LONG x, LONG y) const { return bits[static_cast<size_t>(so.lDelta) * y + x]; }
};

// A run-length surface made by the host layer, locked for the test's lifetime.
struct RunLengthSource {
  HBITMAP handle = nullptr;
  SURFOBJ* so = nullptr;
  RunLengthSource(LONG cx, LONG cy, ULONG format, const std::vector<BYTE>& data) {
    handle = EngHostCreateRunLengthBitmap(SIZEL{cx, cy}, format, data.data(), ULONG(data.size()));
    so = handle ? EngLockSurface(handle) : nullptr;
  }
  ~RunLengthSource() {
    if (so) EngUnlockSurface(so);
    if (handle) {
      EXPECT_TRUE(EngDeleteSurface(handle));
    }
  }
};

struct XlateDeleter {
  void operator()(XLATEOBJ* p) const { EngHostDeleteXlate(p); }
};

// The 6 x 4 image both encodings below give, top row first.  Bottom line: a run of three, an
// odd literal run of three; the next line is jumped over by a delta (2 right, 1 up) that lands
// on the third pixel of the line above, a run of two and an early end of line; the top line:
// an odd literal run of five, a run of one, end of bitmap.
const int kImage8[4][6] = {{0x01, 0x02, 0x03, 0x04, 0x05, 0x66},
                           {kSkipped, kSkipped, 0x44, 0x44, kSkipped, kSkipped},
                           {kSkipped, kSkipped, kSkipped, kSkipped, kSkipped, kSkipped},
                           {0x11, 0x11, 0x11, 0x21, 0x22, 0x23}};
const std::vector<BYTE> kData8 = {0x03, 0x11, 0x00, 0x03, 0x21, 0x22, 0x23, 0x00,  // bottom line
                                  0x00, 0x00,                                      // end of line
                                  0x00, 0x02, 0x02, 0x01,                          // delta
                                  0x02, 0x44, 0x00, 0x00,                          // run, end of line
                                  0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00,  // literal of 5
                                  0x01, 0x66, 0x00, 0x01};                         // run, end
const int kImage4[4][6] = {{1, 2, 3, 4, 5, 7},
                           {kSkipped, kSkipped, 6, 6, kSkipped, kSkipped},
                           {kSkipped, kSkipped, kSkipped, kSkipped, kSkipped, kSkipped},
                           {1, 2, 1, 3, 4, 5}};
const std::vector<BYTE> kData4 = {0x03, 0x12, 0x00, 0x03, 0x34, 0x50,  // run 1 2 1, literal of 3
                                  0x00, 0x00, 0x00, 0x02, 0x02, 0x01,  // end of line, delta
                                  0x02, 0x66, 0x00, 0x00,              // run, end of line
                                  0x00, 0x05, 0x12, 0x34, 0x50, 0x00,  // literal of 5, padded
                                  0x01, 0x7F, 0x00, 0x01};             // a run of one: the high nibble

// Every index maps to 0xFF - index, so that a translation is seen to be applied once.
std::unique_ptr<XLATEOBJ, XlateDeleter> Inverting() {
  std::vector<ULONG> table(256);
  for (ULONG i = 0; i < 256; ++i) table[i] = 0xFF - i;
  return std::unique_ptr<XLATEOBJ, XlateDeleter>(
      EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_INDEXED, table.data(), 256));
}

struct Encoding {
  const char* name;
  ULONG format;
  const std::vector<BYTE>* data;
  const int (*image)[6];
};
const Encoding kEncodings[] = {{"RLE8", BMF_8RLE, &kData8, kImage8}, {"RLE4", BMF_4RLE, &kData4, kImage4}};

// What target pixel (x, y) holds after the image was drawn with its pixel (ix, iy) at each
// target pixel inside the clip: the translated index where the data set it, else the fill.
BYTE Expected(const int (*image)[6], bool inside, LONG ix, LONG iy) {
  if (!inside) return kFill;
  int index = image[iy][ix];
  return index == kSkipped ? kFill : BYTE(0xFF - index);
}

TEST(EngRunLength, CopyAndRopBlitThroughAClipDecodeEveryEscape) {
  auto xlate = Inverting();
  // The image goes to (2, 1) of a 10 x 6 target; the clip cuts off its first column and last row.
  RECTL clipRect = {3, 0, 10, 4};
  std::unique_ptr<CLIPOBJ, ClipDeleter> clip(EngCreateClip());
  ASSERT_TRUE(EngHostSetClipRegion(clip.get(), &clipRect, 1));
  for (const Encoding& e : kEncodings) {
    for (bool copy : {true, false}) {
      SCOPED_TRACE(std::string(e.name) + (copy ? " EngCopyBits" : " EngBitBlt"));
      RunLengthSource source(6, 4, e.format, *e.data);
      ASSERT_NE(source.so, nullptr);
      Bitmap target(10, 6, kFill);
      RECTL dest = {2, 1, 8, 5};
      POINTL from = {0, 0};
      BOOL done = copy ? EngCopyBits(&target.so, source.so, clip.get(), xlate.get(), &dest, &from)
                       : EngBitBlt(&target.so, source.so, nullptr, clip.get(), xlate.get(), &dest, &from, nullptr,
                                   nullptr, nullptr, 0xCCCC);
      ASSERT_TRUE(done);
      for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 10; ++x) {
          bool inside = x >= 3 && x < 8 && y >= 1 && y < 4;
          EXPECT_EQ(target.At(x, y), Expected(e.image, inside, x - 2, y - 1)) << x << "," << y;
        }
      }
    }
  }
}

TEST(EngRunLength, StretchByTwoDoublesEveryPixelAndKeepsTheSkippedOnes) {
  auto xlate = Inverting();
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    RunLengthSource source(6, 4, e.format, *e.data);
    ASSERT_NE(source.so, nullptr);
    Bitmap target(12, 8, kFill);
    RECTL dest = {0, 0, 12, 8};
    RECTL src = {0, 0, 6, 4};
    ASSERT_TRUE(EngStretchBlt(&target.so, source.so, nullptr, nullptr, xlate.get(), nullptr, nullptr, &dest, &src,
                              nullptr, COLORONCOLOR));
    for (LONG y = 0; y < 8; ++y) {
      for (LONG x = 0; x < 12; ++x) EXPECT_EQ(target.At(x, y), Expected(e.image, true, x / 2, y / 2)) << x << "," << y;
    }
  }
}

// The same pixels given uncompressed draw the same, wherever the data sets a pixel.
TEST(EngRunLength, DrawsAsTheSameImageUncompressed) {
  auto xlate = Inverting();
  Bitmap plain(6, 4, 0);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 6; ++x) plain.bits[size_t(plain.so.lDelta) * y + x] = BYTE(kImage8[y][x] & 0xFF);
  }
  RunLengthSource source(6, 4, BMF_8RLE, kData8);
  ASSERT_NE(source.so, nullptr);
  Bitmap fromPlain(8, 6, kFill), fromRle(8, 6, kFill);
  RECTL dest = {1, 1, 7, 5};
  POINTL from = {0, 0};
  ASSERT_TRUE(EngCopyBits(&fromPlain.so, &plain.so, nullptr, xlate.get(), &dest, &from));
  ASSERT_TRUE(EngCopyBits(&fromRle.so, source.so, nullptr, xlate.get(), &dest, &from));
  for (LONG y = 1; y < 5; ++y) {
    for (LONG x = 1; x < 7; ++x) {
      if (kImage8[y - 1][x - 1] != kSkipped) {
        EXPECT_EQ(fromRle.At(x, y), fromPlain.At(x, y)) << x << "," << y;
      }
    }
  }
}

// Damaged data sets what it can and nothing else: the target outside the destination keeps its
// fill, and the host's copy of the data is exactly cjBits long, so a read past it is caught.
TEST(EngRunLength, DamagedDataWritesNothingOutsideAndReadsNothingPastTheData) {
  struct Case {
    const char* name;
    ULONG format;
    std::vector<BYTE> data;
    int bottom[4];  // the image's bottom row, then its top row
    int top[4];
  } cases[] = {
      {"run past the row", BMF_8RLE, {0x06, 0x05, 0x01, 0x07}, {5, 5, 5, 5}, {-1, -1, -1, -1}},
      {"literal past the row", BMF_8RLE, {0x00, 0x05, 1, 2, 3, 4, 5, 0x00}, {1, 2, 3, 4}, {-1, -1, -1, -1}},
      {"nibble run past the row", BMF_4RLE, {0x07, 0x12}, {1, 2, 1, 2}, {-1, -1, -1, -1}},
      {"escape cut short", BMF_8RLE, {0x02, 0x09, 0x00}, {9, 9, -1, -1}, {-1, -1, -1, -1}},
      {"delta cut short", BMF_8RLE, {0x01, 0x09, 0x00, 0x02, 0x01}, {9, -1, -1, -1}, {-1, -1, -1, -1}},
      {"literal cut short", BMF_8RLE, {0x00, 0x06, 0x01, 0x02}, {1, 2, -1, -1}, {-1, -1, -1, -1}},
      {"nibble literal cut short", BMF_4RLE, {0x00, 0x07, 0x12}, {1, 2, -1, -1}, {-1, -1, -1, -1}},
      {"delta past the right edge",
       BMF_8RLE,
       {0x00, 0x02, 0x09, 0x00, 0x01, 0x08, 0x00, 0x00, 0x01, 0x07},
       {-1, -1, -1, -1},
       {7, -1, -1, -1}},
      {"delta past the top", BMF_8RLE, {0x00, 0x02, 0x01, 0x05, 0x01, 0x08}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
      {"lines past the top",
       BMF_8RLE,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03},
       {-1, -1, -1, -1},
       {-1, -1, -1, -1}},
      {"no data", BMF_8RLE, {}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
  };
  auto xlate = Inverting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunLengthSource source(4, 2, c.format, c.data);
    ASSERT_NE(source.so, nullptr);
    Bitmap target(6, 4, kFill);
    RECTL dest = {1, 1, 5, 3};
    POINTL from = {0, 0};
    ASSERT_TRUE(EngCopyBits(&target.so, source.so, nullptr, xlate.get(), &dest, &from));
    for (LONG y = 0; y < 4; ++y) {
      for (LONG x = 0; x < 6; ++x) {
        int index = -1;
        if (y == 1 && x >= 1 && x < 5) index = c.top[x - 1];
        if (y == 2 && x >= 1 && x < 5) index = c.bottom[x - 1];
        EXPECT_EQ(target.At(x, y), index < 0 ? kFill : BYTE(0xFF - index)) << x << "," << y;
      }
    }
  }
}

TEST(EngRunLength, OnlyRunLengthFormatsWithASizeAreMade) {
  const BYTE data[2] = {0x00, 0x01};
  EXPECT_EQ(EngHostCreateRunLengthBitmap(SIZEL{4, 4}, BMF_8BPP, data, 2), nullptr);
  EXPECT_EQ(EngHostCreateRunLengthBitmap(SIZEL{0, 4}, BMF_8RLE, data, 2), nullptr);
  EXPECT_EQ(EngHostCreateRunLengthBitmap(SIZEL{4, 4}, BMF_4RLE, nullptr, 2), nullptr);
  // A run-length surface is never a target.
  RunLengthSource source(4, 1, BMF_8RLE, {0x04, 0x01});
  ASSERT_NE(source.so, nullptr);
  Bitmap plain(4, 1, 0);
  RECTL dest = {0, 0, 4, 1};
  POINTL from = {0, 0};
  EXPECT_FALSE(EngCopyBits(source.so, &plain.so, nullptr, nullptr, &dest, &from));
}

}  // namespace
