// The Basics tab as the builder makes it on the shipped template: its wrappers in order with
// their control lists, and a user's actions played by the UI script player reaching the
// settings (copies, orientation, the tip's explanation, the About box).
#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/copies.h"
#include "ui/pages/document/orientation.h"
#include "ui/pages/document/preview.h"
#include "ui/pages/document/quick_set_wrapper.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"

#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/range_attribute.h"
#include "os/win32/resources.h"
#include "os/win32/ui_script_player.h"
#include "tests/support/dynamic_type.h"
#include "tests/ui/pages/page_fixture.h"
#include "ui/pages/framework/ui_state.h"

#include <gtest/gtest.h>
#include <typeinfo>
#include <vector>

namespace pagetest {
namespace {

// SetUp builds the page without a window, so a test can check the wrappers alone or change
// settings first and then call Open(). After that the tests act on the real dialog window, through
// Play() or with messages.
class BasicsTabTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The arguments are the minimum, the maximum, the step and the value, then the key: 1 to 999
    // in steps of 1, starting at 1.
    device_.Capabilities()->AddChild(new GRangeAttribute(1, 999, 1, 1, 199));
    auto* pool = new GMediaPool(189);
    // Letter is there at 180 degrees too, which is what allows "Rotated" in portrait.
    for (int32_t angle : {0, 90, 180, 270}) {
      pool->AddChild(new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100},
                                angle, 1, 600, 600));
    }
    device_.Capabilities()->AddChild(pool);
    auto* resolutions = new GAttributeComposite(206);
    auto* first = new GAttributeComposite(0);
    first->AddChild(new GValueAttribute(600, 323));
    first->AddChild(new GValueAttribute(600, 324));
    resolutions->AddChild(first);
    device_.Capabilities()->AddChild(resolutions);
    // Setting 291 holds the number of copies, 265 the orientation angle and 253 the duplex
    // binding, which trades 1 and 2 when the page turns between portrait and landscape.
    Set(291, 1);
    Set(265, 0);
    Set(253, 1);

    // The page finds record_ through entry_.lParam, so both are members and outlive the page and
    // its window. They are filled in before the constructor receives entry_.
    record_.size = sizeof record_;
    record_.data = &data_;
    entry_.dwSize = sizeof entry_;
    entry_.lParam = reinterpret_cast<LPARAM>(&record_);
    page_.reset(new GPropertyPage(&entry_, GetResourceModule(), 1000, context_.get(), 1, 100));
    BuildBasicsTab(*page_, *context_);
  }
  void TearDown() override {
    // The window goes first, while the page behind its dialog procedure still exists. The page
    // goes before the base class clears up the context that it was given.
    if (window_ != nullptr) DestroyWindow(window_);
    page_.reset();
    PageTest::TearDown();
  }
  void Open() {
    // Stands in for the property sheet, which also creates a page from the entry's template and
    // procedure and passes the entry itself as the parameter of WM_INITDIALOG.
    window_ = CreateDialogParamW(entry_.hInstance, entry_.pszTemplate, dialog, entry_.pfnDlgProc,
                                 reinterpret_cast<LPARAM>(&entry_));
    // A failed ASSERT leaves this helper and not the test that called it.
    ASSERT_NE(window_, nullptr);
    // The sheet shows the page of its current tab.
    ShowWindow(window_, SW_SHOW);
  }
  // Plays the script's actions against the page, the first `count` of them at the page's
  // level (a modal box that one opens is played by the player itself).
  void Play(const std::string& script, int count) {
    std::vector<UiAction> actions;
    UiScriptError error;
    ASSERT_TRUE(ReadUiScript(script, &actions, &error)) << DescribeUiScriptError(error);
    UiScriptPlayer::Options options;
    options.strings = GetResourceModule();
    UiScriptPlayer player(actions, options);
    player.Install();
    for (int i = 0; i < count; ++i) ASSERT_TRUE(player.Step(window_)) << "action " << i;
    EXPECT_TRUE(player.Finish(&error)) << DescribeUiScriptError(error);
  }
  bool Visible(INT id) { return IsWindowVisible(GetDlgItem(window_, id)) != FALSE; }
  UINT Checked(INT id) { return IsDlgButtonChecked(window_, id); }

  GUIPageRecord record_{};
  PROPSHEETPAGEW entry_{};
  std::unique_ptr<GPropertyPage> page_;
  HWND window_ = nullptr;
};

