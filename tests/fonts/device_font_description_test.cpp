// Printer-resident font descriptions: construction, copies, equality and the stored form.
#include "engine/fonts/device_font_description.h"
#include "engine/core/composite.h"
#include "engine/core/persistent.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pins the byte layout of a printer-resident font description and the rules for comparing and
// copying it. Descriptions are built by sample, saved through saveGuts or as whole objects through
// rwSaveObject, and read back from memory or a file. Bytes written by hand, with withRoot putting
// the root part in front, go through restoreFields to cover an older version and a damaged count.
// IsEqualTo then serves as the check on most round trips, so the equality test covers the fields
// one at a time.
typedef std::vector<unsigned char> Bytes;

// The arguments after the symbol sets are typeface, style, family, fixed pitch, scalable kind,
// height, alternate symbol set and storage kind. The equality cases repeat these values with one
// change each, so a change here has to be made there too.
GDeviceFontDescription sample(std::vector<int32_t> symbolSets = {3, 54}) {
  return GDeviceFontDescription("Ab", "s", 16, symbolSets, 700, 1, 32, 1, 2, -12, 9, 3);
}

// Calls restoreGuts directly, so the bytes hold only the fields and no class header. The
// description is returned even when the stream failed, which lets a test look at what was read
// before the failure.
std::unique_ptr<GDeviceFontDescription> restoreFields(const Bytes& bytes, bool* failed = nullptr) {
  auto description = std::make_unique<GDeviceFontDescription>();
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  description->restoreGuts(s);
  if (failed) *failed = s.fail();
  return description;
}

// Root part: version 1, key 0, serial 7.
const Bytes kRoot = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};

Bytes withRoot(const Bytes& fields) {
  Bytes bytes = kRoot;
  bytes.insert(bytes.end(), fields.begin(), fields.end());
  return bytes;
}

TEST(DeviceFontDescription, StoredFieldsInTheBinaryStream) {
  GDeviceFontDescription font = sample();
  // Fixes the serial at the value in kRoot, so that the root bytes of the saved form can be
  // predicted.
  font.SetSerial(7);
  RWGrowOutBuf out;
  RWbostream s(&out);
  font.saveGuts(s);
  // Numbers are stored low byte first: 700 is 0x02BC and becomes BC 02, and -12 is 0xFFF4 and
  // becomes F4 FF. Each string has two 32-bit numbers before its characters, both equal to the
  // length here, while the symbol sets have a single count.
  const Bytes expected = withRoot({2,    0,    0, 0,                               // version
                                   2,    0,    0, 0, 2,  0, 0, 0, 'A', 'b',        // name
                                   1,    0,    0, 0, 1,  0, 0, 0, 's',             // select string
                                   16,   0,    0, 0,                               // symbol set
                                   2,    0,    0, 0, 3,  0, 0, 0, 54,  0,   0, 0,  // symbol sets
                                   0xBC, 0x02,                                     // typeface 700
                                   1,    0,    0, 0, 32, 0, 0, 0,                  // style, family
                                   1,    0,    0, 0, 2,  0, 0, 0,                  // fixed pitch, scalable kind
                                   0xF4, 0xFF,                                     // height -12
                                   9,    0,                                        // alternate symbol set
                                   3,    0,    0, 0});                             // storage kind
  EXPECT_EQ(out.bytes(), expected);
}

TEST(DeviceFontDescription, KitFileFormHasTheStoredSize) {
  TempDir dir;
  const std::string path = dir.File("font.bin");
  GDeviceFontDescription font = sample({3, 54, 16});
  {
    // The block ends the file object's life before the file is measured, so no bytes still
    // buffered are missing from the size.
    RWFile file(path.c_str(), "wb");
    ASSERT_TRUE(file.isValid());
    font.saveGuts(file);
    ASSERT_FALSE(file.Error());
  }
  // Root 12, fixed 46, the strings' 3 bytes, 4 per symbol set.
  EXPECT_EQ(font.binaryStoreSize(), 12u + 46u + 3u + 12u);
  std::FILE* written = std::fopen(path.c_str(), "rb");
  ASSERT_NE(written, nullptr);
  std::fseek(written, 0, SEEK_END);
  // The measured length must equal the promised size: 12 + 46 + 3 + 12 is 73 bytes.
  EXPECT_EQ(static_cast<RWspace>(std::ftell(written)), font.binaryStoreSize());
  std::fclose(written);

  RWFile file(path.c_str(), "rb");
  GDeviceFontDescription back;
  back.restoreGuts(file);
  EXPECT_FALSE(file.Error());
  EXPECT_TRUE(back.IsEqualTo(&font));
}

