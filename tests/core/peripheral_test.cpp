// The peripheral base: settings, sub-states, the command protocol and attribute sending.
#include "engine/core/peripheral.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/command_composite.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/peripheral_composite.h"
#include "tests/core/test_peripheral.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

// Checks the GPeripheral base through RecordingPeripheral, whose operations list shows what a
// stage was asked to do and in which order; Ops builds the expected list. A command's attributes
// are first merged into the stage's sub-states and the changed ones go to their handlers, then the
// command is executed. It comes back as itself or inside a GErrorCommand. Later tests cover
// command composites, reset, copies, owned channels and add-on proxies. Channel operations and the
// proxy creator are shared by the whole program, so a test that replaces them puts the earlier
// ones back.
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
  // The two states start with the same key but are separate objects, so changing the current one
  // leaves the defaults alone.
  EXPECT_NE(stage.GetCurrentState(), stage.GetDefaultState());
  EXPECT_EQ(stage.IsActive(), 1);
  EXPECT_EQ(stage.GetPhase(), kPhaseIdle);
  EXPECT_EQ(stage.GetAddOnListKey(), 64);
  EXPECT_EQ(stage.GetAddOnKind(), 6);
  // Under load mode 2 the add-on calls change nothing, so the proxy tests further down construct
  // their composites with mode 1.
  EXPECT_EQ(stage.GetAddOnLoadMode(), 2);
  EXPECT_EQ(stage.QueryPageFlag(), 1);
  int32_t query = 0;
  EXPECT_EQ(stage.GetPageScale(nullptr, nullptr, 0, query), GRealPoint(GReal(1), GReal(1)));
}

TEST(Peripheral, GetStateForCreatesEachSubStateOnceUntilTheStateIsReplaced) {
  RecordingPeripheral stage;
  GState* document = stage.GetStateFor(keys::peripheral::kDocumentState);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetKey(), 246);
  // The sub-state is made on the first request and stored in the current state under its key,
  // which is where the second request finds it.
  EXPECT_EQ(stage.GetCurrentState()->FindByKey(keys::peripheral::kDocumentState), document);
  EXPECT_EQ(stage.GetStateFor(keys::peripheral::kDocumentState), document);
  // Key 7 names no sub-state, so the current state itself is answered.
  EXPECT_EQ(stage.GetStateFor(7), stage.GetCurrentState());
  // Setting a state changes its key from 5 to 243. The old state goes together with its document
  // sub-state, so a pointer obtained earlier must not be used after this.
  stage.SetCurrentState(new GState(5));
  EXPECT_EQ(stage.GetCurrentState()->GetKey(), 243);
  GState* fresh = stage.GetStateFor(keys::peripheral::kDocumentState);
  EXPECT_NE(fresh, nullptr);
  // The new sub-state must sit in the new state; comparing it with the old pointer would prove
  // nothing, as a freed address can be handed out again.
  EXPECT_EQ(stage.GetCurrentState()->FindByKey(keys::peripheral::kDocumentState), fresh);
}

TEST(Peripheral, TakeHandsOverTheOnlyHolderOrACopyOfAShared) {
  RecordingPeripheral stage;
  GState* before = stage.GetDefaultState();
  GState* taken = stage.TakeDefaultState();
  // As the only holder, the stage gives up the object itself with count -1, and the caller has to
  // delete it.
  EXPECT_EQ(taken, before);
  EXPECT_EQ(taken->GetReferenceCount(), -1);
  // The stage is not left with null: a new default state takes the place, with key 0 and not the
  // 243 it had at construction.
  EXPECT_EQ(stage.GetDefaultState()->GetKey(), 0);
  delete taken;

  GState* shared = new GState(1);
  // This second holder is what makes the stage hand over a copy, since the original cannot be
  // taken from under `other`.
  GCountedHandle other(shared);
  stage.SetCurrentState(shared);
  GState* copy = stage.TakeCurrentState();
  EXPECT_NE(copy, shared);
  // The copy carries 243, which SetCurrentState gave the shared state, and not the 1 it was made
  // with.
  EXPECT_EQ(copy->GetKey(), 243);
  // Counts start at -1 for an object nobody holds, so 0 means one holder.
  EXPECT_EQ(shared->GetReferenceCount(), 0);  // only `other` holds it now
  delete copy;
}

