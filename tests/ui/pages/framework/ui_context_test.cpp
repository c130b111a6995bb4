// The UI context: propagation and its pass limit, the undo log and transactions, defaults,
// the status program, the Quick Sets pool, the path rules of WasChanged, and the small-id
// table that stands in for addresses in the UI state.
#include "engine/core/attribute_keys.h"
#include "os/win32/modules.h"
#include "os/win32/spawn.h"
#include "tests/ui/pages/framework/context_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace contexttest {
namespace {

// A constraint that counts its calls, keeps the keys of each pass and may write a value.
class ProbeConstraint : public GConstraint {
 public:
  explicit ProbeConstraint(GUIContext* context) : GConstraint(context) {}
  // Counted apart from Evaluate, because one propagation resets a constraint once but may evaluate
  // it in several passes.
  void Reset() override { ++resets; }
  void Evaluate(const GChangedKeys& changed, int initial) override {
    ++evaluations;
    // The keys are copied, so what a test reads afterwards is the list as this pass received it.
    passes.push_back(changed);
    initials.push_back(initial);
    // The callback runs last: when it writes settings or re-enters PropagateChanges, the current
    // pass is already counted and its keys are stored.
    if (onEvaluate) onEvaluate();
  }

  int resets = 0;
  int evaluations = 0;
  std::vector<GChangedKeys> passes;
  std::vector<int> initials;
  std::function<void()> onEvaluate;
};

// Each test gets a fresh context with one probe in it. The test scripts the probe through
// onEvaluate, starts a propagation, and then reads the counters and the key list of each pass.
class PropagationTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    probe_ = new ProbeConstraint(context_.get());
    context_->AddConstraint(probe_);
  }
  ProbeConstraint* probe_ = nullptr;
};

TEST_F(PropagationTest, NothingPendingRunsNothingUnlessInitial) {
  // With the argument 0 and no changed keys the call ends before Reset, so both counters stay at
  // 0.
  context_->PropagateChanges(0);
  EXPECT_EQ(probe_->resets, 0);
  EXPECT_EQ(probe_->evaluations, 0);

  // The argument 1 asks for the initial pass, which runs even without changes. The constraint can
  // tell it from the others by the flag 1, as the key list it gets is empty.
  context_->PropagateChanges(1);
  EXPECT_EQ(probe_->resets, 1);
  EXPECT_EQ(probe_->evaluations, 1);
  EXPECT_EQ(probe_->initials, std::vector<int>({1}));
  EXPECT_TRUE(probe_->passes[0].empty());
}

TEST_F(PropagationTest, EachPassSeesTheKeysThePassBeforeChanged) {
  // The two writes form the first pass's list, 260 and then 253, handed over newest first as {253,
  // 260}.
  context_->GetSettingsCursor().SetValue(260, 23);
  context_->GetSettingsCursor().SetValue(253, 1);
  int pass = 0;
  probe_->onEvaluate = [&] {
    // Only the first pass writes. Its change to 260 is the sole key of the second pass, which
    // writes nothing, so the loop ends after two passes.
    if (++pass == 1) context_->GetSettingsCursor().SetValue(260, 2);
  };
  context_->PropagateChanges(0);
  EXPECT_EQ(probe_->resets, 1);
  ASSERT_EQ(probe_->passes.size(), 2u);
  EXPECT_EQ(probe_->passes[0], GChangedKeys({253, 260})) << "newest first";
  EXPECT_EQ(probe_->passes[1], GChangedKeys({260}));
  EXPECT_TRUE(context_->GetChangedKeys().empty());
}

TEST_F(PropagationTest, AReenteredCallDoesNothing) {
  // The write makes a second pass necessary. In that pass 253 already holds 1, so writing 1 again
  // records no change and the propagation settles. The inner call asks for an initial pass, which
  // would recurse without end if re-entry were not refused.
  probe_->onEvaluate = [&] {
    context_->GetSettingsCursor().SetValue(253, 1);
    context_->PropagateChanges(1);
  };
  context_->PropagateChanges(1);
  EXPECT_EQ(probe_->resets, 1);
  EXPECT_EQ(probe_->evaluations, 2) << "the initial pass, then the pass for 253; the inner calls ran nothing";
}

