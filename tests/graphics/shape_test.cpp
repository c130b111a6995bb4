// Shapes: taking points over, closing polygons, start points and Bezier counts, bounds,
// private copies of shared points, equality and the stored form.
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/graphics/geometry_checks.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using roundtrip::Bytes;
using roundtrip::Put16;
using roundtrip::Put32;

// Each test builds shape graphics from point lists or rectangles and compares what they report
// with values written out by hand. Most tests walk a table of named cases, and PointsOf reads a
// shape's points back so that whole lists can be compared at once. Two tables run each case with
// an owning and with a referring list, because the result must not depend on who holds the points.
// The stream tests share PolyLineRecord, which spells out the expected bytes: one test compares
// them with a saved shape, others feed them back whole, with another version, cut short or with a
// changed count.
Points PointsOf(const GShapeGraphic& shape) {
  Points points;
  // GetPoint gives a pointer into the shape's own list, so each point is copied out by value and
  // the result stays usable after the shape is gone.
  for (uint32_t i = 0; i < shape.GetPointCount(); ++i) points.push_back(*shape.GetPoint(i));
  return points;
}

TEST(PointList, CopiesOwnReferencesDoNot) {
  Points given = {{1, 2}, {3, 4}};
  GPointList copy = OwningList(given);
  EXPECT_EQ(copy.Owns(), 1);
  // A different address shows that the points were copied; the referring list below must instead
  // point at the very array it was given.
  EXPECT_NE(copy.Current(), given.data());
  GPointList reference = ReferringList(given);
  EXPECT_EQ(reference.Owns(), 0);
  EXPECT_EQ(reference.Current(), given.data());
  EXPECT_EQ(reference.Count(), 2u);
  // An index equal to the count gives null, not a pointer just past the end, so two points allow
  // the indices 0 and 1.
  EXPECT_EQ(reference.At(2), nullptr);
}

TEST(PointList, BadInputGivesAnEmptyList) {
  GPoint16 point{1, 1};
  // Two lists have a count but no array, one has an array but no count, and one has a count just
  // above the limit. In the last, only a single point stands behind the count, so the list must be
  // refused on the number alone, before any point is read.
  const GPointList lists[] = {GPointList::Refer(nullptr, 5), GPointList::Copy(nullptr, 5), GPointList::Refer(&point, 0),
                              GPointList::Refer(&point, GPointList::kMaxPoints + 1)};
  for (const GPointList& list : lists) {
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.At(0), nullptr);
  }
}

TEST(Polygon, OpenOutlinesAreClosedByPuttingTheLastPointInFront) {
  struct Case {
    const char* name;
    Points given;
    Points expected;
  };
  // A point is added only when the last differs from the first. The open triangle ends at (10,10)
  // and starts at (0,0), so (10,10) also goes in front and three points become four. With one
  // point, first and last are the same, so nothing is added. The pair that differs only in y shows
  // that both coordinates are compared.
  const Case cases[] = {
      {"open triangle", {{0, 0}, {10, 0}, {10, 10}}, {{10, 10}, {0, 0}, {10, 0}, {10, 10}}},
      {"already closed", {{0, 0}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {0, 0}}},
      {"two points", {{1, 1}, {2, 2}}, {{2, 2}, {1, 1}, {2, 2}}},
      {"differs in y only", {{5, 1}, {5, 2}}, {{5, 2}, {5, 1}, {5, 2}}},
      {"one point", {{3, 4}}, {{3, 4}}},
      {"no point", {}, {}},
  };
  for (const Case& c : cases) {
    for (bool owning : {true, false}) {
      GPointList list = owning ? OwningList(c.given) : ReferringList(c.given);
      GPolygonGraphic polygon(list);
      EXPECT_EQ(PointsOf(polygon), c.expected) << c.name << (owning ? ", owning" : ", referring");
      // A polygon leaves the start point at its default; its first point stays in the list, unlike
      // in the polyline and Bezier figures of the next test.
      EXPECT_EQ(*polygon.GetStartPoint(), GPoint16()) << c.name;
      // The added point needs room that the caller's array does not have, so even a polygon made
      // from a referring list must end up with points of its own. Cases where nothing is added are
      // left out, since there the list may still refer.
      if (c.expected.size() > c.given.size()) {
        EXPECT_EQ(polygon.GetPointList().Owns(), 1) << c.name;
      }
    }
  }
}

