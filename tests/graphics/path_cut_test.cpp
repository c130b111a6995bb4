// A clip path cut to a rectangle: the points inside the rectangle that the path encloses, under
// either fill rule, are the points the cut path encloses, and it reaches nowhere past the edge.
#include "engine/graphics/path_cut.h"

#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Ring = std::vector<GPoint16>;

// The closed figures of a cut path (a figure of one line through its points, as the cut makes).
std::vector<Ring> Rings(GPathGraphic& path) {
  std::vector<Ring> rings;
  for (uint32_t i = 0; i < path.Members().Children().Count(); ++i) {
    auto* figure = DynCast<GPathGraphic>(path.Members().Children().ObjectAt(i));
    EXPECT_NE(figure, nullptr);
    if (!figure) continue;
    EXPECT_EQ(figure->IsClosed(), 1);
    EXPECT_EQ(figure->Members().Children().Count(), 1u);
    auto* line = DynCast<GPolyLineGraphic>(figure->Members().Children().ObjectAt(0));
    EXPECT_NE(line, nullptr);
    if (!line) continue;
    Ring ring{*line->GetStartPoint()};
    for (uint32_t k = 0; k < line->GetPointCount(); ++k) ring.push_back(*line->GetPoint(k));
    rings.push_back(ring);
  }
  return rings;
}

// The turns the rings make about a point (not on an edge).
int Winding(const std::vector<Ring>& rings, double x, double y) {
  int w = 0;
  for (const Ring& r : rings) {
    for (size_t i = 0; i < r.size(); ++i) {
      const GPoint16 a = r[i], b = r[(i + 1) % r.size()];
      if ((a.y <= y) != (b.y <= y)) {
        const double cross = a.x + (y - a.y) * (b.x - a.x) / double(b.y - a.y);
        if (cross > x) w += b.y > a.y ? 1 : -1;
      }
    }
  }
  return w;
}

GPathGraphic* Figure(GGraphic* member, bool closed = true) {
  auto* figure = new GPathGraphic;
  figure->AddChild(member);
  figure->SetClosed(closed ? 1 : 0);
  return figure;
}

GPolyLineGraphic* Line(std::vector<GPoint16> points) {
  return new GPolyLineGraphic(GPointList::Copy(points.data(), uint32_t(points.size())));
}