TEST(Peripheral, PhaseFollowsTheBoundaryOperations) {
  RecordingPeripheral stage;
  // The operations are called directly and accept a null command; the phase goes from idle to
  // document, page, document and back to idle.
  stage.StartDocument(nullptr);
  EXPECT_EQ(stage.IsInDocument(), 1);
  stage.StartPage(nullptr);
  EXPECT_EQ(stage.IsInPage(), 1);
  stage.EndPage(nullptr);
  EXPECT_EQ(stage.IsInDocument(), 1);
  stage.EndDocument(nullptr);
  EXPECT_EQ(stage.GetPhase(), kPhaseIdle);
  stage.StartDocument(nullptr);
  // An abort inside a document goes straight to idle, with no document end needed.
  stage.AbortJob(nullptr);
  EXPECT_EQ(stage.GetPhase(), kPhaseIdle);
}

TEST(Peripheral, CommandThatSucceedsComesBackAsItself) {
  RecordingPeripheral stage;
  TestCommand* command = new TestCommand;
  GCommand* answer = stage.ProcessCommand(command);
  EXPECT_EQ(answer, command);
  // The stage holds the command while it works and lets go of it without destroying it, so the
  // caller gets it back unreferenced.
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
  // The error holds the failed command itself, so deleting the error below also destroys the
  // command.
  EXPECT_EQ(error->GetCommand(), command);
  EXPECT_EQ(error->GetReferenceCount(), -1);
  delete answer;
  EXPECT_EQ(TestCommand::destroyed, destroyedBefore + 1);
}

TEST(Peripheral, InactiveStageAndSpecialCommandsPassUntouched) {
  RecordingPeripheral stage;
  GState* attributes = new GState(keys::peripheral::kPageState);
  attributes->AddChild(new TestHandledAttribute(1, 1, 1));
  // These commands live on the stack, so a stage that destroyed what it was given would break
  // here.
  GErrorCommand error(3, nullptr);
  error.SetAttributes(attributes);
  EXPECT_EQ(stage.ProcessCommand(&error), &error);
  GNoCommand none;
  EXPECT_EQ(stage.ProcessCommand(&none), &none);
  EXPECT_TRUE(stage.operations.empty());
  // Passing untouched includes the attributes: none were merged. FindByKey is used because
  // GetStateFor would create the missing page state.
  EXPECT_EQ(stage.GetCurrentState()->FindByKey(keys::peripheral::kPageState), nullptr);

  TestCommand command(0, new GState(keys::peripheral::kPageState));
  stage.Deactivate();
  EXPECT_EQ(stage.ProcessCommand(&command), &command);
  EXPECT_TRUE(stage.operations.empty());
  EXPECT_EQ(stage.ProcessCommand(nullptr), nullptr);
}

// Graphics settings go out with a changed transform first; after it every other graphics
// attribute goes out again, changed or not, and the transform only once.
TEST(PeripheralAttributes, ChangedTransformGoesFirstAndResendsTheBundle) {
  RecordingPeripheral stage;
  GState* graphics = stage.GetStateFor(keys::peripheral::kGraphicsState);
  auto* pen = new TestHandledAttribute(201, 0, 1);
  graphics->AddChild(pen);
  // Cleared after the pen joins the state, so that only the changed transform can be the reason
  // for sending it again.
  pen->SetChanged(0);

  auto* bundle = new GState(keys::peripheral::kGraphicsState);
  bundle->AddChild(new TestHandledAttribute(251, 0, 2));
  // The transform is added last but has to go out first.
  bundle->AddChild(new TestTransform(7));
  TestCommand* command = new TestCommand(0, bundle);
  delete stage.ProcessCommand(command);
  // 103 is the transform, 201 the unchanged pen already in the state, and 251 the new attribute;
  // execution follows only after all three.
  EXPECT_EQ(stage.operations, Ops({"Set103=7", "Set201=1", "Set251=2", "Reserved"}));
}

