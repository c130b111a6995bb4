// The kernel bitmap font manager over the host's glyph bits: exact images of rectangle glyphs,
// rows of whole 32-bit words, the cache in front of the engine (counted in the engine's calls),
// the answers without a font source, emboldening on request and glyphs too large to place.
#include "winnt/bitmap_font_manager_nt.h"
#include "tests/fonts/rectangle_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using fonttest::Rectangle;

// At 64 pixels an em: glyph 1 is 10 x 12 pixels from x 2 on the baseline, glyph 2 is 9 x 2
// pixels under the baseline, glyph 3 is 1 x 1 pixel.
const std::vector<Rectangle> kGlyphs = {{64, 0, 384, 384}, {0, -64, 288, 0}, {32, 32, 64, 64}};

std::vector<uint8_t> Rows(const std::vector<uint8_t>& row, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), row.begin(), row.end());
  return bytes;
}

struct Answer {
  uint32_t size = 0;
  GGlyphBitmapPlacement placement;
  std::unique_ptr<GByteBuffer> buffer;
  std::vector<uint8_t> Bytes() const {
    return buffer ? std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetSize())
                  : std::vector<uint8_t>();
  }
};

class BitmapFontManagerNTTest : public ::testing::Test {
 protected:
  Answer Get(GFontSource source, uint16_t glyph, int32_t cacheFlag, int32_t embolden = 0,
             const GGlyphBitmapPlacement& before = GGlyphBitmapPlacement()) {
    Answer answer;
    answer.placement = before;
    GByteBuffer* buffer = nullptr;
    GGlyphBitmapRequest request;
    request.fontSource = source;
    request.glyph = glyph;
    request.cacheFlag = cacheFlag;
    request.boldBase = 100;
    request.placement = &answer.placement;
    request.buffer = &buffer;
    request.embolden = embolden;
    answer.size = manager_.GetGlyphBitmap(request);
    answer.buffer.reset(buffer);
    return answer;
  }

  static void ExpectPlacement(const GGlyphBitmapPlacement& p, const std::vector<int16_t>& values) {
    EXPECT_EQ((std::vector<int16_t>{p.x, p.y, p.rowBits, p.rows, p.width}), values);
  }

  fonttest::FontPtr font_ = fonttest::RectangleFont(kGlyphs, 64);
  GBitmapFontManagerNT manager_;
};

TEST_F(BitmapFontManagerNTTest, RectangleGlyphsRenderToExactBytesInWholeWords) {
  ASSERT_NE(font_, nullptr);
  const Answer ten = Get(font_.get(), 1, 0);
  EXPECT_EQ(ten.size, 48u);
  EXPECT_EQ(ten.Bytes(), Rows({0xFF, 0xC0, 0x00, 0x00}, 12));
  ExpectPlacement(ten.placement, {2, 12, 32, 12, 10});
  EXPECT_EQ(ten.buffer->Owns(), 1);

  // Nine pixels still make rows of 4 bytes and a row width of 32.
  const Answer nine = Get(font_.get(), 2, 0);
  EXPECT_EQ(nine.size, 8u);
  EXPECT_EQ(nine.Bytes(), Rows({0xFF, 0x80, 0x00, 0x00}, 2));
  ExpectPlacement(nine.placement, {0, 0, 32, 2, 9});

  const Answer dot = Get(font_.get(), 3, 0);
  EXPECT_EQ(dot.Bytes(), (std::vector<uint8_t>{0x80, 0, 0, 0}));
  ExpectPlacement(dot.placement, {1, 2, 32, 1, 1});
  EXPECT_EQ(manager_.GetCachedGlyphCount(), 0u);
}

TEST_F(BitmapFontManagerNTTest, CachedGlyphsAskTheEngineOnce) {
  ASSERT_NE(font_, nullptr);
  const Answer first = Get(font_.get(), 1, 1);
  const Answer second = Get(font_.get(), 1, 1);
  EXPECT_EQ(EngHostGlyphRequests(font_.get()), 1u);
  EXPECT_EQ(manager_.GetCachedGlyphCount(), 1u);
  EXPECT_EQ(second.Bytes(), first.Bytes());
  EXPECT_EQ(second.size, 48u);
  EXPECT_EQ(second.buffer->Owns(), 0);  // a view of the cache
  // The cache answers before the engine, whatever the cache flag; the glyph width stays as the
  // caller set it.
  GGlyphBitmapPlacement before;
  before.width = 77;
  const Answer third = Get(font_.get(), 1, 0, 0, before);
  ExpectPlacement(third.placement, {2, 12, 32, 12, 77});
  EXPECT_EQ(EngHostGlyphRequests(font_.get()), 1u);

  // Without the cache flag every fetch goes to the engine.
  (void)Get(font_.get(), 2, 0);
  (void)Get(font_.get(), 2, 0);
  EXPECT_EQ(EngHostGlyphRequests(font_.get()), 3u);
  EXPECT_EQ(manager_.GetCachedGlyphCount(), 1u);
}