TEST(StartPointFigures, TheFirstPointBecomesTheStartPoint) {
  struct Case {
    const char* name;
    // The factory returns a bare new object; the unique_ptr in the loop takes it over.
    std::function<GShapeGraphic*(const GPointList&)> make;
    Points given;
    GPoint16 start;
    uint32_t count;
    uint32_t beziers;
  };
  auto line = [](const GPointList& l) -> GShapeGraphic* { return new GPolyLineGraphic(l); };
  auto bezier = [](const GPointList& l) -> GShapeGraphic* { return new GPolyBezierGraphic(l); };
  auto lineTo = [](const GPointList& l) -> GShapeGraphic* { return new GPolyLineToGraphic(l); };
  auto bezierTo = [](const GPointList& l) -> GShapeGraphic* { return new GPolyBezierToGraphic(l); };
  const Points seven = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  // A polyline or Bezier moves its first point into the start point and counts only the rest,
  // while the two "to" figures keep every point and a start point of (0,0). A Bezier segment takes
  // three counted points: seven given leave six, which make 6 / 3 = 2 curves, and five leave four,
  // which make one curve with one point over. That spare point still shows in the point count.
  const Case cases[] = {
      {"polyline of one point", line, {{7, 8}}, {7, 8}, 0, 0},
      {"polyline without points", line, {}, {0, 0}, 0, 0},
      {"polyline of three", line, {{1, 2}, {3, 4}, {5, 6}}, {1, 2}, 2, 0},
      {"Bezier of seven", bezier, seven, {0, 0}, 6, 2},
      {"Bezier of five", bezier, {{9, 9}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {9, 9}, 4, 1},
      {"Bezier without points", bezier, {}, {0, 0}, 0, 0},
      {"line-to keeps every point", lineTo, {{1, 2}, {3, 4}}, {0, 0}, 2, 0},
      {"Bezier-to of six", bezierTo, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, {0, 0}, 6, 2},
      {"Bezier-to of five", bezierTo, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {0, 0}, 5, 1},
  };
  for (const Case& c : cases) {
    for (bool owning : {true, false}) {
      GPointList list = owning ? OwningList(c.given) : ReferringList(c.given);
      std::unique_ptr<GShapeGraphic> shape(c.make(list));
      EXPECT_EQ(*shape->GetStartPoint(), c.start) << c.name;
      EXPECT_EQ(shape->GetPointCount(), c.count) << c.name;
      EXPECT_EQ(shape->GetBezierCount(), c.beziers) << c.name;
      // The expected points are the last count ones of those given. For a polyline of one point
      // the count is 0, so the range is empty and not out of bounds.
      Points rest(c.given.end() - c.count, c.given.end());
      EXPECT_EQ(PointsOf(*shape), rest) << c.name;
      EXPECT_EQ(shape->GetPoint(c.count), nullptr) << c.name;
    }
  }
}

TEST(ShapeBounds, GivenOrComputedFromTheFigure) {
  struct Case {
    const char* name;
    std::function<GShapeGraphic*()> make;
    GRect expected;
  };
  const Points line = {{5, 5}, {-3, 7}, {10, 2}};
  const Points far = {{100, 100}, {200, 150}, {150, 300}};
  // Point figures report the smallest and largest coordinates themselves, with nothing added for
  // width. The single segment needs its start point (4,9) to give {1,3,4,9}; from (1,3) alone it
  // would be {1,3,1,3}. The line-to far from the origin must leave its unused start point (0,0)
  // out, or its left and top would be 0 instead of 100. The negative case spans the whole range of
  // a 16-bit coordinate.
  const Case cases[] = {
      {"rectangle",
       [] {
         return new GRectangleGraphic(GRect{1, 2, 30, 40});
       },
       {1, 2, 30, 40}},
      {"ellipse",
       [] {
         return new GEllipseGraphic(GRect{-8, -9, 8, 9}, 1);
       },
       {-8, -9, 8, 9}},
      {"polyline with its start point", [&] { return new GPolyLineGraphic(OwningList(line)); }, {-3, 2, 10, 7}},
      {"single segment",
       [] {
         return new GPolyLineGraphic(OwningList({{4, 9}, {1, 3}}));
       },
       {1, 3, 4, 9}},
      {"polygon far from the origin", [&] { return new GPolygonGraphic(OwningList(far)); }, {100, 100, 200, 300}},
      {"line-to far from the origin", [&] { return new GPolyLineToGraphic(OwningList(far)); }, {100, 100, 200, 300}},
      {"negative coordinates",
       [] {
         return new GPolyBezierToGraphic(OwningList({{-32768, 5}, {32767, -2}}));
       },
       {-32768, -2, 32767, 5}},
      {"line-to without points", [] { return new GPolyLineToGraphic(GPointList()); }, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GShapeGraphic> shape(c.make());
    EXPECT_EQ(shape->GetBounds(), c.expected) << c.name;
    // Read after GetBounds on purpose: by then the bounds must count as known, whether they were
    // given or worked out, and also for a figure without points.
    EXPECT_EQ(shape->AreBoundsValid(), 1) << c.name;
  }
}

TEST(ShapeBounds, CopiesRecomputeButKeepGivenBoundsOfFiguresWithoutPoints) {
  GRectangleGraphic rectangle(GRect{1, 2, 3, 4});
  GRectangleGraphic copy(rectangle);
  // The copy starts with its bounds marked as not known, and this is read before GetBounds is
  // called. A rectangle has no points to work them out from, so the copied values must still come
  // back unchanged.
  EXPECT_EQ(copy.AreBoundsValid(), 0);
  EXPECT_EQ(copy.GetBounds(), (GRect{1, 2, 3, 4}));
  EXPECT_TRUE(copy.IsEqualTo(&rectangle));
}

TEST(ShapePoints, ReferredPointsBecomePrivateWhenPrepared) {
  // The points live on the heap so that the test can free them half way through.
  auto caller = std::make_unique<Points>(Points{{1, 1}, {2, 2}, {3, 3}});
  GPolyLineGraphic line(ReferringList(*caller));
  EXPECT_EQ(line.GetPointList().Owns(), 0);
  // Taking the first point as the start point moves the list on by one within the caller's array;
  // nothing is copied yet.
  EXPECT_EQ(line.GetPoint(0), caller->data() + 1);
  line.Prepare();
  EXPECT_EQ(line.GetPointList().Owns(), 1);
  // Frees the caller's array. From here on the shape may read only the private copy made by
  // Prepare; without it the next two checks would read freed memory.
  caller.reset();
  EXPECT_EQ(*line.GetStartPoint(), (GPoint16{1, 1}));
  EXPECT_EQ(PointsOf(line), (Points{{2, 2}, {3, 3}}));
}

TEST(ShapePoints, PreparingACompositePreparesItsShapes) {
  Points caller = {{1, 1}, {5, 5}};
  // Already closed, so the polygon adds no point and still refers to this array until the group is
  // prepared. Both arrays are declared before the group and therefore outlive it.
  Points closed = {{0, 0}, {1, 1}, {0, 0}};
  GGraphicComposite group;
  // The plain pointers are kept to look into the shapes after the group has received them.
  GPolygonGraphic* polygon = new GPolygonGraphic(ReferringList(closed));
  GPolyLineToGraphic* line = new GPolyLineToGraphic(ReferringList(caller));
  group.AddChild(line);
  group.AddChild(polygon);
  EXPECT_EQ(line->GetPointList().Owns(), 0);
  group.Prepare();
  EXPECT_EQ(line->GetPointList().Owns(), 1);
  EXPECT_EQ(polygon->GetPointList().Owns(), 1);
  EXPECT_NE(line->GetPoint(0), caller.data());
}

TEST(ShapePoints, CopiesReferToSharedPointsAndCopyOwnedOnes) {
  Points caller = {{1, 1}, {2, 2}, {3, 3}};
  GPolyLineGraphic referring(ReferringList(caller));
  GPolyLineGraphic referringCopy(referring);
  EXPECT_EQ(referringCopy.GetPointList().Owns(), 0);
  // The same address means that the copy shares the caller's array, which must then outlive both
  // shapes. The copy of an owning shape gets another address below.
  EXPECT_EQ(referringCopy.GetPoint(0), referring.GetPoint(0));
  GPolyLineGraphic owning(OwningList(caller));
  GPolyLineGraphic owningCopy(owning);
  EXPECT_EQ(owningCopy.GetPointList().Owns(), 1);
  EXPECT_NE(owningCopy.GetPoint(0), owning.GetPoint(0));
  for (const GPolyLineGraphic* copy : {&referringCopy, &owningCopy}) {
    EXPECT_EQ(*copy->GetStartPoint(), (GPoint16{1, 1}));
    EXPECT_EQ(PointsOf(*copy), (Points{{2, 2}, {3, 3}}));
    // Equality goes by the values: the copy that refers to the caller's array equals a shape that
    // owns its points.
    EXPECT_TRUE(copy->IsEqualTo(&owning));
  }
}

TEST(ShapeEquality, EveryFieldCounts) {
  const Points points = {{1, 1}, {2, 2}, {3, 3}};
  GPolyLineGraphic base(OwningList(points));
  struct Case {
    const char* name;
    std::function<void(GPolyLineGraphic&)> change;
  };
  const Case cases[] = {
      {"start point",
       [](GPolyLineGraphic& s) {
         s.SetStartPoint({9, 9});
       }},
      {"end point",
       [](GPolyLineGraphic& s) {
         s.SetEndPoint({0, 1});
       }},
      {"corner size",
       [](GPolyLineGraphic& s) {
         s.SetCornerSize({1, 0});
       }},
      {"arc direction", [](GPolyLineGraphic& s) { s.SetArcDirection(1); }},
      {"key", [](GPolyLineGraphic& s) { s.SetKey(4); }},
  };
  // Each case starts with a fresh shape that is first shown to be equal, so the later inequality
  // can come only from the one change. The key counts here too.
  for (const Case& c : cases) {
    GPolyLineGraphic other(OwningList(points));
    EXPECT_TRUE(other.IsEqualTo(&base)) << c.name;
    c.change(other);
    EXPECT_FALSE(other.IsEqualTo(&base)) << c.name;
  }
  // Only the last coordinate differs, 4 against 3; the next line has one point fewer with the
  // others the same.
  EXPECT_FALSE(GPolyLineGraphic(OwningList({{1, 1}, {2, 2}, {3, 4}})).IsEqualTo(&base));
  EXPECT_FALSE(GPolyLineGraphic(OwningList({{1, 1}, {2, 2}})).IsEqualTo(&base));
  // The same points in two classes that both keep every point, so only the class can make them
  // unequal.
  GPolyLineToGraphic lineTo(OwningList(points));
  GPolyBezierToGraphic bezierTo(OwningList(points));
  EXPECT_FALSE(lineTo.IsEqualTo(&bezierTo));
  // Rectangles carry no points; here the right edge alone, 1 against 2, must tell them apart.
  GRectangleGraphic small(GRect{0, 0, 1, 1});
  GRectangleGraphic wide(GRect{0, 0, 2, 1});
  EXPECT_FALSE(small.IsEqualTo(&wide));
}

// The stored form of a polyline, written out field by field.
Bytes PolyLineRecord(int32_t shapeVersion) {
  // Key 7 and serial 21 have to match what PolyLineBytes gives its polyline.
  Bytes b = roundtrip::ObjectStart(GPolyLineGraphicId, 7, 21);
  Put32(b, 1);  // command part
  b.push_back('@');
  Put32(b, 0);  // no attributes
  Put32(b, 1);  // graphic part
  Put32(b, uint32_t(shapeVersion));
  // Only version 1 has the shape's fields. With another version the polyline part follows at once,
  // so a reader that still took the fields would run into the wrong bytes.
  if (shapeVersion == 1) {
    Put32(b, 2);  // arc direction
    Put32(b, 2);  // count
    // The points (3,-4) and (5,6) as 16-bit values, with -4 written as 0xFFFC. The start point is
    // not among them and the count above is 2; it follows below as the values 1, 2.
    for (uint16_t v : {3, 0xFFFC, 5, 6}) Put16(b, v);
    Put32(b, 0);  // bounds not known
    for (uint16_t v : {0, 0, 0, 0, 1, 2, 0, 0, 0, 0}) Put16(b, v);
  }
  Put32(b, 1);  // polyline part
  b.push_back('}');
  return b;
}

TEST(ShapeStream, PolyLineBytes) {
  GPolyLineGraphic line(OwningList({{1, 2}, {3, -4}, {5, 6}}), nullptr, 7);
  line.SetSerial(21);
  EXPECT_EQ(roundtrip::SaveBinary(&line), PolyLineRecord(1));
  // Starts out true, so the check passes only if the call really reports success.
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GPolyLineGraphic>(PolyLineRecord(1), &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsEqualTo(&line));
  // The restored points have no caller's array behind them, so the list must own them.
  EXPECT_EQ(back->GetPointList().Owns(), 1);
  // The last four terms can be followed in PolyLineRecord: 12 for version, direction and count, 8
  // for two points of 4 bytes, 24 for the bounds flag and ten 16-bit values, and 4 for the
  // polyline part. The whole is 74.
  EXPECT_EQ(line.binaryStoreSize(), 12u + 4u + 6u + 4u + 12u + 8u + 24u + 4u);
}

TEST(ShapeStream, AnotherShapeVersionLeavesTheConstructedValues) {
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GPolyLineGraphic>(PolyLineRecord(2), &failed);
  // An unknown shape version is not an error: the object comes back, with the arc direction 2 and
  // the empty list it was constructed with.
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetArcDirection(), 2);
  EXPECT_EQ(back->GetPointCount(), 0u);
  EXPECT_EQ(*back->GetStartPoint(), GPoint16());
  EXPECT_EQ(back->AreBoundsValid(), 0);
}

TEST(ShapeStream, EveryShapeComesBackEqualInEveryForm) {
  const Points points = {{-1, 2}, {300, -400}, {5, 6}, {7, 8}};
  std::vector<std::unique_ptr<GShapeGraphic>> shapes;
  shapes.emplace_back(new GRectangleGraphic(GRect{1, 2, 3, 4}, nullptr, 3));
  shapes.emplace_back(new GEllipseGraphic(GRect{-1, -2, 3, 4}, 1));
  shapes.emplace_back(new GPolygonGraphic(OwningList(points)));
  shapes.emplace_back(new GPolyLineGraphic(OwningList(points)));
  // This shape refers to the local array, which lives to the end of the test; the restored shapes
  // must own their points all the same. The last shape covers a list without points.
  shapes.emplace_back(new GPolyLineToGraphic(ReferringList(points)));
  shapes.emplace_back(new GPolyBezierGraphic(OwningList(points)));
  shapes.emplace_back(new GPolyBezierToGraphic(GPointList()));
  // Sets fields that the constructors leave alone, so that a form which dropped one of them would
  // fail the comparison.
  shapes[0]->SetCornerSize({5, 6});
  shapes[1]->SetStartPoint({7, 8});
  shapes[1]->SetEndPoint({-9, 10});
  for (const auto& shape : shapes) {
    // Restoring through the base class leaves it to the stored class id to pick the concrete
    // shape, which the isA check confirms.
    for (const auto& back : roundtrip::ThroughEveryForm<GShapeGraphic>(*shape)) {
      ASSERT_TRUE(back) << shape->isA();
      EXPECT_EQ(back->isA(), shape->isA());
      EXPECT_TRUE(back->IsEqualTo(shape.get())) << shape->isA();
      EXPECT_EQ(back->GetPointList().Owns(), 1) << shape->isA();
    }
  }
}

// Records from outside must fail cleanly: no crash, no read past the data, no allocation sized
// by a damaged count.
TEST(ShapeStream, DamagedRecordsFail) {
  Bytes whole = PolyLineRecord(1);
  // The sum is 41, the offset of the first point; the 4 bytes before it, 37 to 40, hold the count.
  const size_t pointsAt = 16 + 9 + 4 + 4 + 4 + 4;  // object start, command, graphic, version, direction, count
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // Five bytes past the offset leave the first point whole and one byte of the second.
  cases.push_back({"cut inside the points", Bytes(whole.begin(), whole.begin() + pointsAt + 5)});
  // The last 5 bytes are the polyline part and the closing brace, so cutting 10 also takes 5 of
  // the 20 bytes of coordinates.
  cases.push_back({"cut inside the coordinates", Bytes(whole.begin(), whole.end() - 10)});
  // With 3 the bytes after the two points are taken as a third, and the record runs out before the
  // polyline part. The others test the size calculation at 4 bytes a point: 0x3FFFFFFF still fits
  // in 32 bits, 0x40000000 would wrap to 0, and 0xFFFFFFFF would wrap to 0xFFFFFFFC.
  for (uint32_t count : {3u, 0x3FFFFFFFu, 0x40000000u, 0xFFFFFFFFu}) {
    Bytes b = whole;
    // Overwrites the count in place, lowest byte first.
    for (int i = 0; i < 4; ++i) b[pointsAt - 4 + i] = uint8_t(count >> (8 * i));
    cases.push_back({"count too large", b});
  }
  for (const Case& c : cases) {
    // Starts out false, the opposite of the tests above, so that the failure has to be reported by
    // the call.
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GPolyLineGraphic>(c.bytes, &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(back) << c.name;
  }
}

}  // namespace
