// Text commands: building runs from positions and from byte strings, user-defined codes, code
// lists, copies, preparation and the stored forms.
#include "engine/graphics/text_graphic.h"

#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/text_spacing.h"
#include "tests/support/object_bytes.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using fonttest::MetricsFactory;
using fonttest::SmallInfo;
using fonttest::TestFont;
using fonttest::TestFontImp;
using namespace objectbytes;

// Text commands are built through their two main constructors, one taking a position for each
// character, the other a byte string with optional advances, and the resulting codes, advances,
// total and start point are compared with tables. Codes reads the text back as 16-bit values, and
// List does the same for an advance array. The later tests use a test font whose implementation
// counts its handles and notes each request to prepare glyphs; this shows when copies share an
// implementation and that saving prepares as well.
std::optional<std::vector<int16_t>> List(const int16_t* values, uint16_t count) {
  // A missing array becomes nullopt, so that "no advances on this axis" stays distinct from an
  // array of zeros.
  if (!values) return std::nullopt;
  return std::vector<int16_t>(values, values + count);
}

std::vector<uint16_t> Codes(const GTextString& text) {
  std::vector<uint16_t> codes;
  // The length counts characters and not bytes, so a two-byte character yields one code here.
  for (uint32_t i = 0; i < text.GetLength(); ++i) codes.push_back(text.GetCode(i));
  return codes;
}

uint16_t* OwnedCodes(const std::vector<uint16_t>& codes) {
  // Two bytes for each code, from the buffer class's own allocator: the block is handed to the
  // graphic with the flag 1, and the test does not free it. The tests that pass a local array use
  // the flag 0.
  void* block = GValueBuffer::AllocateBlock(codes.size() * 2);
  std::copy(codes.begin(), codes.end(), static_cast<uint16_t*>(block));
  return static_cast<uint16_t*>(block);
}

// For x and y, nullopt means that the graphic must hold no array for that axis.
struct PositionRow {
  const char* name;
  std::vector<GPoint16> positions;
  std::optional<std::vector<int16_t>> x;
  std::optional<std::vector<int16_t>> y;
};

TEST(TextStringGraphic, AdvancesFromPositions) {
  // An advance is the step to the next position and the last character has none, so it gets 0: x
  // at 100, 110 and 125 gives 10, 15, 0. An axis on which nothing moves gets no array at all,
  // which is why equal positions and a single character give none on either axis. Steps may be
  // negative, as the -3 in y shows.
  const PositionRow rows[] = {
      {"along x", {{100, 50}, {110, 50}, {125, 50}}, std::vector<int16_t>{10, 15, 0}, std::nullopt},
      {"all equal", {{7, 8}, {7, 8}, {7, 8}}, std::nullopt, std::nullopt},
      {"one character", {{100, 50}}, std::nullopt, std::nullopt},
      {"both axes", {{0, 0}, {5, -3}}, std::vector<int16_t>{5, 0}, std::vector<int16_t>{-3, 0}},
  };
  for (const PositionRow& row : rows) {
    SCOPED_TRACE(row.name);
    const uint16_t n = static_cast<uint16_t>(row.positions.size());
    GPointList list = GPointList::Copy(row.positions.data(), n);
    std::vector<uint16_t> codes(n, 0x41);
    GTextStringGraphic graphic(nullptr, OwnedCodes(codes), 1, GEncoding::kUnicode, list, n, nullptr);
    EXPECT_EQ(graphic.GetStartPoint().x, row.positions[0].x);
    EXPECT_EQ(graphic.GetStartPoint().y, row.positions[0].y);
    // This constructor leaves the total at 0 even where the advances add up, as the 10 and 15 of
    // the first row do.
    EXPECT_EQ(graphic.GetTotalAdvance(), 0);
    ASSERT_NE(graphic.GetText(), nullptr);
    // The codes came as 16-bit values and stay so, although 0x41 would fit in a byte.
    EXPECT_EQ(graphic.GetText()->GetKind(), GTextString::kWordCodes);
    EXPECT_EQ(graphic.GetText()->GetEncoding(), GEncoding::kUnicode);
    EXPECT_EQ(Codes(*graphic.GetText()), codes);
    // The escapement object exists even when neither axis has advances.
    ASSERT_NE(graphic.GetEscapements(), nullptr);
    EXPECT_EQ(graphic.GetEscapements()->GetCharacterCount(), n);
    EXPECT_EQ(List(graphic.GetEscapements()->GetXAdvances(), n), row.x);
    EXPECT_EQ(List(graphic.GetEscapements()->GetYAdvances(), n), row.y);
  }
}

