// The Effects tab over the shipped model, as the sheet shows it: "% of Normal Size" by scroll bar
// and typing, the percentage "Print Document On" prints at, the print-on list and its states,
// the banner, the watermark choice and "First Page Only", and the Watermark Details dialog run
// from "Edit..." (new, refused, deleted and changed watermarks, the full list).
#include "tests/support/dynamic_type.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/preview.h"
#include "ui/pages/document/quick_set_wrapper.h"
#include "ui/pages/document/scaling.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/document/watermark_features.h"
#include "ui/pages/document/watermark_wrappers.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

namespace papertest {
namespace {

// Paper codes as the settings store them. The same numbers are the item data of the print-on list,
// whose first entry is checked against kLetter below.
constexpr int16_t kLetter = 1;
constexpr int16_t kA4 = 23;

// Fixture that puts the real page object, built by BuildEffectsTab, over the context of PaperTest.
// A test that needs just the wrappers uses page_ straight away; one that works with controls calls
// Show() first. The tests then send the messages a user's action would cause and read the result
// back from the settings, the controls or the watermark list.
class EffectsTabTest : public PaperTest {
 public:
  // The base goes first because the page is built on its context_. The pointers form a chain:
  // entry_.lParam leads to record_, and record_ to data_. All three are members, not locals, so
  // the addresses hold until TearDown.
  void SetUp() override {
    PaperTest::SetUp();
    record_ = GUIPageRecord{sizeof(GUIPageRecord), nullptr, 0, &data_, 0, 0, nullptr};
    entry_.dwSize = sizeof entry_;
    entry_.lParam = reinterpret_cast<LPARAM>(&record_);
    page_ = new GPropertyPage(&entry_, GetResourceModule(), 6000, context_.get(), 1, 500);
    BuildEffectsTab(*page_, *context_);
  }
  // Undoes SetUp and Show in reverse. DestroyWindow still sends messages to the page's window
  // procedure, so it runs before page_ is deleted, and the page goes before the base tears down
  // the context it was built on. window_ is null in a test that did not call Show().
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    delete page_;
    page_ = nullptr;
    PaperTest::TearDown();
  }
  // Creates the dialog from template 6000 and passes entry_ as the creation parameter, as a
  // property sheet does for its pages. Settings that the first display must reflect have to be set
  // before this call.
  void Show() {
    MakeDialog(6000);  // makes the owner
    window_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(6000), owner_, &PropertyPageProc,
                                 reinterpret_cast<LPARAM>(&entry_));
    ASSERT_NE(window_, nullptr);
    // IsWindowVisible also looks at a control's parents, so Visible() would be false for every
    // control of the tab while the dialog stayed hidden.
    ShowWindow(window_, SW_SHOW);
  }
  // Sends the notification a control would send its dialog: ID in the low word, code in the high
  // word, handle in lParam. CheckDlgButton, CB_SETCURSEL and LB_SETCURSEL change a control without
  // notifying, so the tests follow them with this call. SendMessage returns after handling, which
  // lets the next line check the outcome.
  static void Command(HWND dialog, int control, WORD code) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(control), code),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
  }
  // The last parameter is the notification that makes the dialog take the text: the tests pass
  // EN_KILLFOCUS for the scale edit and EN_CHANGE for the watermark message.
  static void Enter(HWND dialog, int control, const char16_t* text, WORD leaving) {
    SetDlgItemTextW(dialog, control, text);
    Command(dialog, control, leaving);
  }
  // Windows defines the position in the high word for the two thumb codes alone, so the other
  // codes leave it at 0.
  void Scroll(WORD code, WORD position = 0) {
    SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, kScaleScrollControl)));
  }
  // Looks the entry up by its full text, with -1 starting the search at the top of the list. If
  // the text is not there, the assertion leaves this helper before the selection changes, but the
  // calling test carries on.
  static void SelectText(HWND dialog, int control, const char16_t* text) {
    LRESULT index = SendDlgItemMessageW(dialog, control, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    ASSERT_GE(index, 0) << std::string(text, text + std::char_traits<char16_t>::length(text));
    SendDlgItemMessageW(dialog, control, CB_SETCURSEL, WPARAM(index), 0);
    Command(dialog, control, CBN_SELCHANGE);
  }
  static std::vector<std::u16string> Texts(HWND dialog, int id) {
    std::vector<std::u16string> texts;
    for (const auto& item : Items(dialog, id)) texts.push_back(item.first);
    return texts;
  }
  // List box counterpart of Texts(). LB_GETCOUNT gives -1 on an error such as a wrong ID; the loop
  // then does not run and the result is empty.
  static std::vector<std::u16string> ListTexts(HWND dialog, int id) {
    std::vector<std::u16string> texts;
    LRESULT count = SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[128] = {0};
      SendDlgItemMessageW(dialog, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(text);
    }
    return texts;
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  std::string Current() { return watermarks::CurrentName(context_.get()).std(); }
  // Names in stored order. The no-watermark item comes first with an empty name, which the
  // controls show as " (none)".
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    watermarks::ForEachItem(context_.get(),
                            [&](GAttributeComposite& item) { names.push_back(watermarks::ItemName(&item).std()); });
    return names;
  }
  // Gives "<missing>" for a null item or an absent string attribute, so a failed lookup appears as
  // a readable mismatch instead of a null access.
  static std::string ItemString(const MPersistentObject* item, int32_t key) {
    const auto* text = item ? DynCast<GStringAttribute>(item->FindByKey(key)) : nullptr;
    return text ? text->GetValue().std() : "<missing>";
  }
  // Runs the Watermark Details dialog from "Edit...": the steps act on it, then the dialog ends
  // with OK or Cancel.
  void EditWatermarks(const std::function<void(HWND dialog)>& steps, int closeWith) {
    // Counts the idle calls. The first one does the work; a later one does nothing but still
    // raises the count. The final check therefore fails both when no dialog came up (0) and when
    // it stayed open for another idle call (2 or more).
    int calls = 0;
    UserHostOnModalIdle([&](HWND dialog) {
      if (calls++ > 0) return false;
      // An ASSERT that fails inside the steps leaves just that lambda, so the closing command
      // below is still sent and the modal loop can end.
      steps(dialog);
      Command(dialog, closeWith, BN_CLICKED);
      return true;
    });
    // Does not return until the modal dialog has ended, so the hook may capture locals by
    // reference. The hook is cleared right after, before those locals go out of scope.
    Command(window_, kWatermarkEditControl, BN_CLICKED);
    UserHostOnModalIdle(nullptr);
    EXPECT_EQ(calls, 1) << "the dialog ran";
  }

  GUIPageRecord record_{};
  PROPSHEETPAGEW entry_{};
  GPropertyPage* page_ = nullptr;
  HWND window_ = nullptr;
};

