// Paths, brushes, pens and clips of the drawing calls as the commands the NT device sends.
#include "tests/winnt/gdi_fixture.h"

#include "engine/graphics/brush.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/rect_operations.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/win32k/eng_debug.h"
#include "winnt/cosmetic_dashes.h"
#include "winnt/escape_clip_chain.h"
#include "winnt/gdi_brush.h"
#include "winnt/gdi_clip.h"
#include "winnt/gdi_path.h"
#include "winnt/gdi_pen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

TRV_DEFINE_CLASS(GdiKeepingStage, GPeripheral);

namespace {

void ExpectRect(const GRect& r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST_F(GdiDrawTest, FourPointRectangleIsTheRectangleShapeWithItsBundle) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  // Both windings of the same rectangle.
  PathPtr clockwise = PolygonPath({{10, 20}, {110, 20}, {110, 220}, {10, 220}});
  PathPtr counter = PolygonPath({{110, 220}, {110, 20}, {10, 20}, {10, 220}});
  EXPECT_EQ(device_->FillPath(clockwise.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE), 1);
  EXPECT_EQ(device_->FillPath(counter.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    auto* rect = DynCast<GRectangleGraphic>(drawn[i]);
    ASSERT_NE(rect, nullptr) << i;
    ExpectRect(rect->GetBounds(), 10, 20, 110, 220);
    GGraphicBundle* bundle = BundleOf(rect);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(IsA<GClipToPage>(bundle->GetClip()));
    ASSERT_NE(bundle->GetBrush(), nullptr);
    auto* paint = DynCast<GColorPaint>(bundle->GetBrush()->GetPaint());
    ASSERT_NE(paint, nullptr);
    auto* colour = DynCast<GRGBColor>(paint->GetColor());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetRed() + colour->GetGreen() + colour->GetBlue(), 0);
    EXPECT_TRUE(IsA<GNoPen>(bundle->GetPen()));
    EXPECT_EQ(bundle->GetJoint(), nullptr);
    EXPECT_EQ(bundle->GetCap(), nullptr);
    ASSERT_NE(bundle->GetRasterOperation(), nullptr);
    EXPECT_EQ(bundle->GetRasterOperation()->GetRop(), 0xF0F0);  // R2_COPYPEN on both sides
    EXPECT_EQ(bundle->GetRasterOperation()->GetRopKind(), kRopForeBack);
    ASSERT_NE(bundle->GetFillMode(), nullptr);
    EXPECT_EQ(bundle->GetFillMode()->GetMode(), i == 0 ? kFillAlternate : kFillWinding);
  }
}

TEST_F(GdiDrawTest, OtherPathsAreSubPathsOfOnePath) {
  BrushPtr grey(EngHostCreateSolidBrush(0x808080));
  // A fifth, closing point makes it a polygon, no longer the rectangle shortcut.
  PathPtr five = PolygonPath({{10, 20}, {110, 20}, {110, 220}, {10, 220}, {10, 20}});
  EXPECT_EQ(device_->FillPath(five.get(), nullptr, grey.get(), nullptr, 0x0D0D, 0), 1);
  // Two figures, the second one a curve left open.
  PathPtr two = PolygonPath({{0, 0}, {50, 0}, {0, 50}});
  ASSERT_TRUE(PATHOBJ_bMoveTo(two.get(), POINTFIX{100 * 16, 100 * 16}));
  POINTFIX curve[3] = {{120 * 16, 80 * 16}, {140 * 16, 120 * 16}, {160 * 16, 100 * 16}};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(two.get(), curve, 3));
  EXPECT_EQ(device_->FillPath(two.get(), nullptr, grey.get(), nullptr, 0x0D0D, 0), 1);

  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  auto* polygon = DynCast<GPathGraphic>(drawn[0]);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(BundleOf(polygon)->GetFillMode(), nullptr) << "no fill option, no fill mode";
  auto* figure = DynCast<GPathGraphic>(polygon->MemberAt(0));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->IsClosed(), 1);

  auto* path = DynCast<GPathGraphic>(drawn[1]);
  ASSERT_NE(path, nullptr);
  auto* first = DynCast<GPathGraphic>(path->MemberAt(0));
  auto* second = DynCast<GPathGraphic>(path->MemberAt(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->IsClosed(), 1);
  EXPECT_EQ(second->IsClosed(), 0);
  auto* lines = DynCast<GPolyLineGraphic>(first->MemberAt(0));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->GetStartPoint()->x, 0);
  EXPECT_EQ(lines->GetPointCount(), 2u);
  auto* bezier = DynCast<GPolyBezierGraphic>(second->MemberAt(0));
  ASSERT_NE(bezier, nullptr);
  EXPECT_EQ(bezier->GetStartPoint()->x, 100);
  ASSERT_EQ(bezier->GetPointCount(), 3u);
  EXPECT_EQ(bezier->GetPoint(2)->x, 160);
}

// A figure reaching past the engine's 16-bit coordinates is cut before its points are narrowed:
// to the page (none in this fixture) widened by 1024 pixels and six pen widths (a cosmetic
// pen's one), so that what lies on the page keeps its edges.
TEST_F(GdiDrawTest, FiguresBeyondSixteenBitsAreCutKeepingTheirEdges) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr huge = PolygonPath({{-40000, 10}, {70000, 10}, {70000, 65546}, {-40000, 65546}});
  EXPECT_EQ(device_->FillPath(huge.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
  // A triangle whose far corner is held at (-32768, 32767) would lean its edges otherwise.
  PathPtr leaning = PolygonPath({{600, 300}, {700, 300}, {-40000, 40300}});
  EXPECT_EQ(device_->FillPath(leaning.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  auto* rect = DynCast<GRectangleGraphic>(drawn[0]);
  ASSERT_NE(rect, nullptr);
  ExpectRect(rect->GetBounds(), -1030, 10, 1029, 1029);

  auto* path = DynCast<GPathGraphic>(drawn[1]);
  ASSERT_NE(path, nullptr);
  auto* figure = DynCast<GPathGraphic>(path->MemberAt(0));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->IsClosed(), 1);
  auto* lines = DynCast<GPolyLineGraphic>(figure->MemberAt(0));
  ASSERT_NE(lines, nullptr);
  std::vector<std::pair<int, int>> points = {{lines->GetStartPoint()->x, lines->GetStartPoint()->y}};
  for (uint32_t i = 0; i < lines->GetPointCount(); ++i)
    points.push_back({lines->GetPoint(i)->x, lines->GetPoint(i)->y});
  std::sort(points.begin(), points.end());
  // The edges from (600, 300) and (700, 300) towards (-40000, 40300) meet the reach's bottom
  // (row 1029) at x = 600 - 729 x 40600 / 40000 = -139.9 and 700 - 729 x 40700 / 40000 = -41.8.
  const std::vector<std::pair<int, int>> expected = {{-140, 1029}, {-42, 1029}, {600, 300}, {700, 300}};
  EXPECT_EQ(points, expected);
}

// The figures of a path as lists of points in 28.4 units.
std::vector<std::vector<POINTFIX>> Figures(PATHOBJ* path) {
  std::vector<std::vector<POINTFIX>> figures;
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &record);
    if (record.count == 0) continue;
    if ((record.flags & PD_BEGINSUBPATH) || figures.empty()) figures.emplace_back();
    figures.back().insert(figures.back().end(), record.pptfx, record.pptfx + record.count);
  }
  return figures;
}

