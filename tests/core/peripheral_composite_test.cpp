// Peripheral composites: the walk over the children, the active set of a document, page
// queries, configuration rebuilding, parents and the stream form.
#include "engine/core/peripheral_composite.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/command_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "tests/core/test_peripheral.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

// Checks how GPeripheralComposite drives its children, mostly with recording stages that log the
// operations they execute. The ThreeStages fixture lets three stages write into one journal, so
// the order across stages can be compared as a single list. Send passes a command through the
// composite and frees whatever comes out. A document start has to be sent before the stages see
// other commands, because it chooses the active children that serve until the document ends. The
// tests without the fixture cover parents, configuration, settings, copying, streams and command
// ownership.
typedef std::vector<std::string> Journal;

// A composite of three recording stages that write into one journal.
class ThreeStages : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* labels[] = {"1", "2", "3"};
    for (const char* label : labels) {
      auto* stage = new RecordingPeripheral(label);
      stage->journal = &journal;
      // The composite takes the stages as children; this list keeps plain pointers so that tests
      // can set a stage's answers and flags.
      stages.push_back(stage);
      composite.AddChild(stage);
    }
  }

  // Passes a new command through the composite and answers the kind of what came out.
  RWClassID Send(GCommand* command) {
    // The handle releases the answer on return, so a test that needs to look inside the answer
    // calls ProcessCommand itself.
    GCountedHandle answer(composite.ProcessCommand(command));
    return answer.IsNull() ? 0 : answer->isA();
  }

  GPeripheralComposite composite;
  std::vector<RecordingPeripheral*> stages;
  Journal journal;
};

TEST_F(ThreeStages, EveryStageSeesTheDocumentAndThePagesInOrder) {
  EXPECT_EQ(Send(new GDocumentStart), GDocumentStartId);
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 3u);
  EXPECT_EQ(Send(new GPageStart), GPageStartId);
  EXPECT_EQ(Send(new GDocumentEnd), GDocumentEndId);
  // The journal runs command by command: all three stages finish one command before the first sees
  // the next.
  EXPECT_EQ(journal, (Journal{"1:StartDocument", "2:StartDocument", "3:StartDocument", "1:StartPage", "2:StartPage",
                              "3:StartPage", "1:EndDocument", "2:EndDocument", "3:EndDocument"}));
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 0u);
}

TEST_F(ThreeStages, NoCommandFromTheSecondStageHidesThePageFromTheThird) {
  Send(new GDocumentStart);
  // Only page starts are consumed, so the TestCommand sent later still runs through the whole
  // chain.
  stages[1]->consumeClassId = GPageStartId;
  journal.clear();
  int destroyedBefore = TestCommand::destroyed;
  EXPECT_EQ(Send(new GPageStart), GNoCommandId);
  // The third stage is handed the GNoCommand, which a stage passes on without executing, so it
  // records nothing.
  EXPECT_EQ(journal, (Journal{"1:StartPage", "2:Consumed"}));
  EXPECT_EQ(Send(new TestCommand), TestCommandId);
  EXPECT_EQ(TestCommand::destroyed, destroyedBefore + 1);
}

TEST_F(ThreeStages, AnErrorStopsTheChain) {
  Send(new GDocumentStart);
  // A nonzero answer makes the stage's operation fail, and the composite answers an error with
  // code 5 that holds the page start.
  stages[0]->answer = 5;
  journal.clear();
  GCountedHandle answer(composite.ProcessCommand(new GPageStart));
  ASSERT_TRUE(IsA<GErrorCommand>(answer.Get()));
  EXPECT_EQ(static_cast<GErrorCommand*>(answer.Get())->GetCode(), 5);
  EXPECT_TRUE(IsA<GPageStart>(static_cast<GErrorCommand*>(answer.Get())->GetCommand()));
  EXPECT_EQ(journal, (Journal{"1:StartPage"}));
}

