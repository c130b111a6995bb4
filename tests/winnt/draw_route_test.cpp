// The drawing entries' conversions of complex clips: clipped strokes as pieces, the rectangle
// test of fills, and regions as outline paths.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_surface.h"
#include "tests/support/eng_objects.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/ddi_draw_route.h"

namespace {

using Points = std::vector<std::pair<FIX, FIX>>;

// Rectangles are in whole pixels with exclusive right and bottom edges, while path points are FIX
// values of 16 units a pixel. A failed set is reported by the expectation, but the clip is still
// returned.
ClipPtr Region(std::vector<RECTL> rects) {
  ClipPtr clip(EngCreateClip());
  EXPECT_TRUE(EngHostSetClipRegion(clip.get(), rects.data(), static_cast<ULONG>(rects.size())));
  return clip;
}

// Needs at least one point, since points[0] is read unchecked. The optional curve ends back on the
// first point and goes in before the close, so both belong to the same figure.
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

// Reads a path back as one point list a figure, dropping the flags. The restart matters because
// the path keeps its enumeration position. A figure may arrive in several batches, so only
// PD_BEGINSUBPATH opens a new list. The last batch comes together with a FALSE answer, so its
// points are stored before the loop tests that answer.
std::vector<Points> FiguresOf(PATHOBJ* path) {
  std::vector<Points> figures;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &pd);
    // An empty path gives a batch without points. Leaving here keeps figures.back() from being
    // reached on an empty list.
    if (pd.count == 0) break;
    if (pd.flags & PD_BEGINSUBPATH) figures.emplace_back();
    for (ULONG i = 0; i < pd.count; ++i) figures.back().push_back({pd.pptfx[i].x, pd.pptfx[i].y});
  }
  return figures;
}

TEST(DrawRouteStroke, VisiblePiecesOfADiagonal) {
  ClipPtr clip = Region({{0, 0, 10, 10}, {20, 20, 30, 30}});
  PathPtr line = Figure({{0, 0}, {480, 480}}, false);
  // Starts as true so that the check below proves the call itself cleared it.
  bool failed = true;
  PathPtr pieces(ClipLinesToPath(line.get(), clip.get(), nullptr, nullptr, CosmeticStyleSteps{}, &failed));
  EXPECT_FALSE(failed);
  ASSERT_NE(pieces, nullptr);
  // Runs 0-9 and 20-29 of a 480-unit line: A + (B - A) x 16s / 480.
  EXPECT_EQ(FiguresOf(pieces.get()), (std::vector<Points>{{{0, 0}, {144, 144}}, {{320, 320}, {464, 464}}}));
}

TEST(DrawRouteStroke, NothingVisibleGivesNoPath) {
  ClipPtr clip = Region({{0, 0, 10, 10}, {20, 20, 30, 30}});
  // The first line has no length although its point, pixel (5, 5), lies inside the first
  // rectangle. The second runs along pixel row 25 from column 0 to 10, left of the rectangle that
  // covers that row. Both give null with failed cleared, which is how a caller tells nothing
  // visible from an error.
  for (const Points& points : {Points{{80, 80}, {80, 80}}, Points{{0, 400}, {160, 400}}}) {
    PathPtr line = Figure(points, false);
    bool failed = true;
    EXPECT_EQ(ClipLinesToPath(line.get(), clip.get(), nullptr, nullptr, CosmeticStyleSteps{}, &failed), nullptr);
    EXPECT_FALSE(failed);
  }
}

