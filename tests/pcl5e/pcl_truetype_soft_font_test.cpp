// PCL TrueType soft fonts over synthetic fonts: headers byte for byte in both formats (the
// descriptor, the PA, CE, CC and GC segments, the table directory with its checksums and
// padding), the pitch from PCLT or from the space's advance, fonts whose tables cannot make a
// header, headers too large for the printer's commands, and class-15 characters with the
// components of composites.  Expected bytes, checksums included, are worked out by hand from
// the header and character layouts.
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttftfile.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "engine/services/unicode.h"
#include "tests/fonts/cmap_builder.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/pcl5e/truetype_rig.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pcltruetype;

class PclTrueTypeSoftFont : public GL2Fixture {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }

  // A font over an image kept by the fixture for the font's life.
  std::unique_ptr<GTTFont> Font(const std::vector<ttbuild::Table>& tables, int32_t encoding = GEncoding::kUnicode) {
    images_.push_back(std::make_unique<FontBytes>(ttbuild::Image(tables)));
    return std::make_unique<GTTFont>(Record(images_.back().get(), encoding));
  }
  std::string Built(GTTFont& font, int32_t id, int wide, GPcl5e::TrueTypeHeaderResult expected) {
    std::vector<uint8_t> header;
    EXPECT_EQ(GPcl5e::BuildTrueTypeHeader(font, id, wide, header), expected);
    return std::string(header.begin(), header.end());
  }

  fonttest::FontFactory factory_;
  fonttest::MemoryPool pool_;
  std::vector<std::unique_ptr<FontBytes>> images_;
};

TEST(PclTrueTypeRules, ChecksumsOverPaddedWords) {
  const uint8_t bytes[] = {0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56};
  EXPECT_EQ(GPcl5e::TrueTypeChecksum(bytes, 8), 0x80010001u);
  // The last word is padded with zeros: 0x12345600.
  EXPECT_EQ(GPcl5e::TrueTypeChecksum(bytes, 11), 0x80010001u + 0x12345600u);
  const uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(GPcl5e::TrueTypeChecksum(high, 8), 1u);  // modulo 2^32
  EXPECT_EQ(GPcl5e::TrueTypeChecksum(high, 0), 0u);
}

TEST_F(PclTrueTypeSoftFont, HeadersOfBothFormatsByteForByte) {
  const std::vector<ttbuild::Table> tables = HeaderTables();
  std::unique_ptr<GTTFont> font = Font(tables);
  EXPECT_EQ(Built(*font, 1234, 0, GPcl5e::TrueTypeHeaderResult::kBuilt), Format15Header(1234, tables));
  EXPECT_EQ(Built(*font, 1234, 1, GPcl5e::TrueTypeHeaderResult::kBuilt), Format16Header(1234, tables));
}

