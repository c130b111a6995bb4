// The Finishing tab's wrappers on the shipped template 3000: the duplex boxes with booklet
// printing and the "(Manually)" note, the booklet list, pages per sheet with its rounding,
// stepping, borders and order, the preset radios, the options group's top and the check boxes.
#include "ui/pages/document/finishing_wrappers.h"
#include "engine/core/code_list.h"
#include "tests/ui/pages/document/page_fixture.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/document/finishing_features.h"
#include "ui/pages/document/print_quality_feature.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace finishingtest {
namespace {

// Each table ends with a {0, 0} entry, which readers of a control list stop at. The tables last
// for the whole program, so a wrapper can hold a pointer to one without owning it.
constexpr GControlEntry kGroups[] = {{3010, -1}, {3030, -1}, {0, 0}};
constexpr GControlEntry kDuplex[] = {{3011, 302}, {3012, 303}, {3042, 353}, {3036, -1}, {0, 0}};
constexpr GControlEntry kBooklet[] = {{3024, 301}, {3025, 301}, {0, 0}};
constexpr GControlEntry kPages[] = {{3015, 323}, {3016, 323}, {3017, 323}, {3019, 324},
                                    {3040, -1},  {3041, 325}, {0, 0}};
constexpr GControlEntry kStaple[] = {{3027, 305}, {0, 0}};
constexpr GControlEntry kQuality[] = {{3031, 310}, {3032, 315}, {3033, 312}, {0, 0}};
constexpr GControlEntry kSparnix[] = {{3035, 314}, {0, 0}};

// Opens template 3000 without a property page behind it. The dialog procedure ignores messages, so
// the tests themselves call Store, Refresh and OnMessage where a page would.
class FinishingPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    page_ = Open(3000);
    ASSERT_NE(page_, nullptr);
  }
  HWND page_ = nullptr;
};

TEST_F(FinishingPageTest, DuplexBoxesFollowTheValue) {
  auto* wrapper = Attach(new GDuplexWrapper(new GDuplexFeature(context_.get()), kDuplex), page_);
  EXPECT_FALSE(Checked(page_, 3011));
  for (int id : {3012, 3042}) {
    EXPECT_FALSE(Checked(page_, id)) << id;
    EXPECT_FALSE(Enabled(page_, id)) << id;
  }
  // "Print on Both Sides" alone is plain duplex: no flip, no straight path.
  Check(page_, 3011, true);
  // Store carries the boxes into the settings and Refresh carries the settings back to the boxes.
  // The two other boxes become enabled at the refresh, once 253 is no longer 0.
  wrapper->Store();
  EXPECT_EQ(Value(253), 2) << "portrait, no flip";
  EXPECT_EQ(Value(905), 0);
  wrapper->Refresh(1);
  EXPECT_TRUE(Enabled(page_, 3012));
  EXPECT_TRUE(Enabled(page_, 3042));
  EXPECT_FALSE(Checked(page_, 3012));

  Check(page_, 3012, true);
  Check(page_, 3042, true);
  wrapper->Store();
  EXPECT_EQ(Value(253), 1);
  // 905 follows box 3042: 0 while it was unchecked, 1 now.
  EXPECT_EQ(Value(905), 1);
  EXPECT_EQ(Value(248), 2);
  // The flip box is worked out from 253 and the angle in 265 together. In portrait 2 is no flip
  // and 1 is flip; at 90 degrees it is the other way round. The stored 1 thus changes its meaning
  // when the page turns, although nobody touched the box.
  Set(265, 90);
  wrapper->Refresh(1);
  EXPECT_FALSE(Checked(page_, 3012)) << "the same edge is no flip in landscape";
  EXPECT_TRUE(Checked(page_, 3042));
  Check(page_, 3012, true);
  wrapper->Store();
  EXPECT_EQ(Value(253), 2) << "flip in landscape";

  Check(page_, 3011, false);
  wrapper->Store();
  // The refresh also clears 3012, which was checked a moment ago. Checking 3011 again therefore
  // starts from plain duplex and not from the earlier flip.
  wrapper->Refresh(1);
  EXPECT_EQ(Value(253), 0);
  EXPECT_FALSE(Checked(page_, 3012));
  EXPECT_FALSE(Enabled(page_, 3042));
  Check(page_, 3011, true);
  wrapper->Store();
  // A new feature reads the value through the context, so this checks what was stored and not what
  // the wrapper remembers.
  EXPECT_EQ(GDuplexFeature(context_.get()).GetValue(), kDuplexValuePlain) << "checking it again gives value 1";
}

