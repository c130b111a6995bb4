// PCL bitmap soft fonts: the font header in both forms, the memory made free and charged for
// it, and glyph characters in one block or split into continuation blocks.  Expected bytes are
// written out by hand from the header and character layouts.
#include "engine/core/byte_buffer.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/font_info.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using PclBitmapSoftFont = GL2Fixture;

std::string Chars(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(char(uint8_t(b)));
  return text;
}

// 50 dots high at 600 dpi (6 points, height field 100), bold, 95 characters.
GFontInfo SmallFont() {
  GFontInfo info;
  info.resolution = 600;
  info.xResolution = 300;
  info.ascent = 40;
  info.internalLeading = 5;
  info.height = 50;
  info.maxWidth = 30;
  info.weight = 700;
  info.firstChar = 32;
  info.lastChar = 126;
  info.faceName = RWCString("Courier New");
  return info;
}

std::string CourierName() { return std::string("Courier New") + std::string(5, '\0'); }

// Bytes 0-63, the same in both forms but for size, format, type and last code.
std::string CommonHead(int format, int type, int descriptor, int lastHigh, int lastLow, int32_t fontId) {
  return Chars({0x00, descriptor, format, type, 0x00, 0x00, 0x00, 0x28, 0x00, 0x1E, 0x00,     0x37,          0x00, 0x01,
                0x00, 0x15,       0x00,   0x6C, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x03,     fontId & 0xFF, 0xF0, 0x00,
                0x02, 0x00,       0xF9,   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, lastHigh, lastLow}) +
         std::string(8, '\0') + CourierName();
}

std::string Format20Header(int32_t fontId) {
  return CommonHead(20, 2, 68, 0x00, 0xFF, fontId) + Chars({0x01, 0x2C, 0x02, 0x58});
}

std::string Format16Header(int32_t fontId) {
  // Bytes 64-87 add up to 0x41B; the checksum 0xE5 brings 64-89 to 0 modulo 256.
  return CommonHead(16, 3, 72, 0xFF, 0xFF, fontId) +
         Chars({0, 0,    0,    0,    0,    0,    0xFE, 0, 'B', 'R', 0, 0, 0,
                4, 0x01, 0x2C, 0x02, 0x58, 0xFF, 0xFF, 0, 0,   0,   0, 0, 0xE5});
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PclBitmapSoftFontRules, StrokeWeightsPointSizesAndChecksum) {
  const std::pair<uint16_t, int> weights[] = {{100, -5}, {200, -4}, {300, -3}, {400, 0}, {500, 0}, {600, 1},
                                              {700, 3},  {800, 4},  {900, 5},  {0, 0},   {650, 0}, {1000, 0}};
  for (auto& [weight, stroke] : weights) EXPECT_EQ(GPcl5e::StrokeWeight(weight), stroke) << weight;

  EXPECT_EQ(GPcl5e::GetPointSize(50, 600), 6);   // 51 x 72 / 600 = 6.12
  EXPECT_EQ(GPcl5e::GetPointSize(99, 300), 24);  // exactly 24
  EXPECT_EQ(GPcl5e::GetPointSize(98, 300), 23);  // 23.76 goes down
  EXPECT_EQ(GPcl5e::GetPointSize(50, 0), 0);     // no resolution: no size, no division by zero

  const uint8_t bytes[] = {0xFE, 0x42, 0x03};
  EXPECT_EQ(GPcl5e::HeaderChecksum(bytes, 3), 0xBD);
  EXPECT_EQ(GPcl5e::HeaderChecksum(bytes, 0), 0);
}

TEST(PclBitmapSoftFontRules, HeaderMemoryByCharacterCount) {
  struct Case {
    uint16_t overhead;
    uint32_t characters;
    uint32_t memory;
  };
  const Case cases[] = {
      {1, 95, 2 * 1024 + 650},  {1, 255, 2 * 1024 + 650},  {1, 256, 3 * 1024 + 650},
      {1, 257, 4 * 1024 + 650}, {0, 1024, 5 * 1024 + 650}, {3, 1, 4 * 1024 + 650},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GPcl5e::BitmapHeaderMemory(c.overhead, c.characters), c.memory) << c.overhead << " " << c.characters;
}

