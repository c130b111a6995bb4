// Configurations and capability sets: refusal of equal items, bit tests, growth, persistence.
#include "engine/core/capabilities.h"
#include "engine/core/configuration.h"
#include "tests/core/test_leaf.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using roundtrip::Bytes;

// 10 bits in the bytes 0x05 0x02: bits 0, 2 and 9 set.
Bytes tenBits() {
  // Bit n lies in byte n / 8 at position n % 8, so bit 9 is the value 0x02 in the second byte. Ten
  // bits take two bytes, the last one partly used.
  Bytes b = roundtrip::ObjectStart(GCapabilitiesId, 7, 3);
  roundtrip::Put32(b, 1);   // version
  roundtrip::Put32(b, 10);  // bit count
  b.push_back(0x05);
  b.push_back(0x02);
  b.push_back('}');
  return b;
}

TEST(Capabilities, RestoredBitsAreReadLeastSignificantFirst) {
  // Starting from true means the later expectation holds only if the restore clears the flag.
  bool failed = true;
  auto caps = roundtrip::RestoreBinary<GCapabilities>(tenBits(), &failed);
  ASSERT_TRUE(caps);
  EXPECT_FALSE(failed);
  EXPECT_EQ(caps->GetKey(), 7);
  EXPECT_EQ(caps->GetBitCount(), 10u);
  struct Case {
    uint32_t bit;
    int expected;
  };
  // Bits 10 and 1000 lie past the 10-bit count and read as 0 instead of failing. Bits 8 and 9
  // share a byte, which shows that a neighbour does not leak into the result.
  for (Case c : std::vector<Case>{{0, 1}, {2, 1}, {9, 1}, {1, 0}, {3, 0}, {8, 0}, {10, 0}, {1000, 0}}) {
    EXPECT_EQ(caps->TestBit(c.bit), c.expected) << "bit " << c.bit;
  }
  EXPECT_EQ(caps->CountSet(), 3u);
}

TEST(Capabilities, SavesTheBitCountAndBytes) {
  GCapabilities caps(7, 10);
  // The serial is part of the stored form, so it has to match the 3 written by tenBits.
  caps.SetSerial(3);
  const uint32_t bits[] = {0, 2, 9};
  caps.SetBits(bits, 3);
  EXPECT_EQ(roundtrip::SaveBinary(&caps), tenBits());
}

TEST(Capabilities, SetBitGrowsTheVectorAndClearBitNeverDoes) {
  GCapabilities caps;
  EXPECT_EQ(caps.GetBitCount(), 0u);
  // Setting a bit past the end grows the count to that bit plus one, here 16 + 1 = 17.
  caps.SetBit(16);
  EXPECT_EQ(caps.GetBitCount(), 17u);
  EXPECT_EQ(caps.TestBit(16), 1);
  EXPECT_EQ(caps.CountSet(), 1u);
  // A bit past the end already reads as clear, so clearing it changes nothing and does not grow
  // the vector.
  caps.ClearBit(40);
  EXPECT_EQ(caps.GetBitCount(), 17u);
  caps.ClearBit(16);
  EXPECT_EQ(caps.TestBit(16), 0);
  // The largest number cannot be held: the count would not fit in 32 bits.
  caps.SetBit(UINT32_MAX);
  // UINT32_MAX + 1 would wrap to 0, so the request is ignored and the count stays at 17.
  EXPECT_EQ(caps.GetBitCount(), 17u);
}

TEST(Capabilities, SetBitsGrowsToTheLargestListedBitEvenWhenUnordered) {
  GCapabilities caps(1, 4);
  // The largest bit comes first and the last entry is 12, so growth has to look at the whole list:
  // 30 + 1 = 31 bits.
  const uint32_t unordered[] = {30, 3, 12};
  caps.SetBits(unordered, 3);
  EXPECT_EQ(caps.GetBitCount(), 31u);
  EXPECT_EQ(caps.TestAll(unordered, 3), 1);
  caps.ClearBits(unordered, 3);
  EXPECT_EQ(caps.CountSet(), 0u);
}