TEST_F(PropagationTest, AConstraintThatNeverSettlesStopsAfter101Passes) {
  int16_t next = 100;
  // Pass n writes 99 + n, a new value each time, so there is always a pending key and only the
  // pass limit can end the loop. Pass 1 writes 100 and pass 101 writes 200, the value checked
  // below.
  probe_->onEvaluate = [&] { context_->GetSettingsCursor().SetValue(260, next++); };
  context_->PropagateChanges(1);
  EXPECT_EQ(probe_->evaluations, 101);
  EXPECT_EQ(probe_->resets, 1);
  EXPECT_TRUE(context_->GetChangedKeys().empty()) << "the keys of the last pass are dropped";
  EXPECT_EQ(Value(260), 200);

  // With the callback gone the probe would settle at once, so a count above 101 here could only
  // come from keys left over by the stopped run.
  probe_->onEvaluate = nullptr;
  context_->PropagateChanges(0);
  EXPECT_EQ(probe_->evaluations, 101) << "nothing left pending";
}

TEST_F(PropagationTest, LevelsOnlyRiseWithinAPassAndClearToZero) {
  const int32_t level = UIStateKey(31);
  auto* second = new ProbeConstraint(context_.get());
  // The second constraint joins after the probe, so the lower level 1 is raised when 2 is already
  // there. A plain write would leave 1.
  context_->AddConstraint(second);
  probe_->onEvaluate = [&] { probe_->RaiseLevel(level, 2); };
  second->onEvaluate = [&] { second->RaiseLevel(level, 1); };
  context_->PropagateChanges(1);
  EXPECT_EQ(Value(level), 2) << "the highest level wins";
  EXPECT_TRUE(context_->GetChangedKeys().empty());
  EXPECT_EQ(context_->WasChanged(level, nullptr), 0) << "creating the key is not recorded";

  // Called outside a propagation, so the recorded key stays in the log, where the next line can
  // see it.
  second->ClearLevel(level);
  EXPECT_EQ(Value(level), 0);
  EXPECT_EQ(context_->GetChangedKeys(), GChangedKeys({level})) << "clearing a held level is a change";
  // Nothing has raised this level before; clearing it still leaves a value that reads as 0.
  probe_->ClearLevel(UIStateKey(58));
  EXPECT_EQ(Value(UIStateKey(58)), 0);
}

TEST_F(ContextTest, RevertGivesBackTheValueFromBeforeTheFirstWrite) {
  context_->BeginUpdate(nullptr);
  context_->GetSettingsCursor().SetValue(260, 23);
  // The second write to 260 must not replace the value kept for undo: the log has to lead back to
  // 1, not to 23.
  context_->GetSettingsCursor().SetValue(260, 5);
  context_->GetSettingsCursor().SetValue(253, 2);
  // The flag is lowered first, so the 1 found after the revert must come from RevertChanges
  // itself.
  context_->SetRefreshAll(0);
  context_->RevertChanges();
  EXPECT_EQ(Value(260), 1);
  EXPECT_EQ(Value(253), 0);
  EXPECT_TRUE(context_->GetChangedKeys().empty());
  EXPECT_EQ(context_->WasChanged(260, nullptr), 0) << "the log is emptied";
  EXPECT_EQ(context_->GetRefreshAll(), 1);
  context_->EndUpdate();
}

