// Clip regions: enumeration limits, batches and directions, bounds, outlines; clip lines.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"

namespace {

// Checks clip enumeration, region outlines and clip-line runs against results worked out by hand.
// The helpers build a region or a path, a start call then fixes the clip, direction or line style
// of the walk, and an enumeration call is repeated until it answers FALSE. That last call can
// still deliver data, so the loops store what came back before they test the answer. Rectangles
// are in whole pixels while path points are in 28.4 fixed point, so 160 is pixel 10. Smart
// pointers own the clips and paths, and the tests share no state.
ClipPtr MakeRegion(const std::vector<RECTL>& rects) {
  ClipPtr clip(EngCreateClip());
  // A fatal ASSERT cannot be used in a function that returns a value, so a failure here is
  // recorded and the test goes on.
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

// A column of n rectangles of one row each: (0, i, 10 + i, i + 1).
std::vector<RECTL> Staircase(int n) {
  std::vector<RECTL> rects;
  // The right edge grows by one a row, so no two neighbouring rows have the same width and could
  // be joined into one rectangle: 20 rows stay 20 rectangles.
  for (int i = 0; i < n; ++i) rects.push_back({0, i, 10 + i, i + 1});
  return rects;
}

// The layout CLIPOBJ_bEnum fills: a count, then that many rectangles.
struct EightRects {
  ULONG c;
  RECTL arcl[8];
};
// 4 bytes of count and 8 rectangles of 16 bytes. The size is passed as the buffer's capacity, so
// padding would upset the batches of eight expected below.
static_assert(sizeof(EightRects) == 132, "the driver's batch buffer");

bool Same(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ClipEnum, LimitAnswersTooManyAboveIt) {
  ClipPtr clip = MakeRegion(Staircase(20));
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  // A limit of 19 is one short of the region's 20 rectangles and gives the overflow answer; a
  // limit equal to the count still gives the count, and 0 sets no limit.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 19), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 20), 20u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 20u);
}

TEST(ClipEnum, BatchesOfEightInRegionOrder) {
  std::vector<RECTL> rects = Staircase(20);
  ClipPtr clip = MakeRegion(rects);
  ASSERT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 20u);
  std::vector<ULONG> counts;
  std::vector<BOOL> more;
  std::vector<RECTL> seen;
  BOOL again = TRUE;
  while (again) {
    // Zeroed afresh for each call, so a count left by the previous batch cannot pass for a new
    // one.
    EightRects batch{};
    again = CLIPOBJ_bEnum(clip.get(), sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    counts.push_back(batch.c);
    more.push_back(again);
    seen.insert(seen.end(), batch.arcl, batch.arcl + batch.c);
  }
  EXPECT_EQ(counts, (std::vector<ULONG>{8, 8, 4}));
  // The FALSE comes together with the last 4 rectangles, not in an extra empty call after them.
  EXPECT_EQ(more, (std::vector<BOOL>{TRUE, TRUE, FALSE}));
  ASSERT_EQ(seen.size(), rects.size());
  for (size_t i = 0; i < rects.size(); ++i) EXPECT_TRUE(Same(seen[i], rects[i])) << i;
}

TEST(ClipEnum, DirectionsReorderTheRegion) {
  // Two rows of two rectangles.
  std::vector<RECTL> rects = {{0, 0, 5, 5}, {10, 0, 15, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}};
  // Indices 0 and 1 are the left and right of the upper row, 2 and 3 those of the lower.
  // CD_LEFTDOWN therefore swaps within the rows (1, 0, 3, 2), and CD_RIGHTUP swaps the rows (2, 3,
  // 0, 1).
  ClipPtr clip = MakeRegion(rects);
  struct Case {
    ULONG direction;
    std::vector<int> order;  // indices into rects
  } cases[] = {
      {CD_RIGHTDOWN, {0, 1, 2, 3}}, {CD_LEFTDOWN, {1, 0, 3, 2}}, {CD_RIGHTUP, {2, 3, 0, 1}}, {CD_LEFTUP, {3, 2, 1, 0}}};
  for (const Case& c : cases) {
    ASSERT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, c.direction, 0), 4u);
    EightRects batch{};
    EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(batch), reinterpret_cast<ULONG*>(&batch)));
    // Fatal, because the loop below indexes the batch by this count.
    ASSERT_EQ(batch.c, 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Same(batch.arcl[i], rects[c.order[i]])) << c.direction << " " << i;
    }
  }
}