TEST(DeviceFontDescription, SeventySymbolSetsSurviveBothStreamKinds) {
  std::vector<int32_t> many;
  // The values run from 1000 down to 1000 - 7 * 69 = 517 with none repeated, so a lost or
  // misplaced entry changes the list.
  for (int32_t i = 0; i < 70; ++i) many.push_back(1000 - 7 * i);
  GDeviceFontDescription font = sample(many);
  {
    RWGrowOutBuf out;
    RWbostream s(&out);
    // Saves the whole object with its class, not just its fields, so the restore has to create the
    // object itself. The caller owns the result.
    rwSaveObject(s, &font);
    RWMemInBuf in(out.data(), out.size());
    RWbistream r(&in);
    std::unique_ptr<GDeviceFontDescription> back(RestoreObjectAs<GDeviceFontDescription>(r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSymbolSets(), many);
    EXPECT_TRUE(back->IsEqualTo(&font));
  }
  // The same round trip again through the portable stream pair, which has its own encoding of the
  // values.
  RWGrowOutBuf out;
  RWpostream s(&out);
  rwSaveObject(s, &font);
  RWMemInBuf in(out.data(), out.size());
  RWpistream r(&in);
  std::unique_ptr<GDeviceFontDescription> back(RestoreObjectAs<GDeviceFontDescription>(r));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetSymbolSets(), many);
  EXPECT_EQ(back->GetName(), "Ab");
  EXPECT_EQ(back->GetHeight(), -12);
  EXPECT_TRUE(back->IsEqualTo(&font));
}

TEST(DeviceFontDescription, OlderVersions) {
  // Version 1: no alternate symbol set and no storage kind.
  bool failed = true;
  // The flag starts out true, so finding it false afterwards shows that the restore ran and left
  // the stream good.
  auto v1 = restoreFields(withRoot({1,    0,    0, 0,                    // version
                                    1,    0,    0, 0, 1,  0, 0, 0, 'C',  // name
                                    0,    0,    0, 0, 0,  0, 0, 0,       // select string
                                    14,   0,    0, 0,                    // symbol set
                                    1,    0,    0, 0, 14, 0, 0, 0,       // symbol sets
                                    0x90, 0x01,                          // typeface 400
                                    0,    0,    0, 0, 48, 0, 0, 0,       // style, family
                                    1,    0,    0, 0, 0,  0, 0, 0,       // fixed pitch, scalable kind
                                    10,   0}),                           // height
                          &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(v1->GetName(), "C");
  EXPECT_EQ(v1->GetSelectString(), "");
  EXPECT_EQ(v1->GetSymbolSets(), std::vector<int32_t>{14});
  EXPECT_EQ(v1->GetTypeface(), 400);
  EXPECT_EQ(v1->GetFamily(), 48);
  EXPECT_EQ(v1->GetFixedPitch(), 1);
  EXPECT_EQ(v1->GetHeight(), 10);
  // The two fields that version 1 lacks keep the zeros of a newly made description.
  EXPECT_EQ(v1->GetAlternateSymbolSet(), 0);
  EXPECT_EQ(v1->GetStorageKind(), 0);

  // Version 0: nothing after the version is read; the fields stay as they were.
  GDeviceFontDescription font = sample();
  const Bytes v0 = withRoot({0, 0, 0, 0});
  RWMemInBuf in(v0.data(), v0.size());
  RWbistream s(&in);
  font.restoreGuts(s);
  EXPECT_FALSE(s.fail());
  // All 16 bytes, 12 of root part and 4 of version, have been consumed, so whatever follows in a
  // stream would be read from the right place.
  EXPECT_EQ(in.remaining(), 0u);
  const GDeviceFontDescription unchanged = sample();
  EXPECT_TRUE(font.IsEqualTo(&unchanged));
}

TEST(DeviceFontDescription, DamagedCountEndsAtTheStreamsEnd) {
  // A count of four thousand million with two values behind it: the restore stops at the end of
  // the stream, keeps what was there and leaves the stream failed.
  bool failed = false;
  // At 4 bytes a value, the count 0xFFFFFFFF stands for about 17 GB. Setting aside room for the
  // whole count before reading would fail here, so the values have to be taken one by one until
  // the stream ends.
  auto font = restoreFields(withRoot({2,    0,    0,    0,                 // version
                                      0,    0,    0,    0,    0, 0, 0, 0,  // name
                                      0,    0,    0,    0,    0, 0, 0, 0,  // select string
                                      7,    0,    0,    0,                 // symbol set
                                      0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 6, 0, 0, 0}),
                            &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(font->GetSymbolSets(), (std::vector<int32_t>{5, 6}));
}

TEST(DeviceFontDescription, EqualityNeedsEveryField) {
  const GDeviceFontDescription base = sample();
  EXPECT_TRUE(base.IsEqualTo(&base));
  GDeviceFontDescription same = sample();
  EXPECT_TRUE(base.IsEqualTo(&same));
  struct Case {
    const char* field;
    GDeviceFontDescription other;
  };
  // Each entry differs from the base in one field. "Abc" and {3, 54, 0} begin with the base's own
  // value, so a comparison that stopped at the shorter length would wrongly call them equal.
  const Case cases[] = {
      {"name", GDeviceFontDescription("Ac", "s", 16, {3, 54}, 700, 1, 32, 1, 2, -12, 9, 3)},
      {"name length", GDeviceFontDescription("Abc", "s", 16, {3, 54}, 700, 1, 32, 1, 2, -12, 9, 3)},
      {"select string", GDeviceFontDescription("Ab", "t", 16, {3, 54}, 700, 1, 32, 1, 2, -12, 9, 3)},
      {"symbol set", GDeviceFontDescription("Ab", "s", 17, {3, 54}, 700, 1, 32, 1, 2, -12, 9, 3)},
      {"symbol-set order", GDeviceFontDescription("Ab", "s", 16, {54, 3}, 700, 1, 32, 1, 2, -12, 9, 3)},
      {"symbol-set count", GDeviceFontDescription("Ab", "s", 16, {3, 54, 0}, 700, 1, 32, 1, 2, -12, 9, 3)},
      {"typeface", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 400, 1, 32, 1, 2, -12, 9, 3)},
      {"style", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 0, 32, 1, 2, -12, 9, 3)},
      {"family", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 1, 16, 1, 2, -12, 9, 3)},
      {"fixed pitch", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 1, 32, 0, 2, -12, 9, 3)},
      {"scalable kind", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 1, 32, 1, 5, -12, 9, 3)},
      {"height", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 1, 32, 1, 2, 12, 9, 3)},
      {"alternate symbol set", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 1, 32, 1, 2, -12, 0, 3)},
      {"storage kind", GDeviceFontDescription("Ab", "s", 16, {3, 54}, 700, 1, 32, 1, 2, -12, 9, 4)},
  };
  for (const Case& c : cases) EXPECT_FALSE(base.IsEqualTo(&c.other)) << c.field;
  GDeviceFontDescription otherKey = sample();
  // The key lies in the root part, so this shows that equality covers the inherited fields as
  // well.
  otherKey.SetKey(5);
  EXPECT_FALSE(base.IsEqualTo(&otherKey));
  EXPECT_FALSE(base.IsEqualTo(nullptr));
}

