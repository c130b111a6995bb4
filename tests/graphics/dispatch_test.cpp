// Device dispatch over the whole table of command classes: each class, made by the factory
// from its id, is the kinds it should be and reaches exactly its one device operation; a stage
// unfolds graphic composites; every graphic class comes back equal from every stored form.
#include "engine/core/attribute_composite.h"
#include "engine/core/error_command.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/mark_command.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/graphics/device_recorder.h"
#include "tests/graphics/geometry_checks.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Checks how commands reach a stage, first class by class and then through composites. Each table
// row is one parameterised test: the factory makes the object from its id, its kinds are checked,
// and Execute runs against a stage with default operations and then against a DeviceRecorder. The
// stage tests call ProcessCommand instead, which unfolds groups, merges attributes and turns a
// failing status into an error command. The last test sends a filled-in object of each listed
// class through the stored forms and compares what comes back.
struct DispatchRow {
  RWClassID id;
  const char* name;
  const char* operation;  // empty: Execute reaches no operation
  // Leaves out 601 and 751, which are checked for all rows, and the row's own id, which the test
  // accepts by itself.
  std::vector<RWClassID> kinds;
};

class DeviceDispatch : public ::testing::TestWithParam<DispatchRow> {};

// Rows whose class is not built yet are skipped until it registers with the factory.
TEST_P(DeviceDispatch, ExecuteReachesExactlyTheOperationOfTheClass) {
  const DispatchRow& row = GetParam();
  if (!RWFactory::isRegistered(row.id)) GTEST_SKIP() << row.name << " is not registered yet";
  EXPECT_EQ(RWFactory::className(row.id), row.name);
  std::unique_ptr<RWCollectable> made(RWFactory::create(row.id));
  // Gives null when the class made is not a GCommand, and the assertion then ends the test before
  // the pointer is used.
  GCommand* command = dynamic_cast<GCommand*>(made.get());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->isA(), row.id);
  for (RWClassID kind : row.kinds) EXPECT_TRUE(command->IsKindOf(kind)) << "kind of " << kind;
  for (RWClassID kind : {RWClassID(601), RWClassID(751)}) EXPECT_TRUE(command->IsKindOf(kind));
  // Probes for kinds a class must not claim. For GPathGraphic, with kinds 607 and 602, the ids
  // 651, 604 and 704 must all be denied.
  for (RWClassID other : {RWClassID(602), RWClassID(651), RWClassID(607), RWClassID(604), RWClassID(704)}) {
    bool listed = other == row.id || std::find(row.kinds.begin(), row.kinds.end(), other) != row.kinds.end();
    if (!listed) {
      EXPECT_FALSE(command->IsKindOf(other)) << "kind of " << other;
    }
  }
  // A stage that keeps the default device operations is not touched and answers done.
  HandlerRecorder quiet;
  // A nonzero answer makes the zero below meaningful: it can only come from the default operation,
  // not from a recording handler.
  quiet.answer = 9;
  EXPECT_EQ(command->Execute(&quiet), 0);
  EXPECT_TRUE(quiet.handlers.empty());
  DeviceRecorder stage;
  stage.answer = 9;
  const GStatus status = command->Execute(&stage);
  const std::string operation = row.operation;
  // Composites and placeholders answer 0 although the stage would answer 9, which shows that
  // Execute never asked it.
  if (operation.empty()) {
    EXPECT_TRUE(stage.handlers.empty());
    EXPECT_EQ(status, 0);
    return;
  }
  // Comparing the whole list also catches a second operation, not just a wrong one.
  EXPECT_EQ(stage.handlers, std::vector<std::string>{operation});
  // Addresses are compared, so the operation must receive this very object and not a copy.
  EXPECT_EQ(stage.attributes, std::vector<const void*>{command});
  EXPECT_EQ(status, 9);
}

// Ids 651 and 602 are the abstract bases that AreNotRegistered checks; they occur as kinds but
// have no row of their own.
const std::vector<RWClassID> kShape = {651, 602};