TEST(ClipEnum, BoundsCutTheRegionAndSmallBuffersEndTheWalk) {
  ClipPtr clip = MakeRegion({{0, 0, 10, 10}, {0, 10, 20, 20}, {0, 20, 30, 30}});
  clip->rclBounds = {5, 5, 25, 15};  // as the band code narrows a region to its band
  // The bounds end at row 15, so the third rectangle, which starts at row 20, drops out of the
  // count; the other two are cut to the bounds.
  ASSERT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 2u);
  EightRects batch{};
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(batch), reinterpret_cast<ULONG*>(&batch)));
  ASSERT_EQ(batch.c, 2u);
  EXPECT_TRUE(Same(batch.arcl[0], {5, 5, 10, 10}));
  EXPECT_TRUE(Same(batch.arcl[1], {5, 10, 20, 15}));

  CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
  // Eight bytes hold the count and a quarter of a rectangle. The call must overwrite the 99 with 0
  // and answer FALSE, or a driver looping on the answer would not get out.
  ULONG tiny[2] = {99, 0};
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(tiny), tiny));
  EXPECT_EQ(tiny[0], 0u);
}

TEST(ClipEnum, RectangleClipsAndUnknownObjects) {
  ClipPtr clip(EngCreateClip());
  // No region is set here, so the one rectangle enumerated has to come from rclBounds.
  clip->iDComplexity = DC_RECT;
  clip->rclBounds = {1, 2, 3, 4};
  ASSERT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
  EightRects batch{};
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.get(), sizeof(batch), reinterpret_cast<ULONG*>(&batch)));
  ASSERT_EQ(batch.c, 1u);
  EXPECT_TRUE(Same(batch.arcl[0], {1, 2, 3, 4}));

  CLIPOBJ copy = *clip;  // a driver's own copy has no region behind it
  EXPECT_EQ(CLIPOBJ_cEnumStart(&copy, TRUE, CT_RECTANGLES, CD_ANY, 0), 0u);
  EXPECT_FALSE(CLIPOBJ_bEnum(&copy, sizeof(batch), reinterpret_cast<ULONG*>(&batch)));
  // The batch still held a count of 1 from the walk above, so 0 shows that the failing call writes
  // the count too.
  EXPECT_EQ(batch.c, 0u);
}

TEST(ClipPath, OneClosedFigurePerRectangleIn28Point4) {
  ClipPtr clip = MakeRegion({{0, 0, 10, 5}, {2, 5, 8, 9}});
  PathPtr path(CLIPOBJ_ppoGetPath(clip.get()));
  ASSERT_NE(path, nullptr);
  PATHOBJ_vEnumStart(path.get());
  std::vector<std::vector<POINTFIX>> figures;
  PATHDATA pd;
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path.get(), &pd);
    // Exact equality means a figure arrives whole in one call, not split over several.
    EXPECT_EQ(pd.flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
    figures.emplace_back(pd.pptfx, pd.pptfx + pd.count);
  }
  ASSERT_EQ(figures.size(), 2u);
  // The rectangle (2, 5, 8, 9) times 16, clockwise from its top left corner. Four points are
  // enough, as the close flag supplies the side back to the first.
  std::vector<POINTFIX> second = {{32, 80}, {128, 80}, {128, 144}, {32, 144}};
  ASSERT_EQ(figures[1].size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(figures[1][i].x, second[i].x) << i;
    EXPECT_EQ(figures[1][i].y, second[i].y) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Clip lines

PathPtr Line(POINTFIX a, POINTFIX b) {
  PathPtr path(EngCreatePath());
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), a));
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), &b, 1));
  return path;
}

// What one enumeration call returned. The ends are those of the unclipped line, and a line with
// more runs than the buffer holds appears here several times.
struct CollectedLine {
  POINTFIX a;
  POINTFIX b;
  std::vector<RUN> runs;
  LONG styleState = 0;
};