// The later stages are handed the error, which no stage executes, and still join the document.
TEST_F(ThreeStages, ErrorAtDocumentStartStillReachesEveryStage) {
  stages[0]->answer = 3;
  EXPECT_EQ(Send(new GDocumentStart), GErrorCommandId);
  EXPECT_EQ(journal, (Journal{"1:StartDocument"}));
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 3u);
}

TEST_F(ThreeStages, ActiveListSurvivesADocumentEndError) {
  Send(new GDocumentStart);
  stages[1]->answer = 4;
  EXPECT_EQ(Send(new GDocumentEnd), GErrorCommandId);
  // A failed document end leaves the document open with its active stages, so the end can be sent
  // again; the second one succeeds and empties the list.
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 3u);
  stages[1]->answer = 0;
  EXPECT_EQ(Send(new GDocumentEnd), GDocumentEndId);
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 0u);
}

TEST_F(ThreeStages, TheActiveSetIsChosenAtDocumentStart) {
  // Stage 3 is inactive at the document start and stays out of the set although it is activated
  // later. Stage 1 is in the set, but being inactive by then it passes the page on. That leaves
  // "2:StartPage" alone.
  stages[2]->Deactivate();
  Send(new GDocumentStart);
  stages[2]->Activate();
  stages[0]->Deactivate();
  journal.clear();
  Send(new GPageStart);
  EXPECT_EQ(journal, (Journal{"2:StartPage"}));
}

TEST_F(ThreeStages, BetweenDocumentsCommandsPassUntouched) {
  // Without a document start the active set is empty, so the page start reaches no stage.
  EXPECT_EQ(Send(new GPageStart), GPageStartId);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ThreeStages, ACompositeCommandHoldingADocumentStartStartsTheDocument) {
  auto* batch = new GCommandComposite;
  batch->AddChild(new GDocumentStart);
  batch->AddChild(new GPageStart);
  EXPECT_EQ(Send(batch), GCommandCompositeId);
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 3u);
  // Two members executed by three stages give six entries.
  EXPECT_EQ(journal.size(), 6u);
}

TEST_F(ThreeStages, PageQueriesCombineTheChildren) {
  stages[0]->pageFlags = 1;
  stages[2]->pageFlags = 4;
  // The flags 1 and 4 combine to 5; an inactive child is left out, which leaves 1.
  EXPECT_EQ(composite.GetPageFlags(), 5u);
  stages[2]->Deactivate();
  EXPECT_EQ(composite.GetPageFlags(), 1u);
  stages[2]->Activate();

  EXPECT_EQ(composite.QueryPageFlag(), 1);
  // A single child answering 0 turns the whole answer to 0.
  stages[1]->queryPageFlag = 0;
  EXPECT_EQ(composite.QueryPageFlag(), 0);

  int32_t query = 0;
  stages[0]->pageScale = GRealPoint(GReal(2), GReal(0.5f));
  stages[2]->pageScale = GRealPoint(GReal(3), GReal(4));
  // The scales multiply per axis, and stage 2 contributes 1: 2 * 3 = 6 and 0.5 * 4 = 2.
  EXPECT_EQ(composite.GetPageScale(nullptr, nullptr, 0, query), GRealPoint(GReal(6), GReal(2)));
  // A zero scale ends the walk, since no later factor could change the product; stage 3 is not
  // asked.
  stages[1]->pageScale = GRealPoint(GReal(0), GReal(0));
  // Cleared so that an entry in stage 3 could come only from the query below.
  for (RecordingPeripheral* stage : stages) stage->operations.clear();
  EXPECT_EQ(composite.GetPageScale(nullptr, nullptr, 0, query), GRealPoint(GReal(0), GReal(0)));
  EXPECT_TRUE(stages[2]->operations.empty());
}

TEST(PeripheralComposite, EmptyCompositeAnswersNeutrally) {
  GPeripheralComposite composite;
  GPageStart* page = new GPageStart;
  // With no child to take it, the command comes back as the same pointer and is still the caller's
  // to delete.
  EXPECT_EQ(composite.ProcessCommand(page), page);
  delete page;
  EXPECT_EQ(composite.QueryPageFlag(), 1);
  EXPECT_EQ(composite.GetPageFlags(), 0u);
  int32_t query = 0;
  // With nothing to combine, the answers are the starting values: 1 for the query, 0 for the flags
  // and 1 by 1 for the scale.
  EXPECT_EQ(composite.GetPageScale(nullptr, nullptr, 0, query), GRealPoint(GReal(1), GReal(1)));
}