// Pins the order in which the builder adds the wrappers, as the checks go by index. The size is
// asserted first because the indexes 0 to 11 rely on it.
TEST_F(EffectsTabTest, TheBuilderAddsScalingWatermarksAndTheTabsCommonControlsInOrder) {
  const std::vector<GWrapper*>& wrappers = page_->GetWrappers();
  ASSERT_EQ(wrappers.size(), 12u);
  EXPECT_EQ(DynamicType(*wrappers[0]), typeid(GStaticBitmapWrapper));
  EXPECT_EQ(DynamicType(*wrappers[1]), typeid(GFitToLetterWrapper));
  EXPECT_EQ(DynamicType(*wrappers[2]), typeid(GFeatureTipWrapper));
  EXPECT_EQ(DynamicType(*wrappers[3]), typeid(GScaleWrapper));
  EXPECT_EQ(DynamicType(*wrappers[4]), typeid(GFeatureTipWrapper));
  EXPECT_EQ(DynamicType(*wrappers[5]), typeid(GWatermarkSelectWrapper));
  EXPECT_EQ(DynamicType(*wrappers[6]), typeid(GWatermarkFirstPageWrapper));
  EXPECT_EQ(DynamicType(*wrappers[7]), typeid(GWatermarkEditButtonWrapper));
  EXPECT_EQ(DynamicType(*wrappers[8]), typeid(GLogoButtonWrapper));
  EXPECT_EQ(DynamicType(*wrappers[9]), typeid(GPreviewWrapper));
  EXPECT_EQ(DynamicType(*wrappers[10]), typeid(GQuickSetWrapper));
  EXPECT_EQ(DynamicType(*wrappers[11]), typeid(GFeatureTipWrapper));
  // Wrappers 2, 4 and 11 share one type, so the type checks above cannot tell them apart. The
  // control each owns and its pair of UI state keys do.
  struct Tip {
    size_t index;
    int control;
    uint16_t level, message;
  };
  for (const Tip& tip : {Tip{2, 6026, 49, 50}, Tip{4, 6025, 43, 44}, Tip{11, 6014, 73, 74}}) {
    EXPECT_TRUE(wrappers[tip.index]->OwnsControl(tip.control));
    auto* feature = static_cast<GFeatureTipFeature*>(wrappers[tip.index]->GetFeature());
    EXPECT_EQ(feature->GetLevelKey(), UIStateKey(tip.level));
    EXPECT_EQ(feature->GetMessageKey(), UIStateKey(tip.message));
  }
  // The order inside a control list matters too: the help IDs 507, 508 and 509 must sit with
  // controls 6024, 6033 and 6034.
  const GControlEntry* fit = wrappers[1]->GetControlList();
  EXPECT_EQ(fit[0].controlId, 6024);
  EXPECT_EQ(fit[0].helpId, 507);
  EXPECT_EQ(fit[1].controlId, 6033);
  EXPECT_EQ(fit[1].helpId, 508);
  EXPECT_EQ(fit[2].controlId, 6034);
  EXPECT_EQ(fit[2].helpId, 509);
  EXPECT_EQ(wrappers[3]->GetControlList()[2].helpId, 506);
}

