// Text strings: conversions between encodings, copies, equality and the stored forms.
#include "engine/fonts/text_string.h"
#include "engine/fonts/char_code_map.h"
#include "tests/fonts/font_factory.h"
#include "tests/support/object_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace objectbytes;

// A string owning a copy of the codes: kind 1 for bytes, 2 for 16-bit codes.
std::unique_ptr<GTextString> Text(int32_t kind, int32_t encoding, const std::vector<uint16_t>& codes) {
  // Kind 0 or any other kind would also get 16-bit storage here; only kind 1 is stored as bytes.
  const size_t width = kind == 1 ? 1 : 2;
  GValueBuffer* buffer = GValueBuffer::CreateOwned(static_cast<uint32_t>(codes.size()), width);
  for (size_t i = 0; i < codes.size(); ++i) {
    if (kind == 1) {
      // Only the low byte is kept, so codes for kind 1 must be below 256.
      buffer->Bytes()[i] = static_cast<uint8_t>(codes[i]);
    } else {
      buffer->Words()[i] = codes[i];
    }
  }
  // The length is passed apart from the buffer, and GTextString keeps both. Here they agree; other
  // tests make them differ on purpose.
  return std::make_unique<GTextString>(buffer, static_cast<uint16_t>(codes.size()), kind, encoding);
}

// Reading through GetCode widens bytes to 16 bits, so strings of both kinds compare against the
// same sort of list.
std::vector<uint16_t> CodesOf(const GTextString& text) {
  std::vector<uint16_t> codes;
  for (uint32_t i = 0; i < text.GetLength(); ++i) codes.push_back(text.GetCode(i));
  return codes;
}

class PlusOneMap : public GCharCodeMap {
 public:
  // Stepping by one hands out consecutive codes, which makes the expected values below easy to
  // follow.
  void Advance() override { SetNextCode(static_cast<uint16_t>(GetNextCode() + 1)); }
};

// The converter singleton needs a factory; each test starts without a converter.
class TextStringTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so the converter goes while factory_
  // is still alive.
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }
  fonttest::FontFactory factory_;
};