TEST(Capabilities, TestAllAndTestAny) {
  const uint32_t set[] = {1, 5};
  GCapabilities caps(0, 8, set, 2);
  // The vector holds bits 0 to 7, so bit 8 is the first one past its end. It counts as clear,
  // which fails TestAll but leaves TestAny true through bits 1 and 5.
  const uint32_t beyond[] = {1, 5, 8};
  const uint32_t mixed[] = {2, 5};
  const uint32_t none[] = {0, 2, 100};
  struct Case {
    const char* name;
    const uint32_t* list;
    uint16_t length;
    int all;
    int any;
  };
  // For an empty list TestAll answers 1, as no listed bit is clear, and TestAny answers 0, as none
  // is set.
  for (const Case& c : std::vector<Case>{{"empty", set, 0, 1, 0},
                                         {"all set", set, 2, 1, 1},
                                         {"one beyond the vector", beyond, 3, 0, 1},
                                         {"one clear", mixed, 2, 0, 1},
                                         {"none set", none, 3, 0, 0}}) {
    EXPECT_EQ(caps.TestAll(c.list, c.length), c.all) << c.name;
    EXPECT_EQ(caps.TestAny(c.list, c.length), c.any) << c.name;
  }
}

TEST(Capabilities, EqualityCopyAndConstructors) {
  GCapabilities a(2, 20, 4);
  GCapabilities b(a);
  EXPECT_TRUE(a.IsEqualTo(&b));
  b.SetBit(5);
  EXPECT_FALSE(a.IsEqualTo(&b));
  EXPECT_EQ(a.TestBit(5), 0);  // the copy has a vector of its own
  // The key and the listed bit are the same, so the one extra bit of length is enough to make the
  // sets unequal.
  GCapabilities longer(2, 21, 4);
  EXPECT_FALSE(a.IsEqualTo(&longer));
  GCapabilities otherKey(3, 20, 4);
  EXPECT_FALSE(a.IsEqualTo(&otherKey));
  // Assignment brings over the serial along with the bits.
  b = a;
  EXPECT_TRUE(b.IsEqualTo(&a));
  EXPECT_EQ(b.GetSerial(), a.GetSerial());
}

TEST(Capabilities, RoundTripsInEveryForm) {
  // The bits sit on both sides of a byte boundary (7 and 8) and of a 64-bit boundary (63 and 64).
  // The count of 70 leaves the ninth byte only partly used.
  const uint32_t bits[] = {0, 7, 8, 63, 64};
  GCapabilities caps(9, 70, bits, 5);
  for (const auto& back : roundtrip::ThroughEveryForm(caps)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&caps));
  }
}

TEST(Capabilities, RestoreOfAnEmptyVectorKeepsThePresentBits) {
  GCapabilities empty(0);
  empty.SetSerial(5);
  Bytes stored = roundtrip::SaveBinary(&empty);
  // This object starts with 4 bits and bit 3 set. The stored count is 0, so restoreGuts leaves
  // that vector in place instead of emptying it.
  GCapabilities caps(0, 4, 3);
  RWMemInBuf in(stored.data(), stored.size());
  RWbistream s(&in);
  // Skip the object framing (':', id, '{') and restore the fields into the existing object.
  s.getChar();
  s.getUInt16();
  s.getChar();
  caps.restoreGuts(s);
  EXPECT_TRUE(s.good());
  EXPECT_EQ(caps.GetBitCount(), 4u);
  EXPECT_EQ(caps.TestBit(3), 1);
}

TEST(Capabilities, MalformedStreamsFail) {
  struct Case {
    const char* name;
    uint32_t count;
    size_t bytesPresent;
  };
  // 20 bits need three bytes but two are present, 9 bits need two but none is present, and
  // 0xFFFFFFFF bits would need 536870912 bytes.
  for (const Case& c :
       std::vector<Case>{{"short of bytes", 20, 2}, {"huge count", 0xFFFFFFFF, 3}, {"no bytes at all", 9, 0}}) {
    Bytes b = roundtrip::ObjectStart(GCapabilitiesId, 0, 1);
    roundtrip::Put32(b, 1);
    roundtrip::Put32(b, c.count);
    for (size_t i = 0; i < c.bytesPresent; ++i) b.push_back(0xFF);
    bool failed = false;
    auto caps = roundtrip::RestoreBinary<GCapabilities>(b, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(caps) << c.name;
  }
}

TEST(Capabilities, StoredBitsPastTheCountAreIgnored) {
  Bytes b = roundtrip::ObjectStart(GCapabilitiesId, 0, 1);
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, 3);
  // Only bits 0 to 2 belong to the count of 3. Bits 3 to 7 of this byte must not show up in
  // CountSet, which would then give 8, or in the comparison with a set built from 0, 1 and 2.
  b.push_back(0xFF);
  b.push_back('}');
  auto caps = roundtrip::RestoreBinary<GCapabilities>(b);
  ASSERT_TRUE(caps);
  EXPECT_EQ(caps->CountSet(), 3u);
  const uint32_t all[] = {0, 1, 2};
  GCapabilities same(0, 3, all, 3);
  EXPECT_TRUE(caps->IsEqualTo(&same));
}

