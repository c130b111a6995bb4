// The dialog base and the property page: every kind of message the page procedure handles,
// as a table (what reaches which wrapper, inside an update or not, what WinHelp is asked, when
// the constraints propagate and the wrappers refresh), and the page entry a page fills.
#include "ui/pages/framework/dialog.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/wrapper.h"

#include "engine/core/string_attribute.h"
#include "tests/ui/pages/framework/context_fixture.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using contexttest::ContextTest;

// Sends window messages through a dialog or a property page and checks which wrappers hear them,
// what WinHelp is asked, and when constraints and refreshes run. RecordingWrapper logs each
// message and can change a setting in answer, while the constraints count their evaluations or ask
// for a full refresh. DialogBaseTest builds a window with four controls and shares these logs with
// its tests, so they must be emptied before each message under test. The page tests go through
// PropertyPageProc, which learns its page from WM_INITDIALOG and forgets it at WM_DESTROY.
constexpr uint16_t kHelpBase = 100;
constexpr int32_t kWrittenKey = 291;

// What every wrapper saw, in order: "A 0x111@1" is wrapper A given WM_COMMAND while the
// context's update nesting was 1.
std::vector<std::string>& Seen() {
  // The log outlives a single test, so SetUp and ClearLogs both empty it.
  static std::vector<std::string> seen;
  return seen;
}

class RecordingWrapper : public GWrapper {
 public:
  RecordingWrapper(const char* name, GUIContext* context, const GControlEntry* controls)
      : GWrapper(nullptr, controls), name_(name), context_(context) {}

  int OnMessage(UINT message, WPARAM, LPARAM) override {
    char note[64];
    snprintf(note, sizeof note, "%s 0x%X@%d", name_, message, context_->GetUpdateCount());
    Seen().push_back(note);
    // The setting goes up by one each time, since writing the value already held would record no
    // change and so set off no propagation.
    if (writes) {
      int16_t copies = 0;
      context_->GetSettingsCursor().GetValue(kWrittenKey, &copies);
      context_->GetSettingsCursor().SetValue(kWrittenKey, int16_t(copies + 1));
    }
    return answer;
  }
  // A 0 in the list is an ordinary refresh and a 1 a forced one.
  void Update(int force) override { refreshes.push_back(force); }
  void Store() override {}
  void UpdateState() override {}

  int answer = 0;
  bool writes = false;
  std::vector<int> refreshes;

 private:
  const char* name_;
  GUIContext* context_;
};

// The counters belong to the fixture, which outlives the context, so the pointers stay good for as
// long as the constraint can be evaluated.
class CountingConstraint : public GConstraint {
 public:
  CountingConstraint(GUIContext* context, int* resets, int* evaluations)
      : GConstraint(context), resets_(resets), evaluations_(evaluations) {}
  void Reset() override { ++*resets_; }
  void Evaluate(const GChangedKeys&, int) override { ++*evaluations_; }

 private:
  int* resets_;
  int* evaluations_;
};

// Asks for a full refresh whenever it is evaluated from scratch, as reloading the stored
// objects does.
class ReloadingConstraint : public GConstraint {
 public:
  explicit ReloadingConstraint(GUIContext* context) : GConstraint(context) {}
  void Reset() override {}
  void Evaluate(const GChangedKeys&, int initial) override {
    if (initial) GetContext()->SetRefreshAll(1);
  }
};

// The tests only compare this handle with what a page wrote into its entry; no module stands
// behind it.
HINSTANCE SomeModule() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x5000)); }

// A: two controls with help; B: a button and a scroll bar without help.
constexpr GControlEntry kHelped[] = {{1021, 101}, {1022, 101}, {0, 0}};
// Each pair is a control id and a help id, and the pair of zeros ends the table.
constexpr GControlEntry kUnhelped[] = {{1030, -1}, {1031, 0}, {0, 0}};

class DialogBaseTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // The window host's state is shared between tests, so it is reset both before the window is
    // made and again in TearDown.
    UserHostReset();
    Seen().clear();
    // The help file name has to be among the capabilities before WM_INITDIALOG, after which the
    // dialog holds the full path.
    device_.Capabilities()->AddChild(new GStringAttribute(RWCString("CORVANE.HLP"), 374));
    // The wrappers write through a settings cursor, which cannot create a key, so the key must
    // exist beforehand.
    settings_->AddChild(new GValueAttribute(1, kWrittenKey));
    window_ = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    auto control = [this](const char16_t* cls, INT id, RECT r) {
      return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             window_, reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    };
    // The positions matter to the mouse cases: the point (20, 15) falls in this button, which
    // spans 10 to 60 across and 10 to 30 down, while (250, 150) falls in no control.
    control(u"BUTTON", 1021, RECT{10, 10, 60, 30});
    control(u"BUTTON", 1022, RECT{70, 10, 120, 30});
    control(u"BUTTON", 1030, RECT{10, 50, 60, 70});
    control(u"SCROLLBAR", 1031, RECT{70, 50, 170, 62});
    context_->AddConstraint(new CountingConstraint(context_.get(), &resets_, &evaluations_));
  }
  void TearDown() override {
    UserHostReset();
    ContextTest::TearDown();
  }

  // A page of the two wrappers over the window, past its WM_INITDIALOG, with the logs emptied.
  void MakeDialog() {
    dialog_.reset(new GDialog(context_.get(), 3000, kHelpBase));
    // The wrappers are handed to the dialog, and the fixture keeps plain pointers that it never
    // deletes.
    a_ = new RecordingWrapper("A", context_.get(), kHelped);
    b_ = new RecordingWrapper("B", context_.get(), kUnhelped);
    dialog_->AddWrapper(a_);
    dialog_->AddWrapper(b_);
    dialog_->SetWindow(window_);
    EXPECT_EQ(dialog_->DialogProc(WM_INITDIALOG, 0, 0), 1);
    ClearLogs();
  }
  void ClearLogs() {
    Seen().clear();
    a_->refreshes.clear();
    b_->refreshes.clear();
    resets_ = 0;
    evaluations_ = 0;
    // WinHelp calls pile up in the host's list. Remembering its length here lets NewHelpCalls
    // return only those made since.
    helpSeen_ = UserHostWinHelpCalls().size();
  }
  std::vector<WinHelpRecord> NewHelpCalls() {
    std::vector<WinHelpRecord> calls = UserHostWinHelpCalls();
    return std::vector<WinHelpRecord>(calls.begin() + long(helpSeen_), calls.end());
  }
  HWND Item(INT id) { return GetDlgItem(window_, id); }

  HWND window_ = nullptr;
  std::unique_ptr<GDialog> dialog_;
  RecordingWrapper* a_ = nullptr;
  RecordingWrapper* b_ = nullptr;
  int resets_ = 0;
  int evaluations_ = 0;
  size_t helpSeen_ = 0;
};