TEST(TextStringGraphic, PositionsAsAnArrayAndReferredCodes) {
  const GPoint16 positions[] = {{10, 20}, {10, 30}};
  uint16_t codes[] = {0x3042, 0x3044};
  GTextStringGraphic graphic(nullptr, codes, 0, GEncoding::kUnicode, positions, 2, nullptr);
  EXPECT_EQ(List(graphic.GetEscapements()->GetYAdvances(), 2), (std::vector<int16_t>{10, 0}));
  EXPECT_EQ(graphic.GetEscapements()->GetXAdvances(), nullptr);
  // Until here the text may still use the caller's array. The codes are overwritten only after
  // Prepare, which must have made the text independent of them.
  graphic.Prepare();
  codes[0] = 0;
  EXPECT_EQ(Codes(*graphic.GetText()), (std::vector<uint16_t>{0x3042, 0x3044}));
}

// The advances are given for each unit of input, while expectedAdvances has one for each character
// found, so it can be shorter.
struct ByteRow {
  const char* name;
  int32_t encoding;
  std::vector<uint8_t> bytes;
  std::vector<int16_t> advances;
  int32_t kind;
  std::vector<uint16_t> codes;
  std::vector<int16_t> expectedAdvances;
};

TEST(TextStringGraphic, CodesFromByteStrings) {
  auto words = [](std::vector<uint16_t> w) {
    std::vector<uint8_t> b;
    // Low byte first: 0x3042 becomes 0x42, 0x30.
    for (uint16_t v : w) b.push_back(v & 0xFF), b.push_back(v >> 8);
    return b;
  };
  // A lead byte joins the byte after it, and their advances are added: in the first row 0x82 and
  // 0xA0 become 0x82A0 with 11 + 12 = 23. The 0x81 at the end has nothing to join and stays a
  // character of its own. Which bytes lead depends on the encoding: 0x81 leads in 23 but not in 4,
  // and in 22 the byte 0x83 stands alone while 0x84 leads. Kind 1 results when every code fits in
  // a byte, even for 16-bit input; otherwise the kind is 2.
  const ByteRow rows[] = {
      {"Shift-JIS lead bytes, one at the end",
       17,
       {0x41, 0x82, 0xA0, 0xE0, 0x40, 0x42, 0x81},
       {10, 11, 12, 1, 2, 13, 14},
       2,
       {0x41, 0x82A0, 0xE040, 0x42, 0x81},
       {10, 23, 3, 13, 14}},
      {"Shift-JIS without a two-byte character", 17, {0x41, 0xA0, 0x81}, {1, 2, 3}, 1, {0x41, 0xA0, 0x81}, {1, 2, 3}},
      {"Korean lead bytes", 19, {0xB0, 0xA1, 0x41}, {4, 4, 6}, 2, {0xB0A1, 0x41}, {8, 6}},
      {"Big5 range lead bytes start at 0x81", 23, {0x81, 0x40}, {3, 3}, 2, {0x8140}, {6}},
      {"encoding 22 lead bytes", 22, {0x83, 0x84, 0x41}, {1, 2, 3}, 2, {0x83, 0x8441}, {1, 5}},
      {"16-bit codes all below 256", 16, words({0x41, 0xFF}), {5, 6}, 1, {0x41, 0xFF}, {5, 6}},
      {"16-bit codes above 255", 16, words({0x41, 0x3042}), {5, 6}, 2, {0x41, 0x3042}, {5, 6}},
      {"glyph indices", 1, words({0x1FF}), {9}, 2, {0x1FF}, {9}},
      {"single bytes", 4, {0x81, 0x82}, {7, 8}, 1, {0x81, 0x82}, {7, 8}},
  };
  for (const ByteRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Encodings 1 and 16 take two bytes a code, so the count passed is half the number of bytes;
    // in the others every byte counts, lead bytes included.
    const bool wide = row.encoding == 1 || row.encoding == 16;
    const uint16_t count = static_cast<uint16_t>(wide ? row.bytes.size() / 2 : row.bytes.size());
    GTextStringGraphic graphic(nullptr, row.encoding, row.bytes.data(), row.advances.data(), count, GPoint16{3, 4},
                               nullptr, nullptr);
    ASSERT_NE(graphic.GetText(), nullptr);
    EXPECT_EQ(graphic.GetText()->GetKind(), row.kind);
    EXPECT_EQ(graphic.GetText()->GetEncoding(), row.encoding);
    EXPECT_EQ(Codes(*graphic.GetText()), row.codes);
    // The number of characters after joining, which is what the advance array is sized by here;
    // seven bytes in the first row leave five characters.
    const uint16_t characters = static_cast<uint16_t>(row.codes.size());
    ASSERT_NE(graphic.GetEscapements(), nullptr);
    EXPECT_EQ(List(graphic.GetEscapements()->GetXAdvances(), characters), row.expectedAdvances);
    // With this constructor the total is the sum of the advances, for the first row 10 + 23 + 3 +
    // 13 + 14 = 63.
    int total = 0;
    for (int16_t a : row.expectedAdvances) total += a;
    EXPECT_EQ(graphic.GetTotalAdvance(), total);
    EXPECT_EQ(graphic.GetStartPoint().x, 3);
  }
}

