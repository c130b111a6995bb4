// Composite glyphs merged into one simple glyph, and the nesting limit of composites: programs
// written by hand, the merged programs worked out by hand from the TrueType rules (component
// matrices, offsets unscaled unless asked, components anchored by their points).
#include "engine/fonts/merged_glyph.h"
#include "engine/fonts/glyph_program.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The triangle (0,0) (100,0) (50,100), on the curve: flags 31 33 27, x bytes 100 50, y byte 100.
const Bytes kTriangle = {0x00, 0x01, 0,    0,    0,    0,    0,    0x64, 0,    0x64,
                         0x00, 0x02, 0x00, 0x00, 0x31, 0x33, 0x27, 0x64, 0x32, 0x64};

// A composite of one component record naming `part`, placed at (0, 0).
Bytes CompositeOf(uint16_t part) {
  return {0xFF, 0xFF, 0, 0, 0, 0, 0, 0x64, 0, 0x64, 0x00, 0x02, uint8_t(part >> 8), uint8_t(part), 0x00, 0x00};
}

struct Programs {
  std::map<uint16_t, Bytes> glyphs;
  GlyphProgramSource Source() const {
    return [this](uint16_t glyph, Bytes* program) {
      const auto found = glyphs.find(glyph);
      if (found == glyphs.end()) return false;
      *program = found->second;
      return true;
    };
  }
  ComponentSource Components() const {
    return [this](uint16_t glyph, std::vector<uint16_t>* components) {
      const auto found = glyphs.find(glyph);
      if (found == glyphs.end() || found->second.size() < 10 || found->second[0] != 0xFF) return;
      for (const GlyphComponent& part :
           ReadComponentRecords(found->second.data(), uint32_t(found->second.size())).components) {
        components->push_back(part.glyph);
      }
    };
  }
};

TEST(MergedGlyph, ComponentsArePlacedTurnedAndAnchoredAsTheirRecordsSay) {
  Programs font;
  font.glyphs[1] = kTriangle;
  // The triangle, and the triangle again anchored by its point 0 on point 2 of the first, (50,100):
  // (0,0) (100,0) (50,100) (50,100) (150,100) (100,200); box (0, 0, 150, 200).
  font.glyphs[2] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    0x96, 0,    0xC8, 0x00,
                    0x22, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00};
  // The triangle mirrored (a two-by-two matrix of -1, 0, 0, 1) and moved by (100, 0):
  // (100,0) (0,0) (50,100); flags 33 23 37.
  font.glyphs[3] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    0x64, 0,    0x64, 0x00, 0x83, 0x00,
                    0x01, 0x00, 0x64, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00};
  // The triangle scaled by 1.5 with its offset (10, 0) scaled too: (15,0) (165,0) (90,150).
  font.glyphs[4] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0xA5, 0, 0x96, 0x08, 0x0A, 0x00, 0x01, 0x0A, 0x00, 0x60, 0x00};
  const struct {
    uint16_t glyph;
    Bytes program;
    int32_t leftShift;
    int32_t topShift;
  } cases[] = {
      {2,
       {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x96, 0x00, 0xC8, 0x00, 0x02, 0x00, 0x05,
        0x00, 0x00, 0x31, 0x33, 0x27, 0x31, 0x33, 0x27, 0x64, 0x32, 0x64, 0x32, 0x64, 0x64},
       0,
       0},
      {3,
       {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64, 0x00,
        0x02, 0x00, 0x00, 0x33, 0x23, 0x37, 0x64, 0x64, 0x32, 0x64},
       0,
       0},
      // The header's box (0, 0, 165, 150) starts 15 units left of the points: shift 15.
      {4,
       {0x00, 0x01, 0x00, 0x0F, 0x00, 0x00, 0x00, 0xA5, 0x00, 0x96, 0x00,
        0x02, 0x00, 0x00, 0x33, 0x33, 0x27, 0x0F, 0x96, 0x4B, 0x96},
       15,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyph);
    MergedGlyph merged;
    ASSERT_TRUE(MergeCompositeGlyph(c.glyph, font.Source(), &merged));
    EXPECT_EQ(merged.program, c.program);
    EXPECT_EQ(merged.leftShift, c.leftShift);
    EXPECT_EQ(merged.topShift, c.topShift);
    // What is merged is a program the download checks pass.
    EXPECT_TRUE(IsWellFormedGlyphProgram(merged.program.data(), uint32_t(merged.program.size()), 0));
  }
}

