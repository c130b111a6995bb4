// GL/2 figures of the PCL 5e generator as bytes: polygons in polygon mode with fill and edge
// (and only fill and edge when the printer still holds the polygon), brush-only rectangles as
// RR or RQ, rectangles with a pen as PE polygons, ellipses as Bezier quarters, poly-lines,
// Bezier curves and paths.  PE numbers are base-64 bytes: 0 is 0xBF, 10 is 0xD3, -10 is 0xD4,
// 20 is 0xE7, 100 is "G\xc2", -100 is "H\xc2", 200 is "O\xc5", 300 is "W\xc8", -300 is "X\xc8".
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/pcl5e/gl2_rig.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The black fill: GL/2 shading at 100 %.
const std::string kBlackFill = "FT10,100CF2";

GPointList Points(std::initializer_list<GPoint16> points) {
  std::vector<GPoint16> list(points);
  return GPointList::Copy(list.data(), uint32_t(list.size()));
}

class GL2Shapes : public GL2Fixture {
 protected:
  // A page in GL/2 after a drawing's entry, with the pen (width 0) and brush as asked.
  void Ready(bool pen, bool brush, const Pcl5eRigOptions& options = {}) {
    Start(options);
    GPen thin(0, nullptr, 0);
    GNoPen noPen;
    GBrush black(nullptr, 0);
    GNoBrush noBrush;
    EXPECT_EQ(pen ? generator_->SetPen(&thin) : generator_->SetNoPen(&noPen), kStatusOk);
    EXPECT_EQ(brush ? generator_->SetBrush(&black) : generator_->SetNoBrush(&noBrush), kStatusOk);
    generator_->EnterGL2(kGL2DrawingMask);
    Bytes();
  }
};

