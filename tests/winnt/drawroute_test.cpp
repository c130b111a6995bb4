// The drawing entries' conversions of complex clips: clipped strokes as pieces, the rectangle
// test of fills, and regions as outline paths.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/engobjhost.h"
#include "winnt/ddidrawclip.h"

namespace {

// Engine paths must go back through EngDeletePath, not delete. A unique_ptr skips its deleter for
// null, so calls that answer null to refuse can be wrapped directly.
struct PathDeleter {
  void operator()(PATHOBJ* ppo) const { EngDeletePath(ppo); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;
// Clips have their own engine call for release, so the two deleters are not interchangeable.
struct ClipDeleter {
  void operator()(CLIPOBJ* pco) const { EngDeleteClip(pco); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDeleter>;

using Points = std::vector<std::pair<FIX, FIX>>;

// Takes pixel rectangles whose right and bottom edges are exclusive. Path coordinates, by
// contrast, count 16 units a pixel.
ClipPtr Region(std::vector<RECTL> rects) {
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

// The point list must not be empty. A curve tail returns to the first point, and closing comes
// last so that it applies to the whole figure.
PathPtr Figure(const Points& points, bool close, bool bezierTail = false) {
  PathPtr path(EngCreatePath());
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), {points[0].first, points[0].second}));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < points.size(); ++i) rest.push_back({points[i].first, points[i].second});
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest.data(), static_cast<ULONG>(rest.size())));
  if (bezierTail) {
    POINTFIX curve[3] = {{1, 1}, {2, 2}, {points[0].first, points[0].second}};
    EXPECT_TRUE(PATHOBJ_bPolyBezierTo(path.get(), curve, 3));
  }
  if (close) {
    EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  }
  return path;
}

// Rewinds the path first, then gathers points until the enumeration reports no more. A batch
// without PD_BEGINSUBPATH continues the figure before it.
std::vector<Points> FiguresOf(PATHOBJ* path) {
  std::vector<Points> figures;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &pd);
    // Guards the empty path, for which no figure exists to append to.
    if (pd.count == 0) break;
    if (pd.flags & PD_BEGINSUBPATH) figures.emplace_back();
    for (ULONG i = 0; i < pd.count; ++i) figures.back().push_back({pd.pptfx[i].x, pd.pptfx[i].y});
  }
  return figures;
}

TEST(DrawRouteStroke, VisiblePiecesOfADiagonal) {
  ClipPtr clip = Region({{0, 0, 10, 10}, {20, 20, 30, 30}});
  PathPtr line = Figure({{0, 0}, {480, 480}}, false);
  // Preset to the wrong value, so a call that forgot to write it would be noticed.
  bool failed = true;
  PathPtr pieces(ClipLinesToPath(line.get(), clip.get(), nullptr, nullptr, &failed));
  EXPECT_FALSE(failed);
  ASSERT_NE(pieces, nullptr);
  // Runs 0-9 and 20-29 of a 480-unit line: A + (B - A) x 16s / 480.
  EXPECT_EQ(FiguresOf(pieces.get()),
            (std::vector<Points>{{{0, 0}, {144, 144}}, {{320, 320}, {464, 464}}}));
}

TEST(DrawRouteStroke, NothingVisibleGivesNoPath) {
  ClipPtr clip = Region({{0, 0, 10, 10}, {20, 20, 30, 30}});
  // A line without length inside the first rectangle, then a level line on pixel row 25 that ends
  // left of the second. Null alone would not tell these from an error; the cleared flag does.
  for (const Points& points : {Points{{80, 80}, {80, 80}}, Points{{0, 400}, {160, 400}}}) {
    PathPtr line = Figure(points, false);
    bool failed = true;
    EXPECT_EQ(ClipLinesToPath(line.get(), clip.get(), nullptr, nullptr, &failed), nullptr);
    EXPECT_FALSE(failed);
  }
}