TEST_F(EffectsTabTest, TheScrollBarStepsAndSnapsToTheMaximumAndTypingIsClamped) {
  Show();
  // One scroll action: the percentage before it, the scroll code with its thumb position, and the
  // percentage expected after it.
  struct Case {
    const char* name;
    int16_t before;
    WORD code;
    WORD position;
    int16_t after;
  };
  // The percentage runs from 25 to 400 and a page is 10. Paging right from 385 would give 395,
  // which snaps to 400, and paging left from 30 would give 20, which is raised to 25. A thumb
  // dragged to 391 is at the end of its travel (400 - 10 + 1) and has to mean 400, or dragging
  // could not reach the maximum. A line step from 390 does give 391, so single steps are not
  // snapped.
  const Case scrolls[] = {
      {"page right within", 300, SB_PAGERIGHT, 0, 310},  {"page right past 390", 385, SB_PAGERIGHT, 0, 400},
      {"line right", 390, SB_LINERIGHT, 0, 391},         {"line left at the minimum", 25, SB_LINELEFT, 0, 25},
      {"page left clamped", 30, SB_PAGELEFT, 0, 25},     {"line right at the top", 400, SB_LINERIGHT, 0, 400},
      {"thumb at 391", 100, SB_THUMBPOSITION, 391, 400}, {"thumb tracked to 200", 100, SB_THUMBTRACK, 200, 200},
      {"end of scroll", 150, SB_ENDSCROLL, 0, 150},
  };
  for (const Case& c : scrolls) {
    SCOPED_TRACE(c.name);
    // The start value goes in through the settings and a refresh, so no row depends on the result
    // of the row before.
    Set(keys::document::kScalePercent, c.before);
    page_->RefreshWrappers(1);
    Scroll(c.code, c.position);
    EXPECT_EQ(Value(keys::document::kScalePercent), c.after);
    std::string digits = std::to_string(c.after);
    EXPECT_EQ(ItemText(window_, kScaleEditControl), std::u16string(digits.begin(), digits.end()));
    // A page of 10 ends the thumb's travel at 391.
    EXPECT_EQ(GetScrollPos(GetDlgItem(window_, kScaleScrollControl), SB_CTL), std::min<int>(c.after, 391));
  }
  struct Typed {
    const char16_t* text;
    int16_t after;
  };
  // These rows build on each other: "abc" and the empty text hold no number, so they leave the 250
  // of the row before. 70000 does not fit the int16_t the setting is read as here, and still has
  // to end at 400.
  for (const Typed& t : {Typed{u"500", 400}, Typed{u"10", 25}, Typed{u"250", 250}, Typed{u"abc", 250}, Typed{u"", 250},
                         Typed{u"70000", 400}}) {
    Enter(window_, kScaleEditControl, t.text, EN_KILLFOCUS);
    EXPECT_EQ(Value(keys::document::kScalePercent), t.after)
        << std::string(t.text, t.text + std::char_traits<char16_t>::length(t.text));
  }
  // A number typed but not confirmed is kept when the page is left.
  SetDlgItemTextW(window_, kScaleEditControl, u"120");
  // The setting is still 400 from the last row, as no EN_KILLFOCUS followed the 120.
  // PSN_KILLACTIVE is what a property sheet sends a page about to lose activation, and handling it
  // must store the pending text.
  NMHDR leave{window_, 0, PSN_KILLACTIVE};
  SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&leave));
  EXPECT_EQ(Value(keys::document::kScalePercent), 120);
}