TEST_F(FinishingPageTest, BookletFixesTheFlipBoxByOrientation) {
  auto* wrapper = Attach(new GDuplexWrapper(new GDuplexFeature(context_.get()), kDuplex), page_);
  Set(253, 2);
  Set(279, 1);
  Set(280, 1);
  for (int16_t angle : {0, 90, 180, 270}) {
    // 253 stays at 2 throughout, so the angle alone decides: unchecked at 0 and 180, checked at 90
    // and 270. The box is disabled at all four angles, as the user has no choice here.
    Set(265, angle);
    wrapper->Refresh(1);
    EXPECT_FALSE(Enabled(page_, 3012)) << angle;
    EXPECT_EQ(Checked(page_, 3012), angle == 90 || angle == 270) << angle;
  }
}

TEST_F(FinishingPageTest, ManuallyShowsForManualDuplexWithoutAUnit) {
  auto* wrapper = Attach(new GDuplexWrapper(new GDuplexFeature(context_.get()), kDuplex), page_);
  struct Row {
    int16_t manual, unit;
    bool shown;
  };
  // The note needs 245 to be other than 0 and 308 to be 0. The second row fails on 308, the third
  // on 245.
  const Row rows[] = {{3, 0, true}, {3, 1, false}, {0, 0, false}, {1, 0, true}};
  for (const Row& row : rows) {
    Set(245, row.manual);
    Set(308, row.unit);
    wrapper->Refresh(0);
    EXPECT_EQ(Visible(page_, 3036), row.shown) << row.manual << " " << row.unit;
  }
  // In these tests level 2 hides a control, while level 1, used for the booklet list and the
  // Custom radio, leaves it in place but disabled.
  SetLevel(31, 2);
  wrapper->Refresh(0);
  EXPECT_FALSE(Visible(page_, 3011)) << "the duplex level hides the options";
}

TEST_F(FinishingPageTest, BookletListOffersNamedChoicesOnly) {
  auto* lists = new GAttributeComposite(909);
  auto* letter = new GBookletComposite(1, 0);
  // The list keeps the order in which the pairs were added, so 9 comes before 2 in the expected
  // items.
  letter->AddEntryPair(1, 5);
  letter->AddEntryPair(11, 12);
  letter->AddEntryPair(13, 14);
  letter->AddEntryPair(9, 2);
  lists->AddChild(letter);
  Capabilities()->AddChild(lists);
  GiveMedia({21, 22});
  // The capabilities and media are in place before the wrapper is attached, because Attach also
  // refreshes it and the items are read right after.
  auto* wrapper = Attach(new GBookletWrapper(new GBookletFeature(context_.get()), kBooklet), page_);
  typedef std::vector<std::pair<std::u16string, LRESULT>> ItemList;
  EXPECT_EQ(Items(page_, 3025), (ItemList{{u"Off", 0},
                                          {u"Letter (Left Binding)", 1},
                                          {u"Letter (Right Binding)", 5},
                                          {u"Legal (Left Binding)", 9},
                                          {u"11x17 (Left Binding)", 2}}))
      << "11 to 14 have no names";
  EXPECT_EQ(SelectedData(page_, 3025), 0);
  SelectData(page_, 3025, 2);
  // Choosing an item by CB_SETCURSEL sends no CBN_SELCHANGE, so the test delivers the notification
  // that a user's choice would cause.
  EXPECT_EQ(wrapper->OnMessage(WM_COMMAND, MAKEWPARAM(3025, CBN_SELCHANGE), 0), 1);
  EXPECT_EQ(Value(279), 1);
  // One item code stands for binding and paper together, and the settings hold the two apart. Code
  // 2, 11x17 with left binding, becomes 1 in 279 and 21 in 280. In the other direction, 2 in 279
  // with 1 in 280 is Letter with right binding, code 5.
  EXPECT_EQ(Value(280), 21);
  Set(279, 2);
  Set(280, 1);
  wrapper->Refresh(0);
  EXPECT_EQ(SelectedData(page_, 3025), 5);
  SetLevel(46, 1);
  wrapper->Refresh(0);
  EXPECT_FALSE(Enabled(page_, 3025));
}