TEST_F(BitmapFontManagerNTTest, WithoutFontSourceOnlyTheCacheAnswers) {
  ASSERT_NE(font_, nullptr);
  (void)Get(font_.get(), 3, 1);
  const Answer cached = Get(nullptr, 3, 1);
  EXPECT_EQ(cached.size, 4u);
  EXPECT_EQ(cached.Bytes(), (std::vector<uint8_t>{0x80, 0, 0, 0}));

  GGlyphBitmapPlacement before;
  before.x = before.y = before.rowBits = before.rows = before.width = 5;
  const Answer never = Get(nullptr, 1, 1, 0, before);
  EXPECT_EQ(never.size, 0u);
  ASSERT_NE(never.buffer, nullptr);
  EXPECT_EQ(never.buffer->GetSize(), 0u);
  ExpectPlacement(never.placement, {0, 0, 0, 0, 0});
  EXPECT_EQ(manager_.GetCachedGlyphCount(), 1u);

  GGlyphBitmapPlacement placement;
  EXPECT_EQ(manager_.GetGlyphPlacement(nullptr, 1, GAngle(), &placement), 0);
}

TEST_F(BitmapFontManagerNTTest, EmboldenedOnRequestAndCachedBold) {
  ASSERT_NE(font_, nullptr);
  // Bold base 100 at escapement 0: two pixels more to the right and upwards.
  const Answer bold = Get(font_.get(), 1, 1, 1);
  EXPECT_EQ(bold.size, 56u);
  EXPECT_EQ(bold.Bytes(), Rows({0xFF, 0xF0, 0x00, 0x00}, 14));
  ExpectPlacement(bold.placement, {2, 14, 32, 14, 10});
  const Answer again = Get(nullptr, 1, 0);
  EXPECT_EQ(again.Bytes(), bold.Bytes());
}

TEST_F(BitmapFontManagerNTTest, PlacementWithoutKeepingTheImage) {
  ASSERT_NE(font_, nullptr);
  GGlyphBitmapPlacement placement;
  ASSERT_EQ(manager_.GetGlyphPlacement(font_.get(), 2, GAngle(), &placement), 1);
  ExpectPlacement(placement, {0, 0, 32, 2, 9});
  EXPECT_EQ(manager_.GetCachedGlyphCount(), 0u);
  EXPECT_EQ(manager_.GetGlyphPlacement(font_.get(), 40, GAngle(), &placement), 0);  // past the last glyph
  (void)Get(font_.get(), 2, 1);
  const ULONG requests = EngHostGlyphRequests(font_.get());
  placement.width = -3;
  ASSERT_EQ(manager_.GetGlyphPlacement(font_.get(), 2, GAngle(), &placement), 1);
  ExpectPlacement(placement, {0, 0, 32, 2, -3});
  EXPECT_EQ(EngHostGlyphRequests(font_.get()), requests);
}

TEST_F(BitmapFontManagerNTTest, GlyphsTooLargeForThePlacementAreEmpty) {
  // At 32767 pixels an em 2 units are 32 pixels and 4096 units 65534 pixels: one glyph too
  // wide for 16-bit row widths, one with too many rows; glyph 1 is large but fits.
  fonttest::FontPtr huge = fonttest::RectangleFont({{0, 0, 64, 64}, {0, 0, 4096, 2}, {0, 0, 2, 4096}}, 32767);
  ASSERT_NE(huge, nullptr);
  for (uint16_t glyph : {2, 3, 40}) {
    GGlyphBitmapPlacement before;
    before.rows = 9;
    const Answer answer = Get(huge.get(), glyph, 1, 0, before);
    EXPECT_EQ(answer.size, 0u) << glyph;
    ASSERT_NE(answer.buffer, nullptr);
    EXPECT_EQ(answer.buffer->GetSize(), 0u) << glyph;
    ExpectPlacement(answer.placement, {0, 0, 0, 0, 0});
    GGlyphBitmapPlacement placement;
    EXPECT_EQ(manager_.GetGlyphPlacement(huge.get(), glyph, GAngle(), &placement), 0) << glyph;
  }
  EXPECT_EQ(manager_.GetCachedGlyphCount(), 0u);
  const Answer fits = Get(huge.get(), 1, 0);
  EXPECT_EQ(fits.placement.width, 1024);
  EXPECT_EQ(fits.placement.rows, 1024);
  EXPECT_EQ(fits.size, 128u * 1024u);
}

}  // namespace