TEST(Capabilities, KindsAndRegistration) {
  GCapabilities caps;
  EXPECT_TRUE(caps.IsKindOf(GCapabilitiesId));
  EXPECT_TRUE(caps.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(caps.IsKindOf(GConfigurationId));
  EXPECT_TRUE(RWFactory::isRegistered(GCapabilitiesId));
  EXPECT_TRUE(RWFactory::isRegistered(GConfigurationId));
}

class ConfigurationTest : public ::testing::Test {
 protected:
  // The counter is static and shared by the tests, so it goes back to 0 before each one.
  void SetUp() override { TestLeaf::destroyed = 0; }
  GConfiguration config{198};
};

TEST_F(ConfigurationTest, EqualItemsAreKeptOnceAndSameKeyItemsGoInBeside) {
  config.AddChild(new TestLeaf(1, 10));
  // AddChild takes over the pointer it is given. An equal item is refused and destroyed on the
  // spot, so the count stays 1 and the caller must not use the pointer again.
  config.AddChild(new TestLeaf(1, 10));
  EXPECT_EQ(config.GetCount(), 1u);
  EXPECT_EQ(TestLeaf::destroyed, 1);
  config.AddChild(new TestLeaf(1, 11));
  EXPECT_EQ(config.GetCount(), 2u);
  config.AddChild(nullptr);
  EXPECT_EQ(config.GetCount(), 2u);
}

TEST_F(ConfigurationTest, NestedConfigurationsAreAlwaysAppended) {
  config.AddChild(new GConfiguration(5));
  // Two nested configurations with the same key are both kept, whereas equal leaves are held once.
  config.AddChild(new GConfiguration(5));
  EXPECT_EQ(config.GetCount(), 2u);
}

TEST_F(ConfigurationTest, AnItemHeldElsewhereIsNotDestroyedWhenRefused) {
  config.AddChild(new TestLeaf(1, 10));
  TestLeaf* shared = new TestLeaf(1, 10);
  // The handle keeps its own hold on the item, so the refusal in AddChild does not destroy it and
  // the counter stays 0.
  GCountedHandle holder(shared);
  config.AddChild(shared);
  EXPECT_EQ(config.GetCount(), 1u);
  EXPECT_EQ(TestLeaf::destroyed, 0);
}

TEST_F(ConfigurationTest, RestoreKeepsEqualChildrenTheStreamHoldsTwice) {
  // A plain composite accepts equal children, which makes it possible to build a stream that
  // AddChild of a configuration would never produce.
  MPersistentComposite plain(198);
  plain.AddChild(new TestLeaf(1, 10));
  plain.AddChild(new TestLeaf(1, 10));
  Bytes b = roundtrip::SaveBinary(&plain);
  // The same fields under the configuration's id, with its own version after the composite.
  b[1] = GConfigurationId & 0xFF;
  b[2] = GConfigurationId >> 8;
  // The closing brace comes off so that the configuration's version can follow the composite's
  // fields, and is then put back.
  b.pop_back();
  roundtrip::Put32(b, 1);
  b.push_back('}');
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GConfiguration>(b, &failed);
  ASSERT_TRUE(back);
  EXPECT_FALSE(failed);
  EXPECT_EQ(back->GetCount(), 2u);
  EXPECT_EQ(back->GetKey(), 198);
  // Saving again must give the same bytes, so both equal children and the trailing version
  // survive.
  EXPECT_EQ(roundtrip::SaveBinary(back.get()), b);
}

TEST_F(ConfigurationTest, RoundTripsWithItsOwnVersion) {
  config.AddChild(new TestLeaf(1, 10));
  config.AddChild(new GConfiguration(5));
  auto back = roundtrip::ThroughKitFile(config);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsEqualTo(&config));
  // The extra 4 bytes are the configuration's own 32-bit version. The composite copy of the same
  // object supplies the size of everything else.
  EXPECT_EQ(config.binaryStoreSize(), MPersistentComposite(config).binaryStoreSize() + 4);
}

}  // namespace
