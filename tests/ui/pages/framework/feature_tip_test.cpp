// Feature tips: when a tip shows for the level and message of its constraint, what a click
// tells the user, the cursor it claims, and which picture it draws.
#include "ui/pages/framework/feature_tip.h"

#include "os/win32/resources.h"
#include "tests/ui/pages/page_fixture.h"
#include "ui/pages/framework/ui_state.h"

#include <gtest/gtest.h>

namespace pagetest {
namespace {

// Checks feature tips at two levels. The feature derives from the access bits and two UI-state
// values, a level and a message, whether its tip shows; the wrapper ties that feature to an
// owner-drawn button. The tests write the two values, hand window messages to the wrapper
// directly, and look at the button, the recorded message boxes, the cursor, the dialog's message
// result or the drawn pixels. Attach comes before Refresh and OnMessage, since it gives the
// wrapper the dialog that holds the button.
constexpr INT kTip = 1013;
// The zero entry ends the list. The -1 is the help id, which the wrapper must leave as it is.
constexpr GControlEntry kTipControls[] = {{kTip, -1}, {0, 0}};
const int32_t kLevel = UIStateKey(73);
const int32_t kMessage = UIStateKey(74);

class FeatureTipTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The button is 20 by 20, the same size as the draw items and the area PixelsOf reads.
    button_ = Control(u"BUTTON", BS_OWNERDRAW, kTip, RECT{20, 20, 40, 40});
  }
  void SetTip(int16_t level, int16_t message) {
    context_->GetUIStateCursor().SetValue(kLevel, level);
    context_->GetUIStateCursor().SetValue(kMessage, message);
  }
  HWND button_ = nullptr;
};

TEST_F(FeatureTipTest, StateFollowsLevelMessageAndAccess) {
  struct Case {
    uint32_t access;
    int16_t level;
    int16_t message;
    int16_t state;
    const char* why;
  };
  // The cases fit this order of tests: access bit 0 hides the tip whatever else is set; then a
  // message from 5300 to 5399 shows it at any level tried here; then level 1 shows it unless the
  // message is 11902; the rest stays hidden. With access 2, level 1 and message 11013, bit 0 is
  // clear, the message is no note and level 1 decides for shown.
  const Case cases[] = {
      {1, 1, 11013, kControlHidden, "read-only settings never show a tip"},
      {1, 0, 5300, kControlHidden, "not even a note"},
      {0, 1, 0, kControlShown, "a disabled option without a message still shows its tip"},
      {0, 1, 11013, kControlShown, "a disabled option with its explanation"},
      {0, 1, 11902, kControlHidden, "message 11902 keeps the tip hidden"},
      {0, 0, 5300, kControlShown, "a note shows at level 0"},
      {0, 0, 5399, kControlShown, "the last note"},
      {0, 2, 5350, kControlShown, "a note shows at level 2 too"},
      {0, 0, 5299, kControlHidden, "below the notes"},
      {0, 0, 5400, kControlHidden, "above the notes"},
      {0, 0, 0, kControlHidden, "no conflict"},
      {0, 2, 11013, kControlHidden, "the option itself is hidden"},
      {2, 1, 11013, kControlShown, "only bit 0 of the access makes the settings read-only"},
  };
  GFeatureTipFeature tip(context_.get(), kLevel, kMessage);
  EXPECT_EQ(tip.GetState(), kControlHidden) << "keys that do not exist read 0";
  for (const Case& c : cases) {
    data_.access = c.access;
    SetTip(c.level, c.message);
    EXPECT_EQ(tip.GetState(), c.state) << c.why;
    // The message is handed out unchanged even when the tip is hidden.
    EXPECT_EQ(tip.GetMessage(), c.message);
  }
}

TEST_F(FeatureTipTest, WrapperShowsAndHidesTheButton) {
  GFeatureTipWrapper wrapper(new GFeatureTipFeature(context_.get(), kLevel, kMessage), kTipControls, kTipIconBulb);
  wrapper.Attach(dialog);
  // No level or message has been set yet, so the refresh finds no conflict and hides the button.
  wrapper.Refresh(1);
  EXPECT_FALSE(IsWindowVisible(button_));
  SetTip(1, 11013);
  wrapper.Refresh(0);
  EXPECT_TRUE(IsWindowVisible(button_));
  EXPECT_TRUE(IsWindowEnabled(button_));
  EXPECT_EQ(wrapper.GetControlList()[0].helpId, -1) << "a tip has no help topic";
}