TEST(TextStringGraphic, AdvancesOutliveTheCallersArray) {
  std::vector<int16_t> advances = {10, 20};
  const uint8_t bytes[] = {0x41, 0x42};
  GTextStringGraphic graphic(nullptr, 4, bytes, advances.data(), 2, GPoint16{}, nullptr, nullptr);
  // Overwrites the same array in place. No Prepare comes first, so the advances must have been
  // copied during construction.
  advances.assign({0, 0});
  EXPECT_EQ(List(graphic.GetEscapements()->GetXAdvances(), 2), (std::vector<int16_t>{10, 20}));
}

TEST(TextStringGraphic, SpacingAndFontWidths) {
  MetricsFactory factory;
  TestFont* font = new TestFont(new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec()), nullptr);
  // The implementation just created is told the widths of codes 65, 32 and 63. Code 66 is left out
  // on purpose, and the width 9 of code 63 stands in for it.
  factory.last->Know(65, 7);
  factory.last->Know(32, 4);
  factory.last->Know(63, 9);
  const uint8_t bytes[] = {65, 32, 66};
  GTextSpacing spacing;
  spacing.active = 1;
  spacing.characterExtra = 2;
  spacing.breakExtra = 5;
  // No advances: the font's widths, 66 unknown and given the default character's.
  GTextStringGraphic spaced(font, 4, bytes, nullptr, 3, GPoint16{}, &spacing, nullptr);
  // The space gets the break extra in place of the character extra, not both: 7 + 2 = 9 for code
  // 65, 4 + 5 = 9 for the space and 9 + 2 = 11 for code 66, together 29.
  EXPECT_EQ(List(spaced.GetEscapements()->GetXAdvances(), 3), (std::vector<int16_t>{9, 9, 11}));
  EXPECT_EQ(spaced.GetTotalAdvance(), 29);
  // With the flag off, both extras are ignored although they are still set, and the given advances
  // come through as they are.
  spacing.active = 0;
  const int16_t advances[] = {10, 10, 10};
  GTextStringGraphic plain(nullptr, 4, bytes, advances, 3, GPoint16{}, &spacing, nullptr);
  EXPECT_EQ(List(plain.GetEscapements()->GetXAdvances(), 3), (std::vector<int16_t>{10, 10, 10}));
  EXPECT_EQ(plain.GetTotalAdvance(), 30);
}

TEST(TextStringGraphic, FontEscapementTurnsTheAdvances) {
  MetricsFactory factory;
  GFontInstanceSpec spec;
  spec.escapement = GReal(270);
  TestFont* font = new TestFont(new TestFontImp(nullptr, SmallInfo(), spec), nullptr);
  const uint8_t bytes[] = {65, 66};
  const int16_t advances[] = {4, 6};
  GTextStringGraphic graphic(font, 4, bytes, advances, 2, GPoint16{}, nullptr, nullptr);
  // An escapement of 270 carries the advances over to y with their sign kept, and x is left
  // without an array.
  EXPECT_EQ(graphic.GetEscapements()->GetXAdvances(), nullptr);
  EXPECT_EQ(List(graphic.GetEscapements()->GetYAdvances(), 2), (std::vector<int16_t>{4, 6}));
}

struct UserCodeRow {
  int32_t encoding;
  uint16_t code;
  bool userDefined;
};

