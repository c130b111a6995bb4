// The Paper tab as the sheet shows it, over the shipped model: its builder's wrappers in their
// order, the Custom Paper Size dialog run from "Custom..." to save a size that becomes the
// paper size, the button's states, and the timed notice of source 18 on the fake clock.
#include "engine/core/form_tray.h"
#include "os/win32/clock.h"
#include "os/win32k/eng_code_page.h"
#include "tests/support/dynamic_type.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/custom_size_wrappers.h"
#include "ui/pages/document/first_page_features.h"
#include "ui/pages/document/page_selector.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/document/paper_type_feature.h"
#include "ui/pages/document/preview.h"
#include "ui/pages/document/printer_illustration.h"
#include "ui/pages/document/quick_set_wrapper.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/property_page.h"

#include <optional>
#include <typeinfo>

namespace papertest {
namespace {

// These tests build the real property page, open its window and act as the user by sending it
// commands, keys and paint requests. The results are read back from three places: the settings,
// the UI state and the controls themselves. Settings that the builder reads must be in place
// before Rebuild, and those that the controls start from before Show. A modal dialog runs inside
// the command that opens it, so its script is registered with UserHostOnModalIdle before the
// click.
class PaperTabTest : public PaperTest {
 public:
  void SetUp() override {
    PaperTest::SetUp();
    // The entry points to this record and the record to the fixture's data_, so both are members:
    // they have to last as long as the page and its window.
    record_ = GUIPageRecord{sizeof(GUIPageRecord), nullptr, 0, &data_, 0, 0, nullptr};
    entry_.dwSize = sizeof entry_;
    entry_.lParam = reinterpret_cast<LPARAM>(&record_);
    page_ = new GPropertyPage(&entry_, GetResourceModule(), 2000, context_.get(), 1, 200);
    // The constructor alone gives no wrappers to look up by index; they come from this call, which
    // Rebuild therefore repeats.
    BuildPaperTab(*page_, *context_);
  }
  void TearDown() override {
    // The window goes before the page, since messages sent while it is being destroyed may still
    // reach the page.
    if (window_) DestroyWindow(window_);
    delete page_;
    page_ = nullptr;
    // Restored here and not at the end of the notice test, so that the fake clock does not outlive
    // a test that stopped early at an ASSERT.
    Win32HostUseSystemClock();
    PaperTest::TearDown();
  }
  // Builds the page afresh over the settings as they are now (the selector reads its page count
  // when it is built).
  void Rebuild() {
    if (window_) DestroyWindow(window_);
    // Cleared so that TearDown does not destroy the same window twice. After Rebuild there is no
    // window until Show is called.
    window_ = nullptr;
    // Wrapper pointers taken from the old page are not to be used after this; the tests fetch them
    // again from GetWrappers.
    delete page_;
    page_ = new GPropertyPage(&entry_, GetResourceModule(), 2000, context_.get(), 1, 200);
    BuildPaperTab(*page_, *context_);
  }
  // Creates the page's window as the sheet does.
  void Show() {
    MakeDialog(2000);  // makes the owner
    // The entry reaches PropertyPageProc as the lParam of WM_INITDIALOG, which is how a property
    // sheet hands a page its PROPSHEETPAGE.
    window_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(2000), owner_, &PropertyPageProc,
                                 reinterpret_cast<LPARAM>(&entry_));
    ASSERT_NE(window_, nullptr);
    // IsWindowVisible is false for a control whose parent is hidden, so without this every
    // visibility check would see false.
    ShowWindow(window_, SW_SHOW);
  }
  // SendMessageW returns only after the command has been handled, so the caller can check the
  // result on its next line.
  void Command(HWND dialog, int control, WORD code) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(control), code),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
  }
  // Types into an edit or combo field and leaves it, as the user would.
  void Enter(HWND dialog, int control, const char16_t* text, WORD leaving) {
    // Setting the text does not tell the dialog that the user has finished with the field; the
    // notification for losing the focus does. It is CBN_KILLFOCUS for a combo box and EN_KILLFOCUS
    // for an edit.
    SetDlgItemTextW(dialog, control, text);
    Command(dialog, control, leaving);
  }

  GUIPageRecord record_{};
  PROPSHEETPAGEW entry_{};
  // Owned by the fixture: SetUp or Rebuild creates it, and Rebuild or TearDown deletes it.
  GPropertyPage* page_ = nullptr;
  // Null as long as no window is open, which is what Rebuild and TearDown test before destroying
  // it.
  HWND window_ = nullptr;
};