TEST(PclBitmapSoftFontRules, HeadersOfBothForms) {
  EXPECT_EQ(AsString(GPcl5e::BuildBitmapHeader(SmallFont(), 1234, 0)), Format20Header(1234));
  EXPECT_EQ(AsString(GPcl5e::BuildBitmapHeader(SmallFont(), 1234, 1)), Format16Header(1234));

  // A face name of more than 16 bytes is cut at 16; a stroke weight below zero as a signed byte.
  GFontInfo info = SmallFont();
  info.faceName = RWCString("ABCDEFGHIJKLMNOPQRS");
  info.weight = 100;
  const std::vector<uint8_t> header = GPcl5e::BuildBitmapHeader(info, 1001, 1);
  EXPECT_EQ(std::string(header.begin() + 48, header.begin() + 64), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(header[24], 0xFB);
  uint32_t sum = 0;
  for (size_t i = 64; i < 90; ++i) sum += header[i];
  EXPECT_EQ(sum % 256, 0u);
}

TEST_F(PclBitmapSoftFont, HeaderIsSentChargedAndStamped) {
  for (int wide = 0; wide < 2; ++wide) {
    GPcl5e* generator = Start(wide ? WithCapabilities({0}) : Pcl5eRigOptions{});
    GPcl5eDownloadedFontProxy record(generator);
    record.SetKind(GDownloadedFont::kBitmapSoftFont);
    const uint32_t available = generator->GetPrinterMemory().GetAvailable();
    generator->EnterGL2(0);
    Bytes();

    ASSERT_EQ(generator->DownloadBitmapHeader(SmallFont(), record), kStatusOk);
    const int32_t id = record.GetFontId();
    const std::string size = wide ? "90" : "68";
    EXPECT_EQ(Bytes(), "\x1b%0A\x1b*c" + std::to_string(id) + "D\x1b)s" + size + "W" +
                           (wide ? Format16Header(id) : Format20Header(id)))
        << wide;
    // Header bytes and the estimate without its 8-byte margin: (1 + 0 + 1) x 1024 + 650.
    const uint32_t charged = (wide ? 90u : 68u) + 2 * 1024 + 650;
    EXPECT_EQ(record.GetBytes(), charged);
    EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), available - charged);
    EXPECT_EQ(record.GetCapacity(), 95);
    // The use counter starts at 0 with the generator and moves on with every stamp.
    EXPECT_EQ(record.GetUseStamp(), 0u);
    GPcl5eDownloadedFontProxy next(generator);
    ASSERT_EQ(generator->DownloadBitmapHeader(SmallFont(), next), kStatusOk);
    EXPECT_EQ(next.GetUseStamp(), 1u);
  }
}

TEST_F(PclBitmapSoftFont, CapacityIsAtMost1024) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy record(generator);
  GFontInfo info = SmallFont();
  info.firstChar = 0;
  info.lastChar = 2000;
  ASSERT_EQ(generator->DownloadBitmapHeader(info, record), kStatusOk);
  EXPECT_EQ(record.GetCapacity(), 1024);
  // 1024 characters: one kilobyte more and four per 256.
  EXPECT_EQ(record.GetBytes(), 68u + (1 + 1 + 4) * 1024 + 650);
}

TEST_F(PclBitmapSoftFont, OldestSoftFontIsEvictedUntilTheHeaderFits) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontCache* cache = generator->GetDownloadedFontCache();
  ASSERT_NE(cache, nullptr);
  std::vector<std::unique_ptr<GPcl5eDownloadedFontProxy>> old;
  std::vector<int32_t> ids;
  // Added newest first, so that the cache's order is not what picks the oldest.
  for (uint32_t stamp : {5u, 3u, 4u}) {
    auto record = std::make_unique<GPcl5eDownloadedFontProxy>(generator);
    record->SetKind(GDownloadedFont::kBitmapSoftFont);
    ids.push_back(record->GetFontId());
    record->SetUseStamp(stamp);
    cache->Add(GFontInfo(), GFontInstanceSpec(), record->Clone());
    old.push_back(std::move(record));
  }
  generator->GetPrinterMemory().Reset(10000);
  for (auto& record : old) record->AddBytes(3000);  // 1000 bytes left
  Bytes();

  GPcl5eDownloadedFontProxy record(generator);
  ASSERT_EQ(generator->DownloadBitmapHeader(SmallFont(), record), kStatusOk);
  // 2706 bytes are needed: the font stamped 3 goes, then 4000 are free and the rest stay.
  const int32_t id = record.GetFontId();
  EXPECT_EQ(Bytes(),
            "\x1b*c" + std::to_string(ids[1]) + "d2F\x1b*c" + std::to_string(id) + "D\x1b)s68W" + Format20Header(id));
  EXPECT_EQ(old[1]->GetBytes(), 0u);
  EXPECT_EQ(old[0]->GetBytes(), 3000u);
  EXPECT_EQ(old[2]->GetBytes(), 3000u);
  EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), 4000u - (68 + 2 * 1024 + 650));
}