TEST(TextStringGraphic, UserDefinedCodesByEncoding) {
  // Several rows sit on either side of a limit: for encoding 16, 0xEDE7 is in and 0xEDE8 is out;
  // for 21, 0xC9A1 is in and 0xC9A0 is out. A range can have gaps, as in 19, where 0xA140 counts
  // but 0xA17F does not. Nor is the answer a matter of the code alone: 0xE000 is user-defined in
  // 16 but not in 22 or 4.
  const UserCodeRow rows[] = {
      {16, 0xE000, true}, {16, 0xEDE7, true},  {16, 0xEDE8, false}, {17, 0xF040, true},  {17, 0xF9FD, false},
      {18, 0x9A41, true}, {18, 0xAFFE, true},  {18, 0xF8A0, false}, {19, 0xA140, true},  {19, 0xA17F, false},
      {19, 0xA7A0, true}, {19, 0xAAA1, true},  {19, 0xF8FE, true},  {19, 0xA8A1, false}, {21, 0xC9A1, true},
      {21, 0xFEFE, true}, {21, 0xC9A0, false}, {23, 0x8140, true},  {23, 0x8E40, true},  {23, 0xC6A1, true},
      {23, 0xFA40, true}, {23, 0xA140, false}, {20, 0xF8A1, false}, {22, 0xE000, false}, {4, 0xE000, false},
  };
  for (const UserCodeRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "encoding " << row.encoding << " code " << std::hex << row.code);
    // The code under test comes second, after an ordinary one, so looking at the first character
    // alone would not find it.
    uint16_t codes[] = {0x41, row.code};
    const GPoint16 positions[2] = {};
    GTextStringGraphic graphic(nullptr, codes, 0, row.encoding, positions, 2, nullptr);
    EXPECT_EQ(graphic.HasUserDefinedCodes(), row.userDefined ? 1 : 0);
  }
  // An 8-bit text has none.
  const uint8_t bytes[] = {0xE0};
  GTextStringGraphic narrow(nullptr, 16, bytes, nullptr, 0, GPoint16{}, nullptr, nullptr);
  EXPECT_EQ(narrow.HasUserDefinedCodes(), 0);
}

TEST(TextStringGraphic, ContainsAnyCodeStopsAtTheFirstLargerValue) {
  uint16_t codes[] = {20, 25};
  const GPoint16 positions[2] = {};
  GTextStringGraphic graphic(nullptr, codes, 0, 16, positions, 2, nullptr);
  // No length is passed with these lists. A search ends at the first value above the code sought,
  // so a list must be in rising order and end high enough. Code 20 stops at 25, then code 25 is
  // found. In the next list 20 stops at 21 and 25 stops at 30, so nothing matches.
  const uint16_t sorted[] = {3, 10, 25, 30};
  const uint16_t without[] = {3, 10, 21, 30};
  const uint16_t unsorted[] = {3, 10, 40, 20};  // 20 lies behind 40 and is never reached
  // A single zero makes a list without entries.
  const uint16_t empty[] = {0};
  EXPECT_EQ(graphic.ContainsAnyCode(sorted), 1);
  EXPECT_EQ(graphic.ContainsAnyCode(without), 0);
  EXPECT_EQ(graphic.ContainsAnyCode(unsorted), 0);
  EXPECT_EQ(graphic.ContainsAnyCode(empty), 0);
}

TEST(TextStringGraphic, CopiesItsObjects) {
  MetricsFactory factory;
  const uint8_t bytes[] = {65};
  const int16_t advances[] = {3};
  TestFont* font = new TestFont(new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec()), nullptr);
  GTextStringGraphic graphic(font, 4, bytes, advances, 1, GPoint16{1, 2}, nullptr, nullptr);
  GTextStringGraphic copy(graphic);
  EXPECT_NE(copy.GetFont(), graphic.GetFont());
  // The copy has a font handle of its own, but both handles lead to one implementation, whose
  // count therefore stands at 2. The text, in contrast, is duplicated.
  EXPECT_EQ(copy.GetFont()->GetImplementation(), font->GetImplementation());
  EXPECT_EQ(font->GetImplementation()->GetHandleCount(), 2);
  EXPECT_NE(copy.GetText(), graphic.GetText());
  EXPECT_TRUE(copy.IsEqualTo(&graphic));

  // A default graphic has no font and no escapements; copying and comparing must cope with these
  // null members.
  GTextStringGraphic bare;
  EXPECT_EQ(bare.GetEscapements(), nullptr);
  GTextStringGraphic bareCopy(bare);
  EXPECT_EQ(bareCopy.GetEscapements(), nullptr);
  EXPECT_EQ(bareCopy.GetFont(), nullptr);
  EXPECT_TRUE(bareCopy.IsEqualTo(&bare));
  EXPECT_FALSE(bare.IsEqualTo(&graphic));
}