// A cosmetic styled line's attributes: the style in units, the state GDI passes.
struct CosmeticLine {
  std::vector<FLOAT_LONG> style;
  LINEATTRS line{};
  CosmeticLine(std::vector<LONG> units, LONG state, FLONG flags = 0) {
    for (LONG u : units) {
      FLOAT_LONG entry;
      entry.l = u;
      style.push_back(entry);
    }
    line.fl = LA_STYLED | flags;
    line.elWidth.l = 1;
    line.cstyle = ULONG(style.size());
    line.pstyle = style.data();
    line.elStyleState.l = state;
  }
};

// GDI steps a cosmetic style a pixel at a time along each line's major axis: with a unit of ten
// steps and one step a pixel, a dash of one unit covers ten columns of a level line and ten
// rows and columns of a 45-degree one (14.1 pixels long).  Each dash runs from its first pixel
// to the pixel after its last, turns with the figure through a vertex, and the style runs on
// through closing edges and into the next figure, from the state GDI passed to the state left.
TEST(CosmeticDashes, DashesFollowTheMajorAxisFromTheStyleState) {
  struct Case {
    const char* name;
    std::vector<std::vector<POINTL>> figures;  // pixels; a figure ending on its first point is closed
    std::vector<LONG> style;
    LONG stateIn;
    FLONG flags;
    std::vector<std::vector<POINTFIX>> dashes;  // 28.4
    LONG stateOut;
  };
  constexpr FIX P = 16;  // a pixel
  const Case cases[] = {
      {"level",
       {{{0, 0}, {50, 0}}},
       {1, 1},
       0,
       0,
       {{{0, 0}, {10 * P, 0}}, {{20 * P, 0}, {30 * P, 0}}, {{40 * P, 0}, {50 * P, 0}}},
       1 << 16},
      {"45 degrees",
       {{{0, 0}, {50, 50}}},
       {1, 1},
       0,
       0,
       {{{0, 0}, {10 * P, 10 * P}}, {{20 * P, 20 * P}, {30 * P, 30 * P}}, {{40 * P, 40 * P}, {50 * P, 50 * P}}},
       1 << 16},
      // x is the major axis: 35/60 of a pixel down for every column, cut to the 28.4 grid.
      {"30 degrees",
       {{{0, 0}, {60, 35}}},
       {1, 1},
       0,
       0,
       {{{0, 0}, {160, 93}}, {{320, 186}, {480, 280}}, {{640, 373}, {800, 466}}},
       0},
      {"upright, odd style", {{{0, 0}, {0, 45}}}, {2}, 0, 0, {{{0, 0}, {0, 20 * P}}, {{0, 40 * P}, {0, 45 * P}}}, 5},
      {"through a vertex",
       {{{0, 0}, {5, 0}, {5, 20}}},
       {1, 1},
       0,
       0,
       {{{0, 0}, {5 * P, 0}, {5 * P, 5 * P}}, {{5 * P, 15 * P}, {5 * P, 20 * P}}},
       5},
      // One unit and five steps in: five pixels of gap, then the dashes.
      {"from the state passed",
       {{{0, 0}, {30, 0}}},
       {1, 1},
       (1 << 16) | 5,
       0,
       {{{5 * P, 0}, {15 * P, 0}}, {{25 * P, 0}, {30 * P, 0}}},
       5},
      {"start gap", {{{0, 0}, {30, 0}}}, {1, 1}, 0, LA_STARTGAP, {{{10 * P, 0}, {20 * P, 0}}}, 1 << 16},
      // The closing edge is dashed too, and the second figure's dashes go on from where the
      // first figure's style left off, without joining its last dash.
      {"closed, then another figure",
       {{{0, 0}, {15, 0}, {15, 15}, {0, 0}}, {{100, 0}, {110, 0}}},
       {1, 1},
       0,
       0,
       {{{0, 0}, {10 * P, 0}},
        {{15 * P, 5 * P}, {15 * P, 15 * P}},
        {{5 * P, 5 * P}, {0, 0}},
        {{100 * P, 0}, {105 * P, 0}}},
       (1 << 16) | 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathPtr path(EngCreatePath());
    for (const std::vector<POINTL>& f : c.figures) {
      const bool closed = f.size() > 2 && f.back().x == f.front().x && f.back().y == f.front().y;
      ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{f[0].x * P, f[0].y * P}));
      std::vector<POINTFIX> rest;
      for (size_t i = 1; i < f.size() - (closed ? 1 : 0); ++i) rest.push_back({f[i].x * P, f[i].y * P});
      ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest.data(), ULONG(rest.size())));
      if (closed) {
        ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
      }
    }
    CosmeticLine line(c.style, c.stateIn, c.flags);
    bool failed = true;
    PathPtr dashes(CosmeticDashPath(path.get(), &line.line, CosmeticStyleSteps{1, 1, 10}, &failed));
    ASSERT_FALSE(failed);
    ASSERT_NE(dashes, nullptr);
    const std::vector<std::vector<POINTFIX>> got = Figures(dashes.get());
    ASSERT_EQ(got.size(), c.dashes.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), c.dashes[i].size()) << "dash " << i;
      for (size_t k = 0; k < got[i].size(); ++k) {
        EXPECT_EQ(got[i][k].x, c.dashes[i][k].x) << "dash " << i << ", point " << k;
        EXPECT_EQ(got[i][k].y, c.dashes[i][k].y) << "dash " << i << ", point " << k;
      }
    }
    EXPECT_EQ(line.line.elStyleState.l, c.stateOut);
  }
}

// The dashes of a path as lists of points, for comparing with hand-worked ones.
void ExpectDashes(PATHOBJ* dashes, const std::vector<std::vector<POINTFIX>>& expected) {
  ASSERT_NE(dashes, nullptr);
  const std::vector<std::vector<POINTFIX>> got = Figures(dashes);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), expected[i].size()) << "dash " << i;
    for (size_t k = 0; k < got[i].size(); ++k) {
      EXPECT_EQ(got[i][k].x, expected[i][k].x) << "dash " << i << ", point " << k;
      EXPECT_EQ(got[i][k].y, expected[i][k].y) << "dash " << i << ", point " << k;
    }
  }
}

