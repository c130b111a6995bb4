// The Basics tab's copies and orientation: what typing, leaving the field and the arrows
// store within the printer's range, which label shows, which orientation buttons are checked
// and enabled for papers with and without a medium turned by 180 degrees, and how a change of
// orientation class flips the duplex binding.
#include "ui/pages/document/copies.h"
#include "ui/pages/document/orientation.h"

#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/range_attribute.h"
#include "tests/ui/pages/page_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace pagetest {
namespace {

// The entries are the field, its arrows, the "Copy" label and the "Copies" label; the zero entry
// ends the list.
constexpr GControlEntry kCopiesControls[] = {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}, {0, 0}};
constexpr GControlEntry kOrientationControls[] = {{1031, 102}, {1032, 103}, {1033, 104}, {0, 0}};

// The controls are made by hand on the fixture's dialog and the wrapper is called directly,
// without a page in between. Each test thus decides itself when a refresh follows a message.
class CopiesTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    device_.Capabilities()->AddChild(new GRangeAttribute(1, 999, 1, 1, 199));
    Set(291, 1);
    edit_ = Control(u"EDIT", ES_NUMBER, 1021, RECT{10, 10, 50, 25}, u"1");
    upDown_ = Control(u"msctls_updown32", 0, 1022, RECT{50, 10, 60, 25});
    // Both labels lie on the same rectangle, so no more than one of them may be visible at a time.
    copy_ = Control(u"STATIC", 0, 1024, RECT{70, 10, 120, 25}, u"Copy");
    copies_ = Control(u"STATIC", 0, 1023, RECT{70, 10, 120, 25}, u"Copies");
    ShowWindow(copies_, SW_HIDE);
    wrapper_.reset(new GCopiesWrapper(new GCopiesFeature(context_.get()), kCopiesControls));
    // Attaching already sets the arrows' range and position, so the controls must exist by now.
    wrapper_->Attach(dialog);
    wrapper_->Refresh(1);
  }
  void TearDown() override {
    // The wrapper's feature works on the context, so it is released before the base class takes
    // that down.
    wrapper_.reset();
    PageTest::TearDown();
  }
  // The user types into the field and leaves it.
  int TypeAndLeave(const char16_t* text) {
    SetWindowTextW(edit_, text);
    // Setting the text does not move the focus, so the notice is sent by hand, and its answer is
    // handed back to the test.
    return wrapper_->OnMessage(WM_COMMAND, MAKEWPARAM(1021, EN_KILLFOCUS), LPARAM(edit_));
  }
  // A click on an arrow; the page refreshes its wrappers afterwards.
  int Spin(int delta) {
    // The position is left at 0 on purpose of the message alone; the number to step from is the
    // one in the field, as the typed 40 below shows.
    NMUPDOWN change{NMHDR{upDown_, 1022, UDN_DELTAPOS}, 0, delta};
    int answer = wrapper_->OnMessage(WM_NOTIFY, 1022, reinterpret_cast<LPARAM>(&change));
    wrapper_->Refresh(0);
    return answer;
  }
  // The page's next message starts a new undo log: what was written before no longer counts
  // as changed.
  void NextMessage() {
    context_->BeginUpdate(dialog);
    context_->EndUpdate();
  }

  HWND edit_ = nullptr, upDown_ = nullptr, copy_ = nullptr, copies_ = nullptr;
  std::unique_ptr<GCopiesWrapper> wrapper_;
};

TEST_F(CopiesTest, LeavingTheFieldStoresWithinTheRange) {
  struct Case {
    const char16_t* typed;
    int16_t stored;
    const char16_t* shown;
  };
  // The rows share one field and one setting, so their order counts: the rows without a usable
  // number expect the 12 stored just before them.
  const Case cases[] = {
      {u"3", 3, u"3"},         {u"0", 1, u"1"},      // below the range: the minimum
      {u"1000", 999, u"999"},                        // above: the maximum
      {u"70000", 999, u"999"},                       // far above, beyond 16 bits
      {u"12", 12, u"12"},      {u"abc", 12, u"12"},  // no number: nothing stored, the field refilled
      {u"", 12, u"12"},        {u"-4", 12, u"12"},   // no unsigned number either
      {u" 7 ", 7, u" 7 "},                           // a number already shown is left as typed
  };
  for (const Case& c : cases) {
    // The answer is 1 even when nothing gets stored.
    EXPECT_EQ(TypeAndLeave(c.typed), 1);
    EXPECT_EQ(Value(291), c.stored) << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
    // No refresh has run in between, so the message itself must have corrected the field.
    EXPECT_EQ(TextOf(edit_), c.shown);
  }
  EXPECT_EQ(wrapper_->OnMessage(WM_COMMAND, MAKEWPARAM(1021, EN_CHANGE), LPARAM(edit_)), 0)
      << "typing alone stores nothing";
}