TEST(MergedGlyph, WhatCannotBeMergedIsRefused) {
  Programs font;
  font.glyphs[1] = kTriangle;
  // Anchored to point 9 of a merge that has three.
  font.glyphs[2] = {0xFF, 0xFF, 0,    0,    0,    0,    0,    0x64, 0,    0x64, 0x00,
                    0x22, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09, 0x00};
  // A component whose program is cut short in its coordinates.
  font.glyphs[3] = Bytes(kTriangle.begin(), kTriangle.end() - 2);
  font.glyphs[4] = CompositeOf(3);
  // A component the font cannot give.
  font.glyphs[5] = CompositeOf(77);
  // A chain of nine composites over the triangle.
  for (uint16_t g = 10; g < 19; ++g) font.glyphs[g] = CompositeOf(uint16_t(g + 1));
  font.glyphs[19] = kTriangle;
  MergedGlyph merged;
  for (uint16_t glyph : {1, 2, 4, 5, 10}) {
    SCOPED_TRACE(glyph);
    EXPECT_FALSE(MergeCompositeGlyph(glyph, font.Source(), &merged));
  }
  // Eight levels merge.
  EXPECT_TRUE(MergeCompositeGlyph(11, font.Source(), &merged));
}

// A merged glyph is one list of points, each written as the change from the one before in a
// signed 16-bit value.  Components more than 32,767 units apart would need a larger change: such
// a composite is not merged (it goes as it is, with its components), never with a change that
// wraps and puts the second component on the other side; one just within the range merges.
TEST(MergedGlyph, CompositesSpanningMoreThanADeltaGoAsTheyAre) {
  Programs font;
  font.glyphs[1] = kTriangle;
  // The triangle at x +19,800 and at x -20,000 (offsets as words): from (19850, 100) to
  // (-20000, 0) is -39,850.
  font.glyphs[2] = {0xFF, 0xFF, 0xB1, 0xE0, 0,    0,    0x4D, 0xBC, 0,    0x64, 0x00, 0x23, 0x00,
                    0x01, 0x4D, 0x58, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0xB1, 0xE0, 0x00, 0x00};
  // The triangle at 0 and at x +32,600: from (50, 100) to (32600, 0) is 32,550.
  font.glyphs[3] = {0xFF, 0xFF, 0,    0,    0,    0,    0x7F, 0xBC, 0,    0x64, 0x00, 0x23, 0x00,
                    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x7F, 0x58, 0x00, 0x00};
  MergedGlyph merged;
  EXPECT_FALSE(MergeCompositeGlyph(2, font.Source(), &merged));
  ASSERT_TRUE(MergeCompositeGlyph(3, font.Source(), &merged));
  // (0,0) (100,0) (50,100) (32600,0) (32700,0) (32650,100): flags 31 33 27 05 33 27, the fourth
  // point's x change 32,550 in two bytes.
  const Bytes expected = {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xBC, 0x00, 0x64, 0x00,
                          0x02, 0x00, 0x05, 0x00, 0x00, 0x31, 0x33, 0x27, 0x05, 0x33, 0x27,
                          0x64, 0x32, 0x7F, 0x26, 0x64, 0x32, 0x64, 0x64, 0x64};
  EXPECT_EQ(merged.program, expected);
  EXPECT_EQ(merged.leftShift, 0);
  EXPECT_EQ(merged.topShift, 0);
}