TEST(PeripheralAttributes, UnchangedTransformSendsOnlyTheChangedAttributes) {
  RecordingPeripheral stage;
  GState* graphics = stage.GetStateFor(keys::peripheral::kGraphicsState);
  auto* transform = new TestTransform(7);
  auto* pen = new TestHandledAttribute(201, 0, 1);
  graphics->AddChild(transform);
  graphics->AddChild(pen);
  // With both stored attributes unchanged, only 251 from the bundle is left to send, and the
  // stored transform does not trigger a resend.
  transform->SetChanged(0);
  pen->SetChanged(0);
  auto* bundle = new GState(keys::peripheral::kGraphicsState);
  bundle->AddChild(new TestHandledAttribute(251, 0, 2));
  delete stage.ProcessCommand(new TestCommand(0, bundle));
  EXPECT_EQ(stage.operations, Ops({"Set251=2", "Reserved"}));
}

// A handler that fails (its write met a failed channel) fails the command it came with: the
// command comes back as an error holding it, with the first failure's code, and is not
// executed; every changed attribute is still handed over.  "Not handled" is no failure.
TEST(PeripheralAttributes, AFailingHandlerFailsItsCommand) {
  struct Case {
    const char* name;
    std::vector<GStatus> answers;  // of the bundle's three attributes, the transform first
    GStatus code;                  // 0: the command is executed and comes back itself
  } cases[] = {
      {"all done", {0, 0, 0}, 0},
      {"not handled", {0, kStatusNotHandled, 0}, 0},
      {"the transform fails", {kChannelWriteFailed, 0, 0}, kChannelWriteFailed},
      {"a pen fails after a not handled", {0, kStatusNotHandled, kStatusDiskFull}, kStatusDiskFull},
      {"the first failure is kept", {0, kChannelWriteFailed, kStatusDiskFull}, kChannelWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPeripheral stage;
    auto* bundle = new GState(keys::peripheral::kGraphicsState);
    auto* transform = new TestTransform(7);
    auto* first = new TestHandledAttribute(201, 0, 1);
    auto* second = new TestHandledAttribute(251, 0, 2);
    transform->handlerAnswer = c.answers[0];
    first->handlerAnswer = c.answers[1];
    second->handlerAnswer = c.answers[2];
    bundle->AddChild(transform);
    bundle->AddChild(first);
    bundle->AddChild(second);
    TestCommand* command = new TestCommand(0, bundle);
    // This handle keeps the command alive for the comparisons below, whichever object the stage
    // answers with.
    GCountedHandle held(command);
    GCountedHandle answer(stage.ProcessCommand(command));
    if (c.code == kStatusOk) {
      EXPECT_EQ(answer.Get(), command);
      EXPECT_EQ(stage.operations, Ops({"Set103=7", "Set201=1", "Set251=2", "Reserved"}));
    } else {
      const GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
      ASSERT_NE(error, nullptr);
      // In the fourth row the "not handled" in the middle is passed over and the disk error is the
      // code; in the last row two real failures meet and the earlier one wins.
      EXPECT_EQ(error->GetCode(), c.code);
      EXPECT_EQ(error->GetCommand(), command);
      // The missing "Reserved" shows that the command was not executed.
      EXPECT_EQ(stage.operations, Ops({"Set103=7", "Set201=1", "Set251=2"}));
    }
  }
}

TEST(PeripheralAttributes, PageSettingsAreMergedIntoThePageSubState) {
  RecordingPeripheral stage;
  // The settings carry key 0; it is the page start that directs them into the page sub-state.
  auto* settings = new GState(0);
  settings->AddChild(new TestHandledAttribute(5, 1, 3));
  delete stage.ProcessCommand(new GPageStart(settings, 0));
  // The settings reach their handler before StartPage, so the page begins with them in force.
  EXPECT_EQ(stage.operations, Ops({"Set5=3", "StartPage"}));
  GState* page = stage.GetStateFor(keys::peripheral::kPageState);
  ASSERT_EQ(page->GetCount(), 1u);
  EXPECT_EQ(static_cast<TestHandledAttribute*>(page->ChildAt(0))->value, 3);
}

TEST(PeripheralAttributes, SendToHandlerHandsOverTheWholeCurrentState) {
  RecordingPeripheral stage;
  RecordingPeripheral handler;
  auto* a = new TestHandledAttribute(1, 0, 1);
  auto* b = new TestHandledAttribute(2, 0, 2);
  stage.GetCurrentState()->AddChild(a);
  stage.GetCurrentState()->AddChild(b);
  // One attribute is unchanged and the other is not, yet both are sent: this call hands over
  // everything, unlike the sending that goes with a command.
  a->SetChanged(0);
  handler.answer = 4;
  EXPECT_EQ(stage.SendToHandler(&handler), 4);
  // The answer 4 to the first attribute does not keep the second from being sent.
  EXPECT_EQ(handler.operations, Ops({"Set1=1", "Set2=2"}));
  // Sending clears the changed mark even though the handler answered with a failure.
  EXPECT_EQ(stage.IsChanged(), 0);
}

// A failure is reported over a later "not handled" (an attribute no handler acts on).
TEST(PeripheralAttributes, NotHandledHidesNoFailure) {
  RecordingPeripheral stage;
  RecordingPeripheral handler;
  auto* failing = new TestHandledAttribute(1, 0, 1);
  auto* unhandled = new TestHandledAttribute(2, 0, 2);
  failing->handlerAnswer = kChannelWriteFailed;
  unhandled->handlerAnswer = kStatusNotHandled;
  stage.GetCurrentState()->AddChild(failing);
  stage.GetCurrentState()->AddChild(unhandled);
  EXPECT_EQ(stage.SendToHandler(&handler), kChannelWriteFailed);
  failing->handlerAnswer = kStatusOk;
  // Without a real failure "not handled" is reported as such and not turned into kStatusOk, so the
  // caller can tell the two apart.
  EXPECT_EQ(stage.SendToHandler(&handler), kStatusNotHandled);
}

// Members are processed in order; the member that fails ends the walk and its error is
// answered, while a member replaced before it stays replaced.
TEST(PeripheralComposites, FailingMemberEndsTheWalkAndItsErrorIsAnswered) {
  RecordingPeripheral stage;
  // The stage swallows the page start, and a GNoCommand takes its place in the batch.
  stage.consumeClassId = GPageStartId;
  auto* batch = new GCommandComposite;
  batch->AddChild(new GPageStart);
  auto* failing = new TestCommand;
  batch->AddChild(failing);
  batch->AddChild(new GPageEnd);
  GCountedHandle keep(batch);  // the answer replaces the batch, which would go otherwise
  stage.answer = 6;
  GCountedHandle answer(stage.ProcessCommand(batch));
  ASSERT_TRUE(IsA<GErrorCommand>(answer.Get()));
  // The error holds the member that failed, not the batch around it.
  EXPECT_EQ(static_cast<GErrorCommand*>(answer.Get())->GetCommand(), failing);
  // The failure answer of 6 does not touch the consumed page start; it stops the walk at the
  // second member, so no EndPage is recorded.
  EXPECT_EQ(stage.operations, Ops({"Consumed", "Reserved"}));
  EXPECT_TRUE(IsA<GNoCommand>(batch->MemberAt(0)));
  // Replacing the first member marks the batch as modified, and the later failure does not undo
  // that.
  EXPECT_EQ(batch->IsModified(), 1);
  EXPECT_TRUE(IsA<GPageEnd>(batch->MemberAt(2)));
}

TEST(PeripheralComposites, CompositeWhoseMembersSucceedComesBackItself) {
  RecordingPeripheral stage;
  auto* batch = new GCommandComposite;
  batch->AddChild(new GPageStart);
  batch->AddChild(new GPageEnd);
  GCommand* answer = stage.ProcessCommand(batch);
  EXPECT_EQ(answer, batch);
  // Each member came back as itself, so nothing in the batch was replaced.
  EXPECT_EQ(batch->IsModified(), 0);
  EXPECT_EQ(stage.operations, Ops({"StartPage", "EndPage"}));
  delete answer;
}

TEST(Peripheral, ResetRestoresDefaultsAndActivates) {
  RecordingPeripheral stage;
  // Type 1 exists only in the defaults and type 2 only in the current state, so what is found
  // after the reset tells where it came from.
  stage.GetDefaultState()->AddChild(new TestHandledAttribute(1, 0, 1));
  stage.GetCurrentState()->AddChild(new TestHandledAttribute(2, 0, 2));
  // The page state before the reset holds an attribute: the state after it must be a new, empty
  // one (its address says nothing, since the allocator may hand the freed block back).
  stage.GetStateFor(keys::peripheral::kPageState)->AddChild(new TestHandledAttribute(3, 0, 3));
  stage.Deactivate();
  stage.Reset();
  EXPECT_EQ(stage.IsActive(), 1);
  EXPECT_NE(stage.GetCurrentState(), stage.GetDefaultState());
  // Counted before GetStateFor is called, because that call adds the page sub-state to the current
  // state.
  ASSERT_EQ(stage.GetCurrentState()->GetCount(), 1u);
  EXPECT_EQ(static_cast<TestHandledAttribute*>(stage.GetCurrentState()->ChildAt(0))->type, 1u);
  ASSERT_NE(stage.GetStateFor(keys::peripheral::kPageState), nullptr);
  EXPECT_EQ(stage.GetStateFor(keys::peripheral::kPageState)->GetCount(), 0u);
}

TEST(Peripheral, CopiesShareSettingsAndDeepCopiesDoNot) {
  RecordingPeripheral stage;
  stage.SetName("stage");
  RecordingPeripheral parent;
  // The stage gets a parent so that the copy's empty parent list means something: the parent does
  // not have the copy as a child.
  stage.AddParent(&parent);
  RecordingPeripheral copy(stage);
  // A plain copy points at the same settings objects, so a change made through one stage shows in
  // the other.
  EXPECT_EQ(copy.GetCurrentState(), stage.GetCurrentState());
  EXPECT_EQ(copy.GetConfiguration(), stage.GetConfiguration());
  EXPECT_EQ(copy.GetName(), RWCString("stage"));
  EXPECT_TRUE(copy.GetParents().empty());

  std::unique_ptr<MPersistentObject> deep(stage.DeepCopy());
  auto* deepStage = DynCast<RecordingPeripheral>(deep.get());
  ASSERT_NE(deepStage, nullptr);
  EXPECT_NE(deepStage->GetCurrentState(), stage.GetCurrentState());
  // The deep copy's state is another object with equal content.
  EXPECT_TRUE(deepStage->GetCurrentState()->IsEqualTo(stage.GetCurrentState()));
}

TEST(Peripheral, StreamFormComesBackEqual) {
  RecordingPeripheral stage;
  stage.SetName("pjl");
  // Key 12 gives the default state some content, so a restore that only rebuilt empty settings
  // would be noticed.
  stage.GetDefaultState()->AddChild(new GState(12));
  for (auto& back : roundtrip::ThroughEveryForm(stage)) {
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), RWCString("pjl"));
    EXPECT_NE(back->GetDefaultState()->FindByKey(12), nullptr);
    EXPECT_EQ(back->GetAddOnListKey(), 64);
    EXPECT_TRUE(back->IsEqualTo(&stage));
  }
}