TEST_F(CopiesTest, ArrowsStepWithinTheRange) {
  EXPECT_EQ(SendMessageW(upDown_, UDM_GETRANGE, 0, 0), MAKELONG(999, 1)) << "upper 999, lower 1";
  EXPECT_EQ(SendMessageW(upDown_, UDM_GETPOS, 0, 0), 1) << "the capability range's value";

  // The number goes from 1 to 2, back to 1, and stays there at the second step down.
  EXPECT_EQ(Spin(1), 1);
  EXPECT_EQ(Value(291), 2);
  EXPECT_EQ(Spin(-1), 1);
  EXPECT_EQ(Spin(-1), 1);
  EXPECT_EQ(Value(291), 1) << "the down arrow at the minimum keeps it";
  // 40 is stored first, and the delta of 3 then counts as a single step, which gives 41 and not
  // 43.
  SetWindowTextW(edit_, u"40");
  Spin(3);
  EXPECT_EQ(Value(291), 41) << "the typed number is stored first; each click moves one step";
  SetWindowTextW(edit_, u"999");
  Spin(1);
  EXPECT_EQ(Value(291), 999) << "the up arrow at the maximum keeps it";
  // 5000 is held to 999 before the step down, giving 998. Stepping first would give 4999 and end
  // at 999.
  SetWindowTextW(edit_, u"5000");
  Spin(-1);
  EXPECT_EQ(Value(291), 998) << "a number above the range is held to the maximum, then stepped";

  // An unrelated notice from the wrapper's own arrows is answered with 1, one from a control
  // outside its list with 0; neither changes the number.
  NMHDR other{upDown_, 1022, -12 /* another notification */};
  EXPECT_EQ(wrapper_->OnMessage(WM_NOTIFY, 1022, reinterpret_cast<LPARAM>(&other)), 1);
  EXPECT_EQ(Value(291), 998);
  NMUPDOWN foreign{NMHDR{upDown_, 2000, UDN_DELTAPOS}, 0, 1};
  EXPECT_EQ(wrapper_->OnMessage(WM_NOTIFY, 2000, reinterpret_cast<LPARAM>(&foreign)), 0);
  EXPECT_EQ(Value(291), 998);

  // Two characters are selected first, so that the 0 read back below, start and end both at 0,
  // shows a real change.
  SendMessageW(edit_, EM_SETSEL, 0, 2);
  EXPECT_EQ(wrapper_->OnMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), LPARAM(upDown_)), 0);
  EXPECT_EQ(SendMessageW(edit_, EM_GETSEL, 0, 0), 0) << "the arrows clear the field's selection";
}

TEST_F(CopiesTest, StepComesFromTheRange) {
  // The old wrapper is dropped and a new one attached after the range is replaced, so the test
  // does not rely on an attached wrapper noticing a new range.
  wrapper_.reset();
  GRangeAttribute stepped(1, 99, 5, 10, 199);
  device_.Capabilities()->ReplaceDescendantByKey(199, &stepped);
  wrapper_.reset(new GCopiesWrapper(new GCopiesFeature(context_.get()), kCopiesControls));
  wrapper_->Attach(dialog);
  // The position comes from the range's value, 10, and not from its minimum, 1.
  EXPECT_EQ(SendMessageW(upDown_, UDM_GETPOS, 0, 0), 10);
  SetWindowTextW(edit_, u"20");
  Spin(1);
  EXPECT_EQ(Value(291), 25);
  EXPECT_EQ(TextOf(edit_), u"25");
  Spin(-7);
  EXPECT_EQ(Value(291), 20) << "any delta below 1 is one step down";
  // 97 + 5 would be 102, so the step is cut to the maximum of 99.
  SetWindowTextW(edit_, u"97");
  Spin(1);
  EXPECT_EQ(Value(291), 99);
}

