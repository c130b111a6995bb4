// Engine paths: records as a driver enumerates them, bounds, and refused input.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/eng_objects.h"
#include "tests/support/eng_objects.h"

namespace {

// One enumerated record, with its points copied into a vector so that a whole path can be compared
// after the enumeration has moved on.
struct Record {
  FLONG flags;
  std::vector<std::pair<FIX, FIX>> points;
};

// The return value of PATHOBJ_bEnum says whether more records follow, so the last record arrives
// together with FALSE and has to be stored before the loop tests it. A count of zero is how a path
// without records ends the loop.
std::vector<Record> Records(PATHOBJ* ppo) {
  std::vector<Record> out;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0) break;
    Record r{pd.flags, {}};
    for (ULONG i = 0; i < pd.count; ++i) r.points.push_back({pd.pptfx[i].x, pd.pptfx[i].y});
    out.push_back(r);
  }
  return out;
}

TEST(EngPath, FiguresOfLinesAndCurves) {
  PathPtr path(EngCreatePath());
  POINTFIX lines[] = {{16, 0}, {16, 16}};
  POINTFIX curve[] = {{32, 16}, {32, 32}, {48, 32}};
  POINTFIX tail[] = {{64, 64}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), lines, 2));
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path.get(), curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {-16, 8}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), tail, 1));

  // The figure that mixes lines and a curve splits in two. The move and two lines give three
  // points. The curve gives only its own three, since it starts at the last point before it, and
  // it carries the end and close flags for the whole figure.
  std::vector<Record> records = Records(path.get());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].flags, PD_BEGINSUBPATH);
  EXPECT_EQ(records[0].points, (std::vector<std::pair<FIX, FIX>>{{0, 0}, {16, 0}, {16, 16}}));
  EXPECT_EQ(records[1].flags, PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE);
  EXPECT_EQ(records[1].points.size(), 3u);
  EXPECT_EQ(records[2].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH);
  EXPECT_EQ(records[2].points, (std::vector<std::pair<FIX, FIX>>{{-16, 8}, {64, 64}}));
  EXPECT_TRUE(path->fl & PO_BEZIERS);

  RECTFX bounds;
  PATHOBJ_vGetBounds(path.get(), &bounds);
  EXPECT_EQ(bounds.xLeft, -16);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 64);
  EXPECT_EQ(bounds.yBottom, 64);
}

TEST(EngPath, LoneMoveToIsNoRecordAndBadInputIsRefused) {
  PathPtr path(EngCreatePath());
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {1, 1}));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), {2, 2}));
  EXPECT_TRUE(Records(path.get()).empty());
  // A Bezier run takes three points per curve, so two are refused.
  POINTFIX two[] = {{0, 0}, {1, 1}};
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path.get(), two, 2));  // not whole curves
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path.get(), nullptr, 1));

  PATHOBJ stranger{0, 0};  // never handed out by the engine
  PATHDATA pd;
  EXPECT_FALSE(PATHOBJ_bMoveTo(&stranger, {0, 0}));
  EXPECT_FALSE(PATHOBJ_bEnum(&stranger, &pd));
  // pd starts uninitialised, so the refused enumeration must itself write the zero, which Records
  // also relies on to stop.
  EXPECT_EQ(pd.count, 0u);
  EngDeletePath(&stranger);  // ignored, not freed
}

}  // namespace