TEST_F(ContextTest, TheOutermostUpdateStartsANewLog) {
  // The handles are made-up numbers that only serve to be compared; no window stands behind them.
  HWND window = reinterpret_cast<HWND>(0x10);
  // Written before the update opens. Opening the outermost update drops this record, which is why
  // the revert below ends at 23 and not at the fixture's 1.
  context_->GetSettingsCursor().SetValue(260, 23);
  context_->BeginUpdate(window);
  EXPECT_EQ(context_->GetUpdateWindow(), window);
  EXPECT_TRUE(context_->GetChangedKeys().empty());
  context_->GetSettingsCursor().SetValue(260, 5);
  context_->BeginUpdate(reinterpret_cast<HWND>(0x20));
  EXPECT_EQ(context_->GetUpdateWindow(), window) << "an inner update keeps the window";
  // The request is made two updates deep. It is not lost: the flag reads 0 until the inner update
  // ends, and then 1.
  context_->SetRefreshAll(1);
  EXPECT_EQ(context_->GetRefreshAll(), 0) << "only the outermost update refreshes";
  // EndUpdate answers 1 while an outer update is still open and 0 when the last one closes. The
  // window is kept until that last call.
  EXPECT_EQ(context_->EndUpdate(), 1);
  EXPECT_EQ(context_->GetRefreshAll(), 1);
  EXPECT_EQ(context_->GetUpdateWindow(), window);
  context_->RevertChanges();
  EXPECT_EQ(Value(260), 23) << "writes before the update are not undone";
  EXPECT_EQ(context_->EndUpdate(), 0);
  EXPECT_EQ(context_->GetUpdateWindow(), nullptr);
}

TEST_F(ContextTest, ACancelledTransactionRestoresItsOpeningValues) {
  GAttributeCursor settings = context_->GetSettingsCursor();
  settings.SetValue(260, 23);
  // Values on opening are 260 = 23 and 253 = 0. The outer transaction has to come back to these,
  // whatever the inner one does.
  context_->PushTransaction();
  settings.SetValue(260, 5);
  settings.SetValue(260, 9);
  context_->PushTransaction();
  settings.SetValue(253, 1);
  settings.SetValue(260, 11);
  // The argument 0 keeps the writes and 1 cancels them. Keeping the inner transaction does not
  // make its writes final, since the outer one can still take them back.
  context_->PopTransaction(0);
  EXPECT_EQ(Value(260), 11) << "kept";
  EXPECT_EQ(Value(253), 1);
  // Undoes 5, 9 and the inner 11 in one step, and also 253, which was written only while the inner
  // transaction was open.
  context_->PopTransaction(1);
  EXPECT_EQ(Value(260), 23);
  EXPECT_EQ(Value(253), 0) << "the outer transaction saw the inner one's writes too";
  context_->PopTransaction(1);  // none open: nothing happens
  EXPECT_EQ(Value(260), 23);
}

TEST_F(ContextTest, RecordsFollowTheirPathAndSkipTheCustomPaperList) {
  auto* nested = new GAttributeComposite(13);
  // Key 10 exists twice, as 3 inside composite 13 and as 4 directly in the settings. Undo can tell
  // them apart only by the recorded path.
  nested->AddChild(new GValueAttribute(3, 10));
  settings_->AddChild(new GValueAttribute(4, 10));
  settings_->AddChild(nested);
  auto* customs = new GAttributeComposite(276);
  settings_->AddChild(customs);

  GAttributeCursor inside = context_->GetSettingsCursor();
  ASSERT_EQ(inside.EnterComposite(13), 1);
  GAttributePath path{13};
  // The record has to come before the replacement, because it captures the value to go back to.
  // The path {13} names the composite that holds the attribute.
  context_->RecordChange(inside.FindTyped(10, GValueAttributeId), &path);
  GValueAttribute changed(8, 10);
  inside.ReplaceAttribute(10, &changed);
  // The custom paper list is recorded like any other attribute, and yet the child added next
  // survives the revert.
  context_->RecordChange(customs, nullptr);
  customs->AddChild(new GValueAttribute(1, 0));

  context_->RevertChanges();
  EXPECT_EQ(Value(10), 4) << "the outer value was never written";
  int16_t value = 0;
  // A new cursor walks down from the settings again, so the check reads the tree as it stands
  // after the revert.
  GAttributeCursor after = context_->GetSettingsCursor();
  after.EnterComposite(13);
  after.GetValue(10, &value);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(settings_->FindByKey(keys::settings::kCustomSizes)->GetCount(), 1u)
      << "the custom paper list is not undone";
}

