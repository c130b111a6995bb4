// Modal dialogs run from a resource module of the test's own: Cancel inside a transaction gives
// back what the dialog and its constraints wrote, the page's update nesting survives the
// dialog, and the timed notice closes on the fake clock or is told not to show again.
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/wrapper.h"

#include "os/win32/clock.h"
#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/framework/context_fixture.h"

#include <gtest/gtest.h>
#include <fstream>
#include <vector>

namespace {

using contexttest::ContextTest;

// Runs modal dialogs to their end and checks what they leave in the settings, the owner window and
// the update nesting. The fixture writes a module with two templates, loads it, creates the owner
// and adds a constraint. DoModal returns only when the dialog has ended, so each test first
// registers an idle callback that plays the user. A click on the toggle reaches a wrapper that
// writes 291, the constraint answers by writing 253, and Cancel in a transaction has to undo both.
// For the timed notice, the callback also moves the fake clock.
constexpr UINT kModalId = 700;
constexpr UINT kTimedId = 701;
constexpr INT kToggle = 1050;
constexpr int32_t kCopies = 291;
constexpr int32_t kDuplex = 253;
constexpr int32_t kShowNotice = 926;

// A click on the toggle writes 291 := 7.
class ToggleWrapper : public GWrapper {
 public:
  // The base gets no feature, so the wrapper writes the setting itself. Both pointers are
  // borrowed: the context and the list must outlive the wrapper.
  ToggleWrapper(GUIContext* context, const GControlEntry* controls, std::vector<INT>* heard)
      : GWrapper(nullptr, controls), context_(context), heard_(heard) {}
  int OnMessage(UINT message, WPARAM wParam, LPARAM) override {
    if (message != WM_COMMAND) return 0;
    // Recorded before the id is looked at, so the wrapper that owns OK and Cancel logs its clicks
    // as well, and the order of all clicks can be checked.
    heard_->push_back(LOWORD(wParam));
    if (LOWORD(wParam) == kToggle) context_->GetSettingsCursor().SetValue(kCopies, 7);
    return 1;
  }
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override {}

 private:
  GUIContext* context_;
  std::vector<INT>* heard_;
};

// 291 changed: duplex 253 := 1, as a constraint reacting to the dialog would.
class DuplexFollowsCopies : public GConstraint {
 public:
  using GConstraint::GConstraint;
  // Reacts to 291 only, so its own write of 253 does not make it write again.
  void Evaluate(const GChangedKeys& changed, int) override {
    for (int32_t key : changed) {
      if (key == kCopies) GetContext()->GetSettingsCursor().SetValue(kDuplex, 1);
    }
  }
};

DialogControl Button(int32_t id, const char16_t* text, SHORT y, DWORD style = 0) {
  DialogControl control;
  control.id = id;
  control.className = u"BUTTON";
  control.text = text;
  control.style = WS_CHILD | WS_VISIBLE | style;
  control.x = 5;
  control.y = y;
  control.cx = 60;
  control.cy = 12;
  return control;
}

class ModalDialogTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    UserHostReset();
    // Time starts at a fixed point and is moved by the tests, which lets them expect exact
    // milliseconds.
    Win32HostUseFakeClock(1700000000000);
    settings_->AddChild(new GValueAttribute(2, kCopies));
    ResourceBundle bundle;
    DialogTemplate modal;
    modal.cx = 150;
    modal.cy = 80;
    modal.style = WS_POPUP | WS_CAPTION;
    modal.title = u"Details";
    modal.controls = {Button(kToggle, u"More", 5), Button(IDOK, u"OK", 25), Button(IDCANCEL, u"Cancel", 45)};
    bundle.dialogs[kModalId] = modal;
    // Copied once modal is complete, to share its size and style; the title and controls are then
    // replaced.
    DialogTemplate timed = modal;
    timed.title = u"Notice";
    timed.controls = {Button(kDoNotShowAgainId, u"Do not show again", 5, BS_AUTOCHECKBOX), Button(IDOK, u"OK", 25)};
    bundle.dialogs[kTimedId] = timed;
    std::vector<uint8_t> bytes = EncodeBundle(bundle);
    // The stream is a temporary that closes with this statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir_.File("MODALTEST.DLL"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Win32HostAddModuleFolder(dir_.Path());
    ASSERT_EQ(LoadResourceModule(u"MODALTEST.DLL"), 1);
    owner_ = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    context_->AddConstraint(new DuplexFollowsCopies(context_.get()));
  }
  void TearDown() override {
    FreeResourceModule();
    UserHostReset();
    // Goes back to the system clock so that later tests do not run on the fake one.
    Win32HostUseSystemClock();
    ContextTest::TearDown();
  }

  // The details dialog with the toggle's wrapper and one owning OK and Cancel.
  GModalDialog* MakeDetails() {
    // Both lists are static because the wrappers receive pointers to them and live on after this
    // method returns.
    static constexpr GControlEntry kToggleControls[] = {{kToggle, 0}, {0, 0}};
    static constexpr GControlEntry kButtons[] = {{IDOK, 0}, {IDCANCEL, 0}, {0, 0}};
    // Returned as a raw pointer that the caller owns; the tests put it in a unique_ptr at once.
    auto* details = new GModalDialog(context_.get(), kModalId);
    details->AddWrapper(new ToggleWrapper(context_.get(), kToggleControls, &heard_));
    details->AddWrapper(new ToggleWrapper(context_.get(), kButtons, &heard_));
    return details;
  }

  TempDir dir_;
  HWND owner_ = nullptr;
  std::vector<INT> heard_;
};

