// Path graphics: bounds over shapes and nested paths, drawn whole rather than unfolded,
// members limited to graphics, equality and the stored form.
#include "engine/graphics/mark_command.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/graphics/device_recorder.h"
#include "tests/graphics/geometry_checks.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each member passes to the path through AddChild, and the caller owns the returned path. Calls
// can be nested, since a path is itself a graphic.
GPathGraphic* PathOf(std::initializer_list<GGraphic*> members) {
  GPathGraphic* path = new GPathGraphic;
  for (GGraphic* member : members) path->AddChild(member);
  return path;
}

TEST(PathBounds, UniteShapesAndNestedPaths) {
  struct Case {
    const char* name;
    // A function instead of a finished path, so each path is built when its case runs and is freed
    // at the end of that turn.
    std::function<GPathGraphic*()> make;
    GRect expected;
  };
  const Case cases[] = {
      {"rectangle and nested path",
       [] {
         // The union takes the outermost edge on each side: left -5 and bottom 40 from the nested
         // path, top 10 and right 20 from the rectangle.
         return PathOf(
             {new GRectangleGraphic(GRect{10, 10, 20, 20}), PathOf({new GRectangleGraphic(GRect{-5, 15, 12, 40})})});
       },
       {-5, 10, 20, 40}},
      {"empty path", [] { return PathOf({}); }, {0, 0, 0, 0}},
      {"only an empty nested path", [] { return PathOf({PathOf({})}); }, {0, 0, 0, 0}},
      {"figures far from the origin",
       [] {
         // Starting the union from an empty rectangle at the origin would give left 0 and top 0
         // instead of 100 and 200. The bottom, 300, comes from the curve's middle point, so the
         // bounds cover the given points and not just the drawn curve.
         return PathOf({new GPolyLineGraphic(OwningList({{100, 200}, {150, 250}})),
                        new GPolyBezierToGraphic(OwningList({{120, 210}, {130, 300}, {110, 205}}))});
       },
       {100, 200, 150, 300}},
      {"graphics that are not shapes are skipped",
       [] {
         // The group is a graphic but not a shape, so its rectangle from -100 to 100 must not
         // widen the ellipse's bounds.
         GGraphicComposite* group = new GGraphicComposite;
         group->AddChild(new GRectangleGraphic(GRect{-100, -100, 100, 100}));
         return PathOf({group, new GEllipseGraphic(GRect{1, 2, 3, 4}, 1)});
       },
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GPathGraphic> path(c.make());
    EXPECT_EQ(path->GetBounds(), c.expected) << c.name;
  }
}

TEST(PathMembers, OnlyGraphicsAreAdded) {
  GPathGraphic path;
  path.AddChild(new GNullCommand);  // destroyed: the sanitizer sees a leak otherwise
  EXPECT_EQ(path.GetCount(), 0u);
  path.AddChild(new GRectangleGraphic(GRect{0, 0, 1, 1}));
  // A null member is ignored, so the count stays 1.
  path.AddChild(nullptr);
  EXPECT_EQ(path.GetCount(), 1u);
  EXPECT_EQ(path.IsClosed(), 0);
  path.SetClosed(1);
  EXPECT_EQ(path.IsClosed(), 1);
}

TEST(PathDispatch, AStageDrawsThePathWholeAndNeverItsMembers) {
  GCountedHandle path(PathOf({new GRectangleGraphic(GRect{0, 0, 1, 1}), new GEllipseGraphic(GRect{}, 1)}));
  GPathGraphic* graphic = static_cast<GPathGraphic*>(path.Get());
  // The path hides its two members from a stage: it does not report itself as a composite, and its
  // iterator ends at once. A stage that unfolded it would draw the rectangle and the ellipse
  // separately.
  EXPECT_EQ(graphic->IsComposite(), nullptr);
  std::unique_ptr<MPersistentIterator> members(graphic->CreateIterator());
  EXPECT_EQ(members->Next(), 0);
  DeviceRecorder stage;
  GCommand* answer = stage.ProcessCommand(graphic);
  EXPECT_EQ(answer, graphic);
  // A single handler call means that neither member was dispatched on its own.
  EXPECT_EQ(stage.handlers, std::vector<std::string>{"DrawPath"});
  EXPECT_EQ(stage.attributes, std::vector<const void*>{graphic});
  // A stage that draws no paths passes it by without effect.
  HandlerRecorder quiet;
  EXPECT_EQ(quiet.ProcessCommand(graphic), graphic);
  EXPECT_TRUE(quiet.handlers.empty());
}

TEST(PathEquality, ClosedFlagAndMembersCount) {
  // Builds one-rectangle paths that differ only in the closed flag or the right edge. The
  // temporaries in the comparisons live until the end of the full expression, so passing get() is
  // valid there.
  auto make = [](int32_t closed, int16_t right) {
    std::unique_ptr<GPathGraphic> path(PathOf({new GRectangleGraphic(GRect{0, 0, right, 1})}));
    path->SetClosed(closed);
    return path;
  };
  EXPECT_TRUE(make(1, 5)->IsEqualTo(make(1, 5).get()));
  EXPECT_FALSE(make(1, 5)->IsEqualTo(make(0, 5).get()));
  EXPECT_FALSE(make(1, 5)->IsEqualTo(make(1, 6).get()));
  // Holds an equal rectangle and is compared with an open path, so only the class differs.
  GGraphicComposite group;
  group.AddChild(new GRectangleGraphic(GRect{0, 0, 5, 1}));
  EXPECT_FALSE(make(0, 5)->IsEqualTo(&group));
}

TEST(PathStream, NestedPathsComeBackEqualInEveryForm) {
  std::unique_ptr<GPathGraphic> path(PathOf({new GPolyLineGraphic(OwningList({{1, 2}, {3, 4}, {5, 6}})),
                                             PathOf({new GRectangleGraphic(GRect{-5, 15, 12, 40})}),
                                             new GPolyBezierToGraphic(OwningList({{7, 8}, {9, 10}, {11, 12}}))}));
  path->SetClosed(1);
  path->SetKey(12);
  for (const auto& back : roundtrip::ThroughEveryForm(*path)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(path.get()));
    EXPECT_EQ(back->IsClosed(), 1);
    EXPECT_EQ(back->GetCount(), 3u);
    // Left -5, right 12 and bottom 40 come from the nested rectangle, and top 2 from the first
    // line point, so the bounds are right only if both members came back.
    EXPECT_EQ(back->GetBounds(), (GRect{-5, 2, 12, 40}));
  }
}

}  // namespace