// Other tests fetch the page selector as wrapper 6 and the printer picture as wrapper 9 and cast
// them without a check, so a change in the builder's order must be carried over to those indexes.
TEST_F(PaperTabTest, TheBuilderAddsSizeTipsCustomButtonAndSourceInTabOrder) {
  const std::vector<GWrapper*>& wrappers = page_->GetWrappers();
  // The logo button, the preview and the Quick Sets box close the list.
  ASSERT_EQ(wrappers.size(), 13u);
  EXPECT_EQ(DynamicType(*wrappers[0]), typeid(GPaperSizeWrapper));
  EXPECT_EQ(DynamicType(*wrappers[1]), typeid(GFeatureTipWrapper));
  EXPECT_EQ(DynamicType(*wrappers[2]), typeid(GCustomSizeButtonWrapper));
  EXPECT_EQ(DynamicType(*wrappers[3]), typeid(GFeatureTipWrapper));
  EXPECT_EQ(DynamicType(*wrappers[4]), typeid(GPaperSourceWrapper));
  EXPECT_EQ(DynamicType(*wrappers[5]), typeid(GPaperTypeWrapper));
  EXPECT_EQ(DynamicType(*wrappers[6]), typeid(GDiffFirstTabsWrapper));
  EXPECT_EQ(DynamicType(*wrappers[7]), typeid(GDiffFirstPageWrapper));
  EXPECT_EQ(DynamicType(*wrappers[8]), typeid(GBackCoverWrapper));
  EXPECT_EQ(DynamicType(*wrappers[9]), typeid(GPrinterIllustrationWrapper));
  EXPECT_EQ(DynamicType(*wrappers[10]), typeid(GLogoButtonWrapper));
  EXPECT_EQ(DynamicType(*wrappers[11]), typeid(GPreviewWrapper));
  EXPECT_EQ(DynamicType(*wrappers[12]), typeid(GQuickSetWrapper));
  EXPECT_TRUE(wrappers[0]->OwnsControl(kSizeListControl));
  EXPECT_TRUE(wrappers[0]->OwnsControl(kSizeDescriptionControl));
  EXPECT_TRUE(wrappers[1]->OwnsControl(2024));
  EXPECT_TRUE(wrappers[2]->OwnsControl(kCustomSizeButtonControl));
  EXPECT_TRUE(wrappers[3]->OwnsControl(2025));
  EXPECT_TRUE(wrappers[4]->OwnsControl(kSourceListControl));
  EXPECT_TRUE(wrappers[5]->OwnsControl(kPaperTypeListControl));
  EXPECT_TRUE(wrappers[6]->OwnsControl(kPageSelectorControl));
  EXPECT_TRUE(wrappers[7]->OwnsControl(kDifferentFirstPageControl));
  // One wrapper answers for the whole back-cover group, so all five ids must lead to it.
  for (int control : {2056, 2057, 2058, 2059, 2060}) EXPECT_TRUE(wrappers[8]->OwnsControl(control)) << control;
  EXPECT_TRUE(wrappers[9]->OwnsControl(kIllustrationControl));
  // The tips answer the paper-size (70, 71) and permission (73, 74) constraints.
  auto* sizeTip = static_cast<GFeatureTipFeature*>(wrappers[1]->GetFeature());
  auto* permissionTip = static_cast<GFeatureTipFeature*>(wrappers[3]->GetFeature());
  EXPECT_EQ(sizeTip->GetLevelKey(), UIStateKey(70));
  EXPECT_EQ(sizeTip->GetMessageKey(), UIStateKey(71));
  EXPECT_EQ(permissionTip->GetLevelKey(), UIStateKey(73));
  EXPECT_EQ(permissionTip->GetMessageKey(), UIStateKey(74));

  // With 1 the sizes are described in inches; it is set before Show because the description is
  // composed as the page comes up.
  Set(keys::pages::kSizeUnits, 1);
  Show();
  EXPECT_EQ(ItemText(window_, kSizeListControl), u"Letter");
  EXPECT_EQ(ItemText(window_, kSizeDescriptionControl), u"8.5 by 11 inches");
  // The default source, by paper type (19), shows as the page's paper type.
  EXPECT_EQ(ItemText(window_, kSourceListControl), u"Plain Paper");
  Set(keys::job::kSource, 6);
  Command(window_, kSizeListControl, CBN_SELCHANGE);  // a message that changes nothing still refreshes nothing wrong
  // CB_SETCURSEL does not send CBN_SELCHANGE, so the command has to follow by hand. Index 1 is
  // Tray 2, whose id is 1, and the source goes from 6 to 1.
  SendDlgItemMessageW(window_, kSourceListControl, CB_SETCURSEL, 1, 0);
  Command(window_, kSourceListControl, CBN_SELCHANGE);
  EXPECT_EQ(Value(keys::job::kSource), 1);
  EXPECT_EQ(ItemText(window_, kSourceListControl), u"Tray 2");
}