TEST_F(PclTrueTypeSoftFont, PcltGivesPitchAndHeightsAndOptionalTablesJoinTheDirectory) {
  std::vector<ttbuild::Table> tables = HeaderTables();
  ttbuild::Remove(tables, "OS/2");
  FontBytes pclt(54, 0);
  ttbuild::Set16(pclt, 8, 0x0123);
  ttbuild::Set16(pclt, 10, 0x0200);
  ttbuild::Set16(pclt, 16, 0x0300);
  ttbuild::Put(tables, "PCLT", pclt);
  ttbuild::Put(tables, "cvt ", FontBytes{0x00, 0x10, 0x00, 0x20, 0x00, 0x30});
  ttbuild::Put(tables, "prep", FontBytes{0xB0, 0x01, 0x00});
  std::unique_ptr<GTTFont> font = Font(tables);
  const std::string header = Built(*font, 1001, 0, GPcl5e::TrueTypeHeaderResult::kBuilt);

  // Pitch, x-height and cap height from PCLT; no PA segment without OS/2.
  std::string descriptor = Descriptor(15, 1001, 0x01, 0x23);
  descriptor[20] = 0x02;
  descriptor[42] = 0x03;
  // Seven entries: searchRange 64, entrySelector 2, rangeShift 112 - 64 = 48; tables from
  // 12 + 112 = 124: cvt 8 (6 padded), head 56, hhea 36, hmtx 8, maxp 8, prep 4 (3 padded).
  // cvt's checksum 0x00100020 + 0x00300000, prep's 0xB0010000.
  const std::string expected =
      descriptor + Chars({'G', 'T', 0x00, 0xF4}) + Chars({0, 1, 0, 0, 0, 7, 0, 0x40, 0, 2, 0, 0x30}) + "cvt " +
      Chars({0x00, 0x40, 0x00, 0x20, 0, 0, 0, 0x7C, 0, 0, 0, 8}) + "gdir" + std::string(12, '\0') + "head" +
      Chars({0x03, 0x86, 0x0A, 0xBC, 0, 0, 0, 0x84, 0, 0, 0, 0x38}) + "hhea" +
      Chars({0, 1, 0, 2, 0, 0, 0, 0xBC, 0, 0, 0, 0x24}) + "hmtx" +
      Chars({0x04, 0x4C, 0, 0, 0, 0, 0, 0xE0, 0, 0, 0, 8}) + "maxp" +
      Chars({0, 2, 0x50, 0, 0, 0, 0, 0xE8, 0, 0, 0, 8}) + "prep" +
      Chars({0xB0, 0x01, 0x00, 0x00, 0, 0, 0, 0xF0, 0, 0, 0, 4}) + Chars({0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0, 0}) +
      AsString(TableOf(tables, "head")) + Chars({0, 0}) + AsString(TableOf(tables, "hhea")) +
      AsString(TableOf(tables, "hmtx")) + AsString(TableOf(tables, "maxp")) + Chars({0, 0}) +
      Chars({0xB0, 0x01, 0x00, 0x00}) + Chars({0xFF, 0xFF, 0x00, 0x00, 0x00});
  ASSERT_EQ(header.size(), expected.size() + 1);
  EXPECT_EQ(header.substr(0, expected.size()), expected);
  uint32_t sum = 0;
  for (size_t i = 64; i < header.size(); ++i) sum += uint8_t(header[i]);
  EXPECT_EQ(sum % 256, 0u);
}

TEST_F(PclTrueTypeSoftFont, PitchIsTheSpacesAdvanceWhereverCmapPutsIt) {
  struct Case {
    const char* what;
    FontBytes cmap;
    int pitch;
  };
  const FontBytes format0 = Format0(1);
  const FontBytes format6 = {0x00, 0x06, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00};
  const Case cases[] = {
      {"3/1 format 4", SpaceCmap(1), 600},
      {"past the long metrics: the last advance", SpaceCmap(9), 700},
      {"1/0 format 0", cmapbuild::Cmap({{1, 0, Format0(1)}}), 600},
      {"1/0 of another format: glyph 0", cmapbuild::Cmap({{1, 0, format6}}), 500},
      {"3/1 not format 4 is passed over", cmapbuild::Cmap({{3, 1, format6}, {1, 0, Format0(2)}}), 700},
      {"no subtable", cmapbuild::Cmap({{3, 0, Format0(1)}}), 500},
      {"a count of records past the table", FontBytes{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x03}, 500},
      {"a subtable offset past the table", FontBytes{0, 0, 0, 1, 0, 3, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF}, 500},
      {"format 0 cut short", cmapbuild::Cmap({{1, 0, FontBytes(format0.begin(), format0.begin() + 30)}}), 500},
  };
  for (const Case& c : cases) {
    std::vector<ttbuild::Table> tables = HeaderTables();
    ttbuild::Put(tables, "hhea", ttbuild::MetricsHeader(3));
    ttbuild::Put(tables, "hmtx", ttbuild::Metrics({{500, 0}, {600, 0}, {700, 0}}, {}));
    ttbuild::Put(tables, "cmap", c.cmap);
    std::unique_ptr<GTTFont> font = Font(tables);
    const std::string header = Built(*font, 1001, 0, GPcl5e::TrueTypeHeaderResult::kBuilt);
    ASSERT_GE(header.size(), 18u) << c.what;
    EXPECT_EQ((uint8_t(header[16]) << 8) | uint8_t(header[17]), c.pitch) << c.what;
  }
}