TEST_F(BasicsTabTest, WrappersInTheTabsOrderWithTheirControls) {
  const std::vector<GWrapper*>& wrappers = page_->GetWrappers();
  // An ASSERT, since the lines below index up to wrappers[6].
  ASSERT_EQ(wrappers.size(), 7u);
  EXPECT_EQ(DynamicType(*wrappers[0]), typeid(GCopiesWrapper));
  EXPECT_EQ(DynamicType(*wrappers[1]), typeid(GOrientationWrapper));
  EXPECT_EQ(DynamicType(*wrappers[2]), typeid(GAboutButtonWrapper));
  EXPECT_EQ(DynamicType(*wrappers[3]), typeid(GLogoButtonWrapper));
  EXPECT_EQ(DynamicType(*wrappers[4]), typeid(GPreviewWrapper));
  EXPECT_EQ(DynamicType(*wrappers[5]), typeid(GQuickSetWrapper));
  EXPECT_EQ(DynamicType(*wrappers[6]), typeid(GFeatureTipWrapper));
  // The logo leads to the same kind of feature as the About button.
  EXPECT_EQ(DynamicType(*wrappers[3]->GetFeature()), typeid(GAboutFeature));

  struct Lists {
    size_t wrapper;
    std::vector<std::pair<int32_t, int32_t>> entries;
  };
  // Control ids with their help ids, in list order. The logo and the tip have -1 as their help id.
  const Lists lists[] = {
      {0, {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}}},
      {1, {{1031, 102}, {1032, 103}, {1033, 104}}},
      {2, {{1050, 105}}},
      {3, {{11525, -1}}},
      {4, {{1070, 901}}},
      {5, {{1011, 902}, {1012, 903}}},
      {6, {{1013, -1}}},
  };
  for (const Lists& l : lists) {
    const GControlEntry* list = wrappers[l.wrapper]->GetControlList();
    std::vector<std::pair<int32_t, int32_t>> entries;
    // A control id of 0 ends a list; that entry is not collected, so the expected lists leave it
    // out.
    for (; list->controlId != 0; ++list) entries.push_back({list->controlId, list->helpId});
    EXPECT_EQ(entries, l.entries) << "wrapper " << l.wrapper;
  }
  auto* tip = static_cast<GFeatureTipWrapper*>(wrappers[6]);
  EXPECT_EQ(tip->GetIconKind(), kTipIconBulb);
  auto* tipFeature = static_cast<GFeatureTipFeature*>(tip->GetFeature());
  // The tip test below sets these two keys, 73 and 74, to make the tip appear.
  EXPECT_EQ(tipFeature->GetLevelKey(), UIStateKey(73));
  EXPECT_EQ(tipFeature->GetMessageKey(), UIStateKey(74));
  EXPECT_EQ(entry_.pszTemplate, MAKEINTRESOURCEW(1000));
  EXPECT_EQ(page_->GetHelpId(), 100);
}

TEST_F(BasicsTabTest, ThePageOpensShowingTheSettings) {
  // Set before the window exists, so the page has to show these values from its first refresh. 270
  // is landscape with "Rotated", so 1032 and 1033 are checked and 1031 is not.
  Set(291, 4);
  Set(265, 270);
  Open();
  EXPECT_EQ(TextOf(GetDlgItem(window_, 1021)), u"4");
  EXPECT_TRUE(Visible(1023)) << "Copies";
  EXPECT_FALSE(Visible(1024)) << "Copy";
  EXPECT_EQ(Checked(1032), BST_CHECKED);
  EXPECT_EQ(Checked(1031), BST_UNCHECKED);
  EXPECT_EQ(Checked(1033), BST_CHECKED);
  EXPECT_FALSE(Visible(1013)) << "no access conflict: no tip";
  EXPECT_TRUE(Visible(1050));
  // UDM_GETRANGE answers with the upper limit in the low word and the lower limit in the high
  // word.
  EXPECT_EQ(SendDlgItemMessageW(window_, 1022, UDM_GETRANGE, 0, 0), MAKELONG(999, 1));
}

TEST_F(BasicsTabTest, ScriptedCopiesAndOrientationReachTheSettings) {
  Open();
  // The 3 is stored on leaving the field. The click on Landscape turns 0 into 90 and, as this
  // crosses from portrait to landscape, turns the binding from 1 into 2.
  Play(
      "type 1021 \"3\"\n"
      "leave 1021\n"
      "click 1032\n",
      3);
  EXPECT_EQ(Value(291), 3);
  EXPECT_EQ(Value(265), 90);
  EXPECT_EQ(Value(253), 2) << "the binding follows the page into landscape";
  EXPECT_TRUE(Visible(1023));
  EXPECT_FALSE(Visible(1024));

  // Ticking "Rotated" turns 90 into 270. There is no "leave" after the 0 here, so the click on
  // Portrait must itself make the field lose the focus and store the minimum, 1. Portrait with the
  // tick gives 180, and the binding goes back to 2's partner, 1.
  Play(
      "spin 1022 2\n"
      "click 1033\n"
      "type 1021 \"0\"\n"
      "click 1031\n",
      4);
  EXPECT_EQ(Value(291), 1) << "0 typed: the minimum, stored when the click took the focus";
  EXPECT_EQ(TextOf(GetDlgItem(window_, 1021)), u"1");
  EXPECT_TRUE(Visible(1024)) << "Copy";
  EXPECT_EQ(Value(265), 180) << "portrait with Rotated still ticked";
  EXPECT_EQ(Value(253), 1);

  // Five clicks of one step each: 1 + 5 = 6.
  Play("spin 1022 5\n", 1);
  EXPECT_EQ(Value(291), 6);
}

TEST_F(BasicsTabTest, TheAccessTipAndTheAboutBoxAnswerClicks) {
  Open();
  // The two UI state values are written directly, without arranging a real conflict between
  // settings. The activation notice sent below then makes the page show them.
  context_->GetUIStateCursor().SetValue(UIStateKey(73), 1);
  context_->GetUIStateCursor().SetValue(UIStateKey(74), 11013);
  NMHDR active{window_, 0, -200 /* PSN_SETACTIVE */};
  SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
  ASSERT_TRUE(Visible(1013)) << "a disabled option with an explanation shows its tip";

  UserHostOnUnexpectedMessageBox(nullptr);
  // The count is 2 for the two clicks on the page. The "ok" belongs to the About box, which is
  // modal and is open while the second click is still being handled.
  Play(
      "expect-box 11013\n"
      "click 1013\n"
      "click 1050\n"
      "ok\n",
      2);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  // The About box is a dialog and not a message box, so the tip's box alone is recorded.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Feature Tip");
  EXPECT_EQ(boxes[0].owner, window_);
  EXPECT_EQ(Value(291), 1) << "neither changes a setting";
}

}  // namespace
}  // namespace pagetest