TEST_F(PaperTabTest, CustomOpensTheDialogThatSavesASizeWhichBecomesThePaperSize) {
  Set(keys::pages::kSizeUnits, 1);
  Show();
  // The dialog and its controls are gone when the checks run, so the script copies out what it
  // saw.
  struct Seen {
    std::u16string name, width, units, button;
    int steps = 0;
  } seen;
  UserHostOnModalIdle([&](HWND dialog) {
    // The whole script runs in the first idle call; any later call does nothing and returns false.
    if (seen.steps++ > 0) return false;
    // The starting values are read before anything is typed over them.
    seen.name = ItemText(dialog, kCustomNameControl);
    seen.width = ItemText(dialog, kCustomWidthEdit);
    seen.units = ItemText(dialog, kCustomUnitsButton);
    Enter(dialog, kCustomNameControl, u"Wide", CBN_KILLFOCUS);
    // Wider than tall: saved upright.
    Enter(dialog, kCustomWidthEdit, u"7", EN_KILLFOCUS);
    Enter(dialog, kCustomHeightEdit, u"5", EN_KILLFOCUS);
    // One button both saves and deletes. Its caption turning to Delete shows that the name now
    // stands for a stored size.
    Command(dialog, kCustomActionButton, BN_CLICKED);
    seen.button = ItemText(dialog, kCustomActionButton);
    Command(dialog, kCustomCloseButton, BN_CLICKED);
    return true;
  });
  // This call returns only when the dialog has closed, so everything in seen is final below.
  Command(window_, kCustomSizeButtonControl, BN_CLICKED);
  EXPECT_EQ(seen.name, u"Untitled");
  EXPECT_EQ(seen.width, u"8.50") << "the dialog starts from the paper size";
  EXPECT_EQ(seen.units, u"&Use Millimeters");
  EXPECT_EQ(seen.button, u"Delete") << "saved";

  std::vector<FormRecord> forms = Forms();
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(forms.back().name, u"Wide");
  // Form sizes are in thousandths of a millimeter, 25400 to the inch. The 7 by 5 inches typed are
  // stored with the sides swapped: 5 * 25400 = 127000 wide and 7 * 25400 = 177800 high.
  EXPECT_EQ(forms.back().size.cx, 127000);
  EXPECT_EQ(forms.back().size.cy, 177800);
  // A custom size's paper code is 16384 plus the index of its form. The new form is the last one,
  // so with three forms the code would be 16386.
  const int16_t wide = static_cast<int16_t>(16384 + forms.size() - 1);
  EXPECT_EQ(Value(keys::document::kPaperCode), wide) << "Close chose the saved size";
  EXPECT_EQ(ItemText(window_, kSizeListControl), u"Wide") << "the page refreshed its list after the dialog";
  EXPECT_EQ(ItemText(window_, kSizeDescriptionControl), u"5 by 7 inches");
}

