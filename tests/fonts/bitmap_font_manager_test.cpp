// The bitmap font manager's own arithmetic: bold amounts and vectors, the shifted OR and the
// smear of 1-bit images, emboldening small hand-made images, and its stored form.
#include "engine/fonts/bitmap_font_manager.h"
#include "engine/core/persistent.h"
#include "engine/fonts/glyph_cache.h"
#include "tests/support/object_bytes.h"
#include "winnt/bitmap_font_manager_nt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace objectbytes;

TEST(BoldAmount, TruncatedProductRaisedToOne) {
  uint32_t bits = 0;
  const float factor = GBitmapFontManager::kBoldFactor;
  std::memcpy(&bits, &factor, sizeof bits);
  EXPECT_EQ(bits, 0x3CF503B8u);
  // base x 0.029909: 100 gives 2.99, 20 gives 0.598 (raised to 1), 67 gives 2.004, 66 gives 1.97.
  const struct {
    int16_t base;
    int32_t amount;
  } cases[] = {{100, 2}, {20, 1}, {0, 1}, {33, 1}, {34, 1}, {66, 1}, {67, 2}, {1000, 29}};
  GBitmapFontManagerNT manager;
  for (const auto& c : cases) {
    int32_t x = -1;
    int32_t y = -1;
    manager.GetBoldAmount(x, y, c.base);
    EXPECT_EQ(x, c.amount) << c.base;
    EXPECT_EQ(y, c.amount) << c.base;
  }
}

TEST(BoldVectors, RightAnglesExactOthersThroughSineAndCosine) {
  // r = x amount, s = y amount; the factors count only away from the right angles.
  const struct {
    float degrees;
    int32_t r, s;
    float kx, ky;
    int32_t x1, y1, x2, y2;
  } cases[] = {
      {0, 2, 3, 1, 1, 2, 0, 0, 3},
      {0, 2, 3, 5, 7, 2, 0, 0, 3},
      {90, 2, 3, 1, 1, 0, 2, -3, 0},
      {180, 2, 3, 1, 1, -2, 0, 0, -3},
      {270, 2, 3, 1, 1, 0, -2, 3, 0},
      {-90, 2, 3, 1, 1, 0, -2, 3, 0},
      // 2 x 0.7071 = 1.414
      {45, 2, 2, 1, 1, 1, 1, -1, 1},
      // 2 x 2 x 0.7071 = 2.83 along the baseline, 1.414 across it
      {45, 2, 2, 2, 1, 2, 2, -1, 1},
      // 3 x 0.866 = 2.6, 3 x 0.5 = 1.5
      {30, 3, 3, 1, 1, 2, 1, -1, 2},
      // cos 135 = -0.7071: 2.83 and 1.414 with their signs
      {135, 4, 2, 1, 1, -2, 2, -1, -1},
  };
  GBitmapFontManagerNT manager;
  for (const auto& c : cases) {
    int32_t x1 = 99, y1 = 99, x2 = 99, y2 = 99;
    manager.GetBoldVectors(x1, y1, x2, y2, GAngle(GReal(c.degrees)), GReal(c.kx), GReal(c.ky), c.r, c.s);
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.x1, c.y1, c.x2, c.y2}))
        << c.degrees << " degrees, factors " << c.kx << " " << c.ky;
  }
}