TEST(DrawRouteFill, ClosedRectangleTest) {
  // The close flag is needed even when the corners are right, as the open case shows. Either four
  // points or five with the last equal to the first will do, and the walk may start at any of the
  // corners tried and go across or down first.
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
    // The answer is in pixels: 16, 32, 160 and 320 become 1, 2, 10 and 20. The down-first case
    // starts at the bottom right corner and still has to give an ordered rectangle.
    EXPECT_EQ(IsClosedRectanglePath(path.get(), &rect), c.rectangle) << c.name;
    // The rectangle is looked at only when the path was accepted; what a refusal leaves in it is
    // not part of the test.
    if (!c.rectangle) continue;
    EXPECT_EQ(rect.left, 1) << c.name;
    EXPECT_EQ(rect.top, 2) << c.name;
    EXPECT_EQ(rect.right, 10) << c.name;
    EXPECT_EQ(rect.bottom, 20) << c.name;
  }
  // Two closed squares of one pixel each. Either alone has the accepted four-point form, so the
  // refusal comes from the second figure.
  PathPtr two = Figure({{0, 0}, {16, 0}, {16, 16}, {0, 16}}, true);
  POINTFIX more[3] = {{48, 0}, {48, 16}, {32, 16}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(two.get(), {32, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(two.get(), more, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(two.get()));
  RECTL rect;
  EXPECT_FALSE(IsClosedRectanglePath(two.get(), &rect));
}

TEST(DrawRouteFill, RectangleClipEnumeratesItsBounds) {
  // The complexity fields, the mode and the enumeration must agree, because drawing code may
  // consult any of them to learn that there is a single rectangle.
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
  // The walk starts at the bottom left, climbs the left edges, crosses the top and descends the
  // right edges. A jog adds two points, such as (2, 5) and (0, 5). Where the left edge stays at 2
  // between the second and third rectangle, the one point (2, 9) remains.
  Points expected = {{2, 12}, {2, 9}, {2, 5}, {0, 5}, {0, 0}, {10, 0}, {10, 5}, {8, 5}, {8, 9}, {12, 9}, {12, 12}};
  for (auto& p : expected) p = {p.first * 16, p.second * 16};
  EXPECT_EQ(FiguresOf(outline.get()), (std::vector<Points>{expected}));
  // FiguresOf drops the flags, so the path is enumerated again to see that the last point is
  // joined to the first by the close flag rather than by a repeated point.
  PATHOBJ_vEnumStart(outline.get());
  PATHDATA pd;
  PATHOBJ_bEnum(outline.get(), &pd);
  EXPECT_TRUE(pd.flags & PD_CLOSEFIGURE);
}

TEST(RegionOutline, OtherRegionsAreRefused) {
  // The left edge alternates between 0 and 1, so each row after the first adds two points on the
  // left: 300 rows make 2 + 2 x 299 = 600.
  std::vector<RECTL> zigzag;
  for (LONG i = 0; i < 300; ++i) zigzag.push_back({i % 2, i, 10, i + 1});  // a jog on every row
  // An outline of one left and one right side needs a single rectangle a row, rows without a gap,
  // and neighbours that share some width. In the third case the rectangles meet only at the corner
  // (5, 5), as the right edge is exclusive.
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

// ---------------------------------------------------------------------------------------------
// Route 0 through a complex clip, with the device body replaced by a recorder.

namespace {

// Holds copies of what the body was given, so the checks do not depend on the path or clip
// outliving the call. Without a clip, the bounds and complexity stay zero.
struct RecordedCall {
  std::vector<Points> figures;
  bool clipped = false;
  RECTL clipBounds{};
  BYTE complexity = 0;
  MIX mix = 0;
  FLONG options = 0;
};

// Stands in for the device body. The functions it hands out capture this, so the recorder must
// stay in place for as long as they are used.
struct Recorder {
  std::vector<RecordedCall> calls;
  // Returned by every recorded call. A test sets -1 to play a body that fails.
  int answer = 1;
  PathBody Path() {
    return [this](PATHOBJ* ppo, CLIPOBJ* pco) { return Record(ppo, pco, 0, 0); };
  }
  // A stroke body has no clip parameter, so its calls are recorded as unclipped. The line
  // attributes are copied, but pstyle still points at the caller's array; a null line is stored as
  // zeros.
  StrokeBody Stroke() {
    return [this](PATHOBJ* ppo, LINEATTRS* line) {
      lines.push_back(line ? *line : LINEATTRS{});
      return Record(ppo, nullptr, 0, 0);
    };
  }
  std::vector<LINEATTRS> lines;
  FillBody Fill() {
    return [this](PATHOBJ* ppo, CLIPOBJ* pco, MIX mix, FLONG fl) { return Record(ppo, pco, mix, fl); };
  }
  int Record(PATHOBJ* ppo, CLIPOBJ* pco, MIX mix, FLONG fl) {
    RecordedCall call;
    call.figures = FiguresOf(ppo);
    call.clipped = pco != nullptr;
    if (pco != nullptr) {
      call.clipBounds = pco->rclBounds;
      call.complexity = pco->iDComplexity;
    }
    call.mix = mix;
    call.options = fl;
    calls.push_back(call);
    return answer;
  }
};

// The device's map for the tests: the ROP3s that do not read the source.
int TestRop3ToRop2(ULONG rop3, ULONG* rop2) {
  // The source is bit 1 of a ROP3 table index, so the operation ignores it when the entries two
  // apart are equal. 0xF0 gives 0x30 on both sides and passes, ending as 0xC + 1 = 0x0D, because
  // ROP2 codes count from 1. 0xCC gives 0x33 against 0 and is refused with rop2 unwritten.
  if (((rop3 >> 2) & 0x33) != (rop3 & 0x33)) return 0;
  // Bit (2p + d) of the ROP2 table is bit (4p + d) of the ROP3.
  *rop2 = ((rop3 & 0x3) | ((rop3 >> 2) & 0xC)) + 1;
  return 1;
}

Points Scaled(Points points) {
  for (auto& p : points) p = {p.first * 16, p.second * 16};
  return points;
}

TEST(DrawRouteComplexClip, RectangleFillBecomesOutlineThroughRectangleClip) {
  ClipPtr clip = Region({{0, 0, 10, 5}, {2, 5, 8, 9}});
  PathPtr rect = Figure({{16, 32}, {160, 32}, {160, 320}, {16, 320}}, true);
  Recorder device;
  EXPECT_TRUE(FillThroughComplexClip(rect.get(), clip.get(), device.Path()));
  ASSERT_EQ(device.calls.size(), 1u);
  const RecordedCall& call = device.calls[0];
  // Region and path swap roles: each region rectangle becomes a closed figure of its own, and the
  // path's rectangle becomes the clip. The clip is not cut down to the region, so its bottom stays
  // 20 although the region ends at 9.
  EXPECT_EQ(call.figures, (std::vector<Points>{Scaled({{0, 0}, {10, 0}, {10, 5}, {0, 5}}),
                                               Scaled({{2, 5}, {8, 5}, {8, 9}, {2, 9}})}));
  ASSERT_TRUE(call.clipped);
  EXPECT_EQ(call.complexity, DC_RECT);
  EXPECT_EQ(call.clipBounds.left, 1);
  EXPECT_EQ(call.clipBounds.top, 2);
  EXPECT_EQ(call.clipBounds.right, 10);
  EXPECT_EQ(call.clipBounds.bottom, 20);
}

TEST(DrawRouteComplexClip, FivePointOpenRectangleIsRefused) {
  ClipPtr clip = Region({{0, 0, 10, 5}, {2, 5, 8, 9}});
  PathPtr five = Figure({{16, 32}, {160, 32}, {160, 320}, {16, 320}, {16, 48}}, true);
  Recorder device;
  // The last point (16, 48) differs from the first, so no rectangle can serve as the clip, and the
  // refusal has to come before the device is called.
  EXPECT_FALSE(FillThroughComplexClip(five.get(), clip.get(), device.Path()));
  EXPECT_TRUE(device.calls.empty());
}

TEST(DrawRouteComplexClip, StrokesAreCutIntoPieces) {
  ClipPtr clip = Region({{0, 0, 10, 10}, {20, 20, 30, 30}});
  LINEATTRS cosmetic{};
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  {
    Recorder device;
    PathPtr diagonal = Figure({{0, 0}, {480, 480}}, false);
    EXPECT_TRUE(StrokeThroughComplexClip(diagonal.get(), clip.get(), nullptr, &cosmetic, CosmeticStyleSteps{},
                                         device.Stroke()));
    // Both visible pieces travel in one path and one call, already cut, hence without a clip.
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_FALSE(device.calls[0].clipped);
    EXPECT_EQ(device.calls[0].figures.size(), 2u);
  }
  {
    Recorder device;
    PathPtr point = Figure({{80, 80}, {80, 80}}, false);  // a zero-length line
    // With nothing to draw the stroke still counts as done: the answer is true and the device is
    // not called.
    EXPECT_TRUE(
        StrokeThroughComplexClip(point.get(), clip.get(), nullptr, &cosmetic, CosmeticStyleSteps{}, device.Stroke()));
    EXPECT_TRUE(device.calls.empty());
  }
  {
    Recorder device;
    PathPtr diagonal = Figure({{0, 0}, {480, 480}}, false);
    // Geometric lines are refused before the body runs. Cutting the centre line into pieces would
    // not clip the width of such a line.
    EXPECT_FALSE(StrokeThroughComplexClip(diagonal.get(), clip.get(), nullptr, &geometric, CosmeticStyleSteps{},
                                          device.Stroke()));
    EXPECT_TRUE(device.calls.empty());
    device.answer = -1;
    EXPECT_FALSE(StrokeThroughComplexClip(diagonal.get(), clip.get(), nullptr, &cosmetic, CosmeticStyleSteps{},
                                          device.Stroke()));
  }
}

// A cosmetic styled line through two rectangles: its pieces are the dashes GDI lays there, the
// style running on behind the clip.  A style of 2 units on and 1 off at 4 steps a unit: dashes
// of 8 pixels and gaps of 4 from pixel 0 of a level line 100 pixels long, whose pixels 0-29
// and 50-99 are visible.  Started 5 steps in, everything moves 5 pixels back.
TEST(DrawRouteComplexClip, DashesOfAStyledLineKeepTheirPhaseAcrossTheClip) {
  ClipPtr clip = Region({{0, 0, 30, 10}, {50, 0, 100, 10}});
  PathPtr line = Figure({{0, 80}, {1600, 80}}, false);
  // Cosmetic styles use the integer member of this union, counted in style units; geometric ones
  // use the float member.
  FLOAT_LONG twoOne[2];
  twoOne[0].l = 2;
  twoOne[1].l = 1;
  LINEATTRS styled{};
  styled.fl = LA_STYLED;
  styled.cstyle = 2;
  styled.pstyle = twoOne;
  CosmeticStyleSteps steps;
  steps.den = 4;
  // The device GDI draws for, which told it of the same steps.
  SURFOBJ device{};
  device.hdev = reinterpret_cast<HDEV>(0xDA54);
  // The host's steps must match steps above, otherwise the engine and the conversion would
  // disagree on where dashes fall. They are set to zeros again after the last styled call.
  EngHostSetDeviceStyleSteps(device.hdev, 1, 1, 4);
  // Takes the first and last pixel, both inclusive, on row 5: dash(12, 19) runs from x 192 to 304.
  auto dash = [](LONG first, LONG last) { return Points{{first * 16, 80}, {last * 16, 80}}; };
  // The pattern repeats every 12 pixels. From the start, the dash 24-31 is cut to 24-29 and 48-55
  // to 50-55. Five steps in, the first dash has only pixels 0-2 left, and 43-50 shows just pixel
  // 50, which must survive as a figure without length.
  struct Case {
    const char* name;
    LONG state;
    std::vector<Points> dashes;
  } cases[] = {
      {"from the start",
       0,
       {dash(0, 7), dash(12, 19), dash(24, 29), dash(50, 55), dash(60, 67), dash(72, 79), dash(84, 91), dash(96, 99)}},
      // 1 unit and 1 step in: 5 steps.
      {"from a state",
       (1 << 16) | 1,
       {dash(0, 2), dash(7, 14), dash(19, 26), dash(50, 50), dash(55, 62), dash(67, 74), dash(79, 86), dash(91, 98)}},
  };
  for (const Case& c : cases) {
    styled.elStyleState.l = c.state;
    bool failed = true;
    PathPtr pieces(ClipLinesToPath(line.get(), clip.get(), &device, &styled, steps, &failed));
    EXPECT_FALSE(failed) << c.name;
    ASSERT_NE(pieces, nullptr) << c.name;
    EXPECT_EQ(FiguresOf(pieces.get()), c.dashes) << c.name;
  }
  // The dashes go to the device without the style, which would cut them again.
  Recorder body;
  styled.elStyleState.l = 0;
  EXPECT_TRUE(StrokeThroughComplexClip(line.get(), clip.get(), &device, &styled, steps, body.Stroke()));
  EngHostSetDeviceStyleSteps(device.hdev, 0, 0, 0);
  ASSERT_EQ(body.lines.size(), 1u);
  EXPECT_EQ(body.lines[0].fl & (LA_STYLED | LA_STARTGAP), 0u);
  EXPECT_EQ(body.lines[0].pstyle, nullptr);
  EXPECT_EQ(body.calls[0].figures.size(), 8u);
}

TEST(DrawRouteComplexClip, PatternBlitBecomesFillWithMix0D0D) {
  ClipPtr clip = Region({{0, 0, 10, 5}, {2, 5, 8, 9}});
  RECTL target = {1, 1, 9, 8};
  Recorder device;
  BOOL result = FALSE;
  // Rop4 carries one ROP3 for the foreground and one for the background. Both are 0xF0, which maps
  // to 0x0D, so the mix packs 0x0D twice. The return value says that the blit was converted, while
  // result carries the outcome of the drawing.
  ASSERT_TRUE(BitBltAsFill(nullptr, nullptr, clip.get(), nullptr, &target, nullptr, nullptr, 0xF0F0, &TestRop3ToRop2,
                           device.Fill(), &result));
  EXPECT_TRUE(result);
  ASSERT_EQ(device.calls.size(), 1u);
  const RecordedCall& call = device.calls[0];
  EXPECT_EQ(call.mix, 0x0D0Du);
  EXPECT_EQ(call.options, FP_WINDINGMODE);
  EXPECT_EQ(call.figures,
            (std::vector<Points>{Scaled({{2, 9}, {2, 5}, {0, 5}, {0, 0}, {10, 0}, {10, 5}, {8, 5}, {8, 9}})}));
  // The figure is the outline of the whole region; the target rectangle limits it as the clip.
  ASSERT_TRUE(call.clipped);
  EXPECT_EQ(call.clipBounds.left, 1);
  EXPECT_EQ(call.clipBounds.bottom, 8);
}

TEST(DrawRouteComplexClip, BlitsThatCannotBecomeFills) {
  ClipPtr stacked = Region({{0, 0, 10, 5}, {2, 5, 8, 9}});
  ClipPtr sideBySide = Region({{0, 0, 5, 5}, {6, 0, 10, 5}});
  RECTL target = {0, 0, 10, 9};
  POINTL origin = {0, 0};
  SURFOBJ source{};
  // Each case breaks one condition or more: an operation that reads the source, a source point
  // given without need, a background byte 0xCC beside a usable foreground 0xF0, and a region
  // without a single outline.
  struct Case {
    const char* name;
    CLIPOBJ* clip;
    SURFOBJ* source;
    POINTL* sourcePoint;
    ROP4 rop4;
  } cases[] = {
      {"source copy", stacked.get(), &source, &origin, 0xCCCC},
      {"pattern with a source point", stacked.get(), nullptr, &origin, 0xF0F0},
      {"background needs the source", stacked.get(), nullptr, nullptr, 0xCCF0},
      {"region that does not stack", sideBySide.get(), nullptr, nullptr, 0xF0F0},
  };
  for (const Case& c : cases) {
    Recorder device;
    // A value that is neither TRUE nor FALSE, to show that a refusal leaves the result alone for
    // the caller's next attempt.
    BOOL result = 7;
    EXPECT_FALSE(BitBltAsFill(c.source, nullptr, c.clip, nullptr, &target, c.sourcePoint, nullptr, c.rop4,
                              &TestRop3ToRop2, device.Fill(), &result))
        << c.name;
    EXPECT_EQ(result, 7) << c.name;
    EXPECT_TRUE(device.calls.empty()) << c.name;
  }
}

}  // namespace