// On machines of other code pages a custom size keeps its name in the settings' code page and
// in the printer's form: a name of the machine's script is saved whole, the form and the paper
// list carrying it as typed; a name the page cannot hold is refused with the message and no
// form is added.
TEST_F(PaperTabTest, ACustomSizeNameTheCodePageCannotHoldIsRefusedAndAnyOtherIsSavedWhole) {
  struct Case {
    UINT ansi, oem;
    // The native name fits the row's code page and the foreign one does not. Pages 932 and 936
    // also hold Greek and Cyrillic letters, so their foreign name is Thai.
    std::u16string native, foreign;
  } cases[] = {
      {1250, 852, u"Ob\u00E1lka", u"\u5C01\u7B52"},
      {1251, 866, u"\u041A\u043E\u043D\u0432\u0435\u0440\u0442", u"\u5C01\u7B52"},
      {1252, 850, u"Gro\u00DFer Umschlag", u"\u039A\u03B1\u03BB\u03AE \u03BC\u03AD\u03C1\u03B1"},
      {1253, 737, u"\u03A6\u03AC\u03BA\u03B5\u03BB\u03BF\u03C2", u"\u041A\u043E\u043D"},
      {932, 932, u"\u5C01\u7B52", u"\u0E0B\u0E2D\u0E07"},
      {936, 936, u"\u4FE1\u5C01", u"\u0E0B\u0E2D\u0E07"},
      {874, 874, u"\u0E0B\u0E2D\u0E07\u0E08\u0E14\u0E2B\u0E21\u0E32\u0E22", u"\u5C01\u7B52"},
  };
  const std::u16string refusal =
      u"That text can't be used because this computer's code page cannot hold some of its characters.";
  // One window serves all rows, so the forms saved by earlier rows remain and the counts below are
  // compared with those at the start of the row.
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    // The code pages are switched before the dialog opens, so the whole save runs under the row's
    // page.
    ASSERT_TRUE(EngHostSetCodePages(c.ansi, c.oem));
    // Each machine's dialog opens on a standard paper, with a new name to save.
    Set(keys::document::kPaperCode, 1);
    const size_t forms = Forms().size();
    std::u16string buttonAfterRefusal, buttonAfterSave;
    size_t boxes = 0;
    int steps = 0;
    UserHostOnModalIdle([&](HWND dialog) {
      if (steps++ > 0) return false;
      // The record of message boxes also keeps those of earlier rows; only the ones past this
      // count belong to this row.
      boxes = UserHostMessageBoxes().size();
      Enter(dialog, kCustomNameControl, c.foreign.c_str(), CBN_KILLFOCUS);
      // The answer must be arranged before the click, as the box comes up inside the Command call.
      UserHostExpectMessageBox(IDOK);
      Command(dialog, kCustomActionButton, BN_CLICKED);
      buttonAfterRefusal = ItemText(dialog, kCustomActionButton);
      // The refusal leaves the dialog open, so the second name goes into the same field and is
      // saved by the same button.
      Enter(dialog, kCustomNameControl, c.native.c_str(), CBN_KILLFOCUS);
      Command(dialog, kCustomActionButton, BN_CLICKED);
      buttonAfterSave = ItemText(dialog, kCustomActionButton);
      Command(dialog, kCustomCloseButton, BN_CLICKED);
      return true;
    });
    Command(window_, kCustomSizeButtonControl, BN_CLICKED);
    // The script refers to variables of this pass of the loop, so it must not stay registered once
    // they are gone.
    UserHostOnModalIdle(nullptr);
    const std::vector<MessageBoxRecord> shown = UserHostMessageBoxes();
    // The check stops the test here because shown.back() below needs at least one box.
    ASSERT_EQ(shown.size(), boxes + 1) << "one refusal, and no question for the name the page holds";
    EXPECT_EQ(shown.back().text, refusal);
    EXPECT_EQ(shown.back().caption, u"Warning");
    EXPECT_EQ(buttonAfterRefusal, u"Save") << "nothing was saved";
    EXPECT_EQ(buttonAfterSave, u"Delete") << "saved";
    const std::vector<FormRecord> now = Forms();
    ASSERT_EQ(now.size(), forms + 1);
    EXPECT_EQ(now.back().name, c.native) << "the form carries the name whole";
    EXPECT_EQ(ItemText(window_, kSizeListControl), c.native) << "the paper list shows the saved size chosen";
  }
  // Leaves 1252 and 437 in force instead of the loop's last pair, 874 and 874.
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

TEST_F(PaperTabTest, TheCustomButtonHidesWithTheSizeListAndWaitsForPermission) {
  Show();
  HWND button = GetDlgItem(window_, kCustomSizeButtonControl);
  struct Case {
    int16_t page, permission;
    bool visible, enabled;
  };
  // The last row repeats the first, to show that the button comes back after having been disabled
  // and hidden.
  const Case cases[] = {
      {0, 0, true, true}, {0, 1, true, false}, {1, 0, false, false}, {2, 0, false, false}, {0, 0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.permission);
    SetUIState(kUIStatePageSelector, c.page);
    SetUIState(kUIStateAccessLevel, c.permission);
    // The states are only stored above; the button follows them when the wrappers are refreshed.
    page_->RefreshWrappers(1);
    EXPECT_EQ(IsWindowVisible(button) != FALSE, c.visible);
    // The enabled flag is checked only while the button can be seen, so the hidden rows say
    // nothing about it.
    if (c.visible) {
      EXPECT_EQ(IsWindowEnabled(button) != FALSE, c.enabled);
    }
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kSizeListControl)) != FALSE, c.page == 0);
  }
}