// Attaching the wrapper refreshes it once with 0. The first propagation then resets and evaluates
// the constraint once and ends in a forced refresh, which gives the list {0, 1}.
TEST_F(DialogBaseTest, InitialisationAttachesRefreshesAndPropagates) {
  dialog_.reset(new GDialog(context_.get(), 3000, kHelpBase));
  a_ = new RecordingWrapper("A", context_.get(), kHelped);
  dialog_->AddWrapper(a_);
  dialog_->SetWindow(window_);
  EXPECT_EQ(dialog_->DialogProc(WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(a_->GetWindow(), window_);
  EXPECT_EQ(a_->refreshes, (std::vector<int>{0, 1})) << "refreshed when attached, then forced after propagating";
  EXPECT_EQ(resets_, 1);
  EXPECT_EQ(evaluations_, 1);
  EXPECT_EQ(dialog_->GetHelpFile(), context_->GetHelpFilePath());
  EXPECT_NE(dialog_->GetHelpFile().std().find("CORVANE.HLP"), std::string::npos);
}

TEST_F(DialogBaseTest, MessagesReachTheirWrappersHelpAndPropagation) {
  MakeDialog();
  // The structures and headers below live outside the table because its rows pass their addresses
  // as lParam; they must stay valid until the loop ends.
  HELPINFO helpInfo{sizeof(HELPINFO), HELPINFO_WINDOW, 1022, Item(1022), 0, POINT{0, 0}};
  NMHDR helpNote{window_, 0, PSN_HELP};
  NMHDR setActive{window_, 0, PSN_SETACTIVE};
  NMHDR killActive{window_, 0, PSN_KILLACTIVE};
  NMHDR applied{window_, 0, PSN_APPLY};
  // The header names control 1022 as the sender, which is how the notification finds wrapper A.
  NMUPDOWN delta{{Item(1022), 1022, UDN_DELTAPOS}, 3, 1};
  const std::string file = context_->GetHelpFilePath().std();
  // WinHelp is expected to get the wrapper's own control table, so its address is compared and not
  // a copy of its contents.
  const auto helpList = reinterpret_cast<ULONG_PTR>(a_->GetControlList());

  // The answers are set on the wrappers before the message is sent; the fields after them are what
  // must come out. One refresh list serves both wrappers.
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int answerA, answerB;
    INT_PTR answer;
    std::vector<std::string> seen;
    std::vector<WinHelpRecord> help;
    int resets, evaluations;
    std::vector<int> refreshesA;
  };
  // Rows with a nonzero answer and an empty log show that no wrapper was asked. A nonzero answer
  // leads to an ordinary refresh, while propagation also needs a changed setting: the click on
  // 1022 makes A write, so resets and evaluations are 1, but the scroll bar's wrapper B only
  // answers 1, so they stay 0. Showing the page propagates and forces a refresh without any
  // change. WM_SETCURSOR is passed on outside an update, hence "@0", and its answer 7 is returned.
  // The -2 for WM_VKEYTOITEM tells a list box that the key needs no further handling.
  const Case cases[] = {
      {"Help button",
       WM_COMMAND,
       MAKEWPARAM(kHelpButtonId, BN_CLICKED),
       0,
       1,
       1,
       0,
       {},
       {{window_, file, HELP_CONTEXT, kHelpBase}},
       0,
       0,
       {}},
      {"click that changes a setting",
       WM_COMMAND,
       MAKEWPARAM(1022, BN_CLICKED),
       0,
       1,
       0,
       0,
       {"A 0x111@1"},
       {},
       1,
       1,
       {0}},
      {"click answered 0", WM_COMMAND, MAKEWPARAM(1030, BN_CLICKED), 0, 1, 0, 0, {"B 0x111@1"}, {}, 0, 0, {}},
      {"drawing goes to the control's wrapper", WM_DRAWITEM, 1021, 0, 0, 0, 0, {"A 0x2B@1"}, {}, 0, 0, {}},
      {"up-down arrow", WM_NOTIFY, 1022, LPARAM(&delta), 1, 0, 0, {"A 0x4E@1"}, {}, 1, 1, {0}},
      {"sheet's Help",
       WM_NOTIFY,
       0,
       LPARAM(&helpNote),
       0,
       0,
       1,
       {},
       {{window_, file, HELP_CONTEXT, kHelpBase}},
       0,
       0,
       {}},
      {"page shown", WM_NOTIFY, 0, LPARAM(&setActive), 0, 0, 0, {}, {}, 1, 1, {1}},
      {"page left: everyone hears it",
       WM_NOTIFY,
       0,
       LPARAM(&killActive),
       0,
       0,
       0,
       {"A 0x4E@1", "B 0x4E@1"},
       {},
       0,
       0,
       {}},
      {"other notification", WM_NOTIFY, 0, LPARAM(&applied), 1, 1, 0, {}, {}, 0, 0, {}},
      {"cursor: no update bracket", WM_SETCURSOR, WPARAM(Item(1030)), 0, 0, 7, 7, {"B 0x20@0"}, {}, 0, 0, {}},
      {"cursor over no wrapper", WM_SETCURSOR, WPARAM(window_), 0, 7, 7, 0, {}, {}, 0, 0, {}},
      {"key to item", WM_VKEYTOITEM, 0, 0, 0, 0, -2, {"A 0x2E@1", "B 0x2E@1"}, {}, 0, 0, {}},
      {"F1 on a control with help",
       WM_HELP,
       0,
       LPARAM(&helpInfo),
       1,
       1,
       0,
       {},
       {{Item(1022), file, HELP_WM_HELP, helpList}},
       0,
       0,
       {}},
      {"context menu with help",
       WM_CONTEXTMENU,
       WPARAM(Item(1021)),
       0,
       1,
       1,
       0,
       {},
       {{Item(1021), file, HELP_CONTEXTMENU, helpList}},
       0,
       0,
       {}},
      {"context menu without help goes to the wrapper",
       WM_CONTEXTMENU,
       WPARAM(Item(1030)),
       0,
       0,
       0,
       0,
       {"B 0x7B@1"},
       {},
       0,
       0,
       {}},
      {"scroll bar that changed something",
       WM_HSCROLL,
       SB_LINEDOWN,
       LPARAM(Item(1031)),
       0,
       1,
       0,
       {"B 0x114@1"},
       {},
       0,
       0,
       {0}},
      {"mouse over a control", WM_LBUTTONDOWN, 0, MAKELPARAM(20, 15), 0, 0, 0, {"A 0x201@1"}, {}, 0, 0, {}},
      {"mouse over the page itself", WM_MOUSEMOVE, 0, MAKELPARAM(250, 150), 1, 1, 0, {}, {}, 0, 0, {}},
      {"anything else", WM_TIMER, 1, 0, 1, 1, 0, {}, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one dialog, so what the last one logged has to go before the next message.
    ClearLogs();
    a_->answer = c.answerA;
    // Only A ever writes a setting, and only in rows where it answers nonzero; B stands for a
    // wrapper that answers without changing anything.
    a_->writes = c.answerA != 0;
    b_->answer = c.answerB;
    EXPECT_EQ(dialog_->DialogProc(c.message, c.wParam, c.lParam), c.answer);
    EXPECT_EQ(Seen(), c.seen);
    std::vector<WinHelpRecord> help = NewHelpCalls();
    // A mismatch stops the test here, since the loop below indexes both lists by the same count.
    ASSERT_EQ(help.size(), c.help.size());
    for (size_t i = 0; i < help.size(); ++i) {
      EXPECT_EQ(help[i].window, c.help[i].window);
      EXPECT_EQ(help[i].file, c.help[i].file);
      EXPECT_EQ(help[i].command, c.help[i].command);
      EXPECT_EQ(help[i].data, c.help[i].data);
    }
    EXPECT_EQ(resets_, c.resets);
    EXPECT_EQ(evaluations_, c.evaluations);
    EXPECT_EQ(a_->refreshes, c.refreshesA);
    EXPECT_EQ(b_->refreshes, c.refreshesA) << "every wrapper refreshes, or none";
    EXPECT_EQ(context_->GetUpdateCount(), 0) << "every update bracket is closed";
  }
}

// The context menu of a single control passes the whole table of its wrapper. It is read as plain
// 32-bit numbers, two per control, so the entries must keep that layout and the closing zeros: two
// controls make six numbers.
TEST_F(DialogBaseTest, HelpListIsTheWrappersIdPairsEndedByZero) {
  MakeDialog();
  dialog_->DialogProc(WM_CONTEXTMENU, WPARAM(Item(1022)), 0);
  std::vector<WinHelpRecord> help = NewHelpCalls();
  ASSERT_EQ(help.size(), 1u);
  const auto* pairs = reinterpret_cast<const int32_t*>(help[0].data);
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 6), (std::vector<int32_t>{1021, 101, 1022, 101, 0, 0}));
}

