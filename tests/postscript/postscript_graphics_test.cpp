// The PostScript generator's vector graphics on a started page: figures standing alone and as
// members of paths, poly-lines, polygons and Bezier runs, clips, pens, dashes, caps, joins and
// fill modes, colour and grey paints, scan lines, the coordinate switch, and a page of figures
// rendered under Ghostscript with probes one pixel inside and outside their edges.
#include "engine/core/attribute_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/transform.h"
#include "engine/postscript/postscript.h"
#include "engine/services/memory_channel.h"
#include "tests/postscript/ps_page.h"
#include "tests/support/ghostscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

GPointList Points(std::vector<GPoint16> points) { return GPointList::Copy(points.data(), uint32_t(points.size())); }

// A zero byte and CRLF: white space where the procset needs no operator.
const std::string kNoOperator("\0\r\n", 3);

GColorPaint* Paint(uint8_t red, uint8_t green, uint8_t blue) {
  return new GColorPaint(new GRGBColor(red, green, blue, 255));
}

class PostScriptGraphics : public pspage::PageFixture {};

TEST_F(PostScriptGraphics, RectangleAlonePaintsItselfAndInAPathOnlyAdds) {
  StartPage();
  GRectangleGraphic rectangle(GRect{10, 20, 300, 400});
  ASSERT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n290 380 10 20 B\r\n");
  GPathGraphic path;
  path.AddChild(new GRectangleGraphic(GRect{10, 20, 300, 400}));
  ASSERT_EQ(generator_->DrawPath(&path), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n290 380 10 20 BP\r\nP\r\n");
}

TEST_F(PostScriptGraphics, PolygonsLinesAndBeziers) {
  StartPage();
  struct Case {
    const char* name;
    GGraphic* figure;
    std::string bytes;
  };
  const Case cases[] = {
      {"polygon of three points", new GPolygonGraphic(Points({{10, 20}, {30, 40}, {10, 20}})),
       "O\r\n10 20 Q\r\n3 c M\r\n10 20 30 40 10 20 N\r\nP\r\n"},
      // An open outline is closed by the command itself, its last point put first.
      {"open triangle", new GPolygonGraphic(Points({{10, 20}, {30, 40}, {50, 60}})),
       "O\r\n50 60 Q\r\n4 c M\r\n50 60 10 20 30 40 50 60 N\r\nP\r\n"},
      {"poly-line without points after its start", new GPolyLineGraphic(Points({{5, 6}})), "O\r\n5 6 Q\r\nP\r\n"},
      {"poly-line", new GPolyLineGraphic(Points({{5, 6}, {7, 8}, {9, 10}})), "O\r\n5 6 Q\r\n2 c M\r\n7 8 9 10 P\r\n"},
      {"poly-line-to alone paints without opening", new GPolyLineToGraphic(Points({{1, 2}, {3, 4}})),
       "2 c M\r\n1 2 3 4 P\r\n"},
      {"poly-line-to without points", new GPolyLineToGraphic(Points({})), ""},
      {"Bezier ending on its start closes", new GPolyBezierGraphic(Points({{0, 0}, {10, 0}, {10, 10}, {0, 0}})),
       "O\r\n0 0 Q\r\n3 c BZ\r\n10 0 10 10 0 0 N\r\nP\r\n"},
      {"open Bezier; the point beyond whole segments is dropped",
       new GPolyBezierGraphic(Points({{0, 0}, {10, 0}, {10, 10}, {20, 20}, {99, 99}})),
       "O\r\n0 0 Q\r\n3 c BZ\r\n10 0 10 10 20 20 P\r\n"},
      {"Bezier without a whole segment", new GPolyBezierGraphic(Points({{0, 0}, {1, 1}})), "O\r\nP\r\n"},
      {"Bezier-to alone", new GPolyBezierToGraphic(Points({{1, 1}, {2, 2}, {3, 3}})), "3 c BZ\r\n1 1 2 2 3 3 P\r\n"},
      {"ellipse", new GEllipseGraphic(GRect{0, 0, 100, 50}, 0), "O\r\n0 0 100 50 b D\r\nP\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GCountedHandle holder(c.figure);
    ASSERT_EQ(c.figure->Execute(generator_), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes);
  }
}

TEST_F(PostScriptGraphics, ArcsChordsPiesAndRoundedRectangles) {
  StartPage();
  GEllipseGraphic shape(GRect{0, 0, 100, 50}, 1);
  shape.SetStartPoint(GPoint16{100, 25});
  shape.SetEndPoint(GPoint16{0, 20});
  shape.SetCornerSize(GPoint16{10, 8});
  ASSERT_EQ(generator_->DrawArc(&shape), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n1 a 100 25 0 20 0 0 100 50 b A\r\nP\r\n");
  ASSERT_EQ(generator_->DrawChord(&shape), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n100 25 0 20 0 0 100 50 b C\r\nP\r\n");
  ASSERT_EQ(generator_->DrawRoundRectangle(&shape), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n0 0 100 50 b 10 8 d AB\r\nP\r\n");
  // Direction 0: the arc says so, chords and pies start from the end point.
  shape.SetArcDirection(0);
  ASSERT_EQ(generator_->DrawArc(&shape), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n0 a 100 25 0 20 0 0 100 50 b A\r\nP\r\n");
  ASSERT_EQ(generator_->DrawPie(&shape), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n0 20 100 25 0 0 100 50 b AA\r\nP\r\n");
}

TEST_F(PostScriptGraphics, NestedPathsCloseTheirSubPathsAndTheOuterOnePaints) {
  StartPage();
  GPathGraphic outer;
  GPathGraphic* closed = new GPathGraphic;
  closed->SetClosed(1);
  closed->AddChild(new GPolyLineGraphic(Points({{1, 2}, {3, 4}})));
  outer.AddChild(closed);
  GPathGraphic* open = new GPathGraphic;
  open->AddChild(new GPolyLineGraphic(Points({{5, 6}, {7, 8}})));
  outer.AddChild(open);
  outer.SetClosed(1);  // the outermost path paints; it is never closed by N
  ASSERT_EQ(generator_->DrawPath(&outer), kStatusOk);
  EXPECT_EQ(Bytes(), "O\r\n1 2 Q\r\n1 c M\r\n3 4 N\r\n5 6 Q\r\n1 c M\r\n7 8 P\r\n");
}

// A clip within others: its path starts from the page's clip as any clip does, and the
// printer keeps it below a gsave; the drawing's own outer clips cut what it lets through
// within the gsave (the procset's qxclip, without its initclip), so that a clip that is not
// nested starts with a grestore.
TEST_F(PostScriptGraphics, ANestedClipCutsWithinTheClipsBeforeIt) {
  StartPage();
  auto triangle = [] {
    GPathGraphic* path = new GPathGraphic;
    path->AddChild(new GPolygonGraphic(Points({{0, 0}, {10, 0}, {10, 10}})));
    return path;
  };
  const std::string triangleBytes = "O\r\n10 10 Q\r\n4 c M\r\n10 10 0 0 10 0 10 10 N\r\n";
  struct Case {
    const char* name;
    std::function<GClip*()> first;
    std::string firstBytes;
  };
  const Case cases[] = {
      {"two rectangles first",
       [] {
         return new GClipToRectangle(std::vector<GRect>{{10, 20, 50, 80}, {60, 20, 90, 40}}, 0, 0);
       },
       "0 U\r\nO\r\n40 60 10 20 BP\r\n30 20 60 20 BP\r\n0 e qxclip\r\n"},
      {"one rectangle first",
       [] {
         return new GClipToRectangle(GRect{10, 20, 50, 80}, 0, 0);
       },
       "0 U\r\nO\r\n40 60 10 20 BP\r\n0 e qxclip\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GCountedHandle> outer;
    outer.emplace_back(c.first());
    outer.emplace_back(new GClipToSingleRectangle(GRect{0, 0, 30, 30}, kClipInside, kClipFillNotGiven));
    outer.emplace_back(new GClipToPath(triangle(), kClipInside, kClipFillWinding));
    GClipWithin clip(triangle(), kClipOutside, kClipFillEvenOdd, std::move(outer));
    clip.SetChanged(1);
    ASSERT_EQ(generator_->SetClipToPath(&clip), kStatusOk);
    EXPECT_EQ(Bytes(), "0 U\r\n" + triangleBytes + "1 e AG\r\n" + "gsave\r" + c.firstBytes +
                           "O\r\n30 30 0 0 BP\r\n0 e qxclip\r\n" + "1 U\r\n" + triangleBytes + "0 e qxclip\r\n");
    EXPECT_FALSE(clip.IsChanged());
    EXPECT_EQ(generator_->IsDefiningClipPath(), 0);
    // The clips after it start from the page's clip again, out of the nested clip's gsave.
    GClipToSingleRectangle single(GRect{1, 2, 3, 5}, kClipOutside, kClipFillNotGiven);
    ASSERT_EQ(generator_->SetClipToSingleRectangle(&single), kStatusOk);
    EXPECT_EQ(Bytes(), "grestore\r1 e 2 3 1 2 CB\r\n");
  }
  // Without outer clips it is the path clip alone, kept below an empty gsave.
  GClipWithin alone(triangle(), kClipInside, kClipFillEvenOdd, {});
  ASSERT_EQ(generator_->SetClipToPath(&alone), kStatusOk);
  EXPECT_EQ(Bytes(), "0 U\r\n" + triangleBytes + "0 e AG\r\ngsave\r");
  // The page clip leaves the gsave too.
  GClipToPage page(keys::bundle::kClip);
  ASSERT_EQ(generator_->SetClipToPage(&page), kStatusOk);
  EXPECT_EQ(Bytes().substr(0, 12), "grestore\rY\r\n");
}

// Clips set one within another, each with drawings under it: the printer keeps the clips it
// was sent, so each path goes out once however long the list grows, and only the drawing's own
// rectangles go again when they change.  A list that does not grow from the kept one (after a
// restore) is sent whole, once.
TEST_F(PostScriptGraphics, ChainedClipsSendEachPathOnce) {
  StartPage();
  auto box = [](int16_t size) {
    GPathGraphic* path = new GPathGraphic;
    path->AddChild(new GPolygonGraphic(Points({{0, 0}, {size, 0}, {size, size}, {0, size}})));
    return path;
  };
  const auto boxBytes = [](const std::string& size) {
    // The open outline is closed, its last point put first.
    return "O\r\n0 " + size + " Q\r\n5 c M\r\n0 " + size + " 0 0 " + size + " 0 " + size + " " + size + " 0 " + size +
           " N\r\n";
  };
  auto gdi = [](int16_t right) {
    std::vector<GCountedHandle> own;
    own.emplace_back(new GClipToRectangle(GRect{0, 0, right, 50}, kClipInside, kClipFillEvenOdd));
    return own;
  };
  const auto gdiBytes = [](const std::string& width) {
    return "0 U\r\nO\r\n" + width + " 50 0 0 BP\r\n0 e qxclip\r\n";
  };
  // The escapes' clips as the device holds them: each path clip, and the list of those before.
  GCountedHandle a(new GClipToPath(box(40), kClipInside, kClipFillEvenOdd));
  GCountedHandle b(new GClipToPath(box(30), kClipInside, kClipFillEvenOdd));
  GCountedHandle c(new GClipToPath(box(20), kClipInside, kClipFillEvenOdd));
  auto pathOf = [](const GCountedHandle& clip) { return static_cast<GClipToPath*>(clip.Get())->GetPath(); };
  const GClipChain none;
  const GClipChain underB = none.With(a);
  const GClipChain underC = underB.With(b);

  GClipWithin first(pathOf(a), kClipInside, kClipFillEvenOdd, gdi(60), none);
  ASSERT_EQ(generator_->SetClipToPath(&first), kStatusOk);
  EXPECT_EQ(Bytes(), "0 U\r\n" + boxBytes("40") + "0 e AG\r\ngsave\r" + gdiBytes("60"));
  // Sent again (around a picture) it is already in force.
  ASSERT_EQ(generator_->SetClipToPath(&first), kStatusOk);
  EXPECT_EQ(Bytes(), "");

  GClipWithin second(pathOf(b), kClipInside, kClipFillEvenOdd, gdi(60), underB);
  ASSERT_EQ(generator_->SetClipToPath(&second), kStatusOk);
  EXPECT_EQ(Bytes(), "grestore\r0 U\r\n" + boxBytes("30") + "0 e qxclip\r\ngsave\r" + gdiBytes("60"));

  // GDI's clip changes under the same clip: the rectangles alone go again.
  GClipWithin narrower(pathOf(b), kClipInside, kClipFillEvenOdd, gdi(45), underB);
  ASSERT_EQ(generator_->SetClipToPath(&narrower), kStatusOk);
  EXPECT_EQ(Bytes(), "grestore\rgsave\r" + gdiBytes("45"));

  GClipWithin third(pathOf(c), kClipInside, kClipFillEvenOdd, gdi(45), underC);
  ASSERT_EQ(generator_->SetClipToPath(&third), kStatusOk);
  EXPECT_EQ(Bytes(), "grestore\r0 U\r\n" + boxBytes("20") + "0 e qxclip\r\ngsave\r" + gdiBytes("45"));

  // Two clips set at once between drawings: both new ones go, the kept ones do not.
  GCountedHandle d(new GClipToPath(box(10), kClipInside, kClipFillEvenOdd));
  GClipWithin fifth(box(5), kClipOutside, kClipFillWinding, gdi(45), underC.With(c).With(d));
  ASSERT_EQ(generator_->SetClipToPath(&fifth), kStatusOk);
  EXPECT_EQ(Bytes(), "grestore\r0 U\r\n" + boxBytes("10") + "0 e qxclip\r\n1 U\r\n" + boxBytes("5") +
                         "1 e qxclip\r\ngsave\r" + gdiBytes("45"));

  // Back under the second after a restore: the list is sent again from the page's clip.
  GClipWithin restored(pathOf(b), kClipInside, kClipFillEvenOdd, gdi(60), underB);
  ASSERT_EQ(generator_->SetClipToPath(&restored), kStatusOk);
  EXPECT_EQ(Bytes(), "grestore\r0 U\r\n" + boxBytes("40") + "0 e AG\r\n0 U\r\n" + boxBytes("30") +
                         "0 e qxclip\r\ngsave\r" + gdiBytes("60"));
}

// A chained clip takes the printer out of the gsave it keeps the clips below, and a grestore
// takes back whatever was set after that gsave: a pen set in the same drawing's state as the
// clip still draws, and so does a brush set before it, the clip sent first.
TEST_F(PostScriptGraphics, WhatADrawingSetsOutlivesTheGrestoreOfItsChainedClip) {
  StartPage(false, 100);
  auto box = [](int16_t left, int16_t right) {
    GPathGraphic* path = new GPathGraphic;
    path->AddChild(new GPolygonGraphic(Points({{left, 0}, {right, 0}, {right, 200}, {left, 200}})));
    return path;
  };
  auto whole = [] {
    std::vector<GCountedHandle> own;
    own.emplace_back(new GClipToRectangle(GRect{0, 0, 200, 200}, kClipInside, kClipFillEvenOdd));
    return own;
  };
  GCountedHandle outer(new GClipToPath(box(10, 190), kClipInside, kClipFillEvenOdd));
  auto draw = [this](int16_t y, int16_t width, GClip* clip) {
    auto* bundle = new GGraphicBundle;
    bundle->SetPen(new GPen(width, Paint(0, 0, 0), 0));
    bundle->SetBrush(new GBrush(Paint(0, 0, 0), 0));
    bundle->SetClip(clip);
    auto* line = new GPolyLineGraphic(Points({{0, y}, {200, y}}));
    line->SetAttributes(bundle);
    return StatusOf(line);
  };
  // A thin line under the first clip, then a thick one under a clip within it.
  ASSERT_EQ(draw(50, 2,
                 new GClipWithin(static_cast<GClipToPath*>(outer.Get())->GetPath(), kClipInside, kClipFillEvenOdd,
                                 whole(), GClipChain())),
            kStatusOk);
  ASSERT_EQ(
      draw(120, 20, new GClipWithin(box(30, 170), kClipInside, kClipFillEvenOdd, whole(), GClipChain().With(outer))),
      kStatusOk);
  ghostscript::Options options;
  options.resolution = 100;
  const ghostscript::Result result = ghostscript::Run(Finish(), options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& p = result.pages[0];
  auto inked = [&p](int x, int y) { return p.Gray(x, y) < 128; };
  EXPECT_TRUE(inked(100, 50)) << "the thin line";
  EXPECT_FALSE(inked(100, 45)) << "above the thin line";
  EXPECT_FALSE(inked(5, 50)) << "the thin line left of the first clip";
  EXPECT_TRUE(inked(100, 128)) << "the thick line, 20 wide";
  EXPECT_TRUE(inked(100, 112)) << "the thick line, 20 wide";
  EXPECT_FALSE(inked(20, 120)) << "the thick line within the first clip, left of the second";
  EXPECT_FALSE(inked(180, 120)) << "the thick line within the first clip, right of the second";
}

TEST_F(PostScriptGraphics, Clips) {
  StartPage();
  GPathGraphic* path = new GPathGraphic;
  path->AddChild(new GPolygonGraphic(Points({{0, 0}, {10, 0}, {10, 10}})));
  GClipToPath clipPath(path, kClipOutside, kClipFillEvenOdd);
  clipPath.SetChanged(1);
  ASSERT_EQ(generator_->SetClipToPath(&clipPath), kStatusOk);
  EXPECT_EQ(Bytes(), "0 U\r\nO\r\n10 10 Q\r\n4 c M\r\n10 10 0 0 10 0 10 10 N\r\n1 e AG\r\n");
  EXPECT_FALSE(clipPath.IsChanged());
  EXPECT_EQ(generator_->IsDefiningClipPath(), 0);

  struct Case {
    const char* name;
    std::vector<GRect> rectangles;
    int32_t region;
    int32_t rule;
    std::string bytes;
  };
  const Case cases[] = {
      {"one, inside, non-zero",
       {GRect{10, 20, 50, 80}},
       kClipInside,
       kClipFillWinding,
       "1 U\r\n0 e 40 60 10 20 CB\r\n"},
      {"one, region not given",
       {GRect{10, 20, 50, 80}},
       kClipRegionNotGiven,
       kClipFillNotGiven,
       "0 e 40 60 10 20 CB\r\n"},
      {"two, outside",
       {GRect{0, 0, 10, 10}, GRect{20, 20, 25, 30}},
       kClipOutside,
       kClipFillNotGiven,
       "O\r\n10 10 0 0 BP\r\n5 10 20 20 BP\r\n1 e AG\r\n"},
      {"none", {}, kClipInside, kClipFillEvenOdd, "0 U\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GClipToRectangle clip(c.rectangles, c.region, c.rule);
    ASSERT_EQ(generator_->SetClipToRectangle(&clip), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes);
  }
  GClipToSingleRectangle single(GRect{1, 2, 3, 5}, kClipOutside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&single), kStatusOk);
  EXPECT_EQ(Bytes(), "1 e 2 3 1 2 CB\r\n");
  // The page clip stops at the printable area: the fixture's sheet is printable whole, 1200 dots
  // square.
  GClipToPage page;
  ASSERT_EQ(generator_->SetClipToPage(&page), kStatusOk);
  EXPECT_EQ(Bytes(), "Y\r\n0 e 1200 1200 0 0 CB\r\n");
}

// The page clip is the printable area in the units the page transform scales, so that a shape
// crossing the sheet's edge prints no further than the page's images do.
TEST_F(PostScriptGraphics, PageClipIsThePrintableAreaInThePageUnits) {
  StartPage();
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  ASSERT_NE(graphics, nullptr);
  GTransformAttribute* transform = DynCast<GTransformAttribute>(graphics->FindKindOf(GTransformAttributeId));
  ASSERT_NE(transform, nullptr);
  const struct {
    GRealPoint scale;
    const char* bytes;
  } cases[] = {
      {GRealPoint(1.0f, 1.0f), "Y\r\n0 e 1200 1200 0 0 CB\r\n"},
      {GRealPoint(2.0f, 4.0f), "Y\r\n0 e 600 300 0 0 CB\r\n"},    // a page drawn larger: less of it fits
      {GRealPoint(0.5f, 0.5f), "Y\r\n0 e 2400 2400 0 0 CB\r\n"},  // an N-up cell's page
  };
  for (const auto& c : cases) {
    transform->SetScale(c.scale);
    GClipToPage page;
    ASSERT_EQ(generator_->SetClipToPage(&page), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes);
  }
}

TEST_F(PostScriptGraphics, PensDashesAndNoPen) {
  StartPage();
  GDashedPen dashed(new int16_t[2]{3, 1}, 2, 2, Paint(0, 0, 0), 5, 0);
  dashed.SetChanged(1);
  ASSERT_EQ(generator_->SetDashedPen(&dashed), kStatusOk);
  EXPECT_EQ(Bytes(), "[3 1 ]W\r\n2 V\r\n1 AK\r\n0 J\r\n");
  EXPECT_FALSE(dashed.IsChanged());
  GPen solid(7, Paint(255, 255, 255), 0);
  ASSERT_EQ(generator_->SetPen(&solid), kStatusOk);
  EXPECT_EQ(Bytes(), "[]W\r\n7 V\r\n1 AK\r\n255 J\r\n");
  GPen bare(1, nullptr, 0);  // no paint: the line only
  ASSERT_EQ(generator_->SetPen(&bare), kStatusOk);
  EXPECT_EQ(Bytes(), "[]W\r\n1 V\r\n");
  GNoPen none;
  ASSERT_EQ(generator_->SetNoPen(&none), kStatusOk);
  EXPECT_EQ(Bytes(), "I\r\n");
  // Lengths that mark nothing draw solid, as GDI draws them (setdash refuses an all-zero
  // array); a negative length among marks counts as 0.
  struct DashCase {
    const char* name;
    std::vector<int16_t> lengths;
    const char* written;
  };
  const DashCase dashCases[] = {{"all zero", {0, 0}, "[]W\r\n"},
                                {"all negative", {-3, -1}, "[]W\r\n"},
                                {"zero and negative", {0, -2, 0}, "[]W\r\n"},
                                {"a negative gap", {4, -2}, "[4 0 ]W\r\n"}};
  for (const DashCase& c : dashCases) {
    SCOPED_TRACE(c.name);
    int16_t* lengths = new int16_t[c.lengths.size()];
    std::copy(c.lengths.begin(), c.lengths.end(), lengths);
    GDashedPen degenerate(lengths, int32_t(c.lengths.size()), 2, nullptr, 0, 0);
    ASSERT_EQ(generator_->SetDashedPen(&degenerate), kStatusOk);
    EXPECT_EQ(Bytes(), std::string(c.written) + "2 V\r\n");
  }
  GNoBrush noBrush;
  ASSERT_EQ(generator_->SetNoBrush(&noBrush), kStatusOk);
  EXPECT_EQ(Bytes(), "E\r\n");
}

TEST_F(PostScriptGraphics, CapsJoinsMiterAndFillModes) {
  StartPage();
  const std::pair<int32_t, std::string> caps[] = {{0, "1 AH\r\n"}, {1, "2 AH\r\n"}, {2, "0 AH\r\n"}, {3, ""}};
  for (const auto& c : caps) {
    GCap cap(c.first, 0);
    cap.SetChanged(1);
    ASSERT_EQ(generator_->SetCap(&cap), kStatusOk);
    EXPECT_EQ(Bytes(), c.second) << c.first;
    EXPECT_FALSE(cap.IsChanged()) << c.first;
  }
  const std::pair<int32_t, std::string> joins[] = {{0, "0 AI\r\n"}, {1, "1 AI\r\n"}, {2, "2 AI\r\n"},
                                                   {3, "3 AI\r\n"}, {4, ""},         {-1, ""}};
  for (const auto& j : joins) {
    GJoint joint(1, 0);
    joint.SetStyle(j.first);
    ASSERT_EQ(generator_->SetJoint(&joint), kStatusOk);
    EXPECT_EQ(Bytes(), j.second) << j.first;
  }
  GMiterJoint miter(GReal(4.75f), 0);
  ASSERT_EQ(generator_->SetMiterJoint(&miter), kStatusOk);
  EXPECT_EQ(Bytes(), "4 AJ\r\n0 AI\r\n");
  const std::pair<int32_t, std::string> modes[] = {
      {kFillAlternate, "1 T\r\n"}, {kFillWinding, "0 T\r\n"}, {kFillNotGiven, ""}};
  for (const auto& m : modes) {
    GFillMode mode(m.first, 0);
    ASSERT_EQ(generator_->SetFillMode(&mode), kStatusOk);
    EXPECT_EQ(Bytes(), m.second) << m.first;
  }
}

TEST_F(PostScriptGraphics, ColoursInGreyAndInColour) {
  StartPage(false);
  // The plain converter, as the document has no device: red is grey 76.
  GBrush red(Paint(255, 0, 0), 0);
  ASSERT_EQ(generator_->SetBrush(&red), kStatusOk);
  EXPECT_EQ(Bytes(), "0 AK\r\n76 F\r\n");
  EXPECT_EQ(generator_->Writer().lastColor[0], 76);
  EXPECT_EQ(generator_->Writer().lastColor[2], 76);
  GColorPaint empty;
  ASSERT_EQ(generator_->SetBrushColorPaint(&empty), kStatusOk);
  ASSERT_EQ(generator_->SetPenColorPaint(&empty), kStatusOk);
  EXPECT_EQ(Bytes(), "");

  StartPage(true);
  GBrush colour(Paint(255, 128, 1), 0);
  ASSERT_EQ(generator_->SetBrush(&colour), kStatusOk);
  EXPECT_EQ(Bytes(), "1 AK\r\n255 128 1 H\r\n");
  GPen pen(3, Paint(9, 8, 7), 0);
  ASSERT_EQ(generator_->SetPen(&pen), kStatusOk);
  EXPECT_EQ(Bytes(), "[]W\r\n3 V\r\n1 AK\r\n9 8 7 L\r\n");
  EXPECT_EQ(generator_->Writer().lastColor[0], 9);
  EXPECT_EQ(generator_->Writer().lastColor[2], 7);
}

TEST_F(PostScriptGraphics, ScanLinesAsGapsAndLengths) {
  StartPage();
  GPolyLineToGraphic line(Points({{0, 40}, {10, 20}, {25, 30}, {31, 31}}));
  ASSERT_EQ(generator_->BeginScanLines(&line), kStatusOk);
  ASSERT_EQ(generator_->DrawScanLine(&line), kStatusOk);
  ASSERT_EQ(generator_->EndScanLines(&line), kStatusOk);
  // x 10, y 40, three spans: (10 - 10, 20 - 10), (25 - 20, 30 - 25), (31 - 30, 31 - 31).
  EXPECT_EQ(Bytes(), kNoOperator + "S\r\n10 40 3 0 10 5 5 1 0 " + kNoOperator);
  GPolyLineToGraphic lone(Points({{0, 40}}));
  ASSERT_EQ(generator_->DrawScanLine(&lone), kStatusOk);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(PostScriptGraphics, AttributesWithoutOutputOnlyLoseTheirMarks) {
  StartPage();
  GHalftone halftone(3, 0);
  GColorMap map(3, 0);
  GStringAttribute text("x", 5);
  GRangeAttribute range(0, 9, 1, 1, 6);
  GEnumAttribute choice(7);
  GValueAttribute* child = new GValueAttribute(1, 8);
  choice.AddChild(child);
  std::vector<GAttribute*> marked{&halftone, &map, &text, &range, &choice, child};
  for (GAttribute* attribute : marked) attribute->SetChanged(1);
  ASSERT_EQ(generator_->SetHalftone(&halftone), kStatusOk);
  ASSERT_EQ(generator_->SetColorMap(&map), kStatusOk);
  ASSERT_EQ(generator_->SetStringAttribute(&text), kStatusOk);
  ASSERT_EQ(generator_->SetRangeAttribute(&range), kStatusOk);
  ASSERT_EQ(generator_->SetEnumAttribute(&choice), kStatusOk);
  EXPECT_EQ(Bytes(), "");
  for (GAttribute* attribute : marked) EXPECT_FALSE(attribute->IsChanged());
}

// Drawing leaves pass-through space first; the end of scan lines does not switch.
TEST_F(PostScriptGraphics, FiguresAndStateSwitchToDriverSpace) {
  StartPage();
  GValueAttribute transform(1, 601);
  ASSERT_EQ(generator_->SetValueAttribute(&transform), kStatusOk);
  generator_->SelectCoordinateSpace(kPsSpacePassThrough);
  Bytes();
  GPolyLineToGraphic line(Points({{0, 40}, {10, 20}}));
  ASSERT_EQ(generator_->EndScanLines(&line), kStatusOk);
  EXPECT_EQ(generator_->GetCoordinateMode(), kPsSpacePassThrough);
  GFillMode mode(kFillWinding, 0);
  ASSERT_EQ(generator_->SetFillMode(&mode), kStatusOk);
  EXPECT_EQ(generator_->GetCoordinateMode(), kPsSpaceDriver);
  EXPECT_EQ(Bytes(), kNoOperator + ".1200 -.1200 AC 0 -1200 AE 0 T\r\n");
}

TEST_F(PostScriptGraphics, AFailedChannelIsTheAnswer) {
  StartPage();
  channel_.fail = true;
  GRectangleGraphic rectangle(GRect{0, 0, 10, 10});
  GStatus status = kStatusOk;
  // The writer buffers: the failure shows once a full buffer went out, and only once.
  int drawn = 0;
  for (; drawn < 2000 && status == kStatusOk; ++drawn) status = generator_->DrawRectangle(&rectangle);
  EXPECT_EQ(status, 1234);
  EXPECT_LT(drawn, 2000);
  EXPECT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
}

// At the harness's resolution one unit of driver space is one pixel.
TEST_F(PostScriptGraphics, FiguresUnderGhostscript) {
  StartPage(false, 100);
  GNoPen noPen;
  GBrush black(Paint(0, 0, 0), 0);
  ASSERT_EQ(generator_->SetNoPen(&noPen), kStatusOk);
  ASSERT_EQ(generator_->SetBrush(&black), kStatusOk);
  GRectangleGraphic rectangle(GRect{20, 30, 120, 80});
  ASSERT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  // A triangle in grey.
  GBrush grey(Paint(128, 128, 128), 0);
  ASSERT_EQ(generator_->SetBrush(&grey), kStatusOk);
  GPolygonGraphic triangle(Points({{140, 20}, {190, 20}, {140, 70}}));
  ASSERT_EQ(generator_->DrawPolygon(&triangle), kStatusOk);
  // A square clipped to its left half.
  ASSERT_EQ(generator_->SetBrush(&black), kStatusOk);
  GClipToSingleRectangle clip(GRect{20, 100, 50, 160}, kClipInside, kClipFillNotGiven);
  ASSERT_EQ(generator_->SetClipToSingleRectangle(&clip), kStatusOk);
  GRectangleGraphic square(GRect{20, 100, 80, 160});
  ASSERT_EQ(generator_->DrawRectangle(&square), kStatusOk);
  GClipToPage page;
  ASSERT_EQ(generator_->SetClipToPage(&page), kStatusOk);
  // A dashed line 4 wide: dashes from x 20 to 40, 50 to 70, 80 to 100.
  GNoBrush noBrush;
  ASSERT_EQ(generator_->SetNoBrush(&noBrush), kStatusOk);
  GDashedPen dashed(new int16_t[2]{20, 10}, 2, 4, Paint(0, 0, 0), 0, 0);
  ASSERT_EQ(generator_->SetDashedPen(&dashed), kStatusOk);
  GPolyLineGraphic line(Points({{20, 180}, {100, 180}}));
  ASSERT_EQ(generator_->DrawPolyLine(&line), kStatusOk);

  ghostscript::Options options;
  options.resolution = 100;
  const ghostscript::Result result = ghostscript::Run(Finish(), options);
  ASSERT_TRUE(result.Ok()) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  const ghostscript::Page& p = result.pages[0];
  EXPECT_EQ(p.width, 200);
  struct Probe {
    const char* name;
    int x;
    int y;
    bool ink;
  };
  const Probe probes[] = {
      {"rectangle, left edge inside", 20, 50, true},
      {"rectangle, left edge outside", 19, 50, false},
      {"rectangle, right edge inside", 119, 50, true},
      {"rectangle, right edge outside", 120, 50, false},
      {"rectangle, top inside", 60, 30, true},
      {"rectangle, top outside", 60, 29, false},
      {"rectangle, bottom inside", 60, 79, true},
      {"rectangle, bottom outside", 60, 80, false},
      {"triangle inside", 150, 30, true},
      {"triangle beyond its slope", 175, 55, false},
      {"triangle left of it", 138, 30, false},
      {"clipped square, kept half", 30, 130, true},
      {"clipped square, cut half", 50, 130, false},
      {"clipped square, at the clip edge", 49, 130, true},
      {"dash", 39, 180, true},
      {"gap", 41, 180, false},
      {"second dash", 50, 180, true},
      {"above the line", 60, 177, false},
  };
  for (const Probe& probe : probes) {
    const int gray = p.Gray(probe.x, probe.y);
    EXPECT_EQ(gray < 192, probe.ink) << probe.name << ": grey " << gray;
  }
  EXPECT_GT(p.Gray(150, 30), 64);  // the triangle is grey, not black
}

}  // namespace