TEST_F(ModalDialogTest, CancelInATransactionGivesBackWhatTheDialogAndItsConstraintsWrote) {
  // Each case starts from 291 = 2 and 253 = 0, and the toggle makes them 7 and 1. Cancel with a
  // transaction returns to 2 and 0; OK keeps 7 and 1, and so does Cancel when no transaction was
  // asked for.
  struct Case {
    const char* what;
    INT button;
    int transaction;
    int16_t copies, duplex;
  } cases[] = {
      {"Cancel with a transaction", IDCANCEL, 1, 2, 0},
      {"OK with a transaction", IDOK, 1, 7, 1},
      {"Cancel without a transaction", IDCANCEL, 0, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in each round, since the OK case leaves 7 and 1 behind.
    context_->GetSettingsCursor().SetValue(kCopies, 2);
    context_->GetSettingsCursor().SetValue(kDuplex, 0);
    heard_.clear();
    // Starts as true, so a callback that never ran fails the check below.
    bool ownerEnabledInside = true;
    UserHostOnModalIdle([&](HWND running) {
      ownerEnabledInside = IsWindowEnabled(owner_) != FALSE;
      // The toggle comes first: the second click ends the dialog.
      SendMessageW(GetDlgItem(running, kToggle), BM_CLICK, 0, 0);
      SendMessageW(GetDlgItem(running, c.button), BM_CLICK, 0, 0);
      return true;
    });
    std::unique_ptr<GModalDialog> details(MakeDetails());
    EXPECT_EQ(details->DoModal(owner_, c.transaction), c.button);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(heard_, (std::vector<INT>{kToggle, c.button})) << "the button's wrapper hears it before the end";
    EXPECT_EQ(Value(kCopies), c.copies);
    EXPECT_EQ(Value(kDuplex), c.duplex) << "the constraint's write";
  }
}

TEST_F(ModalDialogTest, UpdateNestingAfterTheDialogIsTheOneBefore) {
  for (int depth : {0, 1, 2}) {
    SCOPED_TRACE(depth);
    for (int i = 0; i < depth; ++i) context_->BeginUpdate(owner_);
    // No real count is -1, so this value would show that the callback never ran.
    int16_t nestingInside = -1;
    UserHostOnModalIdle([&](HWND running) {
      nestingInside = context_->GetUpdateCount();
      SendMessageW(GetDlgItem(running, IDOK), BM_CLICK, 0, 0);
      return true;
    });
    std::unique_ptr<GModalDialog> details(MakeDetails());
    EXPECT_EQ(details->DoModal(owner_, 0), IDOK);
    // For depth 2 the count is 2 before the dialog, 0 inside it and 2 again afterwards, with the
    // same update window as before.
    EXPECT_EQ(nestingInside, 0) << "the page's bracket is closed while the dialog runs";
    EXPECT_EQ(context_->GetUpdateCount(), depth);
    EXPECT_EQ(context_->GetUpdateWindow(), depth > 0 ? owner_ : nullptr);
    // The flag is cleared in each round, so the 1 expected at the end comes from the last dialog
    // alone.
    context_->SetRefreshAll(0);
    while (context_->GetUpdateCount() > 0) context_->EndUpdate();
  }
  // Asked after the outermost bracket: the dialog asked for a refresh of everything.
  std::unique_ptr<GModalDialog> details(MakeDetails());
  UserHostOnModalIdle([](HWND running) {
    SendMessageW(GetDlgItem(running, IDOK), BM_CLICK, 0, 0);
    return true;
  });
  details->DoModal(owner_, 0);
  EXPECT_EQ(context_->GetRefreshAll(), 1);
}

TEST_F(ModalDialogTest, TimedNoticeWithoutItsShowValueClosesAtOnce) {
  // Counts idle calls: none may happen, because a notice that must not show has to end before its
  // modal loop idles.
  int idles = 0;
  UserHostOnModalIdle([&idles](HWND) {
    ++idles;
    return false;
  });
  GTimedModalDialog missing(context_.get(), kTimedId, kShowNotice, 10);
  EXPECT_EQ(missing.DoModal(owner_, 0), 1) << "a missing show value";
  // From here on the value exists but is 0, which must act just like a missing one.
  settings_->AddChild(new GValueAttribute(0, kShowNotice));
  GTimedModalDialog hidden(context_.get(), kTimedId, kShowNotice, 10);
  EXPECT_EQ(hidden.DoModal(owner_, 0), 1) << "a show value of 0";
  EXPECT_EQ(idles, 0) << "the user never saw it";
}

TEST_F(ModalDialogTest, TimedNoticeClosesWhenTheWholeSecondsReachItsTimeOut) {
  settings_->AddChild(new GValueAttribute(1, kShowNotice));
  const DWORD start = GetTickCount();
  DWORD lastIdle = 0;
  UserHostOnModalIdle([&lastIdle](HWND) {
    lastIdle = GetTickCount();
    // Each idle adds 250 ms. The 40th starts at 39 * 250 = 9750, still nine whole seconds, and
    // moves the clock to 10000; the notice then closes without a 41st.
    Win32HostAdvanceClock(250);
    return true;
  });
  GTimedModalDialog notice(context_.get(), kTimedId, kShowNotice, 10);
  EXPECT_EQ(notice.DoModal(owner_, 0), 1);
  EXPECT_EQ(lastIdle - start, 9750u) << "still open 250 ms before ten whole seconds";
  EXPECT_EQ(GetTickCount() - start, 10000u);
  EXPECT_EQ(Value(kShowNotice), 1) << "shown again next time";
}

TEST_F(ModalDialogTest, TickedDoNotShowAgainWritesZeroWhenTheNoticeCloses) {
  settings_->AddChild(new GValueAttribute(1, kShowNotice));
  // The round without a tick must go first: the ticked one writes 0, after which the notice would
  // no longer open.
  for (bool tick : {false, true}) {
    SCOPED_TRACE(tick);
    UserHostOnModalIdle([tick](HWND running) {
      // An automatic check box changes its own state on a click, so the tick is in place before OK
      // closes the notice.
      if (tick) SendMessageW(GetDlgItem(running, kDoNotShowAgainId), BM_CLICK, 0, 0);
      SendMessageW(GetDlgItem(running, IDOK), BM_CLICK, 0, 0);
      return true;
    });
    GTimedModalDialog notice(context_.get(), kTimedId, kShowNotice, 10);
    EXPECT_EQ(notice.DoModal(owner_, 0), IDOK);
    EXPECT_EQ(Value(kShowNotice), tick ? 0 : 1);
  }
}

}  // namespace