TEST(PeripheralComposite, ChildrenLearnTheirParentAndConfigurationIsRebuilt) {
  GPeripheralComposite composite;
  composite.AddChild(new GState(1));
  // A GState is not a peripheral, so the composite does not take it as a child.
  EXPECT_EQ(composite.GetCount(), 0u);
  auto* child = new RecordingPeripheral;
  composite.AddChild(child);
  ASSERT_EQ(child->GetParents().size(), 1u);
  EXPECT_EQ(child->GetParents()[0], &composite);
  GConfiguration* effective = composite.GetConfiguration();
  // The effective configuration lists the composite's own one first and then the child's, as the
  // same objects and not as copies.
  ASSERT_EQ(effective->GetCount(), 2u);
  EXPECT_EQ(effective->ChildAt(0), composite.GetOwnConfiguration());
  EXPECT_EQ(effective->ChildAt(1), child->GetConfiguration());

  // The handle keeps the child alive after its removal, so that its parent list can still be read.
  GCountedHandle keep(child);
  MPersistentObject* removed = composite.RemoveDescendant(child);
  EXPECT_NE(removed, nullptr);
  EXPECT_TRUE(child->GetParents().empty());
  EXPECT_EQ(composite.GetConfiguration()->GetCount(), 1u);
  // The child itself belongs to the handle; only a different object coming back is deleted here.
  if (removed != child) delete removed;
}

TEST(PeripheralComposite, NestedCompositesPassConfigurationChangesUp) {
  GPeripheralComposite outer;
  auto* inner = new GPeripheralComposite;
  outer.AddChild(inner);
  // The inner composite gets its child after it was added to the outer one, so the outer list is
  // right only if the change travels up.
  inner->AddChild(new RecordingPeripheral);
  GConfiguration* innerEffective = inner->GetConfiguration();
  EXPECT_EQ(innerEffective->GetCount(), 2u);
  ASSERT_EQ(outer.GetConfiguration()->GetCount(), 2u);
  EXPECT_EQ(outer.GetConfiguration()->ChildAt(1), innerEffective);
}

TEST(PeripheralComposite, DestroyingTheCompositeUnlinksChildrenOthersHold) {
  auto* child = new RecordingPeripheral;
  GCountedHandle keep(child);
  {
    // The block destroys the composite while the handle still holds the child, which must then
    // have dropped its parent link.
    GPeripheralComposite composite;
    composite.AddChild(child);
  }
  EXPECT_TRUE(child->GetParents().empty());
  child->ConfigurationChanged(child);  // would reach the dead composite otherwise
}

TEST(PeripheralComposite, FullConstructorKeepsTheGivenSettingsAsItsOwn) {
  auto* configuration = new GConfiguration(0);
  configuration->AddChild(new GState(77));
  auto* defaults = new GState(0);
  defaults->AddChild(new GState(5));
  GPeripheralComposite composite("tree", defaults, configuration, 0);
  EXPECT_EQ(composite.GetOwnConfiguration(), configuration);
  EXPECT_EQ(configuration->GetCount(), 1u);
  composite.AddChild(new RecordingPeripheral);
  // Adding a child rebuilds the effective configuration and leaves the given one at its single
  // entry.
  EXPECT_EQ(configuration->GetCount(), 1u);
  composite.Reset();
  EXPECT_EQ(composite.GetDefaultState(), defaults);
  // Reset fills the current state from the defaults, so key 5 appears there, but in a separate
  // object.
  EXPECT_NE(composite.GetCurrentState()->FindByKey(5), nullptr);
  EXPECT_NE(composite.GetOwnCurrentState(), defaults);
}