// The flag alone causes propagation and a forced refresh, even when the wrapper answers 0. With
// the flag set, an answer of 1 still gives the single forced refresh {1} and no ordinary one
// besides.
TEST_F(DialogBaseTest, RefreshAllPropagatesEvenWithoutAChange) {
  MakeDialog();
  struct Case {
    const char* what;
    int refreshAll;
    int answer;
    int resets, evaluations;
    std::vector<int> refreshes;
  } cases[] = {
      {"nothing changed, nothing asked", 0, 0, 0, 0, {}},
      {"nothing changed, refresh-all set", 1, 0, 1, 1, {1}},
      {"a change with refresh-all set", 1, 1, 1, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogs();
    b_->answer = c.answer;
    // The flag is set anew for each row because handling a message clears it.
    context_->SetRefreshAll(c.refreshAll);
    dialog_->DialogProc(WM_COMMAND, MAKEWPARAM(1030, BN_CLICKED), 0);
    EXPECT_EQ(resets_, c.resets);
    EXPECT_EQ(evaluations_, c.evaluations);
    EXPECT_EQ(b_->refreshes, c.refreshes);
    EXPECT_EQ(context_->GetRefreshAll(), 0) << "the flag is spent";
  }
}

// What the block's dialog hook heard.
std::vector<std::pair<HWND, UINT>>& Hooked() {
  static std::vector<std::pair<HWND, UINT>> hooked;
  return hooked;
}

// The dialog's answers in this test are 0 and 1, so a 77 coming back from the page procedure would
// show that the hook's result had replaced them.
INT_PTR RecordingHook(HWND window, UINT message, WPARAM, LPARAM, GUIData*) {
  Hooked().push_back({window, message});
  return 77;
}

// The entry's lParam leads to the page record, where the constructor leaves the page's address.
// That is the route by which the window procedure, a plain function, gets from a message to its
// page object.
TEST_F(DialogBaseTest, PageFillsItsEntryAndFindsItselfThroughIt) {
  GUIPageRecord record{sizeof(GUIPageRecord), nullptr, 0, &data_, 0, 0, nullptr};
  PROPSHEETPAGEW entry{};
  entry.dwSize = sizeof entry;
  entry.lParam = reinterpret_cast<LPARAM>(&record);
  // The hook sits in the block that the page record points to, and has to be there before the
  // first message it should hear.
  data_.dialogHook = &RecordingHook;
  Hooked().clear();

  // The fifth argument decides on the help flag: 1 here sets kPageHasHelp, and 0 for the second
  // page below leaves it out.
  auto* page = new GPropertyPage(&entry, SomeModule(), 2000, context_.get(), 1, 200);
  auto* wrapper = new RecordingWrapper("P", context_.get(), kUnhelped);
  page->AddWrapper(wrapper);
  EXPECT_EQ(entry.dwFlags, kPageRightToLeftReading | kPageHasHelp);
  EXPECT_EQ(entry.hInstance, SomeModule());
  EXPECT_EQ(entry.pszTemplate, MAKEINTRESOURCEW(2000));
  EXPECT_EQ(entry.pfnDlgProc, &PropertyPageProc);
  EXPECT_EQ(record.pageObject, page);

  // The window is not yet tied to a page, so the message gets 0 and reaches neither the wrapper
  // nor the hook; the hook's list below has one WM_COMMAND, the later one.
  EXPECT_EQ(PropertyPageProc(window_, WM_COMMAND, MAKEWPARAM(1030, BN_CLICKED), 0), 0);
  EXPECT_TRUE(Seen().empty()) << "before WM_INITDIALOG the page is not known";

  // The sheet hands WM_INITDIALOG its own copy of the entry.
  PROPSHEETPAGEW copy = entry;
  EXPECT_EQ(PropertyPageProc(window_, WM_INITDIALOG, 0, LPARAM(&copy)), 1) << "the dialog's answer, not the hook's";
  EXPECT_EQ(page->GetWindow(), window_);
  // The window keeps the address of the copy, not of the original entry, so the copy must stay
  // alive until WM_DESTROY.
  EXPECT_EQ(GetWindowLongW(window_, DWL_USER), LPARAM(&copy));
  EXPECT_EQ(wrapper->GetWindow(), window_);
  EXPECT_TRUE(context_->IsInitialPropagationDone());

  wrapper->answer = 1;
  PropertyPageProc(window_, WM_COMMAND, MAKEWPARAM(1030, BN_CLICKED), 0);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"P 0x111@1"}));
  // Clearing the window's pointer here ends the tie to the page, which is why the page is deleted
  // only after this message.
  PropertyPageProc(window_, WM_DESTROY, 0, 0);
  EXPECT_EQ(GetWindowLongW(window_, DWL_USER), 0);
  EXPECT_EQ(Hooked(), (std::vector<std::pair<HWND, UINT>>{
                          {window_, WM_INITDIALOG}, {window_, WM_COMMAND}, {window_, WM_DESTROY}}))
      << "the host hears every page message";
  delete page;

  // Its lParam is 0, so there is no record in which the page could leave its address.
  PROPSHEETPAGEW plain{};
  GPropertyPage withoutHelp(&plain, SomeModule(), 1000, context_.get(), 0, 100);
  EXPECT_EQ(plain.dwFlags, kPageRightToLeftReading);
  EXPECT_EQ(plain.pfnDlgProc, &PropertyPageProc) << "an entry without a page record is filled all the same";
}