// For Letter on A4 the width ratio is 210 / 216, about 0.972, and the height ratio 297 / 279,
// about 1.065. The smaller one lets the whole sheet fit, hence 97.
TEST_F(EffectsTabTest, PrintDocumentOnShowsTheFitScaleOfLetterOnA4) {
  Set(keys::document::kPaperCode, kLetter);
  Set(keys::document::kFitPaperCode, kA4);
  // Differs from both 97 and 100, so the text shown tells which source was used: the fit scale,
  // the fixed 100 of fitting without scaling, or this stored percentage. With fitting off, the
  // stored one shows even if scale-to-fit is set.
  Set(keys::document::kScalePercent, 150);
  Show();
  struct Case {
    int16_t on, scaleToFit, orientation;
    const char16_t* shown;
  };
  // Letter is 216 by 279 mm and A4 210 by 297: the width ratio 97 is the smaller one, also turned.
  const Case cases[] = {{1, 1, 0, u"97"}, {1, 0, 0, u"100"}, {0, 1, 0, u"150"}, {1, 1, 90, u"97"}};
  for (const Case& c : cases) {
    Set(keys::document::kFitToSize, c.on);
    Set(keys::document::kScaleToFit, c.scaleToFit);
    Set(keys::document::kOrientation, c.orientation);
    page_->RefreshWrappers(1);
    EXPECT_EQ(ItemText(window_, kScaleEditControl), c.shown) << c.on << c.scaleToFit << " " << c.orientation;
  }
  // Asks the feature directly, without the controls. Fitting and scaling are still on from the
  // last row; the orientation is put back and the target paper made equal to the source, so the
  // ratio is 1.
  GScaleFeature scale(context_.get());
  Set(keys::document::kOrientation, 0);
  Set(keys::document::kFitPaperCode, kLetter);
  EXPECT_EQ(scale.FitScale(), 100) << "the same paper";
}

TEST_F(EffectsTabTest, PrintDocumentOnListsSizesAndFollowsItsStates) {
  Set(keys::document::kPaperCode, kLetter);
  Set(keys::document::kFitPaperCode, kA4);
  Set(keys::document::kFitToSize, 0);
  Show();
  EXPECT_EQ(ItemText(window_, kFitCheckControl), u"&Print Document On:");
  EXPECT_FALSE(Checked(window_, kFitCheckControl));
  EXPECT_EQ(ItemText(window_, kFitListControl), u"Letter") << "off: the list shows the paper size";
  EXPECT_FALSE(Enabled(window_, kFitListControl));
  EXPECT_FALSE(Enabled(window_, kScaleToFitControl));
  EXPECT_TRUE(Enabled(window_, kFitCheckControl));
  // Each entry carries its paper code as item data, which is how a chosen text leads back to a
  // setting.
  std::vector<std::pair<std::u16string, LRESULT>> sizes = Items(window_, kFitListControl);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front().second, kLetter);

  // Ticking the box stores the list's size and turns the controls on.
  CheckDlgButton(window_, kFitCheckControl, BST_CHECKED);
  Command(window_, kFitCheckControl, BN_CLICKED);
  EXPECT_EQ(Value(keys::document::kFitToSize), 1);
  // The fit paper was A4 before the tick, while the disabled list showed Letter. Ticking takes
  // over what the list shows, so A4 is overwritten.
  EXPECT_EQ(Value(keys::document::kFitPaperCode), kLetter);
  EXPECT_TRUE(Enabled(window_, kFitListControl));
  EXPECT_TRUE(Enabled(window_, kScaleToFitControl));
  SelectText(window_, kFitListControl, u"A4");
  EXPECT_EQ(Value(keys::document::kFitPaperCode), kA4);
  CheckDlgButton(window_, kScaleToFitControl, BST_CHECKED);
  Command(window_, kScaleToFitControl, BN_CLICKED);
  EXPECT_EQ(Value(keys::document::kScaleToFit), 1);
  // The test calls no refresh here: the click on one control has to update the percentage shown in
  // another.
  EXPECT_EQ(ItemText(window_, kScaleEditControl), u"97");

  // Each row gives the UI state level, the paper code and the large paper option, then the
  // expected visibility and whether the check box can be used.
  struct Case {
    const char* name;
    int16_t level, paper, large;
    bool visible, boxEnabled;
  };
  const Case cases[] = {
      {"free", 0, kLetter, 1, true, true},        {"constrained", 1, kLetter, 1, true, false},
      {"hidden", 2, kLetter, 1, false, false},    {"Tabloid forced", 0, 21, 1, true, false},
      {"Ledger forced", 0, 22, 1, true, false},   {"paper 39 forced", 0, 39, 1, true, false},
      {"paper 44 forced", 0, 44, 1, true, false}, {"Tabloid without 915", 0, 21, 0, true, true},
  };
  // The rows for 21 with the option on and off differ in nothing else, so they show that the
  // option is what locks the box. A locked box stays ticked and its list stays usable: the user
  // may pick the target size but not turn fitting off.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUIState(kUIStateFitLevel, c.level);
    context_->GetSettingsCursor().SetValue(keys::document::kPaperCode, c.paper);
    Set(keys::options::kLargePaperScaling, c.large);
    Set(keys::document::kFitToSize, 1);
    page_->RefreshWrappers(1);
    EXPECT_EQ(Visible(window_, kFitCheckControl), c.visible);
    // The hidden row ends here, so its boxEnabled value is not looked at.
    if (!c.visible) continue;
    EXPECT_TRUE(Checked(window_, kFitCheckControl));
    EXPECT_EQ(Enabled(window_, kFitCheckControl), c.boxEnabled);
    EXPECT_TRUE(Enabled(window_, kFitListControl));
  }
}