std::vector<CollectedLine> ClipLines(PATHOBJ* path, CLIPOBJ* clip, ULONG runsPerCall, LINEATTRS* line = nullptr) {
  std::vector<CollectedLine> lines;
  // CLIPLINE already contains one RUN, hence the minus one. runsPerCall must be at least 1, since
  // 0 would wrap round as an unsigned value.
  std::vector<BYTE> buffer(sizeof(CLIPLINE) + sizeof(RUN) * (runsPerCall - 1));
  auto* cl = reinterpret_cast<CLIPLINE*>(buffer.data());
  PATHOBJ_vEnumStartClipLines(path, clip, nullptr, line);
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnumClipLines(path, static_cast<ULONG>(buffer.size()), cl);
    // A call without runs is not stored, but its answer still decides whether the loop goes on.
    if (cl->c == 0) continue;
    lines.push_back({cl->ptfxA, cl->ptfxB, std::vector<RUN>(cl->arun, cl->arun + cl->c), cl->lStyleState});
  }
  return lines;
}

// Flattens the runs into pairs, which can be compared as a whole; which line a run came from is
// lost.
std::vector<std::pair<LONG, LONG>> RunsOf(const std::vector<CollectedLine>& lines) {
  std::vector<std::pair<LONG, LONG>> runs;
  for (const CollectedLine& line : lines) {
    for (const RUN& r : line.runs) runs.push_back({r.iStart, r.iStop});
  }
  return runs;
}

TEST(ClipLines, RunsOfLinesThroughRegions) {
  using Runs = std::vector<std::pair<LONG, LONG>>;
  // Runs are inclusive pixel indices counted from a, and the pixel at b is not part of the line.
  // Backwards from (30, 30), the square 0-9 would be pixels 21 to 30, but 30 is the end point, so
  // the run stops at 29.
  struct Case {
    const char* name;
    POINTFIX a, b;
    std::vector<RECTL> region;
    Runs expected;
  } cases[] = {
      // Pixel i of the diagonal is (i, i): inside the first square for 0-9, the second 20-29.
      {"diagonal through two squares", {0, 0}, {480, 480}, {{0, 0, 10, 10}, {20, 20, 30, 30}}, {{0, 9}, {20, 29}}},
      // Backwards, pixel i is (30 - i, 30 - i).
      {"same diagonal backwards", {480, 480}, {0, 0}, {{0, 0, 10, 10}, {20, 20, 30, 30}}, {{1, 10}, {21, 29}}},
      // Touching rectangles of one row give one run.
      {"horizontal across touching", {0, 40}, {320, 40}, {{0, 0, 5, 10}, {5, 0, 12, 10}}, {{0, 11}}},
      {"wholly outside", {0, 400}, {320, 400}, {{0, 0, 10, 10}, {0, 10, 10, 20}}, {}},
      // A steep line: pixel i is (i / 4 rounded down, i), x grows one in four rows.
      {"steep line", {0, 0}, {64, 256}, {{0, 0, 2, 100}, {3, 0, 9, 100}}, {{0, 7}, {12, 15}}},
  };
  for (const Case& c : cases) {
    ClipPtr clip = MakeRegion(c.region);
    PathPtr path = Line(c.a, c.b);
    EXPECT_EQ(RunsOf(ClipLines(path.get(), clip.get(), 4)), c.expected) << c.name;
  }
}

TEST(ClipLines, ZeroLengthLineIsSkipped) {
  ClipPtr clip = MakeRegion({{0, 0, 10, 10}, {0, 10, 20, 20}});
  // The point is pixel (5, 5), inside the region, so it is the missing length and not the clip
  // that leaves the result empty.
  PathPtr path = Line({80, 80}, {80, 80});
  EXPECT_TRUE(ClipLines(path.get(), clip.get(), 1).empty());
  // Between real lines it neither stops the walk nor shows up.
  PathPtr joined(EngCreatePath());
  POINTFIX pts[] = {{160, 80}, {160, 80}, {160, 240}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(joined.get(), {0, 80}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(joined.get(), pts, 3));
  std::vector<CollectedLine> lines = ClipLines(joined.get(), clip.get(), 4);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].b.x, 160);
  // The upright line at column 10 is visible from row 10 on, yet its start is still reported as
  // row 5 (80 / 16).
  EXPECT_EQ(lines[1].a.y, 80);
  EXPECT_EQ(lines[1].b.y, 240);
}

