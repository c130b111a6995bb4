// Character-code maps and sets.
#include "engine/fonts/char_code_map.h"
#include "engine/fonts/char_code_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A map whose sequence adds 1, counting its advances.
class CountingMap : public GCharCodeMap {
 public:
  void Advance() override {
    ++advances;
    SetNextCode(static_cast<uint16_t>(GetNextCode() + 1));
  }
  int advances = 0;
};

TEST(CharCodeMap, CodesThatMapToThemselves) {
  CountingMap map;
  for (uint16_t code : {0, 65, 255, 0x2000, 8200, 0x20FF, 0xFF00, 65500, 0xFFFF}) {
    EXPECT_EQ(map.Map(code), code) << code;
  }
  EXPECT_EQ(map.GetPageCount(), 0u);
  EXPECT_EQ(map.advances, 0);
}

TEST(CharCodeMap, NewCodesInOrderOfFirstUse) {
  CountingMap map;
  struct Case {
    uint16_t code;
    uint16_t mapped;
    int advances;  // after the call
  } cases[] = {
      {0x4E00, 256, 1}, {300, 257, 2},
      {0x1FFF, 258, 3}, {0x4E00, 256, 3},  // a repeated code: its old value, no advance
      {0x2100, 259, 4}, {0xFEFF, 260, 5},
      {256, 261, 6},    {65, 65, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.Map(c.code), c.mapped) << c.code;
    EXPECT_EQ(map.advances, c.advances) << c.code;
  }
  // Pages of 300 and 256 (one page), 0x1FFF, 0x2100, 0x4E00 and 0xFEFF.
  EXPECT_EQ(map.GetPageCount(), 5u);

  map.Reset();
  EXPECT_EQ(map.GetPageCount(), 0u);
  EXPECT_EQ(map.Map(300), 256);
  EXPECT_EQ(map.Map(0x4E00), 257);
}

int Collect(uint32_t code, void* userData) {
  static_cast<std::vector<uint32_t>*>(userData)->push_back(code);
  return static_cast<int>(code) + 1;
}

TEST(CharCodeSet, NodesAndByteIndices) {
  GCharCodeSet set;
  std::vector<uint32_t> seen;
  EXPECT_EQ(set.ForEach(&Collect, &seen), 0);
  EXPECT_TRUE(seen.empty());

  EXPECT_EQ(set.Add(300), 5u);  // (300 / 8) mod 16
  ASSERT_EQ(set.GetNodeCount(), 1u);
  EXPECT_EQ(set.GetNodeBase(0), 256u);
  EXPECT_EQ(set.Add(5), 0u);
  ASSERT_EQ(set.GetNodeCount(), 2u);
  EXPECT_EQ(set.GetNodeBase(0), 0u);
  EXPECT_EQ(set.GetNodeBase(1), 256u);
  EXPECT_EQ(set.ForEach(&Collect, &seen), 301);  // the last callback's answer
  EXPECT_EQ(seen, (std::vector<uint32_t>{5, 300}));

  // Nodes between and after, glyph indices with the high bit, a code in an existing node.
  EXPECT_EQ(set.Add(0x10000 | 17), 2u);
  EXPECT_EQ(set.Add(200), 9u);
  EXPECT_EQ(set.Add(383), 15u);
  EXPECT_EQ(set.GetNodeCount(), 4u);
  seen.clear();
  set.ForEach(&Collect, &seen);
  EXPECT_EQ(seen, (std::vector<uint32_t>{5, 200, 300, 383, 0x10011}));
}

TEST(CharCodeSet, RemoveAndContains) {
  GCharCodeSet set;
  set.Add(300);
  set.Add(301);
  struct Case {
    uint32_t code;
    int contained;
  } cases[] = {{5, 0}, {255, 0}, {256, 0}, {300, 1}, {301, 1}, {302, 0}, {384, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(set.Contains(c.code), c.contained) << c.code;

  set.Remove(5);    // below the first node
  set.Remove(302);  // in a node, not in the set
  set.Remove(999);  // past every node
  EXPECT_EQ(set.GetNodeCount(), 1u);
  EXPECT_EQ(set.Contains(300), 1);
  EXPECT_EQ(set.Contains(301), 1);

  set.Remove(300);
  set.Remove(301);
  EXPECT_EQ(set.Contains(300), 0);
  EXPECT_EQ(set.GetNodeCount(), 1u);  // an emptied node stays
  std::vector<uint32_t> seen;
  EXPECT_EQ(set.ForEach(&Collect, &seen), 0);
  EXPECT_TRUE(seen.empty());

  set.Clear();
  EXPECT_EQ(set.GetNodeCount(), 0u);
}

TEST(CharCodeSet, ManyGlyphsInAnyOrder) {
  // A large font's glyphs added backwards come out ascending, each once.
  GCharCodeSet set;
  for (uint32_t glyph = 6000; glyph-- > 0;) set.Add(0x10000 | glyph);
  for (uint32_t glyph = 0; glyph < 6000; glyph += 7) set.Add(0x10000 | glyph);
  std::vector<uint32_t> seen;
  set.ForEach(&Collect, &seen);
  ASSERT_EQ(seen.size(), 6000u);
  for (uint32_t i = 0; i < 6000; ++i) ASSERT_EQ(seen[i], 0x10000 | i);
  EXPECT_EQ(set.GetNodeCount(), (6000u + 127) / 128);
}

}  // namespace