TEST(OrShifted, RowsAndBitsAcrossByteBordersLoseWhatLeaves) {
  // Two rows of two bytes; positive row shifts move the image up, positive bit shifts right.
  const std::vector<uint8_t> source = {0xF0, 0x0F, 0x01, 0x80};
  const struct {
    const char* name;
    int32_t rowShift, bitShift;
    std::vector<uint8_t> before, after;
  } cases[] = {
      {"unshifted", 0, 0, {0x08, 0x00, 0x00, 0x01}, {0xF8, 0x0F, 0x01, 0x81}},
      {"right 3", 0, 3, {0, 0, 0, 0}, {0x1E, 0x01, 0x00, 0x30}},
      {"right 9", 0, 9, {0, 0, 0, 0}, {0x00, 0x78, 0x00, 0x00}},
      {"right 8", 0, 8, {0, 0, 0, 0}, {0x00, 0xF0, 0x00, 0x01}},
      {"left 3", 0, -3, {0, 0, 0, 0}, {0x80, 0x78, 0x0C, 0x00}},
      {"left 12", 0, -12, {0, 0, 0, 0}, {0xF0, 0x00, 0x00, 0x00}},
      {"left 7", 0, -7, {0, 0, 0, 0}, {0x07, 0x80, 0xC0, 0x00}},
      {"right 16", 0, 16, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"up 1", 1, 0, {0, 0, 0, 0}, {0x01, 0x80, 0x00, 0x00}},
      {"down 1", -1, 0, {0, 0, 0x10, 0}, {0x00, 0x00, 0xF0, 0x0F}},
      {"up 1 left 4", 1, -4, {0, 0, 0, 0}, {0x18, 0x00, 0x00, 0x00}},
      {"down 1 right 4", -1, 4, {0, 0, 0, 0}, {0x00, 0x00, 0x0F, 0x00}},
      {"up by the whole image", 2, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"down past the image", -5, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  GBitmapFontManagerNT manager;
  for (const auto& c : cases) {
    std::vector<uint8_t> destination = c.before;
    EXPECT_EQ(manager.OrShifted(source.data(), destination.data(), 2, 2, c.rowShift, c.bitShift), 2) << c.name;
    EXPECT_EQ(destination, c.after) << c.name;
  }
}

// Images of 4 rows of 4 bytes written as the rows' first bytes (the other bytes are 0).
std::vector<uint8_t> Image4(std::vector<uint8_t> firstBytes) {
  std::vector<uint8_t> image(16, 0);
  for (size_t r = 0; r < firstBytes.size(); ++r) image[4 * r] = firstBytes[r];
  return image;
}

TEST(SmearAlong, LinePointsAndTheFirstDiagonalStep) {
  const struct {
    const char* name;
    std::vector<uint8_t> source;
    int32_t dx, dy, diagonalDone;
    std::vector<uint8_t> smeared;
    int32_t answer;
  } cases[] = {
      {"along x", {0, 0, 0x80, 0}, 2, 0, 0, {0, 0, 0xE0, 0}, 0},
      {"up", {0, 0, 0x80, 0}, 0, 2, 0, {0x80, 0x80, 0x80, 0}, 0},
      {"down-left", {0x10, 0, 0, 0}, -2, -2, 1, {0x10, 0x20, 0x40, 0}, 1},
      // The first diagonal step also widens the source by the pixel to its right.
      {"diagonal", {0, 0, 0, 0x80}, 1, 1, 0, {0, 0, 0x60, 0xC0}, 1},
      {"diagonal done before", {0, 0, 0, 0x80}, 1, 1, 1, {0, 0, 0x40, 0x80}, 1},
      // Points (1, 0), (2, 1), (3, 1) and their mirror images.
      {"shallow", {0, 0, 0x80, 0}, 3, 1, 0, {0, 0x30, 0xC0, 0}, 0},
      {"shallow back", {0, 0x10, 0, 0}, -3, -1, 0, {0, 0x30, 0xC0, 0}, 0},
      // A zero vector ORs the source and answers 0 whatever it was given.
      {"zero", {0x20, 0, 0, 0}, 0, 0, 1, {0x20, 0, 0, 0}, 0},
  };
  GBitmapFontManagerNT manager;
  for (const auto& c : cases) {
    std::vector<uint8_t> source = Image4(c.source);
    std::vector<uint8_t> destination(16, 0);
    EXPECT_EQ(manager.SmearAlong(source.data(), destination.data(), 4, 4, c.dx, c.dy, c.diagonalDone), c.answer)
        << c.name;
    EXPECT_EQ(destination, Image4(c.smeared)) << c.name;
  }
}

// A 10 x 12 image with its top-left and bottom-right pixels set, rows of 4 bytes.
uint8_t* Corners() {
  uint8_t* image = new uint8_t[48]();
  image[0] = 0x80;
  image[44 + 1] = 0x40;  // row 11, column 9
  return image;
}

std::vector<uint8_t> Bytes14(const std::vector<std::pair<int, std::vector<uint8_t>>>& rows) {
  std::vector<uint8_t> image(56, 0);
  for (const auto& row : rows) std::copy(row.second.begin(), row.second.end(), image.begin() + 4 * row.first);
  return image;
}

TEST(EmboldenGlyph, GrowsAlongTheBoldVectorsAndMovesThePlacement) {
  // Bold base 100 gives amount 2.  Every right angle turns 10 x 12 into 12 x 14, and the two
  // corner pixels into 3 x 3 squares in the same corners of the grown image; what differs is
  // where the image is placed.
  const std::vector<uint8_t> squares =
      Bytes14({{0, {0xE0}}, {1, {0xE0}}, {2, {0xE0}}, {11, {0x00, 0x70}}, {12, {0x00, 0x70}}, {13, {0x00, 0x70}}});
  const struct {
    float degrees;
    int16_t x, y;
  } cases[] = {{0, 5, 11}, {90, 3, 11}, {180, 3, 9}, {270, 5, 9}};
  GBitmapFontManagerNT manager;
  for (const auto& c : cases) {
    GGlyphBitmapPlacement placement;
    placement.x = 5;
    placement.y = 9;
    placement.rowBits = 32;
    placement.rows = 12;
    placement.width = 10;
    uint32_t size = 48;
    GByteBuffer* buffer = nullptr;
    manager.EmboldenGlyph(Corners(), 10, 12, GAngle(GReal(c.degrees)), GReal(1.0f), GReal(1.0f), 100, placement, size,
                          buffer);
    std::unique_ptr<GByteBuffer> held(buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 56u) << c.degrees;
    EXPECT_EQ(buffer->GetSize(), 56u);
    EXPECT_EQ(buffer->Owns(), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + 56), squares) << c.degrees;
    EXPECT_EQ(placement.x, c.x) << c.degrees;
    EXPECT_EQ(placement.y, c.y) << c.degrees;
    EXPECT_EQ(placement.rowBits, 32);
    EXPECT_EQ(placement.rows, 14);
    EXPECT_EQ(placement.width, 10);
  }
}

TEST(EmboldenGlyph, FirstDiagonalStepAddsOneHorizontalPixelOnce) {
  // At 45 degrees with amount 2 the vectors are (1, 1) and (-1, 1): a single pixel becomes
  // .XX. / XXXX / .XX. where plain smearing would give .X.. / X.X. / .X..  plus the pixel the
  // first diagonal step adds to the right of the source.
  uint8_t* image = new uint8_t[48]();
  image[0] = 0x80;
  GGlyphBitmapPlacement placement;
  placement.x = 0;
  placement.y = 12;
  uint32_t size = 48;
  GByteBuffer* buffer = nullptr;
  GBitmapFontManagerNT manager;
  manager.EmboldenGlyph(image, 10, 12, GAngle(GReal(45.0f)), GReal(1.0f), GReal(1.0f), 100, placement, size, buffer);
  std::unique_ptr<GByteBuffer> held(buffer);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(size, 56u);
  EXPECT_EQ(std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + 56),
            Bytes14({{0, {0x60}}, {1, {0xF0}}, {2, {0x60}}}));
  EXPECT_EQ(placement.x, -1);
  EXPECT_EQ(placement.y, 14);
  EXPECT_EQ(placement.rows, 14);
}