// Draws the banner over a known colour and counts which pixels changed. Both counts must be above
// zero: a draw that ignored the mask would leave no background, and one that did nothing would
// leave no drawn pixel.
TEST_F(EffectsTabTest, TheBannerDrawsItsBitmapThroughItsMask) {
  Show();
  HWND banner = GetDlgItem(window_, kBannerControl);
  RECT box{};
  GetClientRect(banner, &box);
  ASSERT_TRUE(UserHostPaintWindow(window_));
  HDC dc = GetDC(banner);
  ASSERT_NE(dc, nullptr);
  // Painted plain first: the whole control in one colour.
  HBRUSH plain = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(dc, &box, plain);
  DeleteObject(plain);
  // Filled in by hand so that the draw goes to the very device context that was painted plain and
  // is read back below.
  DRAWITEMSTRUCT item{};
  item.CtlID = kBannerControl;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = banner;
  item.hDC = dc;
  item.rcItem = box;
  SendMessageW(window_, WM_DRAWITEM, kBannerControl, reinterpret_cast<LPARAM>(&item));
  int drawn = 0, kept = 0;
  // Every second pixel in both directions is enough, as the test asks only whether each kind
  // occurs.
  for (LONG y = 0; y < box.bottom; y += 2) {
    for (LONG x = 0; x < box.right; x += 2) {
      (GetPixel(dc, x, y) == RGB(1, 2, 3) ? kept : drawn)++;
    }
  }
  ReleaseDC(banner, dc);
  EXPECT_GT(drawn, 0) << "the bitmap shows where its mask is black";
  EXPECT_GT(kept, 0) << "the mask's white keeps the background";
  // Other draw actions leave the control alone.
  item.itemAction = 0x2;
  // Calls the wrapper itself, not the window, so the value checked is the wrapper's own answer and
  // not what the dialog procedure makes of it.
  EXPECT_EQ(page_->GetWrappers()[0]->OnMessage(WM_DRAWITEM, kBannerControl, reinterpret_cast<LPARAM>(&item)), 0);
}