TEST_F(CopiesTest, LabelFollowsTheNumberAndTheFieldIsLeftAloneWhenEqual) {
  struct Case {
    int16_t copies;
    bool copy, copiesLabel;
  };
  // The number returns to 1 after 2, which shows that the labels change in both directions.
  for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{1, true, false}, Case{99, false, true}}) {
    Set(291, c.copies);
    wrapper_->Refresh(0);
    EXPECT_EQ(IsWindowVisible(copy_) != FALSE, c.copy) << c.copies;
    EXPECT_EQ(IsWindowVisible(copies_) != FALSE, c.copiesLabel) << c.copies;
    EXPECT_EQ(TextOf(edit_), std::u16string(c.copies == 1 ? u"1" : c.copies == 2 ? u"2" : u"99"));
  }
  // The comparison is by number: "099" reads as 99, so even a forced refresh leaves it as the user
  // typed it.
  SetWindowTextW(edit_, u"099");
  wrapper_->Refresh(1);
  EXPECT_EQ(TextOf(edit_), u"099") << "a field already showing the number is not rewritten";
  SetWindowTextW(edit_, u"x");
  // The copies were set earlier in this test and would still count as changed, and an unforced
  // refresh would then rewrite the field.
  NextMessage();
  wrapper_->Refresh(0);
  EXPECT_EQ(TextOf(edit_), u"x") << "nothing changed, nothing refreshed";
  wrapper_->Refresh(1);
  EXPECT_EQ(TextOf(edit_), u"99");

  // With 1 copy the "Copy" label would be due, but the hidden state has to win even over a forced
  // update.
  wrapper_->SetState(kControlHidden);
  Set(291, 1);
  wrapper_->Update(1);
  EXPECT_FALSE(IsWindowVisible(copy_)) << "a label is not shown while the wrapper is hidden";
}

// Two papers are enough for the rules here: Letter has a medium at 180 degrees and A4 has none.
// "Rotated" is available in portrait for the first and not for the second, while in landscape both
// have 270.
class OrientationTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    auto* pool = new GMediaPool(189);
    for (int32_t angle : {0, 90, 180, 270}) pool->AddChild(Media("Letter", 1, angle));
    for (int32_t angle : {0, 90, 270}) pool->AddChild(Media("A4", 23, angle));
    device_.Capabilities()->AddChild(pool);
    auto* resolutions = new GAttributeComposite(206);
    auto* first = new GAttributeComposite(0);
    first->AddChild(new GValueAttribute(600, 323));
    first->AddChild(new GValueAttribute(600, 324));
    resolutions->AddChild(first);
    device_.Capabilities()->AddChild(resolutions);
    Set(265, 0);
    Control(u"BUTTON", BS_AUTORADIOBUTTON, 1031, RECT{10, 10, 100, 25}, u"Portrait");
    Control(u"BUTTON", BS_AUTORADIOBUTTON, 1032, RECT{10, 30, 100, 45}, u"Landscape");
    rotated_ = Control(u"BUTTON", BS_AUTOCHECKBOX, 1033, RECT{10, 50, 100, 65}, u"Rotated");
    wrapper_.reset(new GOrientationWrapper(new GOrientationFeature(context_.get()), kOrientationControls));
    wrapper_->Attach(dialog);
  }
  void TearDown() override {
    wrapper_.reset();
    PageTest::TearDown();
  }
  // Both papers get the same dimensions, since the tests depend on the name, the id and the angle
  // alone.
  static GMedia* Media(const char* name, int16_t paperId, int32_t angle) {
    return new GMedia(RWCString(name), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, angle, paperId,
                      600, 600);
  }
  // Portrait, Landscape, "Rotated" ticked, "Rotated" enabled.
  std::string Shown() {
    // For example "-LRe" is landscape with "Rotated" ticked and enabled, and "P--d" is portrait
    // with it unticked and disabled.
    std::string out;
    out += IsDlgButtonChecked(dialog, 1031) ? 'P' : '-';
    out += IsDlgButtonChecked(dialog, 1032) ? 'L' : '-';
    out += IsDlgButtonChecked(dialog, 1033) ? 'R' : '-';
    out += IsWindowEnabled(rotated_) ? 'e' : 'd';
    return out;
  }
  // The user's click: the buttons' states, then the command.
  void Click(int portrait, int landscape, int rotated, INT from) {
    // A real click would switch these automatic buttons before the command arrives. Here the
    // command is sent directly, so the states must be put in place first.
    CheckDlgButton(dialog, 1031, portrait);
    CheckDlgButton(dialog, 1032, landscape);
    CheckDlgButton(dialog, 1033, rotated);
    EXPECT_EQ(wrapper_->OnMessage(WM_COMMAND, MAKEWPARAM(WORD(from), BN_CLICKED), 0), 1);
  }

  HWND rotated_ = nullptr;
  std::unique_ptr<GOrientationWrapper> wrapper_;
};