TEST(DeviceFontDescription, CopiesAndAssignment) {
  std::vector<int32_t> roomy;
  roomy.reserve(200);
  roomy = {4, 5};
  // Reserving again makes sure the vector has room for at least 200 values after the assignment.
  // An ordinary vector copy may allocate only for the two values present, so the next check shows
  // that the description takes over the caller's capacity.
  roomy.reserve(200);
  GDeviceFontDescription built("F", "sel", 4, roomy, 400, 0, 16, 0, 1, 0, 0, 1);
  EXPECT_EQ(built.GetSymbolSets().capacity(), roomy.capacity());

  GDeviceFontDescription copy(built);
  EXPECT_TRUE(copy.IsEqualTo(&built));
  // The kit's copy gives back a new object through the base pointer, and the caller has to delete
  // it.
  std::unique_ptr<RWCollectable> viaKit(built.copy());
  EXPECT_TRUE(static_cast<GDeviceFontDescription*>(viaKit.get())->IsEqualTo(&built));

  GDeviceFontDescription target = sample(std::vector<int32_t>(100, 9));
  // The target starts with 100 symbol sets. A plain vector assignment would usually keep that
  // larger storage, but Assign is expected to bring the capacity to kSymbolSetCapacity, the same
  // as in a new description.
  target.Assign(GDeviceFontDescription("E", "", 0, {}, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(target.GetSymbolSets().empty());
  EXPECT_EQ(target.GetSymbolSets().capacity(), GDeviceFontDescription::kSymbolSetCapacity);
  EXPECT_EQ(target.GetName(), "E");
  EXPECT_EQ(GDeviceFontDescription().GetSymbolSets().capacity(), GDeviceFontDescription::kSymbolSetCapacity);
}

TEST(DeviceFontDescription, KindAndFactory) {
  GDeviceFontDescription font;
  EXPECT_EQ(font.isA(), 855);
  EXPECT_TRUE(font.IsKindOf(GDeviceFontDescriptionId));
  EXPECT_TRUE(font.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(font.IsKindOf(MPersistentCompositeId));
  // newSpecies makes another object of the same class, found through the object and not its static
  // type; the caller owns it.
  std::unique_ptr<RWCollectable> made(font.newSpecies());
  EXPECT_EQ(made->isA(), 855);
}

}  // namespace