TEST_F(PaperTabTest, SourceEighteenShowsANoticeThatClosesAfterTenSecondsOfFakeTime) {
  // The clock is replaced before any window exists, so all the time this test measures is time it
  // adds itself.
  Win32HostUseFakeClock(0);
  Show();
  // No tray of the model has id 18: the list offers it as another model would.
  auto offerEighteen = [&] {
    // The returned index is needed for the next two messages. The id goes into the item data,
    // because the source is taken from there and not from the text.
    LRESULT index = SendDlgItemMessageW(window_, kSourceListControl, CB_ADDSTRING, 0, LPARAM(u"Tray 18"));
    SendDlgItemMessageW(window_, kSourceListControl, CB_SETITEMDATA, WPARAM(index), 18);
    SendDlgItemMessageW(window_, kSourceListControl, CB_SETCURSEL, WPARAM(index), 0);
  };
  struct Case {
    const char* name;
    int16_t show;
    bool tick;
    int16_t showAfter;
    bool shown;
  };
  const Case cases[] = {
      {"shown and left alone", 1, false, 1, true},
      {"shown, told not to show again", 1, true, 0, true},
      {"not shown any more", 0, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(keys::pages::kShowSourceNotice, c.show);
    // Back to Tray 1, so that choosing 18 is a real change in every row.
    Set(keys::job::kSource, 6);
    struct Seen {
      bool shown = false;
      bool openAfterNineSeconds = false;
      std::u16string title;
      int steps = 0;
      DWORD closedAt = 0;
    } seen;
    // Taken before the choice, since the notice opens and closes within that one command.
    const DWORD start = GetTickCount();
    UserHostOnModalIdle([&](HWND dialog) {
      seen.shown = true;
      // The first call advances the clock to 9750 ms, the second finds the notice still open and
      // adds 250 ms, which makes 10000. A third call would mean that it had not closed, and would
      // leave steps at 3 instead of 2.
      switch (seen.steps++) {
        case 0:
          seen.title = TextOf(dialog);
          // Only the mark is set, without a click: the notice must read the box when its time runs
          // out.
          if (c.tick) CheckDlgButton(dialog, kDoNotShowAgainId, BST_CHECKED);
          Win32HostAdvanceClock(9750);
          return true;
        case 1:
          seen.openAfterNineSeconds = IsWindow(dialog) != FALSE;
          Win32HostAdvanceClock(250);
          return true;
        default:
          return false;  // the dialog should have closed by itself
      }
    });
    offerEighteen();
    Command(window_, kSourceListControl, CBN_SELCHANGE);
    // The source is stored in every row, whether or not the notice was shown.
    EXPECT_EQ(Value(keys::job::kSource), 18);
    EXPECT_EQ(seen.shown, c.shown);
    if (c.shown) {
      EXPECT_EQ(seen.title, u"Paper Source");
      EXPECT_TRUE(seen.openAfterNineSeconds);
      EXPECT_EQ(seen.steps, 2) << "it closed once ten seconds had passed";
      // Nothing but the script moves the clock, so the difference is exactly 9750 + 250.
      EXPECT_EQ(GetTickCount() - start, 10000u);
    }
    EXPECT_EQ(Value(keys::pages::kShowSourceNotice), c.showAfter);
    UserHostOnModalIdle(nullptr);
  }
}

// The strip's tabs as texts.
std::vector<std::u16string> Tabs(const GDiffFirstTabsWrapper& selector) {
  std::vector<std::u16string> tabs;
  for (int16_t i = 0; i < selector.GetStrip().GetCount(); ++i) tabs.push_back(selector.GetStrip().GetTabText(i).std());
  return tabs;
}

TEST_F(PaperTabTest, TheSelectorOffersThePagesOfTheModelOnceTheFirstPageDiffers) {
  auto* selector = static_cast<GDiffFirstTabsWrapper*>(page_->GetWrappers()[6]);
  struct Case {
    const char* name;
    std::optional<int16_t> pages;  // none: 919 is missing
    int16_t different;
    std::vector<std::u16string> tabs;
  };
  // More than one tab needs a first page that differs. The count then decides only about Back
  // Cover: 3 adds it, while 2 or a missing count gives two tabs.
  const Case cases[] = {
      {"the first page like the others", 2, 0, {u"All Pages"}},
      {"no page count", std::nullopt, 1, {u"First Page", u"Other Pages"}},
      {"two pages", 2, 1, {u"First Page", u"Other Pages"}},
      {"three pages", 3, 1, {u"First Page", u"Other Pages", u"Back Cover"}},
      {"three pages, the first like the others", 3, 0, {u"All Pages"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every node with the key is removed, so the row without a count really has none and the
    // others have just the one added below.
    while (MPersistentObject* old = context_->GetSettings()->RemoveDescendantByKey(keys::pages::kSelectorPages))
      delete old;
    if (c.pages) context_->GetSettings()->AddChild(new GValueAttribute(*c.pages, keys::pages::kSelectorPages));
    Set(keys::job::kOwnFirstPageSource, c.different);
    Rebuild();
    // Rebuild deleted the page that the earlier pointer came from.
    selector = static_cast<GDiffFirstTabsWrapper*>(page_->GetWrappers()[6]);
    Show();
    EXPECT_EQ(Tabs(*selector), c.tabs);
    // The check box is expected in every row, even with the single All Pages tab, as it is the
    // only way on this tab to get the others.
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kDifferentFirstPageControl)) != FALSE, true);
    EXPECT_EQ(IsDlgButtonChecked(window_, kDifferentFirstPageControl) == BST_CHECKED, c.different == 1);
  }
}