// GDI flattens a curve before it steps a cosmetic style along it.  The curve (0, 0), (160, 8),
// (320, 8), (480, 0) in 28.4 bends by 8 (its second differences), so it takes
// ceil(sqrt(8 x 0.75 / 4)) = 2 pieces, meeting at t = 1/2: (3/8 x 160 + 3/8 x 320 + 1/8 x 480,
// 3/8 x 8 + 3/8 x 8) = (240, 6).  Each piece is 15 pixels along x: the first dash takes the first
// ten pixels, to (160, 6 x 160 / 240 = 4); five pixels of gap end at x = 320 on the second piece
// (y = 6 - 6 x 80 / 240 = 4), and the second dash runs to the curve's end.
TEST(CosmeticDashes, ACurveIsDashedAlongThePiecesGdiFlattensItInto) {
  PathPtr curve(EngCreatePath());
  ASSERT_TRUE(PATHOBJ_bMoveTo(curve.get(), POINTFIX{0, 0}));
  const POINTFIX control[3] = {{160, 8}, {320, 8}, {480, 0}};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(curve.get(), const_cast<POINTFIX*>(control), 3));
  CosmeticLine line({1, 1}, 0);
  bool failed = true;
  PathPtr dashes(CosmeticDashPath(curve.get(), &line.line, CosmeticStyleSteps{1, 1, 10}, &failed));
  ASSERT_FALSE(failed);
  ExpectDashes(dashes.get(), {{{0, 0}, {160, 4}}, {{320, 4}, {480, 0}}});
  // 30 steps: a period and a half.
  EXPECT_EQ(line.line.elStyleState.l, 1 << 16);
}

// A level line from a million pixels to the left: pixel i (x = -1,000,000 + i) is dashed while
// i / 10 is even.  Within the window from x = -45 (the middle of a gap) the dashes are those of
// x = -40 + 20k to -30 + 20k, the last from 80 to 90 before the gap to the end at 100; the style
// leaves 1,000,100 steps on, a whole number of periods.  Only the window's dashes are laid.
TEST(CosmeticDashes, AFarLineIsDashedWithinTheWindowFromWhereItStarts) {
  constexpr FIX P = 16;
  PathPtr far = PolygonPath({{-1000000, 5}, {100, 5}}, false);
  CosmeticLine line({1, 1}, 0);
  bool failed = true;
  PathPtr dashes(
      CosmeticDashPath(far.get(), &line.line, CosmeticStyleSteps{1, 1, 10}, RECTL{-45, -45, 200, 200}, &failed));
  ASSERT_FALSE(failed);
  std::vector<std::vector<POINTFIX>> expected;
  for (int x = -40; x < 100; x += 20) expected.push_back({{x * P, 5 * P}, {(x + 10) * P, 5 * P}});
  ExpectDashes(dashes.get(), expected);
  EXPECT_EQ(line.line.elStyleState.l, 0);
  // The same line going the other way, from x = 100 to the far end: its first dash covers
  // x = 100 down to 90 (pixel i at x = 100 - i), and a window from x = -55 stops the walk in the
  // gap from -50 to -60.
  PathPtr back = PolygonPath({{100, 5}, {-1000000, 5}}, false);
  CosmeticLine again({1, 1}, 0);
  dashes.reset(
      CosmeticDashPath(back.get(), &again.line, CosmeticStyleSteps{1, 1, 10}, RECTL{-55, -45, 200, 200}, &failed));
  ASSERT_FALSE(failed);
  expected.clear();
  for (int x = 100; x > -45; x -= 20) expected.push_back({{x * P, 5 * P}, {(x - 10) * P, 5 * P}});
  ExpectDashes(dashes.get(), expected);
  EXPECT_EQ(again.line.elStyleState.l, 0);
}

// A style of zeros (a solid line) and geometric or alternate pens are left to the pen's own
// dashes.
TEST(CosmeticDashes, SolidStylesAndOtherPensAreNotCut) {
  PathPtr level = PolygonPath({{0, 0}, {40, 0}}, false);
  bool failed = true;
  CosmeticLine dashed({1, 1}, 0);
  CosmeticLine zeros({0, 0}, 0);
  EXPECT_EQ(CosmeticDashPath(level.get(), &zeros.line, CosmeticStyleSteps{1, 1, 10}, &failed), nullptr);
  EXPECT_FALSE(failed);
  CosmeticLine geometric({1, 1}, 0, LA_GEOMETRIC);
  EXPECT_FALSE(IsCosmeticStyled(&geometric.line));
  CosmeticLine alternate({1, 1}, 0, LA_ALTERNATE);
  EXPECT_FALSE(IsCosmeticStyled(&alternate.line));
  EXPECT_TRUE(IsCosmeticStyled(&dashed.line));
}

// The reach of a 300-dpi Letter page widened by 1,030 pixels, as the device cuts to.
const RECTL kLetterReach = {-1030, -1030, 2550 + 1030, 3300 + 1030};

TEST(GdiPathCut, AHugeCurveIsFlattenedWithinAPixelOnThePage) {
  // x runs evenly along the curve across nearly all of the 28.4 range (control points at
  // thirds); y is a parabola of it bending by 2,000 pixels per 134 million.  Cut into 4,096 even
  // pieces the chord over the page would stray 8 pixels from it.
  const double k = 134000000.0, centre = 1200 + k / 4096;
  const double x[4] = {centre - k, centre - k / 3, centre + k / 3, centre + k};
  const double y[4] = {k, -k / 3 + 2000, -k / 3 + 2000, k};
  PathPtr path(EngCreatePath());
  ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{FIX(x[0] * 16), FIX(y[0] * 16)}));
  POINTFIX controls[3];
  for (int i = 1; i < 4; ++i) controls[i - 1] = POINTFIX{FIX(x[i] * 16), FIX(y[i] * 16)};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path.get(), controls, 3));
  bool failed = true;
  PathPtr cut(PathWithinReach(path.get(), kLetterReach, &failed));
  ASSERT_FALSE(failed);
  ASSERT_NE(cut, nullptr);
  const std::vector<std::vector<POINTFIX>> figures = Figures(cut.get());
  ASSERT_EQ(figures.size(), 1u);
  const std::vector<POINTFIX>& points = figures[0];
  // Few points: only the part near the page is cut finely.
  EXPECT_LT(points.size(), 400u);
  auto bezier = [](const double* v, double t) {
    const double u = 1 - t;
    return u * u * u * v[0] + 3 * u * u * t * v[1] + 3 * u * t * t * v[2] + t * t * t * v[3];
  };
  // Across the page, where the cut path crosses each column against where the curve does.
  for (int column = 0; column <= 2500; column += 50) {
    SCOPED_TRACE("column " + std::to_string(column));
    double low = 0, high = 1;
    for (int i = 0; i < 100; ++i) {
      const double mid = (low + high) / 2;
      (bezier(x, mid) < column ? low : high) = mid;
    }
    const double wanted = bezier(y, low);
    bool found = false;
    for (size_t i = 1; i < points.size() && !found; ++i) {
      const double x0 = points[i - 1].x / 16.0, x1 = points[i].x / 16.0;
      if (x0 > column || x1 < column || x0 == x1 || std::fabs(points[i].y / 16.0 - wanted) > 500) continue;
      const double at = points[i - 1].y / 16.0 + (points[i].y - points[i - 1].y) / 16.0 * (column - x0) / (x1 - x0);
      EXPECT_NEAR(at, wanted, 0.5);
      found = true;
    }
    EXPECT_TRUE(found);
  }
}