// A page made, then brought forward, propagates and refreshes everything each time, and the
// full refresh its propagation asks for is spent there: the page's next messages (its first
// control taking the focus, a picture drawn) with nothing changed run nothing again, and a
// change after it refreshes what changed.
TEST_F(DialogBaseTest, APageMadeOrBroughtForwardLeavesNoFullRefreshForItsNextMessage) {
  // This constraint joins the counting one from SetUp, so a propagation that starts from scratch
  // now asks for a full refresh while it runs.
  context_->AddConstraint(new ReloadingConstraint(context_.get()));
  GUIPageRecord record{sizeof(GUIPageRecord), nullptr, 0, &data_, 0, 0, nullptr};
  PROPSHEETPAGEW entry{};
  entry.dwSize = sizeof entry;
  entry.lParam = reinterpret_cast<LPARAM>(&record);
  auto* page = new GPropertyPage(&entry, SomeModule(), 2000, context_.get(), 1, 200);
  auto* wrapper = new RecordingWrapper("P", context_.get(), kUnhelped);
  page->AddWrapper(wrapper);
  PROPSHEETPAGEW copy = entry;
  struct Step {
    const char* what;
    UINT message;
    WPARAM wParam;
    int answer;
    int evaluations;
    std::vector<int> refreshes;
  };
  // The steps run in this order on one page, since each depends on the state the last one left.
  // Making the page evaluates the counting constraint twice, against once in the test without the
  // reloading constraint, yet the wrapper still sees only {0, 1}. The focus and drawing steps then
  // find nothing left to do. In the last step the wrapper answers 1 but writes nothing, so it gets
  // an ordinary refresh with no evaluation.
  NMHDR active{window_, 0, PSN_SETACTIVE};
  const Step steps[] = {
      {"made", WM_INITDIALOG, 0, 0, 2, {0, 1}},
      {"its first control takes the focus", WM_COMMAND, MAKEWPARAM(1030, CBN_SETFOCUS), 0, 0, {}},
      {"brought forward", WM_NOTIFY, 0, 0, 1, {1}},
      {"a picture drawn", WM_DRAWITEM, 1030, 0, 0, {}},
      {"a change", WM_COMMAND, MAKEWPARAM(1030, BN_CLICKED), 1, 0, {0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    evaluations_ = 0;
    wrapper->refreshes.clear();
    wrapper->answer = step.answer;
    // WM_INITDIALOG must carry the entry's copy, through which the page is found, and WM_NOTIFY
    // its header; the other messages need no lParam.
    const LPARAM lParam = step.message == WM_INITDIALOG ? LPARAM(&copy)
                          : step.message == WM_NOTIFY   ? LPARAM(&active)
                                                        : 0;
    PropertyPageProc(window_, step.message, step.wParam, lParam);
    EXPECT_EQ(evaluations_, step.evaluations);
    EXPECT_EQ(wrapper->refreshes, step.refreshes);
    EXPECT_EQ(context_->GetRefreshAll(), 0);
  }
  // The window lets go of the page before the page is deleted.
  PropertyPageProc(window_, WM_DESTROY, 0, 0);
  delete page;
}

}  // namespace
