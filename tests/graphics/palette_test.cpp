// Palette tables: the default table, copies, lookups, the grey test and the stored form.
#include "engine/graphics/palette.h"
#include "engine/core/persistent.h"
#include "engine/graphics/color.h"
#include "os/kit/rwerror.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

using roundtrip::Bytes;

// A failed assertion here ends only this helper, not the calling test, and the index in each
// message tells which entry was wrong.
void ExpectEntry(const GPaletteTable& table, size_t index, int r, int g, int b, int a) {
  const GRGBColor* c = DynCast<GRGBColor>(table.At(index));
  ASSERT_TRUE(c) << "entry " << index;
  EXPECT_EQ(c->GetRed(), r) << "entry " << index;
  EXPECT_EQ(c->GetGreen(), g) << "entry " << index;
  EXPECT_EQ(c->GetBlue(), b) << "entry " << index;
  EXPECT_EQ(c->GetAlpha(), a) << "entry " << index;
}

// The vector holds pointers to locals that end with this function, so the table must copy the
// colours for its entries to outlive the return.
GPaletteTable ThreeColours() {
  RWTPtrOrderedVector<GColor> colors;
  GRGBColor red(255, 0, 0, 255), grey(7, 7, 7, 0), blue(0, 0, 200, 255);
  colors.append(&red);
  colors.append(&grey);
  colors.append(&blue);
  return GPaletteTable(colors);
}

TEST(PaletteTable, DefaultIsWhiteThenBlack) {
  GPaletteTable table;
  EXPECT_EQ(table.Count(), 2u);
  ExpectEntry(table, 0, 255, 255, 255, 255);
  ExpectEntry(table, 1, 0, 0, 0, 255);
  EXPECT_TRUE(table.IsGray());
  EXPECT_EQ(table.GetKey(), 0);
  EXPECT_EQ(table.isA(), GPaletteTableId);
  EXPECT_TRUE(table.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(table.IsKindOf(GColorId));
}

TEST(PaletteTable, LooksUpEntriesByIndexAndRefusesIndexesPastTheEnd) {
  GPaletteTable table = ThreeColours();
  ASSERT_EQ(table.Count(), 3u);
  ExpectEntry(table, 0, 255, 0, 0, 255);
  ExpectEntry(table, 1, 7, 7, 7, 0);
  ExpectEntry(table, 2, 0, 0, 200, 255);
  // The entry itself, not a copy.
  EXPECT_EQ(table.At(1), table.At(1));
  // Three entries give valid indexes 0 to 2. An index equal to the count already throws instead of
  // returning null.
  EXPECT_THROW(table.At(3), RWBoundsErr);
  // One coloured entry is enough to make the table not grey, even though entry 1 is (7, 7, 7).
  EXPECT_FALSE(table.IsGray());
}

TEST(PaletteTable, GreyTestIgnoresAlphaAndAcceptsAnEmptyTable) {
  RWTPtrOrderedVector<GColor> none;
  // With no entries there is none that breaks the rule, so an empty table counts as grey.
  EXPECT_TRUE(GPaletteTable(none).IsGray());
  RWTPtrOrderedVector<GColor> greys;
  GRGBColor a(0, 0, 0, 17), b(128, 128, 128, 0), c(255, 255, 255, 255);
  greys.append(&a);
  greys.append(&b);
  greys.append(&c);
  EXPECT_TRUE(GPaletteTable(greys).IsGray());
  // Blue is 129 against 128 for red and green. The channels must match exactly; there is no
  // tolerance.
  GRGBColor almost(128, 128, 129, 255);
  greys.append(&almost);
  EXPECT_FALSE(GPaletteTable(greys).IsGray());
}

TEST(PaletteTable, CopiesAreDeepAndNew) {
  GPaletteTable table = ThreeColours();
  table.SetKey(4);
  GPaletteTable copy(table);
  // The copy does not take over key 4 or the serial: it is a new object with equal entries.
  EXPECT_EQ(copy.GetKey(), 0);
  EXPECT_NE(copy.GetSerial(), table.GetSerial());
  ASSERT_EQ(copy.Count(), 3u);
  EXPECT_NE(copy.At(0), table.At(0));
  // The original's entry is changed after the copy was made. With shared entries the copy would
  // read (1, 1, 1, 1) as well.
  static_cast<GRGBColor*>(table.At(0))->SetRGBA(1, 1, 1, 1);
  ExpectEntry(copy, 0, 255, 0, 0, 255);

  GPaletteTable assigned;
  // The target starts with the two default entries, so a count of 3 shows that they are replaced
  // and not added to.
  assigned = copy;
  ASSERT_EQ(assigned.Count(), 3u);
  EXPECT_NE(assigned.At(2), copy.At(2));
  ExpectEntry(assigned, 2, 0, 0, 200, 255);
  const GPaletteTable& itself = assigned;  // a self-assignment the compiler does not flag
  // Dropping the old entries before reading the source would empty the table here, since both are
  // the same object.
  assigned = itself;
  EXPECT_EQ(assigned.Count(), 3u);
}

TEST(PaletteTable, EqualityComparesKeysAndEveryEntry) {
  GPaletteTable a = ThreeColours();
  GPaletteTable b = ThreeColours();
  EXPECT_TRUE(a.IsEqualTo(&b));
  b.SetKey(1);
  EXPECT_FALSE(a.IsEqualTo(&b));  // same entries, different keys
  // The key is set back so that the next difference lies in the alpha of one entry alone. Alpha
  // counts for equality, although the grey test ignores it.
  b.SetKey(0);
  static_cast<GRGBColor*>(b.At(2))->SetAlpha(0);
  EXPECT_FALSE(a.IsEqualTo(&b));
  // The default table has two entries against three, so the counts must be compared before entries
  // are paired; At(2) on the shorter table would throw.
  GPaletteTable two;
  EXPECT_FALSE(a.IsEqualTo(&two));
}

TEST(PaletteTable, StoredForm) {
  GPaletteTable table;
  table.SetKey(2);
  table.SetSerial(5);
  // The entries' serials are written too, so they are fixed to known values.
  table.At(0)->SetSerial(6);
  table.At(1)->SetSerial(7);
  // Root part, version 1, count 2, then each entry as an object record.
  Bytes expected = roundtrip::ObjectStart(GPaletteTableId, 2, 5);
  roundtrip::Put32(expected, 1);
  roundtrip::Put32(expected, 2);
  const int serials[] = {6, 7};
  const uint8_t levels[] = {255, 0};
  for (int i = 0; i < 2; ++i) {
    Bytes entry = roundtrip::ObjectStart(GRGBColorId, 0, serials[i]);
    roundtrip::Put32(entry, 1);
    roundtrip::Put32(entry, 1);
    // Entry 0 is white with level 255 and serial 6, entry 1 is black with level 0 and serial 7;
    // both have alpha 255.
    entry.insert(entry.end(), {levels[i], levels[i], levels[i], 255, '}'});
    expected.insert(expected.end(), entry.begin(), entry.end());
  }
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&table), expected);

  GPaletteTable three = ThreeColours();
  for (const auto& back : roundtrip::ThroughEveryForm(three)) {
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), 3u);
    EXPECT_TRUE(back->IsEqualTo(&three));
  }
}