TEST(GdiPathCut, DashesKeepTheirPlaceWhereTheCutPathComesBackOnThePage) {
  // An open figure from the page far out to the left and back; a pen whose dashes repeat every
  // 36 pixels walks the cut path as it walked the whole one: wherever it comes onto the page
  // its walk has gone as far, to within whole periods.
  const std::vector<POINTL> drawn = {{-40000, 100}, {300, 100}, {-50000, 900}, {400, 1700}, {-45000, 1800}};
  PathPtr path = PolygonPath(drawn, false);
  bool failed = true;
  PathPtr cut(PathWithinReach(path.get(), kLetterReach, &failed, 36));
  ASSERT_FALSE(failed);
  ASSERT_NE(cut, nullptr);
  const std::vector<std::vector<POINTFIX>> figures = Figures(cut.get());
  ASSERT_EQ(figures.size(), 1u);
  // The page's points of the whole figure and how far along it each lies.
  std::vector<std::pair<POINTL, double>> along;
  double length = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (i > 0) length += std::hypot(double(drawn[i].x - drawn[i - 1].x), double(drawn[i].y - drawn[i - 1].y));
    along.push_back({drawn[i], length});
  }
  double walked = 0;
  int checked = 0;
  const std::vector<POINTFIX>& points = figures[0];
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) walked += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y) / 16.0;
    for (const auto& [point, distance] : along) {
      if (points[i].x != point.x * 16 || points[i].y != point.y * 16) continue;
      const double off = std::fmod(walked - distance, 36.0);
      EXPECT_NEAR(std::min(std::fabs(off), 36 - std::fabs(off)), 0, 0.25) << point.x << "," << point.y;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2) << "the two corners on the page";
  // A curve from far off the page onto it: the walk on the page has gone as far as the curve is
  // long, counted off the page as well.
  PathPtr curved(EngCreatePath());
  ASSERT_TRUE(PATHOBJ_bMoveTo(curved.get(), POINTFIX{-40000 * 16, 500 * 16}));
  POINTFIX controls[4] = {
      {-30000 * 16, -20000 * 16}, {-10000 * 16, 20000 * 16}, {300 * 16, 500 * 16}, {300 * 16, 900 * 16}};
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(curved.get(), controls, 3));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(curved.get(), controls + 3, 1));
  PathPtr curvedCut(PathWithinReach(curved.get(), kLetterReach, &failed, 36));
  ASSERT_NE(curvedCut, nullptr);
  double curveLength = 0;
  {
    const double x[4] = {-40000, -30000, -10000, 300}, y[4] = {500, -20000, 20000, 500};
    auto at = [](const double* v, double t) {
      const double u = 1 - t;
      return u * u * u * v[0] + 3 * u * u * t * v[1] + 3 * u * t * t * v[2] + t * t * t * v[3];
    };
    constexpr int kSteps = 200000;
    for (int i = 1; i <= kSteps; ++i) {
      const double t0 = double(i - 1) / kSteps, t1 = double(i) / kSteps;
      curveLength += std::hypot(at(x, t1) - at(x, t0), at(y, t1) - at(y, t0));
    }
  }
  const std::vector<POINTFIX> curvedPoints = Figures(curvedCut.get())[0];
  double curvedWalk = 0;
  bool reached = false;
  for (size_t i = 1; i < curvedPoints.size() && !reached; ++i) {
    curvedWalk +=
        std::hypot(curvedPoints[i].x - curvedPoints[i - 1].x, curvedPoints[i].y - curvedPoints[i - 1].y) / 16.0;
    reached = curvedPoints[i].x == 300 * 16 && curvedPoints[i].y == 500 * 16;
  }
  ASSERT_TRUE(reached);
  const double curvedOff = std::fmod(curvedWalk - curveLength, 36.0);
  EXPECT_NEAR(std::min(std::fabs(curvedOff), 36 - std::fabs(curvedOff)), 0, 0.5);

  // Without a period the cut path is as before: no walk back and forth.
  PathPtr plain(PathWithinReach(path.get(), kLetterReach, &failed));
  ASSERT_NE(plain, nullptr);
  EXPECT_LT(Figures(plain.get())[0].size(), points.size());
}

// The cut path reaches the generators in whole pixels (its 28.4 points shifted right by four):
// walked in those pixels, a dashed pen still comes onto the page where it came on the whole
// figure, to within half a pixel, and so does the edge that closes a figure from a far vertex,
// whether the figure is closed by repeating its first point or left to the close.
TEST(GdiPathCut, DashesKeepTheirPlaceInTheWholePixelsTheCutPathIsSentIn) {
  struct Case {
    const char* name;
    std::vector<POINTL> points;
    bool closed;
    double period;
  };
  const Case cases[] = {
      {"open, out to the left and back",
       {{-40000, 100}, {300, 100}, {-50000, 900}, {400, 1700}, {-45000, 1800}},
       false,
       36},
      {"closed from a vertex far right", {{600, 500}, {600, 780}, {40000, 640}}, true, 120},
      {"closed from a vertex far left", {{2150, 820}, {2150, 1100}, {-40000, 960}}, true, 120},
      {"closed by repeating the first point", {{600, 500}, {600, 780}, {40000, 640}, {600, 500}}, true, 120},
      {"closed from a vertex far below, odd period", {{700, 300}, {1300, 310}, {1000, 47000}}, true, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathPtr path = PolygonPath(c.points, c.closed);
    bool failed = true;
    PathPtr cut(PathWithinReach(path.get(), kLetterReach, &failed, c.period));
    ASSERT_FALSE(failed);
    ASSERT_NE(cut, nullptr);
    const std::vector<std::vector<POINTFIX>> figures = Figures(cut.get());
    ASSERT_EQ(figures.size(), 1u);
    // The points as the generators get them, the close drawn back to the first.
    std::vector<POINTL> sent;
    for (const POINTFIX& p : figures[0]) sent.push_back({p.x >> 4, p.y >> 4});
    if (c.closed) sent.push_back(sent.front());
    // How far along the whole figure each of its points on the page lies (the first one again
    // at the figure's end when it is closed).
    std::vector<POINTL> whole = c.points;
    if (c.closed && (whole.back().x != whole.front().x || whole.back().y != whole.front().y))
      whole.push_back(whole.front());
    std::vector<std::pair<POINTL, double>> along;
    double length = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (i > 0) length += std::hypot(double(whole[i].x - whole[i - 1].x), double(whole[i].y - whole[i - 1].y));
      const POINTL& p = whole[i];
      if (p.x >= 0 && p.x < 2550 && p.y >= 0 && p.y < 3300) along.push_back({p, length});
    }
    double walked = 0;
    int checked = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      if (i > 0) walked += std::hypot(double(sent[i].x - sent[i - 1].x), double(sent[i].y - sent[i - 1].y));
      // The first point of a closed figure is left at 0 and reached again at the whole length:
      // the nearer of its distances is held.
      double nearest = -1;
      for (const auto& [point, distance] : along) {
        if (sent[i].x != point.x || sent[i].y != point.y) continue;
        const double off = std::fmod(std::fabs(walked - distance), c.period);
        const double phase = std::min(off, c.period - off);
        if (nearest < 0 || phase < nearest) nearest = phase;
      }
      if (nearest < 0) continue;
      EXPECT_NEAR(nearest, 0, 0.5) << sent[i].x << "," << sent[i].y << " walked " << walked;
      ++checked;
    }
    EXPECT_GE(checked, 2);
  }
}