TEST_F(PclBitmapSoftFont, HeaderGoesAheadWhenNothingCanBeEvicted) {
  GPcl5e* generator = Start();
  generator->GetPrinterMemory().Reset(1000);
  GPcl5eDownloadedFontProxy record(generator);
  ASSERT_EQ(generator->DownloadBitmapHeader(SmallFont(), record), kStatusOk);
  EXPECT_NE(Bytes().find(Format20Header(record.GetFontId())), std::string::npos);
  EXPECT_EQ(generator->GetPrinterMemory().GetAvailable(), 0u);
}

struct GlyphCase {
  uint32_t length;
  // The continuation commands' lengths, each a block and its two leading bytes.
  std::vector<uint32_t> continuations;
  // The first command's length: descriptor and data.
  uint32_t firstBlock;
};

TEST_F(PclBitmapSoftFont, GlyphsInOneBlockOrWithContinuations) {
  GPcl5e* generator = Start();
  GPcl5e::BitmapGlyphPlacement placement;
  placement.left = -2;
  placement.top = 30;
  placement.width = 10;
  placement.height = 32;
  const std::string descriptor = Chars({4, 0, 14, 1, 0, 0, 0xFF, 0xFE, 0x00, 0x1E, 0x00, 0x0A, 0x00, 0x20, 0x00, 0x28});

  const GlyphCase cases[] = {
      {64, {}, 80},
      {32751, {}, 32767},             // exactly one full command
      {32752, {16370}, 16400},        // one byte more: split
      {40000, {16402, 7218}, 16400},  // 16384 + 16400 + 7216 data bytes
  };
  for (const GlyphCase& c : cases) {
    std::vector<uint8_t> data(c.length);
    for (uint32_t i = 0; i < c.length; ++i) data[i] = uint8_t(i * 7 + i / 256);
    Bytes();
    EXPECT_EQ(generator->SendBitmapGlyph(65, placement, data.data(), c.length), 16 + c.length);

    std::string expected = "\x1b*c65E\x1b(s" + std::to_string(c.firstBlock) + "W" + descriptor;
    uint32_t sent = c.firstBlock - 16;
    expected += std::string(data.begin(), data.begin() + sent);
    for (uint32_t block : c.continuations) {
      expected += "\x1b(s" + std::to_string(block) + "W" + Chars({4, 1});
      expected += std::string(data.begin() + sent, data.begin() + sent + (block - 2));
      sent += block - 2;
    }
    EXPECT_EQ(sent, c.length);
    EXPECT_EQ(Bytes(), expected) << c.length;
  }
}

// A bitmap implementation that answers each code with the image and placement the test gave
// it (rows padded to 32 bits, as glyph images come), and no image for any other code.
class GlyphTableImp : public GBitmapFontImp {
 public:
  explicit GlyphTableImp(const GFontInfo& info) : GBitmapFontImp(nullptr, info, GFontInstanceSpec()) {}
  struct Glyph {
    GGlyphBitmapPlacement placement;
    std::vector<uint8_t> image;
  };
  uint32_t GetGlyphBitmap(uint16_t code, int32_t, GGlyphBitmapPlacement* placement, GByteBuffer** buffer) override {
    auto found = glyphs.find(code);
    if (found == glyphs.end()) {
      *placement = GGlyphBitmapPlacement();
      *buffer = new GByteBuffer(nullptr, 0, 1);
      return 0;
    }
    *placement = found->second.placement;
    uint8_t* bytes = new uint8_t[found->second.image.size()];
    std::copy(found->second.image.begin(), found->second.image.end(), bytes);
    *buffer = new GByteBuffer(bytes, uint32_t(found->second.image.size()), 1);
    return uint32_t(found->second.image.size());
  }
  std::map<uint16_t, Glyph> glyphs;
};

GGlyphBitmapPlacement GlyphPlacement(int16_t x, int16_t y, int16_t rowBits, int16_t rows, int16_t width) {
  GGlyphBitmapPlacement placement;
  placement.x = x;
  placement.y = y;
  placement.rowBits = rowBits;
  placement.rows = rows;
  placement.width = width;
  return placement;
}