TEST_F(ContextTest, UndoingAQuickSetOperationGivesBackThePool) {
  int loaded = -1;
  GAttributeComposite* pool = context_->GetQuicksetPool(&loaded);
  context_->BeginUpdate(nullptr);
  // Recorded while still empty; that state is what the revert has to bring back after a child is
  // added.
  context_->RecordChange(pool, nullptr);
  pool->AddChild(new GValueAttribute(1, 7));
  context_->RevertChanges();
  // The pool is asked for again instead of being read through the earlier pointer, as undo may put
  // another object in its place.
  GAttributeComposite* restored = context_->GetQuicksetPool(&loaded);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->GetKey(), UIStateKey(kUIStateQuicksetPool));
  EXPECT_EQ(restored->GetCount(), 0u);
  context_->EndUpdate();
}

TEST_F(ContextTest, TheQuicksetPoolIsLoadedOnFirstUseAndStoredAtTheEnd) {
  int loaded = -1;
  GAttributeComposite* pool = context_->GetQuicksetPool(&loaded);
  ASSERT_TRUE(pool);
  EXPECT_EQ(loaded, 0) << "nothing stored yet";
  EXPECT_EQ(pool->GetKey(), UIStateKey(kUIStateQuicksetPool));
  // A repeated call hands out the same pool and reports it as loaded without asking the factory
  // again, so the load count stays at 1.
  EXPECT_EQ(context_->GetQuicksetPool(&loaded), pool);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(factory_->loads, 1);
  pool->AddChild(new GStringAttribute("Draft", 1));
  // Destroying the context is what writes the pool to the store; no call before this one does it.
  context_.reset();
  ASSERT_EQ(factory_->stored.count(kQuicksetPoolValueName), 1u);

  // A second context on the same data block finds the stored pool, so its very first request
  // already reports 1 and the child is back.
  context_.reset(new GUIContext(&data_));
  pool = context_->GetQuicksetPool(&loaded);
  EXPECT_EQ(loaded, 1);
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->GetCount(), 1u);

  // The count is taken while context_ still lives, so any rise would come from the short-lived
  // context alone.
  int stores = factory_->stores;
  { GUIContext unused(&data_); }
  EXPECT_EQ(factory_->stores, stores) << "a pool never asked for is not stored";
}

TEST_F(ContextTest, AForeignObjectStoredAsThePoolGivesAnEmptyPool) {
  // A plain value attribute is no composite and cannot serve as a pool. The request then behaves
  // as if nothing had been stored.
  factory_->stored[kQuicksetPoolValueName] = new GValueAttribute(1, 2);
  int loaded = -1;
  GAttributeComposite* pool = context_->GetQuicksetPool(&loaded);
  ASSERT_TRUE(pool);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(pool->GetCount(), 0u);
}

TEST_F(ContextTest, RestoreDefaultsKeepsThePrinterWideItemsAndTheUIState) {
  // The request block holds its own pointer to the settings. RestoreDefaults replaces the
  // composite, so it must update this pointer as well as the one in data_.
  GUIHostData host{};
  host.settings = settings_;
  data_.hostBlock = &host;
  context_->GetSettingsCursor().SetValue(260, 23);
  context_->GetUIStateCursor().SetValue(UIStateKey(70), 1);
  MPersistentObject* printerWide = settings_->FindByKey(keys::settings::kStreamOptions);
  MPersistentObject* documentPart = settings_->FindByKey(keys::extension::kDocumentSettings);
  GAttributeComposite* state = context_->GetUIStateComposite();
  // Newly made defaults now carry 9, so the 5 read from 3660 further down shows that the kept item
  // is found first.
  device_.defaultsValue = 9;

  context_->SetRefreshAll(0);
  context_->RestoreDefaults();
  GAttributeComposite* fresh = context_->GetSettings();
  ASSERT_NE(fresh, settings_);
  // The fixture's pointer must follow, because the composite it pointed to has been deleted by
  // now.
  settings_ = fresh;
  EXPECT_EQ(data_.settings, fresh);
  EXPECT_EQ(host.settings, fresh) << "the request block never keeps the deleted composite";
  EXPECT_EQ(Value(260), 1);
  EXPECT_EQ(fresh->FindByKey(keys::settings::kStreamOptions), printerWide);
  EXPECT_EQ(fresh->FindByKey(keys::extension::kDocumentSettings), documentPart);
  EXPECT_EQ(Value(3660), 5) << "the kept item's own value comes first";
  EXPECT_EQ(context_->GetUIStateComposite(), state);
  EXPECT_EQ(Value(UIStateKey(70)), 1);
  EXPECT_EQ(context_->GetRefreshAll(), 1);
}