TEST_F(FinishingPageTest, PagesPerSheetRoundsWhatIsTyped) {
  auto* wrapper = Attach(new GPagesPerSheetWrapper(new GPagesPerSheetFeature(context_.get()), kPages), page_);
  // The counts kept are 1, 2, 4, 6, 9 and 16, and a typed number goes to the nearest. 12 is 3 from
  // 9 and 4 from 16, so it gives 9; 13 gives 16. A tie goes up: 3 lies midway between 2 and 4 and
  // gives 4. Numbers outside the range go to its ends.
  const std::pair<const char16_t*, int16_t> typed[] = {{u"3", 4}, {u"7", 6}, {u"12", 9}, {u"13", 16},   {u"0", 1},
                                                       {u"2", 2}, {u"8", 9}, {u"5", 6},  {u"70000", 16}};
  for (auto [text, pages] : typed) {
    SetDlgItemTextW(page_, 3015, text);
    // Rounding takes place when the edit loses the focus, not at each key, so "1" on the way to
    // "16" is left alone.
    wrapper->OnMessage(WM_COMMAND, MAKEWPARAM(3015, EN_KILLFOCUS), 0);
    EXPECT_EQ(Inside(329, 266), pages) << std::string(text, text + std::char_traits<char16_t>::length(text));
    EXPECT_EQ(GetDlgItemInt(page_, 3015, nullptr, FALSE), UINT(pages)) << "the edit shows the count kept";
  }
  // The last row above left 16 stored. Text that cannot be read as a number must leave that 16 and
  // not fall to the lowest count.
  SetDlgItemTextW(page_, 3015, u"four");
  wrapper->Store();
  EXPECT_EQ(Inside(329, 266), 16) << "text that is no number changes nothing";
  for (auto [value, snapped] :
       {std::pair<int64_t, int16_t>{-4, 1}, {1, 1}, {4, 4}, {6, 6}, {9, 9}, {10, 9}, {16, 16}}) {
    EXPECT_EQ(GPagesPerSheetWrapper::Snap(value), snapped) << value;
  }
}

TEST_F(FinishingPageTest, PagesPerSheetStepsRoundTheCycle) {
  auto* wrapper = Attach(new GPagesPerSheetWrapper(new GPagesPerSheetFeature(context_.get()), kPages), page_);
  // UDM_GETRANGE answers with the upper limit in the low word and the lower limit in the high
  // word, hence 16 before 1.
  EXPECT_EQ(SendDlgItemMessageW(page_, 3016, UDM_GETRANGE, 0, 0), MAKELONG(16, 1));
  const int16_t up[] = {2, 4, 6, 9, 16, 1};
  for (int16_t pages : up) {
    // The position in the message is 0 each time, so the new count has to come from the stored one
    // and the sign of the delta. Six steps up from 1 pass 16 and end at 1 again.
    NMUPDOWN change{NMHDR{GetDlgItem(page_, 3016), 3016, UDN_DELTAPOS}, 0, 1};
    EXPECT_EQ(wrapper->OnMessage(WM_NOTIFY, 3016, LPARAM(&change)), 1);
    wrapper->Refresh(0);
    EXPECT_EQ(Inside(329, 266), pages);
  }
  // The upward loop ended at 1, so the first step down wraps to 16.
  const int16_t down[] = {16, 9, 6};
  for (int16_t pages : down) {
    NMUPDOWN change{NMHDR{GetDlgItem(page_, 3016), 3016, UDN_DELTAPOS}, 0, -1};
    wrapper->OnMessage(WM_NOTIFY, 3016, LPARAM(&change));
    wrapper->Refresh(0);
    EXPECT_EQ(Inside(329, 266), pages);
  }
  // A typed count is kept first, then stepped from.
  SetDlgItemTextW(page_, 3015, u"3");
  wrapper->Step(1);
  // The loop above left 6 stored, from which a step up would give 9. The typed 3 is rounded to 4
  // first, and the step from 4 gives 6.
  EXPECT_EQ(Inside(329, 266), 6);
}