// Follows kPeripheralSource through its three values: 2 without a watermark, 0 with one on every
// page, and 1 with one on the first page only.
TEST_F(EffectsTabTest, TheChoiceListsTheDefaultsAndNoneDisablesFirstPageOnly) {
  Show();
  EXPECT_EQ(Texts(window_, kWatermarkChoiceControl),
            (std::vector<std::u16string>{u" (none)", u"Confidential", u"SAMPLE", u"Draft"}));
  std::vector<LRESULT> data;
  for (const auto& item : Items(window_, kWatermarkChoiceControl)) data.push_back(item.second);
  EXPECT_EQ(data, (std::vector<LRESULT>{0, 1, 2, 3}));
  EXPECT_EQ(ItemText(window_, kWatermarkChoiceControl), u" (none)");
  EXPECT_FALSE(Enabled(window_, kFirstPageOnlyControl));

  SelectText(window_, kWatermarkChoiceControl, u"Draft");
  EXPECT_EQ(Current(), "Draft");
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 0);
  EXPECT_TRUE(Enabled(window_, kFirstPageOnlyControl));
  CheckDlgButton(window_, kFirstPageOnlyControl, BST_CHECKED);
  Command(window_, kFirstPageOnlyControl, BN_CLICKED);
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 1);
  CheckDlgButton(window_, kFirstPageOnlyControl, BST_UNCHECKED);
  Command(window_, kFirstPageOnlyControl, BN_CLICKED);
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 0);
  // Ticked again so that the change to " (none)" has something to clear: the source must go from 1
  // to 2 and the box must lose its tick.
  CheckDlgButton(window_, kFirstPageOnlyControl, BST_CHECKED);
  Command(window_, kFirstPageOnlyControl, BN_CLICKED);

  SelectText(window_, kWatermarkChoiceControl, u" (none)");
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 2);
  EXPECT_EQ(Current(), "");
  EXPECT_FALSE(Enabled(window_, kFirstPageOnlyControl));
  EXPECT_FALSE(Checked(window_, kFirstPageOnlyControl));

  // A name no item carries is replaced by the empty name.
  context_->GetSettingsCursor().SetString(keys::job::kPeripheralName, RWCString("Vanished"));
  // Together with the unknown name this makes a state the controls cannot produce. The refresh
  // below must correct both settings, so refreshing the wrappers can write to the settings as well
  // as read them.
  Set(keys::job::kPeripheralSource, 1);
  page_->RefreshWrappers(1);
  EXPECT_EQ(Current(), "");
  EXPECT_EQ(Value(keys::job::kPeripheralSource), 2);
  EXPECT_EQ(ItemText(window_, kWatermarkChoiceControl), u" (none)");
}

TEST_F(EffectsTabTest, EditWaitsForPermission) {
  Show();
  // Level 1 comes first and 0 second, so the test also shows that a disabled button is enabled
  // again by a refresh.
  for (int16_t level : {int16_t(1), int16_t(0)}) {
    SetUIState(73, level);
    page_->RefreshWrappers(1);
    EXPECT_EQ(Enabled(window_, kWatermarkEditControl), level == 0);
  }
}

TEST_F(EffectsTabTest, ANewWatermarkTypedAsAnExistingNameGetsANumber) {
  Show();
  std::vector<std::u16string> listed;
  // Starts as the opposite of what is expected, so the check fails if the steps do not run. The
  // values are captured inside the steps because the dialog's controls are gone once
  // EditWatermarks returns.
  bool deleteEnabledForNone = true;
  EditWatermarks(
      [&](HWND dialog) {
        deleteEnabledForNone = Enabled(dialog, kDeleteWatermarkControl);
        // New starts an item with the text "Untitled". The message typed next also becomes its
        // name, and as "Confidential" is taken, the name gets " #2".
        Command(dialog, kNewWatermarkControl, BN_CLICKED);
        EXPECT_EQ(ItemText(dialog, kWatermarkMessageControl), u"Untitled");
        Enter(dialog, kWatermarkMessageControl, u"Confidential", EN_CHANGE);
        listed = ListTexts(dialog, kWatermarkListControl);
      },
      IDOK);
  EXPECT_FALSE(deleteEnabledForNone) << "nothing to delete for the no-watermark item";
  EXPECT_EQ(listed,
            (std::vector<std::u16string>{u" (none)", u"Confidential", u"SAMPLE", u"Draft", u"Confidential #2"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "SAMPLE", "Draft", "Confidential #2"}));
  EXPECT_EQ(Current(), "Confidential #2");
  EXPECT_EQ(ItemText(window_, kWatermarkChoiceControl), u"Confidential #2") << "the tab refreshed after the dialog";
}