std::string Descriptor(int left, int top, int width, int height) {
  return Chars({4, 0, 14, 1, 0, 0, (left >> 8) & 0xFF, left & 0xFF, top >> 8, top & 0xFF, width >> 8, width & 0xFF,
                height >> 8, height & 0xFF, (4 * width) >> 8, (4 * width) & 0xFF});
}

class PclBitmapGlyphs : public GL2Fixture {
 protected:
  PclBitmapGlyphs() : imp_(new GlyphTableImp(SmallFont())), font_(imp_, nullptr) {
    // 'A': 10 pixels wide in a 32-bit row, 3 rows.
    imp_->glyphs[65] = {GlyphPlacement(1, 30, 32, 3, 10), {0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0, 0xAA, 0x80, 0, 0}};
    // 'B': a placement that says width 0 (as a cached answer leaves it) over ink 41 pixels
    // wide in 64-bit rows.
    imp_->glyphs[66] = {GlyphPlacement(-3, 20, 64, 2, 0), {0x80, 0, 0, 0, 0, 0x80, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}};
    // 'C': width 12 over ink 3 pixels wide.
    imp_->glyphs[67] = {GlyphPlacement(0, 8, 32, 1, 12), {0xE0, 0, 0, 0}};
  }
  std::unique_ptr<GTextString> Text(const std::vector<uint8_t>& codes) {
    return std::unique_ptr<GTextString>(fonttest::ByteText(codes));
  }

  fonttest::MetricsFactory factory_;
  GlyphTableImp* imp_;
  GBitmapFont font_;
};

TEST(PclBitmapGlyphRows, RowsPackedToWholeBytesAtTheSentWidth) {
  // Two rows of 64 bits: ink reaches column 40 in the second row.
  const uint8_t image[16] = {0xF0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0, 0, 0};
  EXPECT_EQ(GPcl5e::GlyphSendWidth(image, 16, 64, 2, 0), 39);    // 0x9A's last bit is column 38
  EXPECT_EQ(GPcl5e::GlyphSendWidth(image, 16, 64, 2, 40), 40);   // the placement is wider
  EXPECT_EQ(GPcl5e::GlyphSendWidth(image, 16, 64, 2, 100), 64);  // never past the row
  EXPECT_EQ(GPcl5e::GlyphSendWidth(image, 8, 64, 2, 0), 4);      // only whole rows are read
  EXPECT_EQ(GPcl5e::GlyphSendWidth(nullptr, 0, 32, 1, 0), 1);

  EXPECT_EQ(GPcl5e::PackGlyphRows(image, 16, 64, 2, 33),
            std::vector<uint8_t>({0xF0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x80}));
  // Bits past the width are cleared; a row the image does not hold stays blank.
  EXPECT_EQ(GPcl5e::PackGlyphRows(image, 8, 64, 2, 12), std::vector<uint8_t>({0xF0, 0x00, 0x00, 0x00}));
  const uint8_t full[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GPcl5e::PackGlyphRows(full, 4, 32, 1, 10), std::vector<uint8_t>({0xFF, 0xC0}));
  EXPECT_TRUE(GPcl5e::PackGlyphRows(full, 4, 32, 0, 10).empty());
}