TEST(Peripheral, AddOnsStayAsTheyAreUnderLoadModeTwo) {
  auto* configuration = new GConfiguration(0);
  // This entry has the stage's add-on list key, 64, so there is a list to work from and only the
  // load mode holds the calls back.
  configuration->AddChild(new GState(64));
  RecordingPeripheral stage;
  stage.SetConfiguration(configuration);
  stage.CreateAddOnProxies();
  stage.RemoveAddOnProxies();
  EXPECT_EQ(stage.GetCount(), 1u);
}

// Owned channels are aborted and destroyed through the operations the channel module installs.
struct ChannelLog {
  // The counters are static because the installed operations are plain functions with no object to
  // count in.
  static int aborted;
  static int destroyed;
  static GStatus Abort(GOutputChannel*) {
    ++aborted;
    // An unusual status, so that AbortJob's answer can be traced back to this function.
    return 7;
  }
  static void Destroy(GOutputChannel*) { ++destroyed; }
};
int ChannelLog::aborted = 0;
int ChannelLog::destroyed = 0;

TEST(PeripheralChannel, OwnedChannelIsAbortedAndDestroyedBorrowedOneIsLeftAlone) {
  // Kept so that the last line of the test can put the operations back for other tests.
  GOwnedChannelOperations installed = GetOwnedChannelOperations();
  GOwnedChannelOperations operations;
  operations.abort = ChannelLog::Abort;
  operations.destroy = ChannelLog::Destroy;
  SetOwnedChannelOperations(operations);
  ChannelLog::aborted = ChannelLog::destroyed = 0;
  int standIn = 0;
  // The channel is only an address here; Abort and Destroy count their calls and do not look
  // behind it.
  GOutputChannel* channel = reinterpret_cast<GOutputChannel*>(&standIn);
  {
    RecordingPeripheral stage;
    // The 0 lends the channel: aborting answers 0 without calling Abort, and Reset forgets the
    // pointer without destroying anything.
    stage.SetOutputChannel(channel, 0);
    // The qualified call goes to the base version directly, whatever the recording class
    // overrides.
    EXPECT_EQ(stage.GPeripheral::AbortJob(nullptr), 0);
    stage.Reset();
    EXPECT_EQ(stage.GetOutputChannel(), nullptr);
    EXPECT_EQ(ChannelLog::destroyed, 0);

    // With 1 the stage owns the channel, so an abort is passed on to it and its status 7 comes
    // back.
    stage.SetOutputChannel(channel, 1);
    EXPECT_EQ(stage.GPeripheral::AbortJob(nullptr), 7);
    EXPECT_EQ(ChannelLog::aborted, 1);
    stage.Reset();
    EXPECT_EQ(ChannelLog::destroyed, 1);
    // Set once more after Reset so that the stage's destructor has a channel to destroy, which
    // brings the count to 2 after the block.
    stage.SetOutputChannel(channel, 1);
  }
  EXPECT_EQ(ChannelLog::destroyed, 2);
  SetOwnedChannelOperations(installed);
}

