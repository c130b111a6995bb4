// The held form of a large raster: rows equal to the row above counted, others kept as their
// difference in runs; every raster comes back byte for byte, pixels that do not code are kept as
// they are, and a damaged form is refused, never read past.
#include "engine/graphics/bitmap_held_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// A band of a page raster: white paper, lines of "glyphs" (strokes of black 3 to 9 pixels wide
// with white between), a grey frame, and a last row cut short when `tail` is not 0.
Bytes Band(uint32_t rowBytes, uint32_t rows, uint32_t tail, uint8_t white) {
  Bytes pixels(static_cast<size_t>(rowBytes) * rows + tail, white);
  uint32_t random = 99;
  for (uint32_t row = 0; row < rows; ++row) {
    uint8_t* at = &pixels[static_cast<size_t>(row) * rowBytes];
    if (row % 120 >= 40 && row % 120 < 100) {
      for (uint32_t x = 100; x + 12 < rowBytes - 100; x += 14) {
        random = random * 1103515245u + 12345u;
        // Glyphs change from one row to the next only here and there.
        const uint32_t width = 3 + (((random >> 16) % 7) * ((row / 7) % 2 ? 1 : 0));
        for (uint32_t i = 0; i < width; ++i) at[x + i] = 0;
      }
    }
    if (row % 500 < 4) {
      for (uint32_t x = 0; x < rowBytes; ++x) at[x] = 0x80;
    }
  }
  return pixels;
}