TEST_F(PclBitmapGlyphs, NewFontSendsItsHeaderThenEachMissingGlyphOnce) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy* record = nullptr;
  ASSERT_EQ(generator->CreateSoftFont(&font_, GEncoding::kWindowsLatin1, &record), kStatusOk);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(font_.GetDownloadRecord(), record);
  EXPECT_EQ(record->GetKind(), GDownloadedFont::kBitmapSoftFont);
  // The first soft font of a new generator is numbered 0.
  EXPECT_EQ(std::string(record->GetName().data()), "0BMCourier New");
  EXPECT_EQ(record->GetEncoding(), GEncoding::kWindowsLatin1);
  EXPECT_EQ(generator->GetDownloadedFontCache()->GetEntryCount(), 1u);
  const int32_t id = record->GetFontId();
  const std::string select = "\x1b*c" + std::to_string(id) + "D";
  EXPECT_EQ(Bytes(), select + "\x1b)s68W" + Format20Header(id));
  const uint32_t headerBytes = record->GetBytes();

  GScaledFont scaled(&font_, GReal(1), GReal(1));
  auto text = Text({65, 66, 67, 65, 68});
  ASSERT_EQ(generator->DownloadBitmapGlyphs(scaled, *text, *text), kStatusOk);
  const std::string a = "\x1b*c65E\x1b(s22W" + Descriptor(1, 30, 10, 3) + Chars({0xFF, 0xC0, 0x80, 0x40, 0xAA, 0x80});
  const std::string b =
      "\x1b*c66E\x1b(s28W" + Descriptor(-3, 20, 41, 2) + Chars({0x80, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0});
  const std::string c = "\x1b*c67E\x1b(s18W" + Descriptor(0, 8, 12, 1) + Chars({0xE0, 0x00});
  // 'A' twice in the text goes once; 'D' has no image: counted, neither sent nor recorded.
  EXPECT_EQ(Bytes(), select + a + b + c);
  EXPECT_EQ(record->GetGlyphCount(), 4);
  for (uint16_t code : {65, 66, 67}) EXPECT_TRUE(record->ContainsCode(code)) << code;
  EXPECT_FALSE(record->ContainsCode(68));
  EXPECT_EQ(record->GetBytes(), headerBytes + 22 + 28 + 18);

  // Nothing missing: nothing sent.
  auto again = Text({67, 65});
  ASSERT_EQ(generator->DownloadBitmapGlyphs(scaled, *again, *again), kStatusOk);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(PclBitmapGlyphs, StringThatOverflowsTheCapacitySendsHeaderAndGlyphsAgain) {
  GFontInfo info = SmallFont();
  info.firstChar = 65;
  info.lastChar = 66;  // capacity 2
  GlyphTableImp* imp = new GlyphTableImp(info);
  imp->glyphs = imp_->glyphs;
  GBitmapFont font(imp, nullptr);
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy* record = nullptr;
  ASSERT_EQ(generator->CreateSoftFont(&font, GEncoding::kWindowsLatin1, &record), kStatusOk);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetCapacity(), 2);
  GScaledFont scaled(&font, GReal(1), GReal(1));
  auto ab = Text({65, 66});
  ASSERT_EQ(generator->DownloadBitmapGlyphs(scaled, *ab, *ab), kStatusOk);
  const int32_t first = record->GetFontId();
  Bytes();

  // 'C' makes three: the font goes, and its header and the string's glyphs are sent anew
  // under the font's next ID.
  auto ca = Text({67, 65});
  ASSERT_EQ(generator->DownloadBitmapGlyphs(scaled, *ca, *ca), kStatusOk);
  const int32_t second = record->GetFontId();
  const std::string c = "\x1b*c67E\x1b(s18W" + Descriptor(0, 8, 12, 1) + Chars({0xE0, 0x00});
  const std::string a = "\x1b*c65E\x1b(s22W" + Descriptor(1, 30, 10, 3) + Chars({0xFF, 0xC0, 0x80, 0x40, 0xAA, 0x80});
  EXPECT_EQ(Bytes(), "\x1b*c" + std::to_string(first) + "d2F\x1b*c" + std::to_string(second) + "D\x1b)s68W" +
                         Format20Header(second) + "\x1b*c" + std::to_string(second) + "D" + c + a);
  EXPECT_EQ(record->GetGlyphCount(), 2);
  EXPECT_FALSE(record->ContainsCode(66));
}

TEST_F(PclBitmapGlyphs, ScaledPageSendsTheScaledImageAtItsInkWidth) {
  GPcl5e* generator = Start();
  GPcl5eDownloadedFontProxy* record = nullptr;
  ASSERT_EQ(generator->CreateSoftFont(&font_, GEncoding::kWindowsLatin1, &record), kStatusOk);
  ASSERT_NE(record, nullptr);
  Bytes();
  // Twice as wide and high: 'C' (3 pixels of ink, placement width 12 left unscaled) becomes
  // 6 pixels over 2 rows, so the placement's 12 is kept; offsets double.
  GScaledFont scaled(&font_, GReal(2), GReal(2));
  auto c = Text({67});
  ASSERT_EQ(generator->DownloadBitmapGlyphs(scaled, *c, *c), kStatusOk);
  EXPECT_EQ(Bytes(), "\x1b*c" + std::to_string(record->GetFontId()) + "D\x1b*c67E\x1b(s20W" + Descriptor(0, 16, 12, 2) +
                         Chars({0xFC, 0x00, 0xFC, 0x00}));
}

}  // namespace