TEST_F(EffectsTabTest, TheNoneTextIsRefusedAsAMessage) {
  Show();
  // Exactly one message box is announced, to be answered with OK; the recorded boxes are compared
  // after the dialog has closed.
  UserHostOnUnexpectedMessageBox(nullptr);
  UserHostExpectMessageBox(IDOK);
  std::u16string shownAfter;
  EditWatermarks(
      [&](HWND dialog) {
        // Index 3 is "Draft", after " (none)", "Confidential" and "SAMPLE".
        SendDlgItemMessageW(dialog, kWatermarkListControl, LB_SETCURSEL, 3, 0);
        Command(dialog, kWatermarkListControl, LBN_SELCHANGE);
        Enter(dialog, kWatermarkMessageControl, u" (none)", EN_CHANGE);
        shownAfter = ItemText(dialog, kWatermarkMessageControl);
      },
      IDOK);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"That item can't be added because the name is either reserved, in use or zero-length.");
  EXPECT_EQ(boxes[0].caption, u"Warning");
  // The mask 0xF0 keeps the icon bits of the type, so the check says nothing about the buttons.
  EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONEXCLAMATION);
  EXPECT_EQ(shownAfter, u"Draft");
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "SAMPLE", "Draft"}));
  // Refusing the text does not undo the selection: "Draft" was picked in the dialog and OK makes
  // it the current watermark.
  EXPECT_EQ(Current(), "Draft");
}

// The list keeps its texts in the ANSI code page (1252 here): a message with letters the page
// lacks is refused with a message, where it would have been stored, listed and printed as '?';
// letters the page holds are taken.
TEST_F(EffectsTabTest, AMessageTheCodePageCannotHoldIsRefused) {
  Show();
  UserHostOnUnexpectedMessageBox(nullptr);
  // One expected box for each of the three refused texts; the fourth text must raise none.
  UserHostExpectMessageBox(IDOK);
  UserHostExpectMessageBox(IDOK);
  UserHostExpectMessageBox(IDOK);
  std::vector<std::u16string> shownAfter;
  EditWatermarks(
      [&](HWND dialog) {
        Command(dialog, kNewWatermarkControl, BN_CLICKED);
        // Characters beyond the BMP are no more the page's than Cyrillic or Chinese ones.
        for (const char16_t* text :
             {u"\u0427\u0435\u0440\u043D\u043E\u0432\u0438\u043A", u"Draft \u8349\u7A3F", u"A\U0001F600\U00020BB7B"}) {
          // Every refusal puts "Untitled" back, so each text starts from the same state. The third
          // is "A", two characters that need surrogate pairs, and "B": \U takes exactly eight hex
          // digits, which leaves the last B as a letter.
          Enter(dialog, kWatermarkMessageControl, text, EN_CHANGE);
          shownAfter.push_back(ItemText(dialog, kWatermarkMessageControl));
        }
        Enter(dialog, kWatermarkMessageControl, u"Entwurf \u2013 \u00FCbergro\u00DF", EN_CHANGE);
      },
      IDOK);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const MessageBoxRecord& box : boxes) {
    EXPECT_EQ(box.text,
              u"That text can't be used because this computer's code page cannot hold some of its characters.");
    EXPECT_EQ(box.caption, u"Warning");
    EXPECT_EQ(box.type & 0xF0, MB_ICONEXCLAMATION);
  }
  EXPECT_EQ(shownAfter, (std::vector<std::u16string>{u"Untitled", u"Untitled", u"Untitled"}));
  // Names come back as code page bytes: the dash is 96, the u with diaeresis FC and the sharp s
  // DF. The literal is split after \xFC because the "b" that follows would otherwise be read as
  // another hex digit.
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "SAMPLE", "Draft",
                                               "Entwurf \x96 \xFC"
                                               "bergro\xDF"}));
}

// Delete acts on the list as soon as its question is answered with OK, so closing with Cancel does
// not bring the item back. As the deleted item was the current one, the choice falls back to no
// watermark.
TEST_F(EffectsTabTest, DeleteThenCancelKeepsTheDeletion) {
  Show();
  SelectText(window_, kWatermarkChoiceControl, u"SAMPLE");
  UserHostExpectMessageBox(IDOK);
  EditWatermarks(
      [&](HWND dialog) {
        EXPECT_TRUE(Enabled(dialog, kDeleteWatermarkControl));
        Command(dialog, kDeleteWatermarkControl, BN_CLICKED);
        EXPECT_EQ(ListTexts(dialog, kWatermarkListControl),
                  (std::vector<std::u16string>{u" (none)", u"Confidential", u"Draft"}));
      },
      IDCANCEL);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Are you sure you want to delete the selected item?");
  EXPECT_EQ(boxes[0].caption, u"Warning");
  // The whole type is compared here, buttons included, because the question must offer a way to
  // back out.
  EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "Confidential", "Draft"}));
  EXPECT_EQ(Current(), "");
  EXPECT_EQ(Texts(window_, kWatermarkChoiceControl),
            (std::vector<std::u16string>{u" (none)", u"Confidential", u"Draft"}));
}