TEST_F(PaperTabTest, TheArrowKeysMoveTheSelectorWhichShowsEachPagesControls) {
  // The page count must be stored before Rebuild; the page made in SetUp was built without it.
  Set(keys::pages::kSelectorPages, 3);
  Set(keys::job::kOwnFirstPageSource, 1);
  Set(keys::job::kSource, 6);
  Set(keys::job::kLaterSource, 1);
  Rebuild();
  Show();
  auto* selector = static_cast<GDiffFirstTabsWrapper*>(page_->GetWrappers()[6]);
  HWND strip = GetDlgItem(window_, kPageSelectorControl);
  // Without this flag the dialog manager would take the arrow keys for itself and move the focus
  // to another control.
  EXPECT_NE(SendMessageW(strip, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, 0);
  SetFocus(strip);
  EXPECT_EQ(selector->HasFocus(), 1);
  struct Step {
    WPARAM key;
    int16_t page;
    bool sizeShown, backCoverShown;
    const char16_t* source;
  };
  // The first page has source 6, Tray 1, and the others 1, Tray 2. The keys lead through pages 1,
  // 2, 2, 1, 0, 0: the selector stops at either end and does not wrap around.
  const Step steps[] = {
      {VK_RIGHT, 1, false, false, u"Tray 2"},
      // Without an alternate source the back cover follows the first page's tray.
      {VK_RIGHT, 2, false, true, u"Tray 1"},
      {VK_RIGHT, 2, false, true, u"Tray 1"},  // no page after the back cover
      {VK_LEFT, 1, false, false, u"Tray 2"},
      {VK_LEFT, 0, true, false, u"Tray 1"},
      {VK_LEFT, 0, true, false, u"Tray 1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.key == VK_RIGHT ? "right to " : "left to ") << s.page);
    SendMessageW(strip, WM_KEYDOWN, s.key, 0);
    // The strip's own selection changes with the key at once; the UI state is read only after the
    // repaint below.
    EXPECT_EQ(selector->GetStrip().GetSelection(), s.page);
    UserHostPaintWindow(window_);  // the redraw stores the page
    // Starts at a value that is no page, so a failed read cannot pass for page 0.
    int16_t page = -1;
    context_->GetUIStateCursor().GetValue(UIStateKey(kUIStatePageSelector), &page);
    EXPECT_EQ(page, s.page);
    // Each page has controls of its own: the size list and the check box on 0, a note on 1, the
    // back-cover radios and their note on 2. Only the source list is read on all three.
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kSizeListControl)) != FALSE, s.sizeShown);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kDifferentFirstPageControl)) != FALSE, s.page == 0);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kBackCoverAlternateRadio)) != FALSE, s.backCoverShown);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kOtherPagesNote)) != FALSE, s.page == 1);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_, kBackCoverNote)) != FALSE, s.page == 2);
    EXPECT_EQ(ItemText(window_, kSourceListControl), s.source);
  }
  SetFocus(window_);
  EXPECT_EQ(selector->HasFocus(), 0);
}