TEST(TextStringGraphic, PreparingAsksTheFontByKind) {
  MetricsFactory factory;
  const uint8_t bytes[] = {65, 66};
  const int16_t advances[] = {3, 3};
  // A bitmap font its images (1); a TrueType font its outlines and, since a generator may send
  // it as images too, its images (3); an outline-only font its outlines (2).
  for (const auto& [kind, mode] : {std::pair<int16_t, int32_t>{1, 1}, {3, 3}, {2, 2}}) {
    SCOPED_TRACE(kind);
    TestFontImp* implementation = new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec(), kind);
    GTextStringGraphic graphic(new TestFont(implementation, nullptr), 4, bytes, advances, 2, GPoint16{}, nullptr,
                               nullptr);
    graphic.Prepare();
    // Exactly one request, for the text of 2 characters, with the mode that belongs to the font's
    // kind.
    EXPECT_EQ(implementation->preparedTexts, (std::vector<std::pair<uint16_t, int32_t>>{{2, mode}}));
  }
}

TEST(TextStringGraphic, WithAFontWithoutImplementation) {
  const uint8_t bytes[] = {65, 66};
  // The font handle exists but has nothing behind it. Preparing must do nothing harmful, and the
  // getters must fall back to an empty name, encoding 0 and no download record.
  GTextStringGraphic graphic(new TestFont, 4, bytes, nullptr, 2, GPoint16{}, nullptr, nullptr);
  graphic.Prepare();
  ASSERT_NE(graphic.GetFont(), nullptr);
  EXPECT_EQ(graphic.GetFont()->GetFaceName().length(), 0u);
  EXPECT_EQ(graphic.GetFont()->GetEncoding(), 0);
  EXPECT_EQ(graphic.GetFont()->GetDownloadRecord(), nullptr);
  EXPECT_EQ(graphic.GetTotalAdvance(), 0);
  // With no widths to ask for, the advances are zeros in a real array, not a missing one as with
  // positions that do not move.
  EXPECT_EQ(List(graphic.GetEscapements()->GetXAdvances(), 2), (std::vector<int16_t>{0, 0}));
}

TEST(TextStringGraphic, StoredFormPreparesGlyphsAndNamesItsFont) {
  MetricsFactory factory;
  const uint8_t bytes[] = {65, 66};
  const int16_t advances[] = {3, 4};
  TestFontImp* implementation = new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec());
  // An unusual value, so that the revision can be recognised in the stored reference below.
  implementation->SetRevision(7);
  GTextStringGraphic graphic(new GBitmapFont(implementation, nullptr), 4, bytes, advances, 2, GPoint16{-2, 9}, nullptr,
                             nullptr);
  const Bytes stored = SaveStream(&graphic);
  // Checked before the graphic is saved a second time further down; the one request so far came
  // from saving, as Prepare was never called.
  EXPECT_EQ(implementation->preparedTexts.size(), 1u);
  // An empty graphic counts three nil objects of 6 bytes each. Those 18 bytes are taken off, and
  // the real sizes of font, text and escapements are put in their place.
  EXPECT_EQ(graphic.binaryStoreSize(), GTextStringGraphic().binaryStoreSize() - 3 * 6 + rwStoreSize(graphic.GetFont()) +
                                           rwStoreSize(graphic.GetText()) + rwStoreSize(graphic.GetEscapements()));
  // The font is a reference: its class, the root part, version 1, no device (id 0), the font id
  // and the revision, then the handle class's own version.
  Bytes font = {':'};
  Put16(font, 857);
  font.push_back('{');
  Append(font, Root(0, graphic.GetFont()->GetSerial()));
  for (uint32_t value : {1u, 0u, implementation->GetFontId(), 7u, 1u}) Put32(font, value);
  font.push_back('}');
  // Looks for the font's record anywhere in the stream, so the bytes around it are not fixed by
  // this test.
  EXPECT_NE(std::search(stored.begin(), stored.end(), font.begin(), font.end()), stored.end());
  // Without a device's font database to find it in, the restored handle has no implementation.
  std::unique_ptr<GTextStringGraphic> back = RestoreStream<GTextStringGraphic>(stored);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->GetFont(), nullptr);
  EXPECT_EQ(back->GetFont()->isA(), 857);
  EXPECT_EQ(back->GetFont()->GetImplementation(), nullptr);
  ASSERT_NE(back->GetText(), nullptr);
  // Text, advances, total and start point are stored with the graphic itself, so they survive even
  // though the font cannot be found again.
  EXPECT_EQ(Codes(*back->GetText()), (std::vector<uint16_t>{65, 66}));
  EXPECT_EQ(List(back->GetEscapements()->GetXAdvances(), 2), (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(back->GetTotalAdvance(), 7);
  EXPECT_EQ(back->GetStartPoint().x, -2);
  EXPECT_EQ(back->GetStartPoint().y, 9);
  const Bytes kit = SaveKitFile(&graphic);
  std::unique_ptr<GTextStringGraphic> fromKit = RestoreKitFile<GTextStringGraphic>(kit);
  ASSERT_NE(fromKit, nullptr);
  EXPECT_TRUE(fromKit->GetText()->IsEqualTo(graphic.GetText()));
  // A kit file takes 6 bytes on top of the object's own size; the other kit checks rely on the
  // same sum.
  EXPECT_EQ(kit.size(), 4 + 2 + graphic.binaryStoreSize());
}

TEST(TextStringGraphic, EmptyGraphicStoredSize) {
  GTextStringGraphic graphic;
  const Bytes kit = SaveKitFile(&graphic);
  EXPECT_EQ(kit.size(), 4 + 2 + graphic.binaryStoreSize());
  // Version, total advance and start point, and three nil objects of 6 bytes.
  EXPECT_EQ(graphic.binaryStoreSize(), graphic.GGraphic::binaryStoreSize() + 10 + 18);
}

TEST(TextGraphic, GroupsGraphicsAndStoresItsVersion) {
  GTextGraphic text(nullptr, 5);
  // A rectangle and a text string side by side: the group takes graphics of different classes.
  text.AddChild(new GRectangleGraphic(GRect{0, 0, 10, 10}));
  uint16_t codes[] = {65};
  const GPoint16 positions[] = {{1, 1}};
  text.AddChild(new GTextStringGraphic(nullptr, codes, 0, 16, positions, 1, nullptr));
  EXPECT_NE(text.IsComposite(), nullptr);
  const Bytes stored = SaveStream(&text);
  // The version has 32 bits with the lowest byte first, and one brace follows it, so that byte is
  // the fifth from the end.
  EXPECT_EQ(stored[stored.size() - 5], 1);  // the version before the closing brace
  std::unique_ptr<GTextGraphic> back = RestoreStream<GTextGraphic>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetKey(), 5);
  const Bytes kit = SaveKitFile(&text);
  EXPECT_EQ(kit.size(), 4 + 2 + text.binaryStoreSize());
}