// A square ring walked twice (winding 2 inside, even under the alternate rule) and a second
// square overlapping it walked the other way, across the area's right edge: every point of a
// grid inside the area keeps its winding number, and no ring point lies past the area.
TEST(PathCut, EveryPointInsideKeepsItsWindingNumber) {
  const GRect area{0, 0, 1000, 1000};
  std::unique_ptr<GPathGraphic> path(new GPathGraphic);
  path->AddChild(Figure(
      Line({{600, 100}, {1400, 100}, {1400, 500}, {600, 500}, {600, 100}, {1400, 100}, {1400, 500}, {600, 500}})));
  path->AddChild(Figure(Line({{800, 300}, {800, 900}, {1200, 900}, {1200, 300}})));
  std::vector<Ring> whole;
  whole.push_back({{600, 100}, {1400, 100}, {1400, 500}, {600, 500}, {600, 100}, {1400, 100}, {1400, 500}, {600, 500}});
  whole.push_back({{800, 300}, {800, 900}, {1200, 900}, {1200, 300}});
  GPathGraphic* cut = nullptr;
  ASSERT_EQ(CutPathToArea(*path, area, &cut), PathCut::kCut);
  std::unique_ptr<GPathGraphic> owned(cut);
  const std::vector<Ring> rings = Rings(*cut);
  ASSERT_EQ(rings.size(), 2u);
  for (const Ring& r : rings) {
    for (const GPoint16& p : r) {
      EXPECT_TRUE(p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom) << p.x << "," << p.y;
    }
  }
  for (double y = 50.5; y < 1000; y += 50) {
    for (double x = 550.5; x < 1000; x += 50) {
      EXPECT_EQ(Winding(rings, x, y), Winding(whole, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(Winding(whole, 900.5, 400.5), 1) << "the grid crosses both figures";
}

// Curves and an ellipse are flattened to within a quarter dot: a circle of radius 400 centred
// on the area's corner keeps a quarter whose far points are 400 from the centre; a Bezier
// bulging past the bottom edge is cut along it; a rectangle becomes its corners.
TEST(PathCut, CurvesAreFlattenedBeforeTheCut) {
  const GRect area{0, 0, 1000, 1000};
  {
    std::unique_ptr<GPathGraphic> path(new GPathGraphic);
    path->AddChild(new GEllipseGraphic(GRect{600, 600, 1400, 1400}, kArcClockwise));
    GPathGraphic* cut = nullptr;
    ASSERT_EQ(CutPathToArea(*path, area, &cut), PathCut::kCut);
    std::unique_ptr<GPathGraphic> owned(cut);
    const std::vector<Ring> rings = Rings(*cut);
    ASSERT_EQ(rings.size(), 1u);
    int corner = 0;
    for (const GPoint16& p : rings[0]) {
      EXPECT_LE(p.x, 1000);
      EXPECT_LE(p.y, 1000);
      if (p.x == 1000 && p.y == 1000) {
        ++corner;
        continue;
      }
      if (p.x == 1000 || p.y == 1000) continue;  // where the circle meets an edge
      EXPECT_NEAR(std::hypot(p.x - 1000.0, p.y - 1000.0), 400.0, 1.0) << p.x << "," << p.y;
    }
    EXPECT_EQ(corner, 1);
    EXPECT_EQ(Winding(rings, 800.5, 800.5), 1);
    EXPECT_EQ(Winding(rings, 620.5, 620.5), 0);
  }
  {
    // From (200, 800) to (600, 800), bulging down to y = 1100 (control points at 1200).
    const GPoint16 points[] = {{200, 800}, {200, 1200}, {600, 1200}, {600, 800}};
    auto* curve = new GPolyBezierGraphic(GPointList::Copy(points, 4));
    std::unique_ptr<GPathGraphic> path(new GPathGraphic);
    path->AddChild(Figure(curve));
    GPathGraphic* cut = nullptr;
    ASSERT_EQ(CutPathToArea(*path, area, &cut), PathCut::kCut);
    std::unique_ptr<GPathGraphic> owned(cut);
    const std::vector<Ring> rings = Rings(*cut);
    ASSERT_EQ(rings.size(), 1u);
    int16_t lowest = 0;
    for (const GPoint16& p : rings[0]) lowest = std::max(lowest, p.y);
    EXPECT_EQ(lowest, 1000);
    EXPECT_EQ(Winding(rings, 400.5, 990.5) != 0, true);
    // The curve at t = 0.1 is at (211.2, 908), running down at 216 across for 960 down: near
    // x = 210.5 at y = 905, where the cut follows it.
    EXPECT_NE(Winding(rings, 214, 905.5), 0);
    EXPECT_EQ(Winding(rings, 207, 905.5), 0);
  }
  {
    std::unique_ptr<GPathGraphic> path(new GPathGraphic);
    path->AddChild(new GRectangleGraphic(GRect{900, 900, 1100, 1100}));
    GPathGraphic* cut = nullptr;
    ASSERT_EQ(CutPathToArea(*path, area, &cut), PathCut::kCut);
    std::unique_ptr<GPathGraphic> owned(cut);
    const std::vector<Ring> rings = Rings(*cut);
    ASSERT_EQ(rings.size(), 1u);
    // The same corners in the same turning sense, from whichever one the cut starts at.
    const Ring expected{{900, 900}, {1000, 900}, {1000, 1000}, {900, 1000}};
    const Ring& got = rings[0];
    ASSERT_EQ(got.size(), expected.size());
    size_t start = 0;
    while (start < got.size() && (got[start].x != 900 || got[start].y != 900)) ++start;
    ASSERT_LT(start, got.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(got[(start + i) % got.size()].x, expected[i].x);
      EXPECT_EQ(got[(start + i) % got.size()].y, expected[i].y);
    }
  }
}

// A path inside needs no cut, one past the area (or only touching its edge) encloses nothing of
// it, and one holding a member that is no figure the cut knows is left to the printer's clip.
TEST(PathCut, WithinOutsideAndUnknownFigures) {
  const GRect area{0, 0, 1000, 1000};
  GPathGraphic* cut = nullptr;
  std::unique_ptr<GPathGraphic> within(new GPathGraphic);
  within->AddChild(Figure(Line({{10, 10}, {990, 10}, {500, 990}})));
  EXPECT_EQ(CutPathToArea(*within, area, &cut), PathCut::kWithin);
  EXPECT_EQ(cut, nullptr);
  std::unique_ptr<GPathGraphic> outside(new GPathGraphic);
  outside->AddChild(Figure(Line({{1010, 10}, {1990, 10}, {1500, 990}})));
  outside->AddChild(new GEllipseGraphic(GRect{-500, -500, -100, -100}, kArcClockwise));
  EXPECT_EQ(CutPathToArea(*outside, area, &cut), PathCut::kOutside);
  EXPECT_EQ(cut, nullptr);
  // A figure's run along the edge alone encloses nothing: it is dropped.
  std::unique_ptr<GPathGraphic> touching(new GPathGraphic);
  touching->AddChild(Figure(Line({{1000, 10}, {1990, 10}, {1000, 990}})));
  EXPECT_EQ(CutPathToArea(*touching, area, &cut), PathCut::kOutside);
  std::unique_ptr<GPathGraphic> arc(new GPathGraphic);
  arc->AddChild(Figure(Line({{10, 10}, {1990, 10}, {500, 990}})));
  arc->AddChild(new GGraphicComposite);
  EXPECT_EQ(CutPathToArea(*arc, area, &cut), PathCut::kUncuttable);
  EXPECT_EQ(cut, nullptr);
}

}  // namespace