// A changed item is taken out and added again at the end, so "Confidential" moves from second
// place to last while its name, its text and the current choice stay the same.
TEST_F(EffectsTabTest, ChangingOnlyTheFontReplacesTheItemUnderItsName) {
  Show();
  SelectText(window_, kWatermarkChoiceControl, u"Confidential");
  std::u16string otherFace;
  EditWatermarks(
      [&](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kFontNameControl), u"Arial");
        // A face the ANSI code page can hold: the settings keep faces in its bytes.
        for (const auto& item : Items(dialog, kFontNameControl)) {
          bool ascii = std::all_of(item.first.begin(), item.first.end(), [](char16_t c) { return c < 0x80; });
          // Keeps the last suitable face, not the first; any face other than Arial will do.
          if (item.first != u"Arial" && ascii) otherFace = item.first;
        }
        ASSERT_FALSE(otherFace.empty());
        SelectText(dialog, kFontNameControl, otherFace.c_str());
      },
      IDOK);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "SAMPLE", "Draft", "Confidential"}));
  // Looked up by name after the dialog, since the change replaces the item instead of editing it.
  // The stored face is in code page bytes and is widened before it is compared with the list's
  // text.
  GAttributeComposite* changed = watermarks::FindItem(context_.get(), RWCString("Confidential"));
  EXPECT_EQ(watermarks::ToWide(RWCString(ItemString(changed, keys::watermark::kFaceName))).std(), otherFace);
  EXPECT_EQ(ItemString(changed, keys::watermark::kText), "Confidential");
  EXPECT_EQ(Current(), "Confidential");

  // Opening and closing with OK without a change moves nothing.
  EditWatermarks([](HWND) {}, IDOK);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "SAMPLE", "Draft", "Confidential"}));
}

TEST_F(EffectsTabTest, AFullListDisablesNewAndShowsWhy) {
  Show();
  MPersistentObject* list = context_->FindWatermarkList();
  ASSERT_NE(list, nullptr);
  // The list starts with four items, the empty one included. Counting i from 4 to 29 adds 26,
  // which makes 30: the last size at which New is still enabled.
  for (int i = 4; i < 30; ++i) {
    auto* item = new GAttributeComposite(keys::watermark::kItem);
    std::string name = "Mark " + std::to_string(i);
    item->AddChild(new GStringAttribute(name.c_str(), keys::watermark::kName));
    item->AddChild(new GStringAttribute(name.c_str(), keys::watermark::kText));
    list->AddChild(item);
  }
  // Each flag starts as the opposite of its expected value, so none of the checks can pass unless
  // the steps ran.
  bool newBefore = false, newAfter = true, tipAfter = false, editAfter = false;
  EditWatermarks(
      [&](HWND dialog) {
        newBefore = Enabled(dialog, kNewWatermarkControl);
        Command(dialog, kNewWatermarkControl, BN_CLICKED);  // the 31st entry, counted while new
        newAfter = Enabled(dialog, kNewWatermarkControl);
        tipAfter = Visible(dialog, kNewWatermarkTipControl);
        // The message edit has to stay enabled, since the entry just created still needs its text.
        editAfter = Enabled(dialog, kWatermarkMessageControl);
      },
      IDCANCEL);
  EXPECT_TRUE(newBefore);
  EXPECT_FALSE(newAfter);
  EXPECT_TRUE(tipAfter);
  EXPECT_TRUE(editAfter);
  // A separate feature object on the same context reads the message, so the reason is kept in the
  // UI state and is still there after the dialog was cancelled.
  GFeatureTipFeature tip(context_.get(), UIStateKey(94), UIStateKey(95));
  EXPECT_EQ(tip.GetMessage(), 11081);
}

}  // namespace
}  // namespace papertest