// The last argument names each test after its class. GoogleTest needs these names unique and made
// of letters, digits or underscores, so a class can have only one row.
INSTANTIATE_TEST_SUITE_P(
    EveryCommandClass, DeviceDispatch,
    ::testing::Values(
        DispatchRow{603, "GPathGraphic", "DrawPath", {607, 602}},
        DispatchRow{604, "GRasterGraphic", "DrawRaster", {602}},
        DispatchRow{609, "GPreScaledRasterGraphic", "DrawRaster", {604, 602}},
        DispatchRow{608, "GPassThroughCommand", "PassThrough", {}},
        DispatchRow{610, "GDownloadHeaderCommand", "DownloadHeader", {}},
        DispatchRow{653, "GPolyBezierGraphic", "DrawPolyBezier", kShape},
        DispatchRow{655, "GEllipseGraphic", "DrawEllipse", kShape},
        DispatchRow{657, "GPolygonGraphic", "DrawPolygon", kShape},
        DispatchRow{658, "GPolyLineGraphic", "DrawPolyLine", kShape},
        DispatchRow{659, "GRectangleGraphic", "DrawRectangle", kShape},
        DispatchRow{662, "GPolyBezierToGraphic", "DrawPolyBezierTo", kShape},
        DispatchRow{663, "GPolyLineToGraphic", "DrawPolyLineTo", kShape},
        DispatchRow{705, "GDocumentStart", "StartDocument", {704}},
        DispatchRow{706, "GDocumentEnd", "EndDocument", {704}}, DispatchRow{709, "GPageStart", "StartPage", {}},
        DispatchRow{710, "GPageEnd", "EndPage", {}}, DispatchRow{713, "GJobAbort", "AbortJob", {}},
        DispatchRow{714, "GErrorCommand", "HandleError", {}},
        DispatchRow{718, "GManualDuplexFirstHalf", "EndManualDuplexFirstHalf", {704}},
        DispatchRow{801, "GTextGraphic", "DrawText", {607, 602}},
        DispatchRow{804, "GTextStringGraphic", "DrawTextString", {602}},
        DispatchRow{806, "GDownloadFace", "DownloadFace", {}}, DispatchRow{605, "GCommandComposite", "", {}},
        DispatchRow{606, "GCommandCompositeOnDisk", "", {}}, DispatchRow{607, "GGraphicComposite", "", {602}},
        DispatchRow{712, "GNullCommand", "", {}}, DispatchRow{715, "GNoCommand", "", {}}),
    [](const ::testing::TestParamInfo<DispatchRow>& info) { return std::string(info.param.name); });

// The factory must not offer these two ids, since they stand only for what other classes derive
// from.
TEST(AbstractGraphics, AreNotRegistered) {
  EXPECT_FALSE(RWFactory::isRegistered(602));
  EXPECT_FALSE(RWFactory::isRegistered(651));
}

// Returns a raw pointer, so the caller has to put the group into a counted handle or add it to
// another group. Members keep the order of the list, which is the order the stage meets them in.
GGraphicComposite* GroupOf(std::initializer_list<GGraphic*> members) {
  GGraphicComposite* group = new GGraphicComposite;
  for (GGraphic* member : members) group->AddChild(member);
  return group;
}

TEST(StageDispatch, ACompositeIsUnfoldedMemberByMemberAndAPathIsNot) {
  // The plain pointer is kept for the address check at the end; the group holds the path for as
  // long as the test needs it.
  GPathGraphic* path = new GPathGraphic;
  // If the stage unfolded paths as well, this rectangle would appear as a second DrawRectangle in
  // the log.
  path->AddChild(new GRectangleGraphic(GRect{0, 0, 1, 1}));
  GCountedHandle group(
      GroupOf({new GRectangleGraphic(GRect{0, 0, 2, 2}), path, new GPolyLineGraphic(OwningList({{1, 1}, {2, 2}})),
               GroupOf({new GEllipseGraphic(GRect{0, 0, 3, 3}, 1)})}));
  GCommand* command = static_cast<GCommand*>(group.Get());
  DeviceRecorder stage;
  // Success gives back the command that was passed in, which the handle already holds, so the
  // result needs no handle of its own.
  EXPECT_EQ(stage.ProcessCommand(command), command);
  // DrawEllipse comes from the group nested in the group, so unfolding goes down more than one
  // level.
  EXPECT_EQ(stage.handlers, (std::vector<std::string>{"DrawRectangle", "DrawPath", "DrawPolyLine", "DrawEllipse"}));
  // Entry 1 belongs to DrawPath, which must be given the path itself and not its member.
  EXPECT_EQ(stage.attributes[1], path);
}