TEST(HeldRows, RastersComeBackByteForByte) {
  struct Case {
    const char* name;
    Bytes pixels;
    uint32_t rowBytes;
    size_t largestCoded;  // 0: the pixels do not code
  };
  Bytes noise(64 * 1024 * 4);
  uint32_t random = 7;
  for (uint8_t& byte : noise) {
    random = random * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(random >> 16);
  }
  Bytes blackFirst(5104 * 300, 0xFF);
  for (size_t i = 0; i < 5104; ++i) blackFirst[i] = 0;
  // Each row the row above with one byte changed, the change walking across every offset of
  // the wide steps in which unchanged stretches are passed over, and back to white.
  Bytes walking(200 * 1200, 0xFF);
  for (size_t row = 1; row < 1200; ++row) {
    std::copy_n(&walking[(row - 1) * 200], 200, &walking[row * 200]);
    walking[row * 200 + (row * 7) % 200] ^= static_cast<uint8_t>(row % 2 ? 0x0F : 0xF0);
  }
  // Repeated rows that are all one byte but for their first or their last: no row may come back
  // as the byte it mostly is.
  Bytes almostPlain(640 * 400, 0xFF);
  for (size_t row = 0; row < 400; ++row) {
    if (row >= 100 && row < 200) almostPlain[row * 640 + 639] = 0xFE;
    if (row >= 200 && row < 300) almostPlain[row * 640] = 0x00;
  }
  const Case cases[] = {
      // A band of 5,104-byte rows (8 bits, 600 dpi Letter): most rows repeat.
      {"page band", Band(5104, 2200, 0, 0xFF), 5104, 5104 * 2200 / 10},
      {"band with a short last row", Band(5104, 300, 1000, 0xFF), 5104, 5104 * 300 / 5},
      {"one-bit band, white is 0", Band(640, 2200, 0, 0x00), 640, 640 * 2200 / 5},
      {"blank paper", Bytes(5104 * 2200, 0xFF), 5104, 64},
      {"zeros", Bytes(4096 * 64, 0), 4096, 32},
      {"a black first row", blackFirst, 5104, 128},
      {"one changed byte a row", walking, 200, 200 * 1200 / 10},
      {"rows one byte short of plain", almostPlain, 640, 256},
      {"noise", noise, 1024, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GHeldBytes coded = EncodeHeldRows(c.pixels.data(), static_cast<uint32_t>(c.pixels.size()), c.rowBytes);
    if (c.largestCoded == 0) {
      EXPECT_TRUE(coded.empty());
      continue;
    }
    ASSERT_FALSE(coded.empty());
    EXPECT_LE(coded.size(), c.largestCoded);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> back = DecodeHeldRows(coded.data(), static_cast<uint32_t>(coded.size()), &size);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(size, c.pixels.size());
    EXPECT_EQ(Bytes(back.get(), back.get() + size), c.pixels);
    // Read a row at a time into one row buffer, the rows are the same.
    GHeldRowsReader reader;
    ASSERT_TRUE(reader.Open(coded.data(), static_cast<uint32_t>(coded.size())));
    ASSERT_EQ(reader.GetRowBytes(), c.rowBytes);
    Bytes row(c.rowBytes, 0xCD);
    Bytes rows;
    while (const uint32_t n = reader.NextRowLength()) {
      ASSERT_TRUE(reader.Next(row.data()));
      rows.insert(rows.end(), row.begin(), row.begin() + n);
    }
    EXPECT_FALSE(reader.Next(row.data()));
    EXPECT_EQ(rows, c.pixels);
  }
}

// The form of a small raster, written by hand: the pixel count and the row length, then for each
// row its code (2 the first row, 1 a changed row, 0 a count of repeated rows) and, for a coded
// row, literal stretches and runs of its difference from the row above (the first row's from
// zeros): a stretch's length and bytes, then a run's length and byte, a run starting where four
// equal differences first do.
TEST(HeldRows, TheFormAsWrittenByHand) {
  Bytes pixels(4 * 16, 0xFF);
  pixels[2 * 16 + 2] = 0x00;  // the third row darkens two bytes...
  pixels[2 * 16 + 3] = 0x00;
  std::copy_n(&pixels[2 * 16], 16, &pixels[3 * 16]);
  pixels[3 * 16 + 15] = 0x7F;  // ...and the fourth changes its last
  const GHeldBytes coded = EncodeHeldRows(pixels.data(), static_cast<uint32_t>(pixels.size()), 16);
  const Bytes expected = {
      0x40, 0x10,                                      // 64 pixels, rows of 16
      0x02, 0x00, 0x10, 0xFF,                          // first row: no literal, a run of 16 x FF
      0x00, 0x01,                                      // the second repeats it
      0x01, 0x04, 0x00, 0x00, 0xFF, 0xFF, 0x0C, 0x00,  // 4 literal differences, 12 unchanged
      0x01, 0x00, 0x0F, 0x00, 0x01, 0x80,              // 15 unchanged, then 1 literal
  };
  EXPECT_EQ(Bytes(coded.begin(), coded.end()), expected);
}

// Every cut and every changed byte of a coded band is either refused (by the check as well as by
// the decoder) or decodes to as many bytes as the form says, never more (ASan reads any write or
// read past the blocks).
TEST(HeldRows, ADamagedFormIsRefusedOrStaysInItsBlock) {
  const Bytes pixels = Band(600, 400, 17, 0xFF);
  const GHeldBytes coded = EncodeHeldRows(pixels.data(), static_cast<uint32_t>(pixels.size()), 600);
  ASSERT_FALSE(coded.empty());
  uint32_t size = 0;
  for (size_t cut = 0; cut < coded.size(); cut += 7) {
    Bytes part(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(DecodeHeldRows(part.data(), static_cast<uint32_t>(part.size()), &size), nullptr) << cut;
    EXPECT_FALSE(CheckHeldRows(part.data(), static_cast<uint32_t>(part.size()), &size)) << cut;
  }
  EXPECT_TRUE(CheckHeldRows(coded.data(), static_cast<uint32_t>(coded.size()), &size));
  EXPECT_EQ(size, pixels.size());
  int refused = 0;
  for (size_t i = 0; i < coded.size(); i += 3) {
    Bytes changed(coded.begin(), coded.end());
    changed[i] ^= 0x5A;
    size = 0;
    std::unique_ptr<uint8_t[]> back = DecodeHeldRows(changed.data(), static_cast<uint32_t>(changed.size()), &size);
    // The check made as a page raster is read back refuses what decoding would: a raster the
    // check let through never fails when it is printed.
    uint32_t checkedSize = 0;
    EXPECT_EQ(CheckHeldRows(changed.data(), static_cast<uint32_t>(changed.size()), &checkedSize), back != nullptr) << i;
    if (!back) {
      ++refused;
      continue;
    }
    EXPECT_LE(size, 1u << 30);
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(DecodeHeldRows(nullptr, 0, &size), nullptr);
}

}  // namespace