TEST_F(GL2Shapes, TriangleThenTheSameTriangleAgain) {
  Ready(true, true);
  GPolygonGraphic triangle(Points({{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
  EXPECT_EQ(generator_->DrawPolygon(&triangle), kStatusOk);
  EXPECT_EQ(Bytes(),
            "PE=<\xbf\xbf;"  // pen up to (0, 0)
            "PM0"
            "PE\xbf\xbf"
            "G\xc2\xbf"
            "H\xc2G\xc2"
            "\xbfH\xc2"  // (0,0) (100,0) (-100,100) (0,-100)
            "\xbf\xbf;"  // back to the first point
            "PM2" +
                kBlackFill + "FP0EP");
  // The printer's polygon buffer still holds it.
  GPolygonGraphic again(Points({{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
  EXPECT_EQ(generator_->DrawPolygon(&again), kStatusOk);
  EXPECT_EQ(Bytes(), "FP0EP");
  // Another polygon is sent whole.
  GPolygonGraphic other(Points({{0, 0}, {100, 0}, {0, 10}, {0, 0}}));
  EXPECT_EQ(generator_->DrawPolygon(&other), kStatusOk);
  EXPECT_EQ(Bytes().substr(0, 7), "PE=<\xbf\xbf;");
}

TEST_F(GL2Shapes, BrushOnlyRectangleIsOneFill) {
  Ready(false, true);
  GRectangleGraphic rectangle(GRect{100, 200, 400, 300});
  EXPECT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  EXPECT_EQ(Bytes(), kBlackFill + "PU100,200RR300,100");
  GRectangleGraphic second(GRect{0, 0, 10, 10});
  EXPECT_EQ(generator_->DrawRectangle(&second), kStatusOk);
  EXPECT_EQ(Bytes(), "PU0,0RR10,10");
}

TEST_F(GL2Shapes, BrushOnlyRectangleWithCapabilityEight) {
  Ready(false, true, WithCapabilities({8}));
  GRectangleGraphic rectangle(GRect{100, 200, 400, 300});
  EXPECT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  EXPECT_EQ(Bytes(), kBlackFill + "PU100,200RQ300,100");
}

TEST_F(GL2Shapes, EmptyRectangleSendsNothing) {
  Ready(true, true);
  GRectangleGraphic flat(GRect{100, 200, 400, 200});
  EXPECT_EQ(generator_->DrawRectangle(&flat), kStatusOk);
  EXPECT_EQ(Bytes(), "");
}

TEST_F(GL2Shapes, RectangleWithAPenIsAPolygon) {
  Ready(true, true);
  GRectangleGraphic rectangle(GRect{100, 200, 400, 300});
  EXPECT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  EXPECT_EQ(Bytes(),
            "PE=<G\xc2O\xc5;"  // (100, 200)
            "PM0"
            "PEW\xc8\xbf"
            "\xbfG\xc2"
            "X\xc8\xbf"
            "\xbfH\xc2;"  // (300,0) (0,100) (-300,0) (0,-100)
            "PM2" +
                kBlackFill + "FP0EP");
}

// A rectangle window the printer holds is reset with the fill and sent again before the next
// figure that needs it.
TEST_F(GL2Shapes, BrushOnlyRectangleInsideARectangleWindow) {
  Ready(true, true);
  GClipToSingleRectangle clip(GRect{0, 0, 50, 50}, kClipInside, kClipFillWinding);
  EXPECT_EQ(generator_->SetClipToSingleRectangle(&clip), kStatusOk);
  GPolygonGraphic triangle(Points({{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
  EXPECT_EQ(generator_->DrawPolygon(&triangle), kStatusOk);
  EXPECT_EQ(Bytes().substr(0, 13), "IW-1,-1,50,50");
  GNoPen noPen;
  EXPECT_EQ(generator_->SetNoPen(&noPen), kStatusOk);
  GRectangleGraphic rectangle(GRect{10, 20, 100, 100});
  EXPECT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  EXPECT_EQ(Bytes(), "IWPU10,20RR40,30");  // clipped here to (10, 20)-(50, 50)
  GRectangleGraphic outside(GRect{60, 60, 100, 100});
  EXPECT_EQ(generator_->DrawRectangle(&outside), kStatusOk);
  EXPECT_EQ(Bytes(), "");
  GPen thin(0, nullptr, 0);
  EXPECT_EQ(generator_->SetPen(&thin), kStatusOk);
  GPolygonGraphic other(Points({{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
  EXPECT_EQ(generator_->DrawPolygon(&other), kStatusOk);
  EXPECT_EQ(Bytes().substr(0, 13), "IW-1,-1,50,50");
}

// Under a clip of several rectangles the window is the page; the rectangle is filled once per
// clip piece, where the piece and the rectangle overlap.
TEST_F(GL2Shapes, BrushOnlyRectangleUnderSeveralClipRectangles) {
  Ready(false, true);
  GClipToRectangle* clip = new GClipToRectangle(std::vector<GRect>{GRect{0, 0, 50, 50}, GRect{60, 60, 200, 200}},
                                                kClipInside, kClipFillWinding, keys::bundle::kClip);
  generator_->GetStateFor(keys::peripheral::kGraphicsState)->AddChild(clip);
  EXPECT_EQ(generator_->SetClipToRectangle(clip), kStatusOk);
  GRectangleGraphic rectangle(GRect{0, 0, 100, 100});
  EXPECT_EQ(generator_->DrawRectangle(&rectangle), kStatusOk);
  EXPECT_EQ(Bytes(), kBlackFill + "PU0,0RR50,50PU60,60RR40,40");
}

TEST_F(GL2Shapes, EllipseAsFourBezierQuarters) {
  Ready(true, true);
  GEllipseGraphic ellipse(GRect{0, 0, 200, 100}, kArcClockwise);
  EXPECT_EQ(generator_->DrawEllipse(&ellipse), kStatusOk);
  EXPECT_EQ(Bytes(),
            "PU100,0PM0PDBZ155,0,200,23,200,50,200,77,155,100,100,100,45,100,0,77,0,50,0,23,45,0,100,0"
            "PM2" +
                kBlackFill + "FP0EP");
}

TEST_F(GL2Shapes, OpenPolyLineWithAPenIsDrawnDirectly) {
  Ready(true, false);
  GPolyLineGraphic line(Points({{10, 10}, {20, 10}, {20, 30}}));
  EXPECT_EQ(generator_->DrawPolyLine(&line), kStatusOk);
  EXPECT_EQ(Bytes(), "PE=<\xd3\xd3;" + kBlackFill + "PE\xd3\xbf\xbf\xe7;");
  GPolyLineToGraphic more(Points({{10, 30}}));
  EXPECT_EQ(generator_->DrawPolyLineTo(&more), kStatusOk);
  EXPECT_EQ(Bytes(), "PE\xd4\xbf;");
}

TEST_F(GL2Shapes, BezierFromItsStartPoint) {
  Ready(true, false);
  GPolyBezierGraphic curve(Points({{0, 0}, {10, 0}, {20, 10}, {20, 20}}));
  EXPECT_EQ(generator_->DrawPolyBezier(&curve), kStatusOk);
  EXPECT_EQ(Bytes(), "PU0,0" + kBlackFill + "PDBZ10,0,20,10,20,20");
  GPolyBezierToGraphic more(Points({{20, 30}, {10, 40}, {0, 40}, {5, 5}}));  // the spare point is left
  EXPECT_EQ(generator_->DrawPolyBezierTo(&more), kStatusOk);
  EXPECT_EQ(Bytes(), "PDBZ20,30,10,40,0,40");
  GPolyBezierGraphic tooShort(Points({{0, 0}, {10, 0}, {20, 10}}));  // no whole segment
  EXPECT_EQ(generator_->DrawPolyBezier(&tooShort), kStatusOk);
  EXPECT_EQ(Bytes(), "");
}

// A filled path opens polygon mode once, closes each figure before the next with PM1, and
// fills at its end.
TEST_F(GL2Shapes, FilledPathIsOnePolygon) {
  Ready(false, true);
  GPathGraphic path;
  path.AddChild(new GPolyLineGraphic(Points({{0, 0}, {100, 0}, {0, 100}})));
  path.AddChild(new GPolyLineToGraphic(Points({{-100, 0}})));
  path.AddChild(new GPolygonGraphic(Points({{10, 10}, {20, 10}, {10, 20}})));
  path.SetClosed(1);
  EXPECT_EQ(generator_->DrawPath(&path), kStatusOk);
  EXPECT_EQ(Bytes(),
            "PE=<\xbf\xbf;PM0PEG\xc2\xbf"
            "H\xc2G\xc2;"
            "PEH\xc2H\xc2;"
            // the polygon's last point (10, 20) was put in front to close it
            "PM1PE=<\xd3\xe7;PE\xbf\xbf\xbf\xd4\xd3\xbf\xd4\xd3\xbf\xbf;"
            "PM2" +
                kBlackFill + "FP0");
  EXPECT_EQ(generator_->GL2State().polygonState, 0);
  EXPECT_EQ(generator_->GL2State().hasCachedPolygon, 0);  // polygons of a path are not kept
  EXPECT_EQ(generator_->GetPathDepth(), 0);
}

// Inside a path even a brush-only rectangle is part of the one polygon.
TEST_F(GL2Shapes, RectangleInsideAPath) {
  Ready(false, true);
  GPathGraphic path;
  path.AddChild(new GRectangleGraphic(GRect{0, 0, 10, 20}));
  EXPECT_EQ(generator_->DrawPath(&path), kStatusOk);
  // -20 is 0xE8.
  EXPECT_EQ(Bytes(), "PE=<\xbf\xbf;PM0PE\xd3\xbf\xbf\xe7\xd4\xbf\xbf\xe8;PM2" + kBlackFill + "FP0");
}

// An open path with only a pen is stroked, never filled.
TEST_F(GL2Shapes, OpenPathWithAPenIsStroked) {
  Ready(true, false);
  GPathGraphic path;
  path.AddChild(new GPolyLineGraphic(Points({{10, 10}, {20, 10}})));
  EXPECT_EQ(generator_->DrawPath(&path), kStatusOk);
  EXPECT_EQ(Bytes(), "PE=<\xd3\xd3;" + kBlackFill + "PE\xd3\xbf;");
}

TEST_F(GL2Shapes, WindingFillMode) {
  Ready(false, true);
  GFillMode winding(kFillWinding, 0);
  EXPECT_EQ(generator_->SetFillMode(&winding), kStatusOk);
  GPolygonGraphic triangle(Points({{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
  EXPECT_EQ(generator_->DrawPolygon(&triangle), kStatusOk);
  const std::string bytes = Bytes();
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "FP1");
}

}  // namespace