TEST(PeripheralComposite, ResetResetsChildrenAndRestoresDefaults) {
  GPeripheralComposite composite;
  auto* child = new RecordingPeripheral;
  composite.AddChild(child);
  // Activity and current state are moved away from their defaults first, so that Reset has
  // something to undo.
  child->Deactivate();
  composite.Deactivate();
  composite.GetCurrentState()->AddChild(new GState(3));
  composite.Reset();
  EXPECT_EQ(child->IsActive(), 1);
  EXPECT_EQ(composite.IsActive(), 1);
  EXPECT_EQ(composite.GetCurrentState()->FindByKey(3), nullptr);
  EXPECT_EQ(composite.GetDefaultState(), composite.GetOwnDefaultState());
}

TEST(PeripheralComposite, DeepCopyOwnsCopiesOfChildrenAndSettings) {
  GPeripheralComposite composite;
  composite.AddChild(new RecordingPeripheral);
  composite.Reset();
  std::unique_ptr<MPersistentObject> made(composite.DeepCopy());
  auto* copy = DynCast<GPeripheralComposite>(made.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 1u);
  EXPECT_NE(copy->ChildAt(0), composite.ChildAt(0));
  // The copied child must name the copy as its only parent, not the composite it was copied from.
  EXPECT_EQ(copy->ChildAt(0)->GetParents(), std::vector<GPeripheral*>{copy});
  EXPECT_NE(copy->GetOwnDefaultState(), composite.GetOwnDefaultState());
  EXPECT_EQ(copy->GetDefaultState(), copy->GetOwnDefaultState());
}

TEST(PeripheralComposite, StreamRestoresChildrenWithTheirParent) {
  GPeripheralComposite composite;
  composite.SetName("tree");
  auto* inner = new GPeripheralComposite;
  composite.AddChild(inner);
  // The leaf sits two levels down, so parent links must be restored at each level and not just
  // below the root.
  inner->AddChild(new RecordingPeripheral("leaf"));
  composite.AddChild(new RecordingPeripheral);
  for (auto& back : roundtrip::ThroughEveryForm(composite)) {
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), RWCString("tree"));
    ASSERT_EQ(back->GetCount(), 2u);
    GPeripheral* restoredInner = back->ChildAt(0);
    ASSERT_TRUE(IsA<GPeripheralComposite>(restoredInner));
    EXPECT_EQ(restoredInner->GetParents(), std::vector<GPeripheral*>{back.get()});
    GPeripheral* leaf = static_cast<GPeripheralComposite*>(restoredInner)->ChildAt(0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetParents(), std::vector<GPeripheral*>{restoredInner});
  }
}

// Commands are made unreferenced, every stage holds them only while it works, and whatever
// comes out belongs to the receiver: nothing leaks and nothing is destroyed twice.
TEST(PeripheralComposite, CommandsAreNeitherLeakedNorDestroyedTwice) {
  GPeripheralComposite composite;
  auto* failing = new RecordingPeripheral;
  composite.AddChild(new RecordingPeripheral);
  composite.AddChild(failing);
  // The unnamed handle frees the answer at the end of the statement. The document has to be open
  // for the stages to see the commands below.
  GCountedHandle(composite.ProcessCommand(new GDocumentStart));
  int destroyedBefore = TestCommand::destroyed;
  for (int i = 0; i < 3; ++i) {
    GCommand* answer = composite.ProcessCommand(new TestCommand);
    // A count of -1 means that no holder is left, so the delete is the receiver's to do.
    EXPECT_EQ(answer->GetReferenceCount(), -1);
    delete answer;
  }
  failing->answer = 2;
  GCommand* error = composite.ProcessCommand(new TestCommand);
  ASSERT_TRUE(IsA<GErrorCommand>(error));
  EXPECT_EQ(error->GetReferenceCount(), -1);
  // The failed command is still alive inside the error, so only the three from the loop count as
  // destroyed.
  EXPECT_EQ(TestCommand::destroyed, destroyedBefore + 3);
  delete error;  // and with it the failed command
  EXPECT_EQ(TestCommand::destroyed, destroyedBefore + 4);
}

}  // namespace