TEST(DrawRouteFill, ClosedRectangleTest) {
  // Curves, slanted sides, missing corners and unclosed figures are all refused. A fifth point is
  // accepted only where it repeats the first.
  struct Case {
    const char* name;
    Points points;
    bool close;
    bool bezier;
    bool rectangle;
  } cases[] = {
      {"four points across first", {{16, 32}, {160, 32}, {160, 320}, {16, 320}}, true, false, true},
      {"four points down first", {{160, 320}, {160, 32}, {16, 32}, {16, 320}}, true, false, true},
      {"five points closing on the first", {{16, 32}, {160, 32}, {160, 320}, {16, 320}, {16, 32}}, true, false, true},
      {"five points, last not the first", {{16, 32}, {160, 32}, {160, 320}, {16, 320}, {16, 48}}, true, false, false},
      {"open", {{16, 32}, {160, 32}, {160, 320}, {16, 320}}, false, false, false},
      {"slanted side", {{16, 32}, {160, 32}, {176, 320}, {16, 320}}, true, false, false},
      {"three points", {{16, 32}, {160, 32}, {160, 320}}, true, false, false},
      {"with a curve", {{16, 32}, {160, 32}, {160, 320}}, true, true, false},
  };
  for (const Case& c : cases) {
    PathPtr path = Figure(c.points, c.close, c.bezier);
    RECTL rect{};
    // Accepted corners are divided by 16, so x 16 to 160 becomes 1 to 10 and y 32 to 320 becomes 2
    // to 20, whichever corner came first.
    EXPECT_EQ(IsClosedRectanglePath(path.get(), &rect), c.rectangle) << c.name;
    if (!c.rectangle) continue;
    EXPECT_EQ(rect.left, 1) << c.name;
    EXPECT_EQ(rect.top, 2) << c.name;
    EXPECT_EQ(rect.right, 10) << c.name;
    EXPECT_EQ(rect.bottom, 20) << c.name;
  }
  // Each square would pass alone; together they must not, since one rectangle cannot describe
  // both.
  PathPtr two = Figure({{0, 0}, {16, 0}, {16, 16}, {0, 16}}, true);
  POINTFIX more[3] = {{48, 0}, {48, 16}, {32, 16}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(two.get(), {32, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(two.get(), more, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(two.get()));
  RECTL rect;
  EXPECT_FALSE(IsClosedRectanglePath(two.get(), &rect));
}

TEST(DrawRouteFill, RectangleClipEnumeratesItsBounds) {
  // The new clip has to describe itself as a single rectangle in its fields and in its enumeration
  // alike.
  ClipPtr clip(MakeRectangleClip({3, 4, 5, 6}));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->iDComplexity, DC_RECT);
  EXPECT_EQ(clip->iFComplexity, FC_RECT);
  EXPECT_EQ(clip->iMode, TC_RECTANGLES);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
}

TEST(RegionOutline, StackedRectanglesBecomeOneFigure) {
  ClipPtr clip = Region({{0, 0, 10, 5}, {2, 5, 8, 9}, {2, 9, 12, 12}});
  PathPtr outline(RegionToOutlinePath(clip.get()));
  ASSERT_NE(outline, nullptr);
  // Listed in pixels from the bottom left, up the left side and down the right. The equal left
  // edges of the lower two rectangles leave one point at (2, 9) instead of a pair.
  Points expected = {{2, 12}, {2, 9}, {2, 5}, {0, 5}, {0, 0}, {10, 0},
                     {10, 5}, {8, 5}, {8, 9}, {12, 9}, {12, 12}};
  for (auto& p : expected) p = {p.first * 16, p.second * 16};
  EXPECT_EQ(FiguresOf(outline.get()), (std::vector<Points>{expected}));
  // The closing flag is not part of what FiguresOf returns, so it needs its own enumeration.
  PATHOBJ_vEnumStart(outline.get());
  PATHDATA pd;
  PATHOBJ_bEnum(outline.get(), &pd);
  EXPECT_TRUE(pd.flags & PD_CLOSEFIGURE);
}

TEST(RegionOutline, OtherRegionsAreRefused) {
  // With a jog between all neighbouring rows, 300 rows need 2 + 2 x 299 = 600 points on the left.
  std::vector<RECTL> zigzag;
  for (LONG i = 0; i < 300; ++i) zigzag.push_back({i % 2, i, 10, i + 1});  // a jog on every row
  // The first three regions cannot be drawn as one left and one right side; the last could, but
  // has too many points.
  struct Case {
    const char* name;
    std::vector<RECTL> rects;
  } cases[] = {
      {"side by side", {{0, 0, 5, 5}, {6, 0, 10, 5}}},
      {"gap between rows", {{0, 0, 5, 5}, {0, 6, 5, 9}}},
      {"no horizontal overlap", {{0, 0, 5, 5}, {5, 5, 9, 9}}},
      {"more than 509 points on the left", zigzag},
  };
  for (const Case& c : cases) {
    ClipPtr clip = Region(c.rects);
    EXPECT_EQ(RegionToOutlinePath(clip.get()), nullptr) << c.name;
  }
  // 254 rows stay inside the limit: 2 + 2 x 253 = 508 points on the left.
  zigzag.resize(254);
  ClipPtr clip = Region(zigzag);
  PathPtr outline(RegionToOutlinePath(clip.get()));
  EXPECT_NE(outline, nullptr);
}

}  // namespace