TEST_F(GdiDrawTest, ClipsByComplexity) {
  std::vector<RECTL> many;
  for (LONG i = 0; i < 101; ++i) many.push_back(RECTL{0, i * 4, 10 + i, i * 4 + 2});
  ClipPtr clip101 = GdiRegion(many);
  many.pop_back();
  ClipPtr clip100 = GdiRegion(many);
  ClipPtr single = GdiRegion({{20, 10, 40, 30}});
  single->rclBounds = RECTL{40, 30, 20, 10};  // corners given the other way round

  std::unique_ptr<GClip> pathClip(MakeGdiClip(clip101.get(), 1));
  ASSERT_TRUE(IsA<GClipToPath>(pathClip.get()));
  EXPECT_EQ(pathClip->GetKey(), 177);
  std::unique_ptr<GClip> list(MakeGdiClip(clip100.get(), 1));
  auto* rectangles = DynCast<GClipToRectangle>(list.get());
  ASSERT_NE(rectangles, nullptr);
  ASSERT_EQ(rectangles->Count(), 100u);
  GRect last;
  rectangles->GetRectangle(last, 99);
  ExpectRect(last, 0, 396, 109, 398);
  // Without the device taking complex clips, the list is never cut short.
  std::unique_ptr<GClip> unlimited(MakeGdiClip(clip101.get(), 0));
  ASSERT_TRUE(IsA<GClipToRectangle>(unlimited.get()));
  EXPECT_EQ(static_cast<GClipToRectangle*>(unlimited.get())->Count(), 101u);
  std::unique_ptr<GClip> one(MakeGdiClip(single.get(), 0));
  ASSERT_TRUE(IsA<GClipToRectangle>(one.get()));
  GRect bounds;
  ASSERT_TRUE(one->GetBounds(bounds));
  ExpectRect(bounds, 20, 10, 40, 30);
  std::unique_ptr<GClip> page(MakeGdiClip(nullptr, 1));
  EXPECT_TRUE(IsA<GClipToPage>(page.get()));
}

// Text sent from a later band comes in the band's coordinates: its clip moves onto the page by
// the band's origin, whatever form the clip takes.
TEST_F(GdiDrawTest, ClipsMoveByTheShiftOfALaterBand) {
  const POINTL shift = {3, 2192};
  ClipPtr single = GdiRegion({{20, 10, 40, 30}});
  ClipPtr two = GdiRegion({{10, 10, 50, 20}, {10, 20, 30, 40}});
  std::unique_ptr<GClip> one(MakeGdiClip(single.get(), 0, shift));
  ASSERT_TRUE(IsA<GClipToRectangle>(one.get()));
  GRect bounds;
  ASSERT_TRUE(one->GetBounds(bounds));
  ExpectRect(bounds, 23, 2202, 43, 2222);
  std::unique_ptr<GClip> list(MakeGdiClip(two.get(), 0, shift));
  auto* rectangles = DynCast<GClipToRectangle>(list.get());
  ASSERT_NE(rectangles, nullptr);
  ASSERT_EQ(rectangles->Count(), 2u);
  GRect first, second;
  rectangles->GetRectangle(first, 0);
  rectangles->GetRectangle(second, 1);
  ExpectRect(first, 13, 2202, 53, 2212);
  ExpectRect(second, 13, 2212, 33, 2232);
  std::unique_ptr<GClip> outline(MakeGdiPathClip(two.get(), shift));
  ASSERT_TRUE(IsA<GClipToPath>(outline.get()));
  ASSERT_TRUE(outline->GetBounds(bounds));
  ExpectRect(bounds, 13, 2202, 53, 2232);
  // Without a shift the clip stays where GDI gave it.
  std::unique_ptr<GClip> still(MakeGdiClip(single.get(), 0));
  ASSERT_TRUE(still->GetBounds(bounds));
  ExpectRect(bounds, 20, 10, 40, 30);
}