TEST(PaletteTable, DamagedRecordsFailTheStream) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Ends right after the count. Used alone, as in the huge count case, it has neither entries nor
  // a closing brace, so the restore must fail when the bytes run out.
  auto header = [](int32_t count) {
    Bytes b = roundtrip::ObjectStart(GPaletteTableId, 0, 1);
    roundtrip::Put32(b, 1);
    roundtrip::Put32(b, static_cast<uint32_t>(count));
    return b;
  };
  // A nil object is valid as a paint's colour but not as a palette entry.
  Bytes nilEntry = header(1);
  nilEntry.push_back('@');
  roundtrip::Put32(nilEntry, 0);
  nilEntry.push_back('}');
  Bytes notAColour = header(1);
  // This is a complete record of an empty table, so only its class makes it wrong as an entry.
  Bytes inner = roundtrip::ObjectStart(GPaletteTableId, 0, 2);
  roundtrip::Put32(inner, 1);
  roundtrip::Put32(inner, 0);
  inner.push_back('}');
  notAColour.insert(notAColour.end(), inner.begin(), inner.end());
  notAColour.push_back('}');
  Bytes backReference = header(1);
  // An '@' with a nonzero number refers to an object already met in the stream instead of carrying
  // a new one, and a palette entry may not be given that way.
  backReference.push_back('@');
  roundtrip::Put32(backReference, 1);  // the table itself
  backReference.push_back('}');
  const Case cases[] = {
      {"huge count, no entries", header(0x7FFFFFFF)},
      {"nil entry", nilEntry},
      {"entry of another class", notAColour},
      {"back-reference entry", backReference},
  };
  for (const Case& c : cases) {
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GPaletteTable>(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(back) << c.name;
  }
}

TEST(PaletteTable, NegativeCountRestoresAnEmptyTable) {
  Bytes bytes = roundtrip::ObjectStart(GPaletteTableId, 0, 1);
  roundtrip::Put32(bytes, 1);
  // Read as a signed number this is -1. It is taken as no entries and without an error, and the
  // result has 0 entries, not the default two.
  roundtrip::Put32(bytes, 0xFFFFFFFF);
  bytes.push_back('}');
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GPaletteTable>(bytes, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Count(), 0u);
}

}  // namespace