// Add-on proxies: made from the configuration's add-on list and put before the other children.
constexpr RWClassID TestProxyId = 779;
class TestProxy : public RecordingPeripheral {
 public:
  explicit TestProxy(const std::string& label) : RecordingPeripheral(label) {}
  RWClassID isA() const override { return TestProxyId; }
};

// The label spells out the arguments, so key 1 with kind 6 and load mode 1 gives "proxy1/6/1" and
// the tests can check what was passed in. A null answer adds no child for that item.
GPeripheral* MakeProxy(MPersistentObject* item, int32_t kind, int32_t loadMode) {
  if (item->GetKey() == 0) return nullptr;  // names no loadable add-on
  return new TestProxy("proxy" + std::to_string(item->GetKey()) + "/" + std::to_string(kind) + "/" +
                       std::to_string(loadMode));
}

TEST(PeripheralAddOns, ProxiesStandBeforeTheOtherChildrenUntilTheDocumentEnds) {
  GAddOnProxyCreator installed = GetAddOnProxyCreator();
  SetAddOnProxyCreator(MakeProxy);
  auto* list = new GConfiguration(64);
  list->AddChild(new GState(1));
  // The entry with key 0 sits between two usable ones, so skipping it must not end the walk over
  // the list.
  list->AddChild(new GState(0));
  list->AddChild(new GState(2));
  auto* configuration = new GConfiguration(0);
  configuration->AddChild(list);
  // The last three arguments are the list key, which matches the list above, the add-on kind and
  // the load mode.
  GPeripheralComposite composite("tree", nullptr, configuration, 0, 64, 6, 1);
  composite.AddChild(new RecordingPeripheral("own"));
  GCountedHandle(composite.ProcessCommand(new GDocumentStart));
  // Two proxies and the composite's own child; the proxies keep the order of the list.
  ASSERT_EQ(composite.GetCount(), 3u);
  EXPECT_EQ(static_cast<RecordingPeripheral*>(composite.ChildAt(0))->label, "proxy1/6/1");
  EXPECT_EQ(static_cast<RecordingPeripheral*>(composite.ChildAt(1))->label, "proxy2/6/1");
  EXPECT_EQ(static_cast<RecordingPeripheral*>(composite.ChildAt(2))->label, "own");
  // The proxies are made before the active set is chosen, so they take part in the very document
  // that created them.
  EXPECT_EQ(composite.ActiveChildren().GetCount(), 3u);
  GCountedHandle(composite.ProcessCommand(new GDocumentEnd));
  ASSERT_EQ(composite.GetCount(), 1u);
  EXPECT_EQ(static_cast<RecordingPeripheral*>(composite.ChildAt(0))->label, "own");
  // The child that stays must keep exactly one link to the composite after the proxies in front of
  // it are gone.
  EXPECT_EQ(composite.ChildAt(0)->GetParents(), std::vector<GPeripheral*>{&composite});
  SetAddOnProxyCreator(installed);
}