TEST(DownloadFace, StoredWithItsEncoding) {
  MetricsFactory factory;
  TestFontImp* implementation = new TestFontImp(nullptr, SmallInfo(), GFontInstanceSpec(), 1);
  GDownloadFace command(new GBitmapFont(implementation, nullptr), 17);
  const Bytes stored = SaveStream(&command);
  // Saving alone triggers the preparation, here for a whole encoding instead of a text: mode 1 for
  // the bitmap kind, then encoding 17.
  EXPECT_EQ(implementation->preparedCodes, (std::vector<std::pair<int32_t, int32_t>>{{1, 17}}));
  std::unique_ptr<GDownloadFace> back = RestoreStream<GDownloadFace>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetEncoding(), 17);
  ASSERT_NE(back->GetFace(), nullptr);
  EXPECT_EQ(back->GetFace()->GetImplementation(), nullptr);
  EXPECT_EQ(SaveKitFile(&command).size(), 4 + 2 + command.binaryStoreSize());
  // The same sum as for the text graphic, with a single nil object of 6 bytes replaced by the
  // face.
  EXPECT_EQ(command.binaryStoreSize(), GDownloadFace().binaryStoreSize() - 6 + rwStoreSize(command.GetFace()));

  GDownloadFace copy(command);
  // The copy gets its own face handle, but the implementation behind it is shared, so preparing
  // the copy further down is noted in the same list.
  EXPECT_NE(copy.GetFace(), command.GetFace());
  EXPECT_TRUE(copy.IsEqualTo(&command));
  // A handle without implementation compares by its root part alone.
  EXPECT_TRUE(copy.IsEqualTo(back.get()));
  copy.Prepare();
  EXPECT_EQ(implementation->preparedCodes.size(), 3u);  // two saves and the preparation
  EXPECT_EQ(copy.SetFace(new TestFont(implementation, nullptr)), 1);
  // One handle belongs to the first command and one is the new face. The copy's former handle must
  // have been released when it was replaced, otherwise the count would be 3.
  EXPECT_EQ(implementation->GetHandleCount(), 2);
}

}  // namespace