TEST_F(GdiDrawTest, PaintFillsTheRegionOutlineUnderThePage) {
  BrushPtr grey(EngHostCreateSolidBrush(0x404040));
  ClipPtr region = GdiRegion({{10, 10, 50, 20}, {10, 20, 30, 40}});
  EXPECT_EQ(device_->Paint(region.get(), grey.get(), nullptr, 0x0D0D), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  auto* path = DynCast<GPathGraphic>(drawn[0]);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(IsA<GClipToPage>(BundleOf(path)->GetClip()));
  EXPECT_EQ(path->GetBounds().right, 50);
  EXPECT_EQ(path->GetBounds().bottom, 40);
}

TEST_F(GdiDrawTest, StrokeCarriesPenJoinAndCap) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr line = PolygonPath({{0, 0}, {100, 50}}, false);
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iJoin = JOIN_MITER;
  la.iEndCap = ENDCAP_ROUND;
  la.elWidth.e = 0.4f;
  la.eMiterLimit = 4.0f;
  EXPECT_EQ(device_->StrokePath(line.get(), nullptr, nullptr, black.get(), nullptr, &la, 0x0D0D), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  GGraphicBundle* bundle = BundleOf(drawn[0]);
  ASSERT_TRUE(IsA<GPen>(bundle->GetPen()));
  EXPECT_EQ(bundle->GetPen()->GetWidth(), 1) << "a width below one dot is one dot";
  EXPECT_TRUE(IsA<GNoBrush>(bundle->GetBrush()));
  auto* miter = DynCast<GMiterJoint>(bundle->GetJoint());
  ASSERT_NE(miter, nullptr);
  EXPECT_EQ(miter->GetMiterLimit().ToFloat(), 4.0f);
  ASSERT_NE(bundle->GetCap(), nullptr);
  EXPECT_EQ(bundle->GetCap()->GetStyle(), kCapRound);
}

struct DashCase {
  FLONG fl;
  std::vector<LONG> style;
  std::vector<int16_t> dashes;
  int16_t offset;
};

TEST(GdiPen, CosmeticDashesAt600DpiWithTheStartGap) {
  GColorPaint* paint = new GColorPaint(new GRGBColor(0, 0, 0, 255));
  GCountedHandle held(paint);  // the pens share the paint
  const DashCase cases[] = {
      // A style unit is as long as GDI's own drawing makes it: 600 / 25 = 24 pixels.
      {LA_STYLED, {3, 1, 2}, {72, 24, 48}, 0},
      {LA_STYLED | LA_STARTGAP, {3, 1, 2}, {48, 72, 24}, 48},
      {LA_ALTERNATE, {}, {1}, 0},
  };
  for (const DashCase& c : cases) {
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < style.size(); ++i) style[i].l = c.style[i];
    LINEATTRS la{};
    la.fl = c.fl;
    la.cstyle = ULONG(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    la.elWidth.l = 1;
    std::unique_ptr<GPen> pen(MakeGdiPen(paint, &la, 600, 600));
    auto* dashed = DynCast<GDashedPen>(pen.get());
    ASSERT_NE(dashed, nullptr) << c.fl;
    ASSERT_EQ(dashed->GetDashCount(), int32_t(c.dashes.size()));
    for (size_t i = 0; i < c.dashes.size(); ++i) EXPECT_EQ(dashed->GetDashes()[i], c.dashes[i]) << c.fl << " " << i;
    EXPECT_EQ(dashed->GetDashOffset(), c.offset);
    EXPECT_EQ(dashed->GetWidth(), 1);
  }
}

TEST(GdiPen, GeometricDashesAreLimited) {
  GColorPaint* paint = new GColorPaint(new GRGBColor(0, 0, 0, 255));
  GCountedHandle held(paint);
  FLOAT_LONG style[2];
  style[0].e = 100000.0f;
  style[1].e = 7.9f;
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC | LA_STARTGAP;
  la.cstyle = 2;
  la.pstyle = style;
  la.elWidth.e = 40000.0f;
  std::unique_ptr<GPen> pen(MakeGdiPen(paint, &la, 600, 600));
  auto* dashed = DynCast<GDashedPen>(pen.get());
  ASSERT_NE(dashed, nullptr);
  EXPECT_EQ(dashed->GetWidth(), 0x7FFF);
  EXPECT_EQ(dashed->GetDashes()[0], 7);
  EXPECT_EQ(dashed->GetDashes()[1], 0x7FFF);
  EXPECT_EQ(dashed->GetDashOffset(), 7);
}

}  // namespace

namespace {

TEST_F(GdiDrawTest, InsideAPathBracketFiguresJoinTheOpenPath) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  ASSERT_EQ(device_->BeginPath(), 1);
  GPathGraphic* open = device_->GetOpenPath();
  ASSERT_NE(open, nullptr);
  PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE), 1);
  EXPECT_EQ(stage_->seen, 0) << "nothing is sent inside a bracket";
  auto* member = DynCast<GRectangleGraphic>(open->MemberAt(0));
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->GetAttributesPointer(), nullptr) << "the bracket's figures carry no bundle";
}

TEST_F(GdiDrawTest, WatermarkFillsWithItsGreyPatternWhateverTheBrush) {
  device_->SetWatermarkMode(1);
  device_->SetWatermarkColorValue(0x00C0C0C0);
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  GGraphicBundle* bundle = BundleOf(drawn[0]);
  auto* paint = DynCast<GRasterPaint>(bundle->GetBrush()->GetPaint());
  ASSERT_NE(paint, nullptr);
  GBitmap pattern = paint->GetBitmap();
  EXPECT_EQ(pattern.GetBounds().right, 16);
  EXPECT_EQ(pattern.GetBounds().bottom, 16);
  // The one-bit grey pattern of 192, level 63: of row 0's thresholds 205 255 228 171 54 4 28 82
  // (and 203 255 226 169 52 3 25 81) only 54, 4 and 28 (52, 3 and 25) take the ink.
  ASSERT_EQ(pattern.GetBitsPerPixel(), 1);
  ASSERT_EQ(pattern.GetDataSize(), 32u);
  EXPECT_EQ(pattern.GetData()[0], 0xF1);
  EXPECT_EQ(pattern.GetData()[1], 0xF1);
  // Without a generator the ROP2 table is the device's own: pattern copy, 0xA0 in the background.
  EXPECT_EQ(bundle->GetRasterOperation()->GetRop(), 0xA0F0);
}

// The watermark colour is a COLORREF: red in its low byte.  A full channel keeps its colour in
// the pattern's ink.
TEST_F(GdiDrawTest, WatermarkPatternTakesTheColourOfItsColorref) {
  device_->SetWatermarkMode(1);
  device_->SetWatermarkColorValue(0x000000FF);
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  auto* paint = DynCast<GRasterPaint>(BundleOf(drawn[0])->GetBrush()->GetPaint());
  ASSERT_NE(paint, nullptr);
  GBitmap pattern = paint->GetBitmap();
  ASSERT_EQ(pattern.GetDataSize(), 32u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pattern.GetData()), 32), std::string(32, '\0'));
  const GRGBColor* ink = DynCast<GRGBColor>(pattern.GetPalette()->At(0));
  ASSERT_NE(ink, nullptr);
  EXPECT_EQ(ink->GetRed(), 255);
  EXPECT_EQ(ink->GetGreen(), 0);
  EXPECT_EQ(ink->GetBlue(), 0);
}

TEST_F(GdiDrawTest, FailedCommandFailsTheJob) {
  stage_->failWith = 3;
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), -1);
  EXPECT_EQ(device_->GetJobState(), kJobFailed);
  // A failed job takes no more drawing: the call is refused with the failed job's error.
  EngSetLastError(0);
  EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 0);
  EXPECT_EQ(EngGetLastError(), ERROR_INVALID_PRINTER_STATE);
}

// No realisation hook: the hatch brush has no realised record, so the device has no paint for
// it.  Nothing of such a drawing would print: each call is refused with ERROR_NOT_SUPPORTED.
TEST_F(GdiDrawTest, ABrushTheDeviceCannotRealiseIsRefusedWithAnError) {
  BrushPtr hatch(EngHostCreateHatchBrush(HS_CROSS, 0, 0xFFFFFF, nullptr));
  PathPtr triangle = PolygonPath({{0, 0}, {100, 0}, {50, 80}});
  LINEATTRS line{};
  line.elWidth.l = 1;
  RECTL target{0, 0, 50, 50};
  EngSetLastError(0);
  EXPECT_EQ(device_->FillPath(triangle.get(), nullptr, hatch.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE), 0);
  EXPECT_EQ(EngGetLastError(), ERROR_NOT_SUPPORTED);
  EngSetLastError(0);
  EXPECT_EQ(device_->StrokePath(triangle.get(), nullptr, nullptr, hatch.get(), nullptr, &line, 0x0D0D), 0);
  EXPECT_EQ(EngGetLastError(), ERROR_NOT_SUPPORTED);
  EngSetLastError(0);
  EXPECT_FALSE(
      device_->BitBlt(nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, hatch.get(), nullptr, 0xF0F0));
  EXPECT_EQ(EngGetLastError(), ERROR_NOT_SUPPORTED);
  // A blit whose raster operation does not read the brush does not need it.
  EXPECT_TRUE(
      device_->BitBlt(nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, hatch.get(), nullptr, 0x0000));
  EXPECT_EQ(Drawn().size(), 1u);
  EXPECT_NE(device_->GetJobState(), kJobFailed);
}