// The malformed fonts: what each gives, never a read outside its tables.
TEST_F(PclTrueTypeSoftFont, MalformedFontsGiveAClearResult) {
  using Result = GPcl5e::TrueTypeHeaderResult;
  struct Case {
    const char* what;
    std::vector<ttbuild::Table> tables;
    Result result;
    int pitch;
  };
  auto with = [](const std::string& tag, const FontBytes& bytes) {
    std::vector<ttbuild::Table> tables = HeaderTables();
    ttbuild::Put(tables, tag, bytes);
    return tables;
  };
  auto without = [](const std::string& tag) {
    std::vector<ttbuild::Table> tables = HeaderTables();
    ttbuild::Remove(tables, tag);
    return tables;
  };
  const FontBytes head = ttbuild::Head(-100, -200, 1000, 900, 0);
  const Case cases[] = {
      {"no head", without("head"), Result::kMissingTable, 0},
      {"no hhea", without("hhea"), Result::kMissingTable, 0},
      {"no hmtx", without("hmtx"), Result::kMissingTable, 0},
      {"no maxp", without("maxp"), Result::kMissingTable, 0},
      {"head without the whole box", with("head", FontBytes(head.begin(), head.begin() + 43)), Result::kMissingTable,
       0},
      {"hhea without the metric count", with("hhea", FontBytes(35, 0)), Result::kMissingTable, 0},
      {"hhea announcing no long metric", with("hhea", ttbuild::MetricsHeader(0)), Result::kMissingTable, 0},
      {"hmtx shorter than its long metrics", with("hmtx", FontBytes(7, 0)), Result::kMissingTable, 0},
      {"maxp without numGlyphs", with("maxp", FontBytes(5, 0)), Result::kMissingTable, 0},
      {"OS/2 too short for PANOSE: no PA", with("OS/2", FontBytes(41, 0)), Result::kBuilt, 600},
      {"PCLT cut short: the space's advance", with("PCLT", FontBytes(17, 0xFF)), Result::kBuilt, 600},
      {"garbage cmap: glyph 0", with("cmap", FontBytes(3, 0xFF)), Result::kBuilt, 500},
      {"fpgm too large for one command", with("fpgm", FontBytes(33000, 0x2C)), Result::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GTTFont> font = Font(c.tables);
    for (int wide = 0; wide < 2; ++wide) {
      const std::string header = Built(*font, 1001, wide, c.result);
      if (c.result != Result::kBuilt) {
        EXPECT_TRUE(header.empty()) << c.what;
        continue;
      }
      const size_t panose = wide ? 72 + 14 + 14 + 18 : 72;
      EXPECT_EQ(header.compare(panose, 2, "PA") == 0, std::string(c.what).find("OS/2") == std::string::npos) << c.what;
      EXPECT_EQ((uint8_t(header[16]) << 8) | uint8_t(header[17]), c.pitch) << c.what;
    }
  }

  // Whole images that are not fonts: cut short, or garbage.
  FontBytes image = ttbuild::Image(HeaderTables());
  std::vector<FontBytes> images = {FontBytes(image.begin(), image.begin() + image.size() / 2), FontBytes(12, 0xFF),
                                   FontBytes(500, 0xA5), FontBytes{}};
  for (FontBytes& bytes : images) {
    GTTFont font(Record(&bytes));
    std::vector<uint8_t> header;
    EXPECT_EQ(GPcl5e::BuildTrueTypeHeader(font, 1001, 1, header), Result::kMissingTable) << bytes.size();
  }
}

class PclTrueTypeGlyphs : public PclTrueTypeSoftFont {
 protected:
  // A generator, the font and its soft font, the bytes so far dropped.
  GPcl5eDownloadedFontProxy* Begin(int wide, int32_t fontEncoding = GEncoding::kUnicode) {
    generator_ = Start(wide ? WithCapabilities({0}) : Pcl5eRigOptions{});
    font_ = Font(GlyphTables(), fontEncoding);
    GPcl5eDownloadedFontProxy* record = nullptr;
    EXPECT_EQ(generator_->CreateSoftFont(font_.get(), GEncoding::kUnicode, &record), kStatusOk);
    return record;
  }
  std::string Send(const std::u16string& text) {
    std::vector<uint16_t> codes(text.begin(), text.end());
    GValueBuffer* buffer = GValueBuffer::CreateCopy(codes.data(), uint32_t(codes.size()), 2);
    GTextString string(buffer, uint16_t(codes.size()), GTextString::kWordCodes, GEncoding::kUnicode);
    Bytes();
    EXPECT_EQ(generator_->DownloadTrueTypeGlyphs(*font_, string, string), kStatusOk);
    return Bytes();
  }

  GPcl5e* generator_ = nullptr;
  std::unique_ptr<GTTFont> font_;
};

TEST_F(PclTrueTypeGlyphs, FirstDownloadSendsTheHeaderAndWithWideFontsGlyphZero) {
  for (int wide = 0; wide < 2; ++wide) {
    generator_ = Start(wide ? WithCapabilities({0}) : Pcl5eRigOptions{});
    const std::vector<ttbuild::Table> tables = HeaderTables();
    font_ = Font(tables);
    GPcl5eDownloadedFontProxy* record = nullptr;
    ASSERT_EQ(generator_->CreateSoftFont(font_.get(), GEncoding::kUnicode, &record), kStatusOk);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(font_->GetDownloadRecord(), record);
    EXPECT_EQ(record->GetKind(), GDownloadedFont::kTrueTypeSoftFont);
    EXPECT_EQ(std::string(record->GetName().data()), "0TTSynthetic");
    EXPECT_EQ(record->GetEncoding(), GEncoding::kUnicode);
    EXPECT_EQ(record->GetCapacity(), GDownloadedFont::kUnlimitedCapacity);
    EXPECT_EQ(generator_->GetDownloadedFontCache()->GetEntryCount(), 1u);
    const int32_t id = record->GetFontId();
    const std::string select = "\x1b*c" + Id(id) + "D";
    if (wide) {
      // Glyph 0 has no program here: the empty character under 0xFFFF.
      EXPECT_EQ(Bytes(), select + "\x1b)s348W" + Format16Header(id, tables) + select + EmptyCharacter(65535, 0));
      EXPECT_TRUE(record->ContainsCode(0xFFFF));
      EXPECT_EQ(record->GetBytes(), 2u * 348 + 10);
    } else {
      EXPECT_EQ(Bytes(), select + "\x1b)s296W" + Format15Header(id, tables));
      EXPECT_EQ(record->GetBytes(), 2u * 296);
    }
    EXPECT_EQ(record->GetUseStamp(), 0u);

    // The next soft font takes the next number.
    std::unique_ptr<GTTFont> other = Font(tables);
    GPcl5eDownloadedFontProxy* next = nullptr;
    ASSERT_EQ(generator_->CreateSoftFont(other.get(), GEncoding::kUnicode, &next), kStatusOk);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(next->GetName().data()), "1TTSynthetic");
    EXPECT_EQ(next->GetUseStamp(), 1u);
  }
}