TEST_F(ContextTest, TheDefaultResolutionIsTheFirstListedWhenSquare) {
  // Builds one list entry with key 0, holding the horizontal value under 323 and the vertical one
  // under 324.
  auto resolution = [](int16_t x, int16_t y) {
    auto* entry = new GAttributeComposite(0);
    entry->AddChild(new GValueAttribute(x, 323));
    entry->AddChild(new GValueAttribute(y, 324));
    return entry;
  };
  EXPECT_EQ(context_->GetDefaultResolution(), 0x7FFF) << "no list";
  auto* list = new GAttributeComposite(206);
  device_.Capabilities()->AddChild(list);
  EXPECT_EQ(context_->GetDefaultResolution(), 0x7FFF) << "empty list";
  list->AddChild(resolution(1200, 600));
  list->AddChild(resolution(600, 600));
  EXPECT_EQ(context_->GetDefaultResolution(), 0x7FFF) << "a later square one does not count";
  // Both entries have the key 0, so this takes out the first, 1200 by 600. The removed object
  // belongs to the caller, hence the delete. The 600 by 600 entry moves to the front and its 600
  // becomes the answer.
  delete list->RemoveDescendantByKey(0);
  EXPECT_EQ(context_->GetDefaultResolution(), 600);
}

TEST_F(ContextTest, WasChangedFollowsTheNewestRecordOfTheKeyAndItsPath) {
  GValueAttribute attribute(1, 10);
  const GAttributePath empty;
  const GAttributePath a{13, 4};
  const GAttributePath sameStart{13, 5};
  const GAttributePath otherStart{14, 4};
  const GAttributePath shorter{13};
  struct Case {
    const GAttributePath* recorded;
    const GAttributePath* asked;
    int expected;
  };
  // A null path matches only a null path. Two paths of the same length match when they differ only
  // in the last step, as {13, 4} and {13, 5} do; {14, 4} fails at the first step and {13} on
  // length. A recorded empty path matches neither an empty path nor null.
  const Case cases[] = {
      {nullptr, nullptr, 1}, {nullptr, &a, 0},  {&a, nullptr, 0},    {&a, &a, 1},          {&a, &sameStart, 1},
      {&a, &otherStart, 0},  {&a, &shorter, 0}, {&empty, &empty, 0}, {&empty, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Each case opens an outermost update, which empties the log; otherwise the record of an
    // earlier case could answer for this one.
    context_->BeginUpdate(nullptr);
    context_->RecordChange(&attribute, c.recorded);
    // In the failure text 99 stands for a null path, to keep it apart from an empty one of size 0.
    EXPECT_EQ(context_->WasChanged(10, c.asked), c.expected)
        << (c.recorded ? c.recorded->size() : 99) << " / " << (c.asked ? c.asked->size() : 99);
    EXPECT_EQ(context_->WasChanged(11, c.asked), 0) << "no record of the key";
    context_->EndUpdate();
  }
  context_->BeginUpdate(nullptr);
  context_->RecordChange(&attribute, &a);
  // The same key is recorded again without a path. The older record with {13, 4} still exists but
  // is no longer consulted.
  context_->RecordChange(&attribute, nullptr);
  EXPECT_EQ(context_->WasChanged(10, nullptr), 1) << "the newest record decides";
  EXPECT_EQ(context_->WasChanged(10, &a), 0);
  context_->EndUpdate();
}

struct StartedProgram {
  std::string program;
  std::vector<std::string> arguments;
};
// The two recording hooks are plain functions and cannot capture a fixture, so they reach the
// running test's lists through these pointers. They are set only between SetUp and TearDown of
// UpdateNowTest.
std::vector<std::string>* events = nullptr;
std::vector<StartedProgram>* started = nullptr;

void RecordStart(const std::string& program, const std::vector<std::string>& arguments) {
  started->push_back({program, arguments});
  events->push_back("program");
}

uint16_t RecordConfigToSettings(GUIData* data) {
  // A null block gets its own event name, so the comparison of the event list also proves that the
  // data block was passed on.
  events->push_back(data ? "config" : "config without block");
  return 1;
}

class UpdateNowTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    events = &events_;
    started = &started_;
    Win32HostRecordPrograms(RecordStart);
    device_.onUpdate = [this] { events_.push_back("providers"); };
    context_->SetConfigToSettings(RecordConfigToSettings);
  }
  void TearDown() override {
    // The hook is taken out before the pointers are cleared; the other way round, a program start
    // in between would write through null.
    Win32HostRecordPrograms(nullptr);
    events = nullptr;
    started = nullptr;
    ContextTest::TearDown();
  }
  std::vector<std::string> events_;
  std::vector<StartedProgram> started_;
};