TEST_F(FinishingPageTest, OnePagePerSheetLeavesBordersAndOrderAlone) {
  auto* wrapper = Attach(new GPagesPerSheetWrapper(new GPagesPerSheetFeature(context_.get()), kPages), page_);
  typedef std::vector<std::pair<std::u16string, LRESULT>> ItemList;
  EXPECT_EQ(
      Items(page_, 3041),
      (ItemList{{u"Right, then Down", 0}, {u"Down, then Right", 1}, {u"Left, then Down", 2}, {u"Down, then Left", 3}}));
  // The cursor stays inside composite 329, so the values set through it here and further down land
  // in the page layout.
  GAttributeCursor layout = context_->GetSettingsCursor();
  layout.EnterComposite(329);
  layout.SetValue(267, 1);
  layout.SetValue(268, 2);
  // With one page per sheet the controls show neutral states that differ from the stored 1 and 2.
  // Storing from them would lose the user's choice, which must come back as soon as the count goes
  // up.
  wrapper->Refresh(1);
  EXPECT_FALSE(Checked(page_, 3019));
  for (int id : {3019, 3040, 3041}) EXPECT_FALSE(Enabled(page_, id)) << id;
  Check(page_, 3019, false);
  SelectData(page_, 3041, 0);
  wrapper->OnMessage(WM_COMMAND, MAKEWPARAM(3019, BN_CLICKED), 0);
  EXPECT_EQ(Inside(329, 267), 1) << "the stored borders stay";
  EXPECT_EQ(Inside(329, 268), 2) << "the stored order stays";

  layout.SetValue(266, 4);
  wrapper->Refresh(1);
  for (int id : {3019, 3040, 3041}) EXPECT_TRUE(Enabled(page_, id)) << id;
  EXPECT_TRUE(Checked(page_, 3019));
  EXPECT_EQ(SelectedData(page_, 3041), 2);
  Check(page_, 3019, false);
  SelectData(page_, 3041, 3);
  // The message names the order list, yet the borders are stored with it: one notification saves
  // both controls.
  wrapper->OnMessage(WM_COMMAND, MAKEWPARAM(3041, CBN_SELCHANGE), 0);
  EXPECT_EQ(Inside(329, 267), 0);
  EXPECT_EQ(Inside(329, 268), 3);
}

// Adds two presets to the page fixture, with the settings equal to 326: 250 matches its 218 and
// 277 its 221. The custom preset differs from 326 in both.
class PresetPageTest : public FinishingPageTest {
 protected:
  void SetUp() override {
    FinishingPageTest::SetUp();
    Add(settings_, {{250, 4}, {277, 1}});
    AddComposite(settings_, 249, {{323, 600}, {324, 600}, {325, 1}});
    AddComposite(settings_, 328, {{218, 0}, {221, 0}});
    GAttributeComposite* best = AddComposite(Capabilities(), 326, {{218, 4}, {221, 1}});
    AddComposite(best, 222, {{223, 600}, {224, 600}, {225, 1}});
    GAttributeComposite* second = AddComposite(Capabilities(), 327, {{218, 0}, {221, 1}, {550, 11904}, {551, 11905}});
    AddComposite(second, 222, {{223, 300}, {224, 300}, {225, 1}});
  }
};