// The target usually decides the kind: single-byte encodings give kind 1, while 16, 17 and 23 give
// kind 2, with a double-byte character packed into one code (U+3042 becomes 0x82A0). Glyph indices
// and downloaded codes have no characters to convert, so they become zeros of kind 1 with the
// length kept, even for Unicode. A string converted to its own encoding keeps its kind and codes.
TEST_F(TextStringTest, Conversions) {
  struct Case {
    const char* what;
    int32_t kind, encoding;
    std::vector<uint16_t> codes;
    int32_t target;
    int32_t kindOut;
    std::vector<uint16_t> codesOut;
  } cases[] = {
      {"Unicode to Latin 1", 2, 16, {65, 66}, 4, 1, {65, 66}},
      {"Unicode to Latin 1, the euro", 2, 16, {0x20AC, 0xE9}, 4, 1, {0x80, 0xE9}},
      {"Unicode to Cyrillic", 2, 16, {0x0416}, 14, 1, {0xC6}},
      {"glyph indices to Unicode", 2, 1, {5, 600}, 16, 1, {0, 0}},
      {"glyph indices to Latin 1", 1, 1, {5, 6, 7}, 4, 1, {0, 0, 0}},
      {"downloaded codes to Unicode", 2, 2, {256, 257}, 16, 1, {0, 0}},
      {"Unicode to glyph indices", 2, 16, {65}, 1, 1, {0}},
      {"Latin 1 to Unicode", 1, 4, {0x41, 0x80, 0xE9}, 16, 2, {0x41, 0x20AC, 0xE9}},
      {"Unicode to Shift-JIS", 2, 16, {0x3042, 0x41}, 17, 2, {0x82A0, 0x41}},
      {"Shift-JIS to Unicode", 2, 17, {0x82A0, 0x41, 0x889F}, 16, 2, {0x3042, 0x41, 0x4E9C}},
      {"Shift-JIS single bytes to Unicode", 1, 17, {0x41, 0xB1}, 16, 2, {0x41, 0xFF71}},
      {"Big5 to Unicode", 2, 23, {0xA4A4}, 16, 2, {0x4E2D}},
      {"Unicode to Big5", 2, 16, {0x4E2D}, 23, 2, {0xA4A4}},
      {"Latin 1 bytes as Unicode values to Shift-JIS", 1, 4, {0x41}, 17, 2, {0x41}},
      {"own encoding", 1, 4, {1, 2, 255}, 4, 1, {1, 2, 255}},
      {"own encoding, 16-bit", 2, 17, {0x82A0}, 17, 2, {0x82A0}},
      {"bytes to downloaded codes", 1, 4, {1, 0xFF}, 2, 1, {1, 0xFF}},
      {"empty", 2, 16, {}, 4, 1, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GTextString> source = Text(c.kind, c.encoding, c.codes);
    // No map is passed, so the row with target 2 keeps its codes as they are.
    GTextString converted(*source, c.target, nullptr);
    EXPECT_EQ(converted.GetKind(), c.kindOut) << c.what;
    EXPECT_EQ(converted.GetEncoding(), c.target) << c.what;
    EXPECT_EQ(CodesOf(converted), c.codesOut) << c.what;
    // An empty result has no data at all, though its kind and encoding are still set.
    if (c.codes.empty()) {
      EXPECT_EQ(converted.GetData(), nullptr) << c.what;
    }
  }
}

// Codes below 256 stay as they are, and 0x2001 is expected unchanged as well. The others take the
// next free code when first met: 0x4E00 gets 256, 300 gets 257, the second 0x4E00 gets 256 again
// and 0x4E01 gets 258.
TEST_F(TextStringTest, DownloadedCodesComeFromTheMapInOrderOfFirstUse) {
  PlusOneMap map;
  std::unique_ptr<GTextString> source = Text(2, 16, {65, 0x4E00, 300, 0x4E00, 0x2001, 255, 0x4E01});
  GTextString converted(*source, 2, &map);
  EXPECT_EQ(converted.GetKind(), 2);
  EXPECT_EQ(CodesOf(converted), (std::vector<uint16_t>{65, 256, 257, 256, 0x2001, 255, 258}));
  // The same map goes on where it stopped.
  GTextString next(*Text(2, 16, {300, 0x5000}), 2, &map);
  // 300 is already known to the map and keeps 257; 0x5000 is new and gets 259, the first code
  // after 258.
  EXPECT_EQ(CodesOf(next), (std::vector<uint16_t>{257, 259}));
}

TEST_F(TextStringTest, ConversionToItsOwnEncodingIsAnIndependentCopy) {
  uint8_t shared[] = {'a', 'b', 'c'};
  auto source = std::make_unique<GTextString>(new GValueBuffer(shared, 3, 0), 3, 1, 4);
  GTextString copy(*source, 4, nullptr);
  GTextString plainCopy(*source);
  // The source wraps this array and sees the change; the two copies must not.
  shared[0] = 'z';
  EXPECT_EQ(source->GetCode(0), 'z');
  // The source goes before the copies are read, so a copy that still leaned on its buffer would be
  // caught.
  source.reset();
  EXPECT_EQ(CodesOf(copy), (std::vector<uint16_t>{'a', 'b', 'c'}));
  EXPECT_EQ(CodesOf(plainCopy), (std::vector<uint16_t>{'a', 'b', 'c'}));
}

TEST_F(TextStringTest, MakePrivateCopiesSharedCodes) {
  uint16_t shared[] = {0x3042, 0x3044};
  GTextString text(new GValueBuffer(shared, 2, 0), 2, 2, 16);
  // The result is 1 when the string ends up with codes of its own, and 0 when there are none to
  // copy, as for the empty string below.
  EXPECT_EQ(text.MakePrivate(), 1);
  shared[1] = 0;
  EXPECT_EQ(text.GetCode(1), 0x3044);
  EXPECT_EQ(text.MakePrivate(), 1);  // already private

  GTextString empty(new GValueBuffer, 0, 2, 16);
  EXPECT_EQ(empty.MakePrivate(), 0);
  EXPECT_EQ(empty.GetData(), nullptr);
}

TEST_F(TextStringTest, CodesKindsAndEncodingTags) {
  GTextString factoryMade;
  EXPECT_EQ(factoryMade.GetKind(), 0);
  EXPECT_EQ(factoryMade.GetData(), nullptr);
  EXPECT_EQ(factoryMade.GetCode(0), 0);

  uint16_t codes[] = {7, 8};
  // The buffer holds two codes, but kind 0 gives no width to read them by, so GetCode returns 0.
  GTextString noKind(new GValueBuffer(codes, 2, 0), 2, 0, 16);
  EXPECT_EQ(noKind.GetCode(0), 0);
  // A length that promises more than the buffer holds reads nothing past it.
  GTextString longer(new GValueBuffer(codes, 2, 0), 40, 2, 16);
  EXPECT_EQ(longer.GetCode(1), 8);
  // Index 2 is the first past the buffer and 39 the last that the length of 40 allows; both must
  // give 0.
  EXPECT_EQ(longer.GetCode(2), 0);
  EXPECT_EQ(longer.GetCode(39), 0);

  // The tags sit on the edges of the ranges: 2 is out and 3 in, 12 in and 13 out, 15 in and 16
  // out, 23 out and 24 in, 52 in and 53 out.
  for (int32_t tag : {3, 4, 11, 12, 14, 15, 24, 52}) EXPECT_EQ(GTextString::IsSingleByteEncoding(tag), 1) << tag;
  for (int32_t tag : {0, 1, 2, 13, 16, 17, 23, 53, 54, -4}) {
    EXPECT_EQ(GTextString::IsSingleByteEncoding(tag), 0) << tag;
  }
}

TEST_F(TextStringTest, Equality) {
  std::unique_ptr<GTextString> text = Text(1, 4, {65, 66});
  EXPECT_TRUE(text->IsEqualTo(text.get()));
  EXPECT_TRUE(text->IsEqualTo(Text(1, 4, {65, 66}).get()));
  EXPECT_FALSE(text->IsEqualTo(Text(1, 5, {65, 66}).get()));  // same codes, other tag
  EXPECT_FALSE(text->IsEqualTo(Text(1, 4, {65, 67}).get()));
  EXPECT_FALSE(text->IsEqualTo(Text(1, 4, {65}).get()));
  // The codes read the same through GetCode, but one string stores bytes and the other 16-bit
  // values.
  EXPECT_FALSE(text->IsEqualTo(Text(2, 4, {65, 66}).get()));
  // This string claims two codes and has no buffer. Both directions are compared, since either
  // side may be the one without data.
  GTextString noBuffer(nullptr, 2, 1, 4);
  EXPECT_FALSE(text->IsEqualTo(&noBuffer));
  EXPECT_FALSE(noBuffer.IsEqualTo(text.get()));
  std::unique_ptr<GTextString> keyed = Text(1, 4, {65, 66});
  // The key is the only difference here, so it must take part in the comparison.
  keyed->SetKey(4);
  EXPECT_FALSE(text->IsEqualTo(keyed.get()));
}

// Fields of a text string after its root part: version, length, kind, encoding, codes.
Bytes TextFields(uint16_t length, int32_t kind, int32_t encoding, const Bytes& codes) {
  // The length is written as given, whatever the codes hold, so that malformed strings can promise
  // too much. The codes are raw bytes, and the caller puts 16-bit ones low byte first: 0x82A0 is
  // A0 82.
  Bytes b = Root(0, 7);
  Put32(b, 1);
  Put16(b, length);
  Put32(b, static_cast<uint32_t>(kind));
  Put32(b, static_cast<uint32_t>(encoding));
  Append(b, codes);
  return b;
}

TEST_F(TextStringTest, StoredForms) {
  struct Case {
    std::unique_ptr<GTextString> text;
    Bytes fields;
  } cases[2];
  cases[0] = {Text(1, 4, {'A', 'B', 0xE9}), TextFields(3, 1, 4, {'A', 'B', 0xE9})};
  cases[1] = {Text(2, 17, {0x82A0, 0x0041}), TextFields(2, 2, 17, {0xA0, 0x82, 0x41, 0x00})};
  for (Case& c : cases) {
    // This matches the 7 that TextFields writes in the root part.
    c.text->SetSerial(7);
    EXPECT_EQ(SaveStream(c.text.get()), StreamObject(802, c.fields));
    EXPECT_EQ(SaveKitFile(c.text.get()), KitObject(802, c.fields));
    // After the root part come 4 + 2 + 4 + 4 bytes and then the codes: 17 bytes for the first
    // case, 18 for the second.
    EXPECT_EQ(c.text->binaryStoreSize(), c.fields.size());
    std::unique_ptr<GTextString> backs[] = {RestoreStream<GTextString>(StreamObject(802, c.fields)),
                                            RestoreKitFile<GTextString>(KitObject(802, c.fields))};
    for (const auto& back : backs) {
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(back->IsEqualTo(c.text.get()));
    }
  }
}

TEST_F(TextStringTest, MalformedStoredStrings) {
  // Three bytes are one and a half 16-bit codes, so the read runs out long before the promised
  // length.
  Bytes longLength = TextFields(65535, 2, 16, {0x41, 0x00, 0x42});
  struct Case {
    const char* what;
    Bytes fields;
    bool fails;
    // The length and kind expected after the restore. A failure always leaves length 0, but the
    // kind stays once the encoding has been read too: missing codes leave kind 1 or 2, a cut right
    // after the kind leaves 0.
    uint16_t length;
    int32_t kind;
  } cases[] = {
      {"truncated after the kind",
       [] {
         Bytes b = Root(0, 7);
         Put32(b, 1);
         Put16(b, 2);
         Put32(b, 1);
         return b;
       }(),
       true, 0, 0},
      {"bytes missing", TextFields(4, 1, 4, {'a', 'b'}), true, 0, 1},
      {"length 65535 with three bytes behind it", longLength, true, 0, 2},
      {"kind 3 reads no codes", TextFields(2, 3, 4, {}), false, 2, 3},
      {"kind 0 reads no codes", TextFields(9, 0, 4, {}), false, 9, 0},
      {"another version reads nothing more",
       [] {
         Bytes b = Root(0, 7);
         Put32(b, 2);
         return b;
       }(),
       false, 0, 0},
  };
  for (const Case& c : cases) {
    GTextString text;
    size_t left = 99;
    EXPECT_EQ(RestoreFields(text, c.fields, &left), c.fails) << c.what;
    EXPECT_EQ(left, 0u) << c.what;
    EXPECT_EQ(text.GetLength(), c.length) << c.what;
    EXPECT_EQ(text.GetKind(), c.kind) << c.what;
    // This holds for the restores that succeed as well: kinds 0 and 3 keep their stored length but
    // get no codes.
    EXPECT_EQ(text.GetData(), nullptr) << c.what;
    // A restore that does not fail must return an object, even one of an odd kind or another
    // version.
    EXPECT_EQ(RestoreStream<GTextString>(StreamObject(802, c.fields)) == nullptr, c.fails) << c.what;
    // A kit file reads 16-bit codes as one run: one cut short fails as the stream does.
    EXPECT_EQ(RestoreKitFile<GTextString>(KitObject(802, c.fields)) == nullptr, c.fails) << c.what;
  }
}

}  // namespace