// A drawing the clip hides entirely is done: it answers drawn and sends nothing.  A wide pen
// reaches beyond the path's own bounds.
TEST_F(GdiDrawTest, ADrawingClippedAwayEntirelyAnswersDrawnAndSendsNothing) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr square = PolygonPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  ClipPtr empty = GdiRegion({});
  ClipPtr elsewhere = GdiRegion({{500, 500, 600, 600}, {600, 600, 700, 700}});
  ClipPtr beside = GdiRegion({{105, 0, 200, 100}});
  RECTL target{0, 0, 100, 100};
  for (CLIPOBJ* clip : {empty.get(), elsewhere.get(), beside.get()}) {
    EXPECT_EQ(device_->FillPath(square.get(), clip, black.get(), nullptr, 0x0D0D, FP_ALTERNATEMODE), 1);
    EXPECT_TRUE(
        device_->BitBlt(nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, black.get(), nullptr, 0xF0F0));
  }
  EXPECT_EQ(stage_->seen, 0);
  LINEATTRS wide{};
  wide.fl = LA_GEOMETRIC;
  wide.elWidth.e = 20.0f;
  EXPECT_EQ(device_->StrokePath(square.get(), beside.get(), nullptr, black.get(), nullptr, &wide, 0x0D0D), 1);
  EXPECT_EQ(stage_->seen, 1);
}