TEST(EmboldenGlyph, KeepsThePlainImageWhenThePlacementCannotHoldTheBoldOne) {
  const struct {
    const char* name;
    int32_t width;
    int16_t y;
  } cases[] = {
      // 32736 pixels are rows of 32736 bits; two more need 32768, past a 16-bit value.
      {"too wide", 32736, 0},
      {"too high", 8, 32766},
  };
  GBitmapFontManagerNT manager;
  for (const auto& c : cases) {
    const uint32_t bytes = static_cast<uint32_t>(GBitmapFontManager::RowBytes(c.width));
    uint8_t* image = new uint8_t[bytes]();
    image[0] = 0x80;
    GGlyphBitmapPlacement placement;
    placement.y = c.y;
    placement.rowBits = static_cast<int16_t>(bytes * 8);
    placement.rows = 1;
    uint32_t size = bytes;
    GByteBuffer* buffer = nullptr;
    manager.EmboldenGlyph(image, c.width, 1, GAngle(), GReal(1.0f), GReal(1.0f), 100, placement, size, buffer);
    std::unique_ptr<GByteBuffer> held(buffer);
    ASSERT_NE(buffer, nullptr) << c.name;
    EXPECT_EQ(buffer->GetData(), image) << c.name;
    EXPECT_EQ(size, bytes) << c.name;
    EXPECT_EQ(placement.y, c.y) << c.name;
    EXPECT_EQ(placement.rows, 1) << c.name;
  }
}

GByteBuffer* Owned(const std::vector<uint8_t>& bytes) {
  uint8_t* data = new uint8_t[bytes.size()];
  std::copy(bytes.begin(), bytes.end(), data);
  return new GByteBuffer(data, static_cast<uint32_t>(bytes.size()), 1);
}

GGlyphBitmapPlacement Placement(int16_t x, int16_t y, int16_t rowBits, int16_t rows, int16_t width) {
  GGlyphBitmapPlacement p;
  p.x = x;
  p.y = y;
  p.rowBits = rowBits;
  p.rows = rows;
  p.width = width;
  return p;
}