// Turning the box off copies the first page over the rest: the later source goes from 1 to 6, the
// back-cover mode from 2 to 0, its source from 1 to 6, and the other pages' type from Heavy to
// Bond.
TEST_F(PaperTabTest, TurningTheFirstPageOffCollapsesTheSelectorAndCopiesTheFirstPage) {
  Set(keys::pages::kSelectorPages, 3);
  Set(keys::job::kOwnFirstPageSource, 1);
  Set(keys::job::kSource, 6);
  Set(keys::job::kLaterSource, 1);
  Set(keys::pages::kBackCover, 2);
  Set(keys::pages::kBackCoverSource, 1);
  context_->GetSettingsCursor().SetString(keys::pages::kPaperTypeName, RWCString("Bond"));
  context_->GetSettingsCursor().SetString(keys::pages::kOtherPaperTypeName, RWCString("Heavy"));
  Rebuild();
  Show();
  auto* selector = static_cast<GDiffFirstTabsWrapper*>(page_->GetWrappers()[6]);
  HWND strip = GetDlgItem(window_, kPageSelectorControl);
  SetFocus(strip);
  SendMessageW(strip, WM_KEYDOWN, VK_RIGHT, 0);
  UserHostPaintWindow(window_);
  // Makes sure that the selector really left the first page, since otherwise the way back would
  // prove nothing.
  ASSERT_EQ(selector->GetStrip().GetSelection(), 1);

  // The check box shows only on the first page's page: back there, it is turned off.
  SendMessageW(strip, WM_KEYDOWN, VK_LEFT, 0);
  UserHostPaintWindow(window_);
  // CheckDlgButton changes only the mark and sends no notification; the page learns of it from the
  // command that follows.
  CheckDlgButton(window_, kDifferentFirstPageControl, BST_UNCHECKED);
  Command(window_, kDifferentFirstPageControl, BN_CLICKED);
  EXPECT_EQ(Value(keys::job::kOwnFirstPageSource), 0);
  // The tabs have collapsed within the command itself, with no repaint in between.
  EXPECT_EQ(Tabs(*selector), (std::vector<std::u16string>{u"All Pages"}));
  EXPECT_EQ(Value(keys::job::kLaterSource), 6);
  EXPECT_EQ(Value(keys::pages::kBackCover), 0);
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), 6);
  RWCString other;
  context_->GetSettingsCursor().GetString(keys::pages::kOtherPaperTypeName, &other);
  EXPECT_EQ(other.std(), "Bond");
}

// Looking at the tab changes nothing: a back cover the settings came with, without a first page
// of its own, stays with its source.
TEST_F(PaperTabTest, ShowingTheTabKeepsTheBackCover) {
  // This is the combination that unticking the box would clear, so opening the tab must not run
  // the same copying. The back cover's 6 differs from the first page's 19, so an overwrite would
  // show.
  Set(keys::job::kOwnFirstPageSource, 0);
  Set(keys::job::kSource, 19);
  Set(keys::pages::kBackCover, 2);
  Set(keys::pages::kBackCoverSource, 6);
  Rebuild();
  Show();
  // The redraw is included because it writes too: it stores the selected page in the UI state.
  UserHostPaintWindow(window_);
  EXPECT_EQ(Value(keys::pages::kBackCover), 2);
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), 6);
}

TEST_F(PaperTabTest, TurningTheFirstPageOffOnTheOtherPagesPageFallsBackToTabZeroAtTheNextRedraw) {
  // No Rebuild is needed for this setting: unlike the page count, it is read when the page is
  // shown.
  Set(keys::job::kOwnFirstPageSource, 1);
  Show();
  auto* selector = static_cast<GDiffFirstTabsWrapper*>(page_->GetWrappers()[6]);
  HWND strip = GetDlgItem(window_, kPageSelectorControl);
  SetFocus(strip);
  SendMessageW(strip, WM_KEYDOWN, VK_RIGHT, 0);
  UserHostPaintWindow(window_);
  // Another part of the sheet (a Quick Set) turns the first page off while "Other Pages" shows.
  context_->BeginUpdate(window_);
  // Written straight to the settings, so the check box's own command and its copying do not run.
  Set(keys::job::kOwnFirstPageSource, 0);
  page_->RefreshWrappers(0);
  context_->EndUpdate();
  EXPECT_EQ(Tabs(*selector), (std::vector<std::u16string>{u"All Pages"}));
  // The strip is already back on tab 0 here, but the UI state was last stored as 1 and follows
  // only with the repaint below.
  EXPECT_EQ(selector->GetStrip().GetSelection(), 0);
  UserHostPaintWindow(window_);
  int16_t page = -1;
  context_->GetUIStateCursor().GetValue(UIStateKey(kUIStatePageSelector), &page);
  EXPECT_EQ(page, 0);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window_, kSizeListControl)));
}