TEST_F(UpdateNowTest, TheStatusProgramGetsEachNameAsOneArgument) {
  context_->SetRefreshAll(0);
  EXPECT_EQ(context_->UpdateNow(), 42);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, "/drivers/corvane/TRVSTAT.exe");
  // The printer name contains spaces, quotes and something that looks like a switch. It must
  // arrive as one argument, with the quotes intact and /X not split off.
  EXPECT_EQ(started_[0].arguments, std::vector<std::string>({"/G", "/P", "Corvane \"9100\" /X", "/D", "LPT1:"}));
  // The order counts: the program starts first, then the providers update, and the configuration
  // is turned into settings last.
  EXPECT_EQ(events_, std::vector<std::string>({"program", "providers", "config"}));
  EXPECT_EQ(device_.providerFlags, std::vector<int>({1}));
  EXPECT_EQ(context_->GetRefreshAll(), 1);
}

TEST_F(UpdateNowTest, PlatformFamilyTwoStartsNoProgramButStillRefreshes) {
  for (uint32_t kind : {2u, 3u, 4u}) {
    factory_->platformKind = kind;
    // Lowered again in every round, so each platform kind has to raise the flag itself. The event
    // list is not cleared, which is why it ends with three pairs.
    context_->SetRefreshAll(0);
    EXPECT_EQ(context_->UpdateNow(), 42);
    EXPECT_EQ(context_->GetRefreshAll(), 1);
  }
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(events_, std::vector<std::string>({"providers", "config", "providers", "config", "providers", "config"}));
}

TEST_F(ContextTest, ReloadAndCheckMediaAskTheDriverObjectWithTheSettings) {
  context_->SetRefreshAll(0);
  EXPECT_EQ(context_->ReloadStoredObjects(), 3);
  // The device must load into the live settings composite itself, so the pointers are compared and
  // not the contents.
  EXPECT_EQ(device_.loadedInto, settings_);
  EXPECT_EQ(context_->GetRefreshAll(), 1);
  EXPECT_EQ(context_->CheckMedia(1), 1);
  EXPECT_EQ(context_->CheckMedia(2), 2);
  EXPECT_EQ(context_->CheckMedia(3), 0);
  EXPECT_EQ(context_->CheckMedia(0), 0);
}

INT_PTR hookCalls = 0;
INT_PTR CountingHook(HWND, UINT message, WPARAM, LPARAM, GUIData*) {
  ++hookCalls;
  // Returning the message number lets the test see that NotifyHost passes the hook's own result
  // back, here 7.
  return message;
}