TEST_F(PclTrueTypeGlyphs, CharactersAndTheComponentsThePrinterLacks) {
  GPcl5eDownloadedFontProxy* record = Begin(0);
  ASSERT_NE(record, nullptr);
  const std::string select = "\x1b*c" + Id(record->GetFontId()) + "D";
  // 'C' is a composite of glyphs 1 and 2: after "AC" only glyph 2 was missing.
  EXPECT_EQ(Send(u"AC"), select + Glyph1(65) + Glyph3(67) + Glyph2(65535));
  for (uint32_t code : {65u, 67u, 0x10001u, 0x10002u, 0x10003u}) EXPECT_TRUE(record->ContainsCode(code)) << code;
  EXPECT_EQ(record->GetGlyphCount(), 2);
  // 'B' is glyph 2, on the printer only under 0xFFFF: it needs its code.
  EXPECT_EQ(Send(u"BA"), select + Glyph2(66));
  EXPECT_EQ(Send(u"ABC"), "");
  // The empty glyph, the glyph too large for one character (sent empty rather than under a
  // wrapped size), and a glyph just inside the limit: 0x7F + 0xF8 + 7 + 32756 ones = 33138,
  // so 0x8E.
  EXPECT_TRUE(Send(u"DEG") == select + EmptyCharacter(68, 4) + EmptyCharacter(69, 5) +
                                  Character(71, 7, std::string(32756, '\x01'), 0x8E));
  // A code without a glyph goes as glyph 0 without wide soft fonts.
  EXPECT_EQ(Send(u" "), select + EmptyCharacter(32, 0));
}

TEST_F(PclTrueTypeGlyphs, CompositeWhoseComponentsAreThereSendsOnlyItsOwnProgram) {
  GPcl5eDownloadedFontProxy* record = Begin(0);
  ASSERT_NE(record, nullptr);
  const std::string select = "\x1b*c" + Id(record->GetFontId()) + "D";
  EXPECT_EQ(Send(u"AB"), select + Glyph1(65) + Glyph2(66));
  EXPECT_EQ(Send(u"C"), select + Glyph3(67));
}

