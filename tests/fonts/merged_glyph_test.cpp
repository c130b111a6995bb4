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
  // A chain of 20,000 composites is refused after a few levels, whatever its length.
  int reads = 0;
  EXPECT_FALSE(ComponentsNestWithinLimit(0, [&reads](uint16_t glyph, std::vector<uint16_t>* components) {
    ++reads;
    if (glyph < 20000) components->push_back(uint16_t(glyph + 1));
  }));
  EXPECT_LE(reads, 10);
}

}  // namespace