TEST_F(PaperTabTest, TheBackCoverTakesTheFirstPagesSourceOrAnAlternateOne) {
  Set(keys::pages::kSelectorPages, 3);
  Set(keys::job::kOwnFirstPageSource, 1);
  Set(keys::job::kSource, 6);
  Set(keys::pages::kBackCover, 0);
  // Differs from the first page's 6, so the copy made by the second radio button can be seen.
  Set(keys::pages::kBackCoverSource, 19);
  context_->GetSettingsCursor().SetString(keys::pages::kPaperTypeName, RWCString("Bond"));
  // Stored before Show, so the page opens directly on the back cover without any arrow keys.
  SetUIState(kUIStatePageSelector, 2);
  Rebuild();
  Show();
  auto click = [&](int radio) {
    // Marks one button and clears the others in the id range from the first to the last. It sends
    // no notification, so the click is sent separately.
    CheckRadioButton(window_, kNoBackCoverRadio, kBackCoverAlternateRadio, radio);
    Command(window_, radio, BN_CLICKED);
  };
  auto typeName = [&](int32_t key) {
    RWCString text;
    context_->GetSettingsCursor().GetString(key, &text);
    return text.std();
  };
  EXPECT_EQ(IsDlgButtonChecked(window_, kNoBackCoverRadio), UINT(BST_CHECKED));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kBackCoverAlternateRadio)));
  // In mode 0 the alternate radio button can be chosen, but the list it governs stays disabled
  // until it is.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kSourceListControl))) << "no alternate source chosen";

  click(kBackCoverFirstSourceRadio);
  EXPECT_EQ(Value(keys::pages::kBackCover), 1);
  // The first page's source and type name are copied into the back cover's own keys, 6 in place of
  // 19.
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), 6);
  EXPECT_EQ(typeName(keys::pages::kBackCoverPaperTypeName), "Bond");

  click(kBackCoverAlternateRadio);
  EXPECT_EQ(Value(keys::pages::kBackCover), 2);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kSourceListControl)));
  SendDlgItemMessageW(window_, kSourceListControl, CB_SETCURSEL, 1, 0);
  Command(window_, kSourceListControl, CBN_SELCHANGE);
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), 1);
  // With mode 2 the list writes to the back cover alone, so the first page keeps its 6.
  EXPECT_EQ(Value(keys::job::kSource), 6);

  // The constraints' level disables the group.
  SetUIState(kUIStateBackCoverLevel, 1);
  page_->RefreshWrappers(1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kNoBackCoverRadio)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kBackCoverAlternateRadio)));
}

TEST_F(PaperTabTest, WithFormsAssignedToTraysTheBackCoverHasNoAlternateSource) {
  Set(keys::pages::kSelectorPages, 3);
  Set(keys::job::kOwnFirstPageSource, 1);
  Set(keys::job::kSource, 6);
  Set(keys::pages::kBackCover, 2);
  Set(keys::pages::kBackCoverSource, 1);
  auto* database = new GFormToTrayDatabase(keys::settings::kFormToTrayDatabase);
  database->SetAssignment(6, 1, 11102);
  // Databases already in the settings are removed first, so that a lookup by key can find only the
  // new one.
  while (MPersistentObject* old = context_->GetSettings()->RemoveDescendantByKey(keys::settings::kFormToTrayDatabase))
    delete old;
  // The settings hold the database from here on, and it must be there before the page is built and
  // shown.
  context_->GetSettings()->AddChild(database);
  SetUIState(kUIStatePageSelector, 2);
  Rebuild();
  Show();
  // Merely showing the page rewrites the stored choice here, mode 2 to 1 and source 1 to 6,
  // because the assignments rule out an alternate source.
  EXPECT_EQ(Value(keys::pages::kBackCover), 1) << "a stored alternate source becomes the first page's";
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), 6);
  EXPECT_EQ(IsDlgButtonChecked(window_, kBackCoverFirstSourceRadio), UINT(BST_CHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kBackCoverAlternateRadio)));
  // Only the alternate source is ruled out; having no back cover at all can still be chosen.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kNoBackCoverRadio)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kSourceListControl)));
  auto* picture = static_cast<GPrinterIllustrationWrapper*>(page_->GetWrappers()[9]);
  // A click on the picture chooses nothing while the assignments choose the trays.
  POINT origin = static_cast<GPrinterIllustration*>(picture->GetFeature())->GetOrigin();
  // The point is given from the picture's origin inside the control, so it moves along if the
  // picture is placed elsewhere.
  POINT screen{origin.x + 85, origin.y + 110};
  ClientToScreen(GetDlgItem(window_, kIllustrationControl), &screen);
  // BN_CLICKED carries no position, so the place of the click is given by the cursor, in screen
  // coordinates.
  UserHostSetCursorPos(screen);
  Command(window_, kIllustrationControl, BN_CLICKED);
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), 6);
}

}  // namespace
}  // namespace papertest
