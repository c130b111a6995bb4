// The peripheral base: settings, sub-states, the command protocol and attribute sending.
#include "engine/core/attrcomp.h"
#include "engine/core/config.h"
#include "engine/core/errcmd.h"
#include "engine/core/peripheral.h"
#include "tests/core/testperiph.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Ops(std::initializer_list<const char*> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

TEST(Peripheral, ConstructionGivesEmptyKeyedSettingsAndIdlePhase) {
  RecordingPeripheral stage;
  EXPECT_TRUE(stage.IsKindOf(GPeripheralId));
  EXPECT_TRUE(stage.IsKindOf(GAttributeId));
  EXPECT_TRUE(stage.IsKindOf(MPersistentObjectId));
  ASSERT_NE(stage.GetCurrentState(), nullptr);
  ASSERT_NE(stage.GetDefaultState(), nullptr);
  ASSERT_NE(stage.GetConfiguration(), nullptr);
  EXPECT_EQ(stage.GetCurrentState()->GetKey(), 243);
  EXPECT_EQ(stage.GetDefaultState()->GetKey(), 243);
  EXPECT_EQ(stage.GetConfiguration()->GetKey(), 198);
  EXPECT_NE(stage.GetCurrentState(), stage.GetDefaultState());
  EXPECT_EQ(stage.IsActive(), 1);
  EXPECT_EQ(stage.GetPhase(), kPhaseIdle);
  EXPECT_EQ(stage.GetAddOnListKey(), 64);
  EXPECT_EQ(stage.GetAddOnKind(), 6);
  EXPECT_EQ(stage.GetAddOnLoadMode(), 2);
  EXPECT_EQ(stage.QueryPageFlag(), 1);
  int32_t query = 0;
  EXPECT_EQ(stage.GetPageScale(nullptr, nullptr, 0, query), GRealPoint(GReal(1), GReal(1)));
}

TEST(Peripheral, GetStateForCreatesEachSubStateOnceUntilTheStateIsReplaced) {
  RecordingPeripheral stage;
  GState* document = stage.GetStateFor(kDocumentStateKey);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetKey(), 246);
  EXPECT_EQ(stage.GetCurrentState()->FindByKey(246), document);
  EXPECT_EQ(stage.GetStateFor(kDocumentStateKey), document);
  EXPECT_EQ(stage.GetStateFor(7), stage.GetCurrentState());
  stage.SetCurrentState(new GState(5));
  EXPECT_EQ(stage.GetCurrentState()->GetKey(), 243);
  GState* fresh = stage.GetStateFor(kDocumentStateKey);
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(stage.GetCurrentState()->FindByKey(246), fresh);
}

TEST(Peripheral, TakeHandsOverTheOnlyHolderOrACopyOfAShared) {
  RecordingPeripheral stage;
  GState* before = stage.GetDefaultState();
  GState* taken = stage.TakeDefaultState();
  EXPECT_EQ(taken, before);
  EXPECT_EQ(taken->GetReferenceCount(), -1);
  EXPECT_EQ(stage.GetDefaultState()->GetKey(), 0);
  delete taken;

  GState* shared = new GState(1);
  GCountedHandle other(shared);
  stage.SetCurrentState(shared);
  GState* copy = stage.TakeCurrentState();
  EXPECT_NE(copy, shared);
  EXPECT_EQ(copy->GetKey(), 243);
  EXPECT_EQ(shared->GetReferenceCount(), 0);  // only `other` holds it now
  delete copy;
}

TEST(Peripheral, PhaseFollowsTheBoundaryOperations) {
  RecordingPeripheral stage;
  stage.StartDocument(nullptr);
  EXPECT_EQ(stage.IsInDocument(), 1);
  stage.StartPage(nullptr);
  EXPECT_EQ(stage.IsInPage(), 1);
  stage.EndPage(nullptr);
  EXPECT_EQ(stage.IsInDocument(), 1);
  stage.EndDocument(nullptr);
  EXPECT_EQ(stage.GetPhase(), kPhaseIdle);
  stage.StartDocument(nullptr);
  stage.AbortJob(nullptr);
  EXPECT_EQ(stage.GetPhase(), kPhaseIdle);
}

TEST(Peripheral, CommandThatSucceedsComesBackAsItself) {
  RecordingPeripheral stage;
  TestCommand* command = new TestCommand;
  GCommand* answer = stage.ProcessCommand(command);
  EXPECT_EQ(answer, command);
  EXPECT_EQ(answer->GetReferenceCount(), -1);
  EXPECT_EQ(stage.operations, Ops({"Reserved"}));
  delete answer;
}

TEST(Peripheral, FailingCommandComesBackAsAnErrorHoldingIt) {
  RecordingPeripheral stage;
  stage.answer = 5;
  TestCommand* command = new TestCommand;
  int destroyedBefore = TestCommand::destroyed;
  GCommand* answer = stage.ProcessCommand(command);
  ASSERT_TRUE(IsA<GErrorCommand>(answer));
  GErrorCommand* error = static_cast<GErrorCommand*>(answer);
  EXPECT_EQ(error->GetCode(), 5);
  EXPECT_EQ(error->GetCommand(), command);
  EXPECT_EQ(error->GetReferenceCount(), -1);
  delete answer;
  EXPECT_EQ(TestCommand::destroyed, destroyedBefore + 1);
}

TEST(Peripheral, InactiveStageAndSpecialCommandsPassUntouched) {
  RecordingPeripheral stage;
  GState* attributes = new GState(kPageStateKey);
  attributes->AddChild(new TestHandledAttribute(1, 1, 1));
  GErrorCommand error(3, nullptr);
  error.SetAttributes(attributes);
  EXPECT_EQ(stage.ProcessCommand(&error), &error);
  GNoCommand none;
  EXPECT_EQ(stage.ProcessCommand(&none), &none);
  EXPECT_TRUE(stage.operations.empty());
  EXPECT_EQ(stage.GetCurrentState()->FindByKey(kPageStateKey), nullptr);

  TestCommand command(0, new GState(kPageStateKey));
  stage.Deactivate();
  EXPECT_EQ(stage.ProcessCommand(&command), &command);
  EXPECT_TRUE(stage.operations.empty());
  EXPECT_EQ(stage.ProcessCommand(nullptr), nullptr);
}

}  // namespace