TEST_F(FeatureTipTest, ClickExplainsInAMessageBoxAndClaimsTheCursor) {
  GFeatureTipWrapper wrapper(new GFeatureTipFeature(context_.get(), kLevel, kMessage), kTipControls, kTipIconBulb);
  wrapper.Attach(dialog);
  EXPECT_NE(GetCursor(), nullptr) << "the arrow is set when the controls are set up";
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

  struct Case {
    int16_t message;
    std::u16string text;
  };
  // Expected texts come from the resources under the message's own number. Message 0 has no text,
  // yet a click still opens a box, with an empty one.
  const Case cases[] = {{11013, ResourceText(11013)}, {5301, ResourceText(5301)}, {0, u""}};
  // If the resource text could not be read, both sides of the comparison below could be empty and
  // still match.
  ASSERT_FALSE(cases[0].text.empty());
  for (const Case& c : cases) {
    SetTip(1, c.message);
    // Cleared in each round, so that the 1 checked below can only come from this click.
    SetWindowLongW(dialog, DWL_MSGRESULT, 0);
    // The answer is arranged beforehand, because the box opens inside OnMessage.
    UserHostExpectMessageBox(IDOK);
    EXPECT_EQ(wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kTip, BN_CLICKED), LPARAM(button_)), 0)
        << "a tip never reports a settings change";
    std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    // The newest record is the box of this round.
    EXPECT_EQ(boxes.back().owner, dialog);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, u"Feature Tip");
    EXPECT_EQ(boxes.back().type, MB_ICONINFORMATION);
    EXPECT_EQ(GetWindowLongW(dialog, DWL_MSGRESULT), 1);
  }
  HCURSOR tipCursor = GetCursor();
  EXPECT_NE(tipCursor, LoadCursorW(nullptr, IDC_ARROW)) << "the tip's own cursor";

  size_t shown = UserHostMessageBoxes().size();
  // The arrow is put back so that only the WM_SETCURSOR handling can bring the tip's cursor again.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SetWindowLongW(dialog, DWL_MSGRESULT, 0);
  // The return value stays 0 while the real answer goes through DWL_MSGRESULT, the way a dialog
  // procedure passes a result to the sender.
  EXPECT_EQ(wrapper.OnMessage(WM_SETCURSOR, WPARAM(button_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
  EXPECT_EQ(GetWindowLongW(dialog, DWL_MSGRESULT), 1) << "the page answers the cursor as set";
  EXPECT_EQ(GetCursor(), tipCursor);

  SetWindowLongW(dialog, DWL_MSGRESULT, 0);
  EXPECT_EQ(wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kTip, 5 /* a double click */), LPARAM(button_)), 0);
  EXPECT_EQ(UserHostMessageBoxes().size(), shown) << "only a click explains";
  EXPECT_EQ(GetWindowLongW(dialog, DWL_MSGRESULT), 1) << "every command still claims the cursor";
}

// The pixels a bitmap leaves in a fresh owner-drawn button of the tip's size.
std::vector<COLORREF> PixelsOf(HWND button) {
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(button);
  // Rows are the outer loop, so pixel (x, y) ends up at index y * 20 + x; the centre (10, 10) is
  // at 210.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  ReleaseDC(button, dc);
  return pixels;
}

TEST_F(FeatureTipTest, DrawsTheKindsPictureNormalOrPressed) {
  // A second button of the same size receives the expected bitmap directly, so the wrapper's
  // drawing can be compared pixel by pixel without fixed colours.
  HWND reference = Control(u"BUTTON", BS_OWNERDRAW, 1099, RECT{60, 20, 80, 40});
  struct Case {
    int kind;
    UINT state;
    UINT bitmap;
  };
  // Any kind tried here other than the bulb takes the warning picture, including the unknown kind
  // 7.
  const Case cases[] = {{kTipIconBulb, 0, kTipBulbBitmapId},
                        {kTipIconBulb, ODS_SELECTED, kTipBulbPressedBitmapId},
                        {kTipIconWarning, 0, kTipWarningBitmapId},
                        {kTipIconWarning, ODS_SELECTED, kTipWarningPressedBitmapId},
                        {7, 0, kTipWarningBitmapId}};
  for (const Case& c : cases) {
    // The kind is a constructor argument, so each case needs a wrapper of its own.
    GFeatureTipWrapper wrapper(new GFeatureTipFeature(context_.get(), kLevel, kMessage), kTipControls, c.kind);
    wrapper.Attach(dialog);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = kTip;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hwndItem = button_;
    item.hDC = GetDC(button_);
    item.rcItem = RECT{0, 0, 20, 20};
    EXPECT_EQ(wrapper.OnMessage(WM_DRAWITEM, kTip, reinterpret_cast<LPARAM>(&item)), 0);
    ReleaseDC(button_, item.hDC);
    DrawControlBitmap(reference, c.bitmap, 0, kAlignCentre, kDrawOnButtonFace);
    EXPECT_EQ(PixelsOf(button_), PixelsOf(reference)) << "kind " << c.kind << " state " << c.state;
  }
  // Without pictures in the module both buttons would look alike and the comparisons above would
  // prove nothing, so the bulb bitmap must have a real size.
  RECT bitmap{};
  GetBitmapRect(kTipBulbBitmapId, bitmap);
  ASSERT_GT(bitmap.right, 0) << "the shipped module has the tip's pictures";
}

TEST_F(FeatureTipTest, FocusDrawsTheFocusRectangle) {
  GFeatureTipWrapper wrapper(new GFeatureTipFeature(context_.get(), kLevel, kMessage), kTipControls, kTipIconBulb);
  wrapper.Attach(dialog);
  DRAWITEMSTRUCT item{};
  item.CtlID = kTip;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = button_;
  item.hDC = GetDC(button_);
  item.rcItem = RECT{0, 0, 20, 20};
  wrapper.OnMessage(WM_DRAWITEM, kTip, reinterpret_cast<LPARAM>(&item));
  std::vector<COLORREF> plain = PixelsOf(button_);
  // Only the state differs between the two draws, so any change in the pixels comes from the
  // focus.
  item.itemState = ODS_FOCUS;
  wrapper.OnMessage(WM_DRAWITEM, kTip, reinterpret_cast<LPARAM>(&item));
  std::vector<COLORREF> focused = PixelsOf(button_);
  ReleaseDC(button_, item.hDC);
  EXPECT_NE(plain[0], focused[0]) << "the focus rectangle runs along the item's edge";
  EXPECT_EQ(plain[10 * 20 + 10], focused[10 * 20 + 10]) << "the picture inside stays";
}

}  // namespace
}  // namespace pagetest
