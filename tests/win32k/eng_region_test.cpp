// Paths made into clip regions, as GDI makes them for a driver that refused a fill or stroke.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "tests/support/eng_objects.h"

namespace {

// A figure through pixel corners (whole device units).
PathPtr Figure(const std::vector<POINTL>& points, bool close) {
  PathPtr path(EngCreatePath());
  EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{points[0].x * 16, points[0].y * 16}));
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < points.size(); ++i) rest.push_back({points[i].x * 16, points[i].y * 16});
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest.data(), static_cast<ULONG>(rest.size())));
  if (close) {
    EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
  }
  return path;
}

std::vector<RECTL> Rectangles(CLIPOBJ* region) {
  std::vector<RECTL> rects;
  CLIPOBJ_cEnumStart(region, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  struct {
    ULONG c;
    RECTL arcl[8];
  } batch;
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(region, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    rects.insert(rects.end(), batch.arcl, batch.arcl + batch.c);
  }
  return rects;
}

bool Same(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom) {
      return false;
    }
  }
  return true;
}

TEST(EngHostPathRegion, FillsStrokesAndClips) {
  PathPtr square = Figure({{0, 0}, {8, 0}, {8, 4}, {0, 4}}, true);
  // Two squares overlapping in x 4..6: the odd-even rule leaves the overlap out, the non-zero
  // rule fills it.
  PathPtr twice(EngCreatePath());
  for (LONG left : {0, 4}) {
    POINTFIX corners[3] = {{(left + 6) * 16, 0}, {(left + 6) * 16, 32}, {left * 16, 32}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(twice.get(), POINTFIX{left * 16, 0}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(twice.get(), corners, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(twice.get()));
  }
  ClipPtr steps(EngCreateClip());
  const RECTL stepRects[] = {{2, 0, 6, 2}, {0, 2, 8, 4}};
  ASSERT_TRUE(EngHostSetClipRegion(steps.get(), stepRects, 2));
  ClipPtr far(EngCreateClip());
  const RECTL farRect = {100, 100, 110, 110};
  ASSERT_TRUE(EngHostSetClipRegion(far.get(), &farRect, 1));
  LINEATTRS wide{};
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 4.0f;
  wide.iEndCap = ENDCAP_BUTT;
  wide.iJoin = JOIN_MITER;
  PathPtr line = Figure({{2, 10}, {12, 10}}, false);
  // A dashed wide line, on for 3 and off for 2 device units, and a cosmetic one on for 2 steps
  // and off for 1; both keep their style in the region.
  FLOAT_LONG wideDashes[2];
  wideDashes[0].e = 3.0f;
  wideDashes[1].e = 2.0f;
  LINEATTRS dashedWide = wide;
  dashedWide.fl |= LA_STYLED;
  dashedWide.cstyle = 2;
  dashedWide.pstyle = wideDashes;
  FLOAT_LONG thinDashes[2];
  thinDashes[0].l = 2;
  thinDashes[1].l = 1;
  LINEATTRS dashedThin{};
  dashedThin.fl = LA_STYLED;
  dashedThin.cstyle = 2;
  dashedThin.pstyle = thinDashes;
  // The cosmetic line's style runs on behind the clip: its pixels 2-3 are on, 4 off, 5-6 on ...
  ClipPtr gaps(EngCreateClip());
  const RECTL gapRects[] = {{0, 9, 6, 11}, {8, 9, 12, 11}};
  ASSERT_TRUE(EngHostSetClipRegion(gaps.get(), gapRects, 2));

  struct Case {
    const char* name;
    PATHOBJ* path;
    CLIPOBJ* clip;
    const LINEATTRS* stroke;
    FLONG options;
    std::vector<RECTL> region;
  } cases[] = {
      // Equal rows grow one rectangle.
      {"square", square.get(), nullptr, nullptr, FP_ALTERNATEMODE, {{0, 0, 8, 4}}},
      {"square through steps", square.get(), steps.get(), nullptr, FP_ALTERNATEMODE, {{2, 0, 6, 2}, {0, 2, 8, 4}}},
      {"odd-even overlap", twice.get(), nullptr, nullptr, FP_ALTERNATEMODE, {{0, 0, 4, 2}, {6, 0, 10, 2}}},
      {"non-zero overlap", twice.get(), nullptr, nullptr, FP_WINDINGMODE, {{0, 0, 10, 2}}},
      {"clipped away", square.get(), far.get(), nullptr, FP_ALTERNATEMODE, {}},
      // A butt-ended line 4 wide: two rows either side of it.
      {"wide stroke", line.get(), nullptr, &wide, 0, {{2, 8, 12, 12}}},
      {"dashed wide stroke", line.get(), nullptr, &dashedWide, 0, {{2, 8, 5, 12}, {7, 8, 10, 12}}},
      {"dashed cosmetic stroke through gaps",
       line.get(),
       gaps.get(),
       &dashedThin,
       0,
       {{2, 10, 4, 11}, {5, 10, 6, 11}, {8, 10, 10, 11}, {11, 10, 12, 11}}},
  };
  for (const Case& c : cases) {
    ClipPtr region(EngHostCreatePathRegion(c.path, c.clip, c.stroke, c.options));
    ASSERT_NE(region, nullptr) << c.name;
    std::vector<RECTL> got = Rectangles(region.get());
    EXPECT_TRUE(Same(got, c.region)) << c.name << ": " << got.size() << " rectangles, first "
                                     << (got.empty() ? 0 : got[0].left) << "," << (got.empty() ? 0 : got[0].top) << ","
                                     << (got.empty() ? 0 : got[0].right) << "," << (got.empty() ? 0 : got[0].bottom);
  }
}

}  // namespace