TEST_F(GdiDrawTest, DrawingOutsideAPageIsRefusedWithAnErrorAndSendsNothing) {
  constexpr ULONG kOutOfOrder = 31;  // ERROR_GEN_FAILURE, the error of status 401
  device_->SetInPage(0);
  BrushPtr black(EngHostCreateSolidBrush(0));
  PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EngSetLastError(0);
  EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 0);
  EXPECT_EQ(EngGetLastError(), kOutOfOrder);
  RECTL target{0, 0, 5, 5};
  EngSetLastError(0);
  EXPECT_FALSE(device_->BitBlt(nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(EngGetLastError(), kOutOfOrder);
  EngSetLastError(0);
  EXPECT_FALSE(device_->TextOut(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(EngGetLastError(), kOutOfOrder);
  EXPECT_EQ(stage_->seen, 0);
}

}  // namespace

namespace {

// The escapes' clip path clips a drawing within GDI's own clip: the drawing goes out under a
// new clip, GDI's rectangle and then the triangle, uncut, and the escapes' clip stays as it was.
TEST_F(GdiDrawTest, EscapeClipPathGoesWithinGdisClip) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  const int16_t close = 2;
  ASSERT_EQ(device_->BeginPath(), 1);
  PathPtr triangle = PolygonPath({{0, 0}, {100, 0}, {50, 80}});
  EXPECT_EQ(device_->FillPath(triangle.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
  EXPECT_EQ(device_->EndPath(&close), 0);
  ASSERT_EQ(device_->SetClipPath(1, 2), 1);
  GAttribute* escapeClip = device_->GetClipAttribute();
  ASSERT_TRUE(IsA<GClipToPath>(escapeClip));
  std::unique_ptr<MPersistentObject> before(escapeClip->DeepCopy());

  ClipPtr region = GdiRegion({{10, 10, 20, 20}});
  PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(device_->FillPath(rect.get(), region.get(), black.get(), nullptr, 0x0D0D, 0), 1);
  std::vector<GGraphic*> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  auto* clip = DynCast<GClipWithin>(BundleOf(drawn[0])->GetClip());
  ASSERT_TRUE(clip);
  EXPECT_NE(static_cast<GAttribute*>(clip), escapeClip);
  EXPECT_EQ(clip->GetClipRegion(), kClipInside);
  ASSERT_EQ(clip->GetOuterCount(), 1u);
  const auto* gdi = DynCast<GClipToRectangle>(clip->GetOuter(0));
  ASSERT_TRUE(gdi);
  ASSERT_EQ(gdi->GetRectangles().size(), 1u);
  EXPECT_TRUE(SameRect(gdi->GetRectangles()[0], GRect{10, 10, 20, 20}));
  // The triangle goes whole: the printer cuts it to the rectangle.
  GRect bounds;
  ASSERT_TRUE(clip->GetPath() && clip->GetPath()->GetBounds().right == 100);
  ASSERT_TRUE(clip->GetBounds(bounds));
  EXPECT_TRUE(SameRect(bounds, GRect{10, 10, 20, 20}));
  EXPECT_TRUE(escapeClip->IsEqualTo(before.get())) << "the escapes' clip is kept for the next drawing";
}

// The escapes' clips in force and the lists the saves kept share their links: a save keeps the
// list as it stands and a restore takes it back, and lists far longer than a stack of calls
// goes are let go of without running off it.
TEST(EscapeClipChainTest, SavesShareTheListsAndLetGoOfLongOnes) {
  std::vector<GCountedHandle> clips;
  for (int i = 0; i < 3; ++i) clips.emplace_back(new GClipToPage);
  const EscapeClipChain none;
  const EscapeClipChain two = none.With(clips[0]).With(clips[1]);
  const EscapeClipChain three = two.With(clips[2]);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(two.GetLength(), 2u);
  const std::vector<GCountedHandle> oldestFirst = three.OldestFirst();
  ASSERT_EQ(oldestFirst.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(oldestFirst[i].Get(), clips[i].Get()) << i;
  EXPECT_EQ(two.OldestFirst().size(), 2u) << "a longer list leaves the shorter as it was";

  EscapeClipSaves saves;
  saves.Push(two);
  saves.Push(three);
  EXPECT_EQ(saves.GetDepth(), 2u);
  EXPECT_EQ(saves.Pop().GetLength(), 3u);
  saves.Push(none);
  saves.KeepDepth(1);
  EXPECT_EQ(saves.GetDepth(), 1u);
  EXPECT_EQ(saves.Pop().GetLength(), 2u);
  EXPECT_TRUE(saves.Pop().IsEmpty()) << "nothing kept: an empty list";

  EscapeClipChain deep;
  EscapeClipSaves deepSaves;
  for (int i = 0; i < 300000; ++i) {
    deep = deep.With(clips[size_t(i % 3)]);
    deepSaves.Push(deep);
  }
  EXPECT_EQ(deep.GetLength(), 300000u);
  EXPECT_EQ(deepSaves.GetDepth(), 300000u);
  deepSaves.KeepDepth(10);
  EXPECT_EQ(deepSaves.Pop().GetLength(), 10u);
  deep = EscapeClipChain();
  deepSaves = EscapeClipSaves();
}

// A clip escape clips within the escapes' clip before it until a restore, as the printer's clip
// does: the second path, which reaches past the first, goes out cut to both; after the restore
// the drawing keeps to the first alone.
TEST_F(GdiDrawTest, EscapeClipPathsNestUntilTheirRestore) {
  BrushPtr black(EngHostCreateSolidBrush(0));
  const int16_t close = 2;
  auto clipTo = [&](std::vector<POINTL> points) {
    ASSERT_EQ(device_->BeginPath(), 1);
    PathPtr figure = PolygonPath(points);
    EXPECT_EQ(device_->FillPath(figure.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
    EXPECT_EQ(device_->EndPath(&close), 0);
    ASSERT_EQ(device_->ClipToPathEscape(2), 1);
  };
  auto boundsOfNextDrawing = [&]() {
    PathPtr rect = PolygonPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(device_->FillPath(rect.get(), nullptr, black.get(), nullptr, 0x0D0D, 0), 1);
    std::vector<GGraphic*> drawn = Drawn();
    GRect bounds{0, 0, 0, 0};
    if (drawn.empty()) return bounds;
    GClip* clip = BundleOf(drawn.back())->GetClip();
    EXPECT_TRUE(clip && clip->GetBounds(bounds));
    return bounds;
  };
  clipTo({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
  ASSERT_EQ(device_->ClipToPathEscape(0), 1);  // save
  clipTo({{50, 20}, {200, 20}, {200, 120}, {50, 120}});
  GRect both = boundsOfNextDrawing();
  EXPECT_EQ(both.left, 50);
  EXPECT_EQ(both.top, 20);
  EXPECT_EQ(both.right, 100);
  EXPECT_EQ(both.bottom, 50);
  ASSERT_EQ(device_->ClipToPathEscape(1), 1);  // restore
  GRect first = boundsOfNextDrawing();
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.top, 0);
  EXPECT_EQ(first.right, 100);
  EXPECT_EQ(first.bottom, 50);
}

}  // namespace

// What a PCL printer makes of a hatch's passes, dot by dot: each pass lays its pattern bit (0
// black, 1 white) through one ROP2, and a see-through pattern (its background R2_NOP) keeps the
// page at a white bit wherever the ROP2 reads the pattern at all.  A colour is black (every dot
// dark), white (every dot light) or a grey, screened into dark and light dots.  GDI inks a line's
// dot with the foreground ROP2 of the dot's bit, a gap's with the background's (R2_NOP: kept).
// Every plan called exact must print GDI's bit at every dot over both page bits, for all 256
// pairs of ROP2s and the nine pairs of line and gap colours; only a grey under the four ROP2s
// that set the page under white and keep it under black may be inexact.
TEST(HatchPlan, EveryExactPlanPrintsGdisBitAtEveryDot) {
  enum Colour { kBlack, kWhite, kGrey };
  auto bitOf = [](ULONG rop2, int pen, int page) {
    const ULONG map = pen ? ((rop2 - 1) >> 2) & 3 : (rop2 - 1) & 3;
    return int((map >> page) & 1);
  };
  auto readsPattern = [](ULONG rop2) { return ((rop2 - 1) & 3) != (((rop2 - 1) >> 2) & 3); };
  auto device = [](Colour c) -> ULONG { return c == kBlack ? 0 : c == kWhite ? 0xFFFFFF : 0x808080; };
  const ULONG kInexact[] = {R2_NOTMERGEPEN, R2_MASKNOTPEN, R2_MERGEPENNOT, R2_MERGEPEN};
  auto inexact = [&](ULONG rop2) {
    return std::find(std::begin(kInexact), std::end(kInexact), rop2) != std::end(kInexact);
  };
  int plans = 0, inexactPlans = 0;
  for (ULONG background = 1; background <= 16; ++background) {
    for (ULONG foreground = 1; foreground <= 16; ++foreground) {
      for (Colour lines : {kBlack, kWhite, kGrey}) {
        for (Colour gaps : {kBlack, kWhite, kGrey}) {
          const HatchPlan plan = PlanHatchPasses(foreground, background, device(lines), device(gaps));
          const std::string what = "foreground " + std::to_string(foreground) + ", background " +
                                   std::to_string(background) + ", lines " + std::to_string(lines) + ", gaps " +
                                   std::to_string(gaps);
          ASSERT_GE(plan.count, 0) << what;
          ASSERT_LE(plan.count, 4) << what;
          ++plans;
          const bool kept = background == R2_NOP;
          const bool mayMiss =
              (lines == kGrey && inexact(foreground)) || (!kept && gaps == kGrey && inexact(background));
          if (!plan.exact) {
            EXPECT_TRUE(mayMiss) << what;
            ++inexactPlans;
            continue;
          }
          // GDI's own mix is kept wherever it already prints right: a see-through black hatch
          // under a ROP2 that reads the pen, and a painted one whose two ROP2s are one.
          if ((kept && lines == kBlack && readsPattern(foreground)) || (!kept && foreground == background)) {
            ASSERT_EQ(plan.count, 1) << what;
            EXPECT_EQ(plan.pass[0].ink, HatchInk::kAsRealised) << what;
            EXPECT_EQ(plan.pass[0].rop2, foreground) << what;
            EXPECT_EQ(plan.pass[0].background, background) << what;
          }
          for (int line = 0; line <= 1; ++line) {
            const Colour colour = line ? lines : gaps;
            for (int dot = 0; dot <= 1; ++dot) {
              if ((colour == kBlack && dot == 1) || (colour == kWhite && dot == 0)) continue;
              for (int page = 0; page <= 1; ++page) {
                const int gdi = line ? bitOf(foreground, dot, page) : kept ? page : bitOf(background, dot, page);
                int printed = page;
                for (int i = 0; i < plan.count; ++i) {
                  const HatchPass& pass = plan.pass[i];
                  int pattern = 1;
                  switch (pass.ink) {
                    case HatchInk::kAsRealised:
                      pattern = line ? dot : pass.background == R2_NOP ? 1 : dot;
                      break;
                    case HatchInk::kLinesBlack:
                      pattern = line ? 0 : 1;
                      break;
                    case HatchInk::kLinesColour:
                      pattern = line ? dot : 1;
                      break;
                    case HatchInk::kGapsBlack:
                      pattern = line ? 1 : 0;
                      break;
                    case HatchInk::kGapsColour:
                      pattern = line ? 1 : dot;
                      break;
                  }
                  const bool seeThrough = ((pass.background - 1) >> 2 & 3) == 2;
                  if (seeThrough && pattern == 1 && readsPattern(pass.rop2)) continue;
                  printed = bitOf(pass.rop2, pattern, printed);
                }
                EXPECT_EQ(printed, gdi) << what << ": " << (line ? "line" : "gap") << " dot " << dot << " page "
                                        << page;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(plans, 16 * 16 * 9);
  EXPECT_GT(inexactPlans, 0);
}