TEST_F(OrientationTest, ButtonsShowTheAngleForPapersWithAndWithoutATurnedMedium) {
  struct Case {
    int16_t paper;
    int16_t angle;
    const char* shown;
  };
  // 0 and 180 are portrait, 90 and 270 landscape, and the second angle of each pair ticks
  // "Rotated". The last row goes back to Letter right after A4, to catch a button left disabled.
  const Case cases[] = {
      {1, 0, "P--e"},   {1, 180, "P-Re"},  {1, 90, "-L-e"},
      {1, 270, "-LRe"}, {23, 0, "P--d"},                    // no A4 at 180: "Rotated" is off in portrait
      {23, 90, "-L-e"}, {23, 270, "-LRe"}, {1, 0, "P--e"},  // a paper that turns gives "Rotated" back
  };
  for (const Case& c : cases) {
    Set(260, c.paper);
    Set(265, c.angle);
    wrapper_->Refresh(1);
    EXPECT_EQ(Shown(), c.shown) << "paper " << c.paper << " at " << c.angle;
  }
  // "Rotated" may be disabled but never hidden. The style bit is read because it does not depend
  // on whether the parent is visible.
  EXPECT_EQ(GetWindowLongW(rotated_, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
}

TEST_F(OrientationTest, StoringTurnsThePageAndFlipsTheBindingBetweenClasses) {
  struct Case {
    int16_t paper, before, duplexBefore;
    int portrait, landscape, rotated;
    INT from;
    int16_t after, duplexAfter;
    const char* why;
  };
  // The binding changes only when the angle crosses between the pairs 0/180 and 90/270, and then 1
  // and 2 trade places while 0 and 3 stay. So 90 to 0 turns a 1 into a 2, and 0 to 180 leaves it
  // alone.
  const Case cases[] = {
      {1, 0, 1, 0, 1, 0, 1032, 90, 2, "portrait to landscape flips the binding"},
      {1, 90, 2, 1, 0, 0, 1031, 0, 1, "and back"},
      {1, 90, 1, 1, 0, 0, 1031, 0, 2, "1 and 2 trade places either way"},
      {1, 0, 1, 1, 0, 1, 1033, 180, 1, "ticking Rotated in portrait stays in the class"},
      {1, 90, 1, 0, 1, 1, 1033, 270, 1, "ticking Rotated in landscape too"},
      {1, 180, 0, 0, 1, 1, 1032, 270, 0, "one-sided stays one-sided"},
      {1, 270, 3, 1, 0, 1, 1031, 180, 3, "other modes stay"},
      {23, 90, 1, 0, 1, 1, 1033, 270, 1, "A4 turns in landscape"},
      {23, 0, 1, 1, 0, 1, 1033, 0, 1, "but not in portrait"},
      {1, 90, 1, 0, 1, 0, 1032, 90, 1, "clicking the checked button changes nothing"},
      {1, 0, 2, 1, 0, 0, 1031, 0, 2, "nor in portrait"},
  };
  for (const Case& c : cases) {
    Set(260, c.paper);
    Set(265, c.before);
    Set(253, c.duplexBefore);
    // Counted after the three Set calls, which make entries of their own, and before the click
    // under test.
    size_t changed = context_->GetChangedKeys().size();
    Click(c.portrait, c.landscape, c.rotated, c.from);
    EXPECT_EQ(Value(265), c.after) << c.why;
    EXPECT_EQ(Value(253), c.duplexAfter) << c.why;
    if (c.after == c.before) {
      EXPECT_EQ(context_->GetChangedKeys().size(), changed) << c.why << ": nothing recorded";
    }
  }
}

TEST_F(OrientationTest, LandscapeWithRotatedOnAPaperThatDoesNotTurnGives270) {
  Set(260, 23);
  wrapper_->Refresh(1);
  EXPECT_EQ(Shown(), "P--d");
  // Portrait had "Rotated" disabled for this paper. Moving to 90 enables it again, because a
  // medium at 270 exists.
  Click(0, 1, 0, 1032);
  wrapper_->Refresh(0);
  EXPECT_EQ(Shown(), "-L-e");
  Click(0, 1, 1, 1033);
  EXPECT_EQ(Value(265), 270);
  wrapper_->Refresh(0);
  EXPECT_EQ(Shown(), "-LRe");
  // "Rotated" is still ticked when Portrait is clicked, but 180 is not available for this paper,
  // so the angle becomes 0 and the refresh removes the tick.
  Click(1, 0, 1, 1031);
  EXPECT_EQ(Value(265), 0) << "back in portrait the tick does not count";
  wrapper_->Refresh(0);
  EXPECT_EQ(Shown(), "P--d");
}

}  // namespace
}  // namespace pagetest
