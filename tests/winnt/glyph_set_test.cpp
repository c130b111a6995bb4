// Glyph-coverage tables: kept only when they hold what they claim, and the per-code test by
// scan (up to 15 ranges) and by halves (more).
#include <gtest/gtest.h>

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_memory.h"
#include "winnt/glyph_set.h"

#include <vector>

namespace {

// Builds coverage tables as arrays of 16-bit words and puts them through the size check, the copy
// and the per-code look-up. Table lays the words out from a list of Ranges, whose start and end
// are both covered. The tests then look up codes on either side of the range edges, or spoil a
// sound table and expect it to be refused. GlyphSetCovers is given no size, so a table goes
// through GlyphSetFits or CopyGlyphSet before codes are looked up in it.
struct Range {
  uint16_t start, end;
};

// Word 0 is the length of the whole table in words and word 1 the number of ranges; three zero
// words, the ends, one zero word and the starts follow. Two ranges give 5 + 2 * 2 + 1 = 10 words,
// or 20 bytes. Ranges are written in the order given, so callers list them in rising order, which
// a search by halves needs.
std::vector<uint16_t> Table(const std::vector<Range>& ranges) {
  const size_t n = ranges.size();
  std::vector<uint16_t> words = {static_cast<uint16_t>(5 + 2 * n + 1), static_cast<uint16_t>(n), 0, 0, 0};
  for (const Range& range : ranges) words.push_back(range.end);
  words.push_back(0);
  for (const Range& range : ranges) words.push_back(range.start);
  return words;
}

TEST(GlyphSet, FewRangesAreScanned) {
  const std::vector<uint16_t> set = Table({{0x20, 0x7E}, {0xA0, 0xFF}, {0x2013, 0x2014}, {0xFFFD, 0xFFFD}});
  ASSERT_TRUE(GlyphSetFits(set.data(), set.size() * 2));
  struct Case {
    uint16_t code;
    bool covered;
  };
  const Case cases[] = {{0x00, false},  {0x1F, false},   {0x20, true},    {0x41, true},   {0x7E, true},
                        {0x7F, false},  {0x9F, false},   {0xA0, true},    {0xFF, true},   {0x100, false},
                        {0x2013, true}, {0x2015, false}, {0xFFFC, false}, {0xFFFD, true}, {0xFFFF, false}};
  for (const Case& c : cases) EXPECT_EQ(GlyphSetCovers(set.data(), c.code), c.covered) << std::hex << c.code;
}

TEST(GlyphSet, ManyRangesAreSearchedByHalves) {
  // 40 ranges of ten codes each, every other ten a gap: 0x100-0x109, 0x114-0x11D, ...
  for (size_t count : {15u, 16u, 40u}) {
    // 15 and 16 stand on either side of the switch from scan to halves, so both ways must give the
    // same answers.
    std::vector<Range> ranges;
    for (uint16_t i = 0; i < count; ++i)
      ranges.push_back({static_cast<uint16_t>(0x100 + 20 * i), static_cast<uint16_t>(0x109 + 20 * i)});
    const std::vector<uint16_t> set = Table(ranges);
    ASSERT_TRUE(GlyphSetFits(set.data(), set.size() * 2));
    for (size_t i = 0; i < count; ++i) {
      const uint16_t start = ranges[i].start;
      // For the first range this is 0xFF, below the whole table; for the others it is the last
      // code of the gap before.
      EXPECT_FALSE(GlyphSetCovers(set.data(), start - 1)) << count << " " << i;
      EXPECT_TRUE(GlyphSetCovers(set.data(), start)) << count << " " << i;
      EXPECT_TRUE(GlyphSetCovers(set.data(), start + 9)) << count << " " << i;
      EXPECT_FALSE(GlyphSetCovers(set.data(), start + 10)) << count << " " << i;  // in the gap
    }
    EXPECT_FALSE(GlyphSetCovers(set.data(), 0xFFFF));
  }
}

TEST(GlyphSet, EmptyTableCoversNothing) {
  const std::vector<uint16_t> set = Table({});
  ASSERT_TRUE(GlyphSetFits(set.data(), set.size() * 2));
  EXPECT_FALSE(GlyphSetCovers(set.data(), 0x41));
}

TEST(GlyphSet, TablesThatClaimMoreThanCameBackAreNotKept) {
  const std::vector<uint16_t> good = Table({{0x20, 0x7E}, {0xA0, 0xFF}});
  struct Case {
    const char* what;
    std::vector<uint16_t> set;
    size_t bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"one byte short", good, good.size() * 2 - 1});
  std::vector<uint16_t> longer = good;
  longer[0] = 200;
  cases.push_back({"word count past the bytes", longer, good.size() * 2});
  std::vector<uint16_t> moreRanges = good;
  // Three ranges need 5 + 2 * 3 + 1 = 12 words, but word 0 still says 10.
  moreRanges[1] = 3;
  cases.push_back({"range count past the word count", moreRanges, good.size() * 2});
  std::vector<uint16_t> hugeRanges = good;
  // 65535 ranges need 131076 words, which cut to 16 bits is 4 and would seem to fit in 10, so the
  // check has to count in a wider type.
  hugeRanges[1] = 0xFFFF;
  cases.push_back({"range count 65535", hugeRanges, good.size() * 2});
  // Eight bytes are four words, one short of the five that stand before the ends.
  cases.push_back({"header cut", good, 8});
  cases.push_back({"nothing", good, 0});
  for (const Case& c : cases) {
    EXPECT_FALSE(GlyphSetFits(c.set.data(), c.bytes)) << c.what;
    EXPECT_EQ(CopyGlyphSet(c.set.data(), c.bytes), nullptr) << c.what;
  }
  EXPECT_FALSE(GlyphSetFits(nullptr, 100));
  // More bytes than the words claim are fine: the copy holds the claimed words.
  EXPECT_TRUE(GlyphSetFits(good.data(), good.size() * 2 + 2));
}

TEST(GlyphSet, CopyHoldsTheClaimedWordsInDriverMemory) {
  std::vector<uint16_t> set = Table({{0x20, 0x7E}});
  set.push_back(0xBEEF);  // beyond the word count: not copied
  const size_t before = EngHostLiveAllocations();
  uint16_t* copy = CopyGlyphSet(set.data(), set.size() * 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EngHostLiveAllocations(), before + 1);
  EXPECT_EQ(std::vector<uint16_t>(copy, copy + copy[0]), std::vector<uint16_t>(set.begin(), set.end() - 1));
  EXPECT_TRUE(GlyphSetCovers(copy, 0x41));
  EngFreeMem(copy);
  // The same table was copied a moment ago, so a null here comes from the failed allocation and
  // not from the table.
  EngHostInjectAllocFailures(0, 1);
  EXPECT_EQ(CopyGlyphSet(set.data(), set.size() * 2), nullptr);
  EngHostClearAllocFailures();
}

}  // namespace