TEST(PeripheralAddOns, DocumentAfterAFailedDocumentEndKeepsTheSameStages) {
  GAddOnProxyCreator installed = GetAddOnProxyCreator();
  SetAddOnProxyCreator(MakeProxy);
  auto* list = new GConfiguration(64);
  list->AddChild(new GState(1));
  auto* configuration = new GConfiguration(0);
  configuration->AddChild(list);
  GPeripheralComposite composite("tree", nullptr, configuration, 0, 64, 6, 1);
  auto* own = new RecordingPeripheral("own");
  composite.AddChild(own);
  GCountedHandle(composite.ProcessCommand(new GDocumentStart));
  // The composite's own stage fails the document end, and the proxies are removed only after an
  // end that succeeds.
  own->answer = 3;
  GCountedHandle(composite.ProcessCommand(new GDocumentEnd));
  EXPECT_EQ(composite.GetCount(), 2u);  // the failed end left the proxy in place
  own->answer = 0;
  GCountedHandle(composite.ProcessCommand(new GDocumentStart));
  // The second start makes a proxy again while the earlier one is still there, so the own stage
  // moves from index 1 to index 2.
  ASSERT_EQ(composite.GetCount(), 3u);
  EXPECT_EQ(composite.ChildAt(2), own);
  // The own stage was moved behind the proxies twice, yet its parent is listed only once.
  EXPECT_EQ(own->GetParents(), std::vector<GPeripheral*>{&composite});
  SetAddOnProxyCreator(installed);
}

TEST(PeripheralErrors, ErrorWithoutTheFailedCommandAlsoStopsTheComposite) {
  GPeripheralComposite composite;
  auto* first = new RecordingPeripheral("1");
  auto* second = new RecordingPeripheral("2");
  composite.AddChild(first);
  composite.AddChild(second);
  GCountedHandle(composite.ProcessCommand(new GDocumentStart));
  // The first stage answers with an error that holds no command, so the composite has to recognise
  // the failure by the answer itself.
  first->failWithoutCommand = 8;
  GCountedHandle answer(composite.ProcessCommand(new GPageStart));
  ASSERT_TRUE(IsA<GErrorCommand>(answer.Get()));
  EXPECT_EQ(static_cast<GErrorCommand*>(answer.Get())->GetCode(), 8);
  EXPECT_EQ(static_cast<GErrorCommand*>(answer.Get())->GetCommand(), nullptr);
  // The entry from the document start is the only one; the page start never reached the second
  // stage.
  EXPECT_EQ(second->operations, Ops({"StartDocument"}));
}

}  // namespace