TEST_F(PresetPageTest, RadiosShowTheCurrentPresetAndApplyTheChosenOne) {
  auto* wrapper = Attach(new GPrintQualityWrapper(new GPrintQualityFeature(context_.get()), kQuality), page_);
  EXPECT_TRUE(Checked(page_, 3031));
  EXPECT_EQ(Text(page_, 3032), u"Faster Printing");
  // Setting one radio's check state directly does not clear its neighbours, so the old one is
  // unchecked by hand to leave a single choice for Store.
  Check(page_, 3031, false);
  Check(page_, 3032, true);
  wrapper->Store();
  // Storing the radio copies preset 327 into the settings: its 218 goes to 250 and the 300 in its
  // 223 goes to 323 inside 249.
  EXPECT_EQ(Value(250), 0);
  EXPECT_EQ(Inside(249, 323), 300);
  // Both presets want 1 here, so a 0 matches neither and the page has to fall back to Custom.
  Set(277, 0);
  wrapper->Refresh(0);
  EXPECT_TRUE(Checked(page_, 3033)) << "settings of no preset are Custom";
  EXPECT_FALSE(Checked(page_, 3032));
  wrapper->Store();
  EXPECT_EQ(Value(277), 0) << "Custom applies the custom preset";
  EXPECT_TRUE(Enabled(page_, 3033));
  SetLevel(55, 1);
  wrapper->Refresh(0);
  EXPECT_FALSE(Enabled(page_, 3033));
  EXPECT_TRUE(Enabled(page_, 3031));
}

TEST_F(FinishingPageTest, GroupMovesToItsTop) {
  Add(Capabilities(), {{245, 0}});
  Set(308, 0);
  Add(settings_, {{311, 1}});
  HWND group = GetDlgItem(page_, 3010);
  WINDOWPLACEMENT before{};
  // GetWindowPlacement needs the structure's length filled in before the call.
  before.length = sizeof before;
  GetWindowPlacement(group, &before);
  // The top in the page's client area, in pixels, of a top in dialog units.
  auto top = [&](LONG units) {
    RECT r{0, units, 0, 0};
    MapDialogRect(page_, &r);
    return r.top;
  };
  auto placed = [&] {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(group, &placement);
    return placement.rcNormalPosition;
  };
  EXPECT_EQ(before.rcNormalPosition.top, top(46)) << "the template has the group where the first refresh puts it";
  Attach(new GFinishingGroupsWrapper(new GFinishingGroupsFeature(context_.get()), kGroups), page_);
  EXPECT_EQ(placed().top, top(46));
  // The removed attribute is handed to the caller, who deletes it. With 245 gone from the
  // capabilities, the next refresh lowers the group's top from 46 to 103 dialog units.
  delete Capabilities()->RemoveDescendantByKey(245);
  wrappers_.back()->Refresh(0);
  EXPECT_EQ(placed().top, top(103));
  // The top moves down while the bottom holds, so the group gets shorter by 57 dialog units
  // instead of sliding down.
  EXPECT_EQ(placed().bottom, before.rcNormalPosition.bottom) << "the bottom edge stays";
  EXPECT_EQ(placed().left, before.rcNormalPosition.left);
  EXPECT_TRUE(Visible(page_, 3010));
}

TEST_F(FinishingPageTest, StapleAndSparnixAreCheckBoxes) {
  auto* staple = Attach(new GStapleWrapper(new GStapleFeature(context_.get()), kStaple), page_);
  auto* sparnix = Attach(new GSparnixWrapper(new GSparnixFeature(context_.get()), kSparnix), page_);
  Check(page_, 3027, true);
  staple->Store();
  EXPECT_EQ(Value(278), 1);
  // The second check box is tried in both directions: from the setting to the box by Refresh, then
  // from the box to the setting by Store.
  Set(252, 1);
  sparnix->Refresh(1);
  EXPECT_TRUE(Checked(page_, 3035));
  Check(page_, 3035, false);
  sparnix->Store();
  EXPECT_EQ(Value(252), 0);
  SetLevel(58, 2);
  staple->Refresh(0);
  EXPECT_FALSE(Visible(page_, 3027));
}

}  // namespace
}  // namespace finishingtest