TEST(MergedGlyph, CompositesNestAtMostEightLevelsAndNeverLoop) {
  Programs font;
  font.glyphs[1] = kTriangle;
  for (uint16_t g = 10; g < 19; ++g) font.glyphs[g] = CompositeOf(uint16_t(g + 1));
  font.glyphs[19] = kTriangle;
  font.glyphs[30] = CompositeOf(30);  // names itself
  font.glyphs[31] = CompositeOf(32);  // 31 and 32 name each other
  font.glyphs[32] = CompositeOf(31);
  font.glyphs[33] = CompositeOf(31);  // leads into the loop
  // A diamond: 40 names 41 twice, 41 names 1 twice: parts shared, not loops.
  font.glyphs[40] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x22, 0x00, 41, 0, 0, 0x00, 0x02, 0x00, 41, 0, 0};
  font.glyphs[41] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x22, 0x00, 1, 0, 0, 0x00, 0x02, 0x00, 1, 0, 0};
  const struct {
    uint16_t glyph;
    bool within;
  } cases[] = {{1, true},   {19, true},  {11, true}, {10, false}, {30, false},
               {31, false}, {33, false}, {40, true}, {77, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyph);
    EXPECT_EQ(ComponentsNestWithinLimit(c.glyph, font.Components()), c.within);
  }
  // Parts named over and over: the rule counts every instance a glyph expands to (itself and each
  // naming), at most 1,024, and reads each distinct glyph once.  A composite with no components
  // is one instance and no level, as a simple glyph is.
  const auto fan = [](uint16_t part, size_t count) {
    Bytes program = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
      const uint8_t more = i + 1 < count ? 0x20 : 0x00;
      program.insert(program.end(), {0x00, uint8_t(0x02 | more), uint8_t(part >> 8), uint8_t(part), 0, 0});
    }
    return program;
  };
  font.glyphs[50] = fan(1, 1023);  // 1,024 instances
  font.glyphs[51] = fan(1, 1024);
  font.glyphs[52] = fan(53, 31);  // 1 + 31 + 31 x 31 = 993
  font.glyphs[53] = fan(1, 31);
  font.glyphs[54] = fan(55, 32);  // 1 + 32 + 32 x 32 = 1,057
  font.glyphs[55] = fan(1, 32);
  font.glyphs[56] = fan(0, 0);  // a composite of no components
  font.glyphs[57] = fan(56, 1);
  for (uint16_t g = 60; g < 68; ++g) font.glyphs[g] = fan(uint16_t(g + 1), 8);  // 8 over 8: 19 million
  font.glyphs[68] = kTriangle;
  const struct {
    uint16_t glyph;
    bool within;
  } shared[] = {{50, true}, {51, false}, {52, true}, {54, false}, {56, true}, {57, true}, {60, false}, {61, false}};
  for (const auto& c : shared) {
    SCOPED_TRACE(c.glyph);
    int reads = 0;
    const ComponentSource source = font.Components();
    EXPECT_EQ(ComponentsNestWithinLimit(c.glyph,
                                        [&](uint16_t glyph, std::vector<uint16_t>* components) {
                                          ++reads;
                                          source(glyph, components);
                                        }),
              c.within);
    EXPECT_LE(reads, 10);
  }
  // A chain of 20,000 composites is refused after a few levels, whatever its length.
  int reads = 0;
  EXPECT_FALSE(ComponentsNestWithinLimit(0, [&reads](uint16_t glyph, std::vector<uint16_t>* components) {
    ++reads;
    if (glyph < 20000) components->push_back(uint16_t(glyph + 1));
  }));
  EXPECT_LE(reads, 10);
}

// Told each simple glyph's points, the rule bounds the expanded outline's points too: every
// instance counts, and no more than 32,000 pass.  A leaf of 200 points named 160 times is
// 32,000; 161 times 32,200; 1,023 times 204,600, within the instance count but not the points.
// Each distinct glyph is still read once.
TEST(MergedGlyph, TheRuleBoundsTheExpandedOutlinesPoints) {
  Programs font;
  const auto fan = [](uint16_t part, size_t count) {
    Bytes program = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
      const uint8_t more = i + 1 < count ? 0x20 : 0x00;
      program.insert(program.end(), {0x00, uint8_t(0x02 | more), uint8_t(part >> 8), uint8_t(part), 0, 0});
    }
    return program;
  };
  // A simple glyph's header and contour end: one contour ending at point 199.
  const Bytes leaf = {0x00, 0x01, 0, 0, 0, 0, 0, 0x64, 0, 0x64, 0x00, 0xC7};
  EXPECT_EQ(SimpleGlyphPointCount(leaf.data(), uint32_t(leaf.size())), 200u);
  EXPECT_EQ(SimpleGlyphPointCount(kTriangle.data(), uint32_t(kTriangle.size())), 3u);
  EXPECT_EQ(SimpleGlyphPointCount(leaf.data(), 11), 0u);  // the contour end cut off
  const Bytes composite = CompositeOf(1);
  EXPECT_EQ(SimpleGlyphPointCount(composite.data(), uint32_t(composite.size())), 0u);
  font.glyphs[1] = leaf;
  font.glyphs[2] = fan(1, 160);
  font.glyphs[3] = fan(1, 161);
  font.glyphs[4] = fan(1, 1023);
  font.glyphs[5] = fan(6, 13);  // 13 x 13 x 200 = 33,800 points in 183 instances
  font.glyphs[6] = fan(1, 13);
  font.glyphs[7] = fan(6, 12);  // 12 x 13 x 200 = 31,200 points
  font.glyphs[8] = fan(0, 0);
  const struct {
    uint16_t glyph;
    bool within;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {5, false}, {7, true}, {8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyph);
    int reads = 0;
    const ComponentSource components = font.Components();
    const GlyphSource glyphs = [&](uint16_t glyph, std::vector<uint16_t>* parts, uint32_t* points) {
      ++reads;
      components(glyph, parts);
      const auto found = font.glyphs.find(glyph);
      if (found != font.glyphs.end()) {
        *points = SimpleGlyphPointCount(found->second.data(), uint32_t(found->second.size()));
      }
    };
    EXPECT_EQ(ComponentsNestWithinLimit(c.glyph, glyphs), c.within);
    EXPECT_LE(reads, 3);
    // Without the points the instance count alone decides.
    EXPECT_TRUE(ComponentsNestWithinLimit(c.glyph, components));
  }
}

}  // namespace