TEST_F(PclTrueTypeGlyphs, MalformedCompositesStayInsideTheirProgramAndNesting) {
  GPcl5eDownloadedFontProxy* record = Begin(0);
  ASSERT_NE(record, nullptr);
  // Glyph 6 names itself (already recorded) and then a record cut short: its own program only.
  const std::string sent = Send(u"F");
  EXPECT_EQ(sent.find("\x1b*c65535E"), std::string::npos);
  EXPECT_FALSE(record->ContainsCode(0x10001));
  // Glyphs 8 to 19 nest twelve deep, past the eight levels any download follows: no printer
  // could build glyph 8, which goes as the missing glyph (glyph 0, empty here) under its code,
  // and nothing of the chain is sent.
  const std::string select = "\x1b*c" + Id(record->GetFontId()) + "D";
  EXPECT_EQ(Send(u"H"), select + EmptyCharacter(72, 0));
  EXPECT_FALSE(record->ContainsCode(0x10008));
  EXPECT_FALSE(record->ContainsCode(0x10009));
}

TEST_F(PclTrueTypeGlyphs, WideFontsLeaveGlyphZeroToTheDefault) {
  GPcl5eDownloadedFontProxy* record = Begin(1);
  ASSERT_NE(record, nullptr);
  const std::string select = "\x1b*c" + Id(record->GetFontId()) + "D";
  // The space has no glyph: recorded and counted, nothing sent.
  EXPECT_EQ(Send(u" "), "");
  EXPECT_TRUE(record->ContainsCode(32));
  EXPECT_EQ(record->GetGlyphCount(), 1);
  EXPECT_EQ(Send(u" A"), select + Glyph1(65));
}

TEST_F(PclTrueTypeGlyphs, ShiftJisFontsGetTheMiddleDotByDefault) {
  GPcl5eDownloadedFontProxy* record = Begin(0, GEncoding::kShiftJis);
  ASSERT_NE(record, nullptr);
  const int32_t id = record->GetFontId();
  // Record encoding 16: U+FF65, glyph 2, after the header.
  const std::string bytes = Bytes();
  const std::string tail = "\x1b*c" + Id(id) + "D" + Glyph2(0xFF65);
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  EXPECT_TRUE(record->ContainsCode(0xFF65));
  EXPECT_EQ(record->GetGlyphCount(), 1);
}

TEST_F(PclTrueTypeGlyphs, FontWithoutAHeaderNeverGetsAGlyph) {
  generator_ = Start();
  std::vector<ttbuild::Table> tables = GlyphTables();
  ttbuild::Remove(tables, "hmtx");
  font_ = Font(tables);
  GPcl5eDownloadedFontProxy* record = nullptr;
  ASSERT_EQ(generator_->CreateSoftFont(font_.get(), GEncoding::kUnicode, &record), kStatusOk);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetKind(), GDownloadedFont::kTrueTypeSoftFont);
  EXPECT_EQ(record->GetCapacity(), 0);
  EXPECT_EQ(record->GetUseStamp(), 0u);
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(Send(u"AB"), "");
  EXPECT_EQ(record->GetGlyphCount(), 0);
}

TEST_F(PclTrueTypeGlyphs, HeaderTooLargeForItsCommandSendsTheFontAsBitmaps) {
  generator_ = Start();
  std::vector<ttbuild::Table> tables = HeaderTables();
  ttbuild::Put(tables, "fpgm", FontBytes(40000, 0x2C));
  font_ = Font(tables);
  GPcl5eDownloadedFontProxy* record = nullptr;
  ASSERT_EQ(generator_->CreateSoftFont(font_.get(), GEncoding::kUnicode, &record), kStatusOk);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetKind(), GDownloadedFont::kBitmapSoftFont);
  EXPECT_EQ(std::string(record->GetName().data()), "0BMSynthetic");
  EXPECT_EQ(record->GetCapacity(), 95);
  EXPECT_EQ(Bytes().substr(0, 14), "\x1b*c" + Id(record->GetFontId()) + "D\x1b)s68W");
}

}  // namespace