TEST_F(ContextTest, TheFirstPageMessageRunsTheInitialPropagation) {
  auto* probe = new ProbeConstraint(context_.get());
  context_->AddConstraint(probe);
  // Without a hook the result is 0, but the initial propagation runs all the same; it does not
  // depend on a hook being set.
  EXPECT_EQ(context_->NotifyHost(nullptr, 5, 0, 0), 0) << "no hook";
  EXPECT_EQ(probe->initials, std::vector<int>({1}));
  EXPECT_EQ(context_->IsInitialPropagationDone(), 1);
  // The counter is global and outlives a single test, so it is set back before counting.
  hookCalls = 0;
  data_.dialogHook = CountingHook;
  EXPECT_EQ(context_->NotifyHost(nullptr, 7, 0, 0), 7);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(probe->evaluations, 1) << "only the first message propagates";
}

TEST_F(ContextTest, TheHelpFileLivesInTheUIModulesFolder) {
  EXPECT_EQ(context_->GetHelpFilePath().std(), "") << "no help file named";
  device_.Capabilities()->AddChild(new GStringAttribute("TRVUI.HLP", 374));
  char module[1024] = {0};
  DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
  ASSERT_GT(length, 0u);
  std::string path(module, length);
  // The cut keeps the last separator, so the file name can be appended directly. Without any
  // separator, npos + 1 wraps to 0 and the folder is empty.
  std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
  EXPECT_EQ(context_->GetHelpFilePath().std(), folder + "TRVUI.HLP");
}

TEST_F(ContextTest, HandlesTravelAsSmallIds) {
  int first = 0;
  int second = 0;
  uint16_t a = context_->AddHandle(&first);
  uint16_t b = context_->AddHandle(&second);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(context_->FindHandle(a), &first);
  EXPECT_EQ(context_->FindHandle(0), nullptr);
  EXPECT_EQ(context_->FindHandle(3), nullptr);
  // The id 0 is reserved for null, in both directions: adding null gives 0, and looking up 0 gives
  // null.
  EXPECT_EQ(context_->AddHandle(nullptr), 0);
  context_->RemoveHandle(a);
  // Removing the id twice must free it only once. If it were free twice, the last AddHandle below
  // would give out 1 again instead of 3.
  context_->RemoveHandle(a);
  EXPECT_EQ(context_->FindHandle(a), nullptr);
  EXPECT_EQ(context_->AddHandle(&second), a) << "a freed id is given out again";
  EXPECT_EQ(context_->AddHandle(&first), 3);
}

TEST(UIStateTable, HoldsTheHundredAndTwoIdsInOrder) {
  EXPECT_EQ(kUIStateIds[0], 23);
  EXPECT_EQ(kUIStateIds[4], 28);
  EXPECT_EQ(kUIStateIds[48], 92);
  EXPECT_EQ(kUIStateIds[101], 169);
  // Strictly rising order also rules out duplicate ids.
  for (size_t i = 1; i < kUIStateIdCount; ++i) EXPECT_LT(kUIStateIds[i - 1], kUIStateIds[i]);
  EXPECT_EQ(UIStateKeyAt(0), 0x40000000 + 23);
  // The valid indexes are 0 to 101; the first one past the end gives the key 0 instead of reading
  // beyond the table.
  EXPECT_EQ(UIStateKeyAt(102), 0);
}

TEST_F(ContextTest, TheContextAppendsTheUIStateToTheSettings) {
  GAttributeComposite* state = context_->GetUIStateComposite();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->GetKey(), keys::settings::kSetAside);
  EXPECT_EQ(device_.defaultsMade, 1);
  int16_t value = 0;
  EXPECT_EQ(context_->GetDefaultsCursor().GetValue(260, &value), 1);
  // The item is created with the full key, while FindUIStateItem and RemoveUIStateItem take the
  // bare id 24.
  context_->AddUIStateItem(new GValueAttribute(4, UIStateKey(24)));
  EXPECT_NE(context_->FindUIStateItem(24), nullptr);
  // Removal hands the object over to the caller, so the unique_ptr has to delete it.
  std::unique_ptr<MPersistentObject> removed(context_->RemoveUIStateItem(24));
  EXPECT_NE(removed, nullptr);
  EXPECT_EQ(context_->FindUIStateItem(24), nullptr);
}

}  // namespace
}  // namespace contexttest