TEST(StageDispatch, AFailingMemberEndsTheWalkWithAnError) {
  GCountedHandle group(GroupOf({new GPolygonGraphic(OwningList({{0, 0}, {1, 1}})), new GRectangleGraphic}));
  DeviceRecorder stage;
  // Any nonzero status counts as failure here; 4 is picked up again as the code of the error
  // command.
  stage.answer = 4;
  // On failure the answer is a new object rather than the group, so a handle takes hold of it.
  GCountedHandle answer(stage.ProcessCommand(static_cast<GCommand*>(group.Get())));
  GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetCode(), 4);
  // The polygon fails first, so the rectangle behind it must never reach the stage.
  EXPECT_EQ(stage.handlers, std::vector<std::string>{"DrawPolygon"});
}

TEST(StageDispatch, ANullCommandMergesItsAttributesAndDrawsNothing) {
  GState* settings = new GState(keys::peripheral::kGraphicsState);
  settings->AddChild(new GClipToPage);
  GCountedHandle placeholder(new GNullCommand(settings, 0));
  DeviceRecorder stage;
  // The command holds only settings. The single entry expected below therefore comes from an
  // attribute handler and not from a device operation.
  GCommand* command = static_cast<GCommand*>(placeholder.Get());
  EXPECT_EQ(stage.ProcessCommand(command), command);
  EXPECT_EQ(stage.handlers, std::vector<std::string>{"SetClipToPage"});
}

// One filled-in object of every graphic and marker class.
std::vector<std::function<GCommand*()>> EveryGraphicClass() {
  // Negative and larger coordinates are mixed so that a lost sign or a narrowed value shows after
  // a round trip. The lambdas capture the list by copy because they are called after this function
  // has returned.
  const Points points = {{-1, 2}, {300, -400}, {5, 6}, {7, 8}};
  return {
      [] {
        return new GRectangleGraphic(GRect{1, 2, 3, 4}, nullptr, 3);
      },
      [] {
        return new GEllipseGraphic(GRect{-1, -2, 3, 4}, 1);
      },
      [=] { return new GPolygonGraphic(OwningList(points)); },
      [=] { return new GPolyLineGraphic(OwningList(points)); },
      [=] { return new GPolyLineToGraphic(OwningList(points)); },
      [=] { return new GPolyBezierGraphic(OwningList(points)); },
      [=] { return new GPolyBezierToGraphic(OwningList(points)); },
      [=] {
        GPathGraphic* path = new GPathGraphic(nullptr, 8);
        path->AddChild(new GPolyLineGraphic(OwningList(points)));
        path->AddChild(new GRectangleGraphic(GRect{0, 0, 9, 9}));
        path->SetClosed(1);
        return path;
      },
      [=] {
        // A path inside a group makes the stored forms carry a composite within a composite.
        GPathGraphic* inner = new GPathGraphic;
        inner->AddChild(new GPolyBezierToGraphic(OwningList(points)));
        return GroupOf({new GEllipseGraphic(GRect{0, 0, 5, 5}, 2), inner});
      },
      [] {
        GState* settings = new GState(keys::peripheral::kGraphicsState);
        settings->AddChild(new GClipToPage);
        return new GNullCommand(settings, 6);
      },
      [] { return new GManualDuplexFirstHalf(u"report", u"LPT1:", 2); },
  };
}

TEST(GraphicStream, EveryClassComesBackEqualInEveryForm) {
  for (const auto& make : EveryGraphicClass()) {
    // Each maker builds a fresh object that this loop owns, so no state passes from one class to
    // the next.
    std::unique_ptr<GCommand> command(make());
    for (const auto& back : roundtrip::ThroughEveryForm(*command)) {
      // A form that fails to restore gives null, and the check must stop the test before the
      // pointer is used below.
      ASSERT_TRUE(back) << command->isA();
      EXPECT_EQ(back->isA(), command->isA());
      EXPECT_TRUE(back->IsEqualTo(command.get())) << command->isA();
    }
  }
}

}  // namespace