TEST(BitmapFontManagerCache, KeepsFourPlacementValuesAndCopiesStartEmpty) {
  GBitmapFontManagerNT manager;
  EXPECT_EQ(manager.GetCachedGlyphCount(), 0u);
  manager.CacheGlyph(65, Owned({1, 2, 3, 4}), Placement(-1, 7, 32, 1, 3));
  EXPECT_EQ(manager.GetCachedGlyphCount(), 1u);
  GGlyphBitmapPlacement placement = Placement(0, 0, 0, 0, 42);
  GByteBuffer* buffer = nullptr;
  ASSERT_EQ(manager.GetCachedGlyph(65, &buffer, &placement), 1);
  std::unique_ptr<GByteBuffer> held(buffer);
  EXPECT_EQ(buffer->Owns(), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetSize()),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(placement.x, -1);
  EXPECT_EQ(placement.y, 7);
  EXPECT_EQ(placement.rowBits, 32);
  EXPECT_EQ(placement.rows, 1);
  EXPECT_EQ(placement.width, 42);  // the cache keeps four values
  EXPECT_EQ(manager.GetCachedGlyph(66, &buffer, &placement), 0);
  EXPECT_EQ(manager.GetCachedPlacement(66, &placement), 0);

  std::unique_ptr<GBitmapFontManagerNT> copy(static_cast<GBitmapFontManagerNT*>(manager.copy()));
  EXPECT_EQ(copy->GetCachedGlyphCount(), 0u);
  EXPECT_EQ(copy->GetGlyphCache(), nullptr);
  EXPECT_FALSE(copy->IsEqualTo(&manager));
  EXPECT_TRUE(GBitmapFontManagerNT().IsEqualTo(copy.get()));
  EXPECT_TRUE(copy->IsKindOf(GBitmapFontManagerId));
  EXPECT_TRUE(copy->IsKindOf(GBitmapFontManagerNTId));
  EXPECT_TRUE(copy->IsKindOf(MPersistentObjectId));
  EXPECT_EQ(copy->isA(), 865);
}

TEST(BitmapFontManagerStoredForm, WrittenByHandAndRoundTripped) {
  GBitmapFontManagerNT empty;
  // Root part, version 1, the nil cache, the NT part's version 1.
  Bytes fields = Root(0, 0);
  Put32(fields, 1);
  fields.push_back('@');
  Put32(fields, 0);
  Put32(fields, 1);
  Bytes saved = SaveStream(&empty);
  Bytes expected = StreamObject(865, fields);
  // Saving numbers the object: the serial is whatever the module counter gave.
  ASSERT_EQ(saved.size(), expected.size());
  std::copy(saved.begin() + 12, saved.begin() + 16, expected.begin() + 12);
  EXPECT_EQ(saved, expected);

  GBitmapFontManagerNT manager;
  manager.CacheGlyph(0x1234, Owned({0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0}), Placement(2, 12, 32, 2, 10));
  manager.CacheGlyph(7, Owned({0x80, 0, 0, 0}), Placement(0, 1, 32, 1, 1));
  EXPECT_EQ(manager.binaryStoreSize(),
            MPersistentObject().binaryStoreSize() + 8 + rwStoreSize(manager.GetGlyphCache()));
  for (bool file : {false, true}) {
    std::unique_ptr<GBitmapFontManagerNT> restored = file ? RestoreKitFile<GBitmapFontManagerNT>(SaveKitFile(&manager))
                                                          : RestoreStream<GBitmapFontManagerNT>(SaveStream(&manager));
    ASSERT_NE(restored, nullptr) << file;
    EXPECT_TRUE(restored->IsEqualTo(&manager)) << file;
    EXPECT_EQ(restored->GetCachedGlyphCount(), 2u);
    GGlyphBitmapPlacement placement;
    EXPECT_EQ(restored->GetCachedPlacement(0x1234, &placement), 1);
    EXPECT_EQ(placement.rows, 2);
    EXPECT_EQ(placement.x, 2);
  }
}

TEST(BitmapFontManagerStoredForm, DamagedFormsFailWithoutACache) {
  GBitmapFontManagerNT manager;
  manager.CacheGlyph(0x1234, Owned({0xFF, 0xC0, 0, 0}), Placement(2, 12, 32, 1, 10));
  const Bytes full = SaveStream(&manager);
  // The cache's place taken by an object of another class: a glyph node.
  Bytes fields = Root(0, 0);
  Put32(fields, 1);
  Append(fields, SaveStream(std::unique_ptr<GGlyphCacheNode>(new GGlyphCacheNode).get()));
  Put32(fields, 1);
  // The image's size word made about 2 GB.
  Bytes hugeRun = full;
  const Bytes image = {4, 0, 0, 0, 0xFF, 0xC0, 0, 0};
  const auto imageAt = std::search(hugeRun.begin(), hugeRun.end(), image.begin(), image.end());
  ASSERT_NE(imageAt, hugeRun.end());
  imageAt[3] = 0x7F;
  const Bytes cases[] = {Bytes(full.begin(), full.begin() + full.size() / 2), Bytes(full.begin(), full.end() - 6),
                         StreamObject(865, fields), hugeRun};
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(RestoreStream<GBitmapFontManagerNT>(bytes), nullptr);
  }
}

}  // namespace