TEST(ClipLines, OneRunPerCallRepeatsTheLine) {
  ClipPtr clip = MakeRegion({{0, 0, 10, 10}, {20, 20, 30, 30}});
  PathPtr path = Line({0, 0}, {480, 480});
  std::vector<CollectedLine> lines = ClipLines(path.get(), clip.get(), 1);
  ASSERT_EQ(lines.size(), 2u);
  for (const CollectedLine& line : lines) {
    EXPECT_EQ(line.a.x, 0);
    EXPECT_EQ(line.b.x, 480);
    EXPECT_EQ(line.runs.size(), 1u);
  }
  // The index still counts from the start of the line, although this is the first run of a new
  // call.
  EXPECT_EQ(lines[1].runs[0].iStart, 20);
}

// Each line carries the style state at its first pixel, the style having run over every pixel
// before it, those of a line the clip hides whole included: a cosmetic style of 3 on and 2 off,
// one step a pixel.
TEST(ClipLines, EachLineCarriesTheStyleStateAtItsStart) {
  ClipPtr clip = MakeRegion({{0, 0, 7, 1}, {8, 6, 30, 7}});
  PathPtr path(EngCreatePath());
  // In pixels (7, 0), (7, 6) and (20, 6): lines of 7, 6 and 13 pixels.
  POINTFIX pts[] = {{112, 0}, {112, 96}, {320, 96}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), pts, 3));
  FLOAT_LONG threeTwo[2];
  threeTwo[0].l = 3;
  threeTwo[1].l = 2;
  LINEATTRS line{};
  line.fl = LA_STYLED;
  line.cstyle = 2;
  line.pstyle = threeTwo;
  // The walk starts one pixel into the style; the count of steps sits above the low 16 bits.
  line.elStyleState.l = 1 << 16;
  std::vector<CollectedLine> lines = ClipLines(path.get(), clip.get(), 4, &line);
  // The upright line (pixels (7, 0) to (7, 5)) is hidden; the level one after it starts 1 + 7
  // + 6 pixels in.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].styleState, 1 << 16);
  EXPECT_EQ(lines[1].a.x, 112);
  // 1 + 7 + 6 = 14 pixels, and 14 modulo the style's length of 5 is 4.
  EXPECT_EQ(lines[1].styleState, 4 << 16);
  // Pixel 0 lies in column 7, just left of the rectangle that starts at column 8; pixel 12 is
  // column 19, the last before the end point at 20.
  EXPECT_EQ(RunsOf({lines[1]}), (std::vector<std::pair<LONG, LONG>>{{1, 12}}));
  // A solid or geometric line has no state to carry.
  line.fl = LA_GEOMETRIC | LA_STYLED;
  // elStyleState still holds 1 << 16 here, so the zeros show that it is ignored for a geometric
  // line.
  for (const CollectedLine& l : ClipLines(path.get(), clip.get(), 4, &line)) EXPECT_EQ(l.styleState, 0);
}

TEST(ClipLines, ClosedFigureWalksItsClosingSide) {
  ClipPtr clip(EngCreateClip());  // trivial: nothing cut away
  PathPtr path(EngCreatePath());
  POINTFIX pts[] = {{160, 0}, {160, 160}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), pts, 2));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  std::vector<CollectedLine> lines = ClipLines(path.get(), clip.get(), 4);
  // Two sides were drawn and the third comes from closing the figure: from (10, 10) back to (0,
  // 0), ten pixels without the end point, hence the run 0 to 9.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].a.x, 160);
  EXPECT_EQ(lines[2].b.x, 0);
  EXPECT_EQ(RunsOf({lines[2]}), (std::vector<std::pair<LONG, LONG>>{{0, 9}}));
}

}  // namespace
