// The Watermark Details dialog's controls over the shipped model, the dialog made modeless so
// that the test acts between messages: the font, shading, colour and style lists, the colour
// swatches (pixel probes), the size and angle limits, the diagonal angle, moving through the
// list by keys, and renaming a watermark by its message.
#include "engine/core/range_attribute.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/watermark_features.h"
#include "ui/pages/document/watermark_wrappers.h"
#include "ui/pages/framework/modal_dialog.h"

#include <algorithm>
#include <memory>

namespace papertest {
namespace {

// The test keeps its own GWatermarkFeature beside the dialog and never hands it over; both work on
// the same context. That is how a value chosen in a control can be read from `watermark_`, and how
// a face set on `watermark_` shows in the dialog after a refresh.
class WatermarkDialogTest : public PaperTest {
 public:
  // The window goes first because its dialog procedure uses `dialog_`; the dialog and the feature
  // follow while the context they were built on still exists.
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    dialog_.reset();
    watermark_.reset();
    PaperTest::TearDown();
  }
  // Chooses the watermark, starts editing it as "Edit..." does and opens the dialog.
  void Open(const char* current) {
    // The defaults must exist before one of them can be made current, and BeginEdit() comes after
    // SetCurrent() because it starts on the current watermark. Only then is the dialog created, so
    // its controls fill from the working copy.
    watermark_ = std::make_unique<GWatermarkFeature>(context_.get());
    watermark_->EnsureDefaults();
    watermark_->SetCurrent(RWCString(current));
    watermark_->BeginEdit();
    dialog_.reset(NewWatermarkDialog(*context_));
    MakeDialog(6000);  // makes the owner
    window_ = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(kWatermarkDialogId), owner_,
                                 &GModalDialog::ModalDlgProc, reinterpret_cast<LPARAM>(dialog_.get()));
    // A failure here leaves only this helper; the calling test runs on with a null window.
    ASSERT_NE(window_, nullptr);
  }
  void Command(int control, WORD code) {
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(WORD(control), code),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, control)));
  }
  // Setting the text moves no focus, so an edit control would never report EN_KILLFOCUS by itself;
  // the caller names the notification that should follow the text.
  void Enter(int control, const char16_t* text, WORD code) {
    SetDlgItemTextW(window_, control, text);
    Command(control, code);
  }
  // CB_SETCURSEL does not notify the parent, so the dialog learns of the choice through the
  // CBN_SELCHANGE sent here.
  void Choose(int control, LRESULT index) {
    SendDlgItemMessageW(window_, control, CB_SETCURSEL, WPARAM(index), 0);
    Command(control, CBN_SELCHANGE);
  }
  LRESULT IndexOf(int control, const char16_t* text) {
    return SendDlgItemMessageW(window_, control, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
  }
  std::u16string ListSelection() {
    LRESULT index = SendDlgItemMessageW(window_, kWatermarkListControl, LB_GETCURSEL, 0, 0);
    if (index < 0) return u"<none>";
    char16_t text[128] = {0};
    SendDlgItemMessageW(window_, kWatermarkListControl, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Changes the attribute in place when there is one, so that the key never occurs twice. The
  // tests call it before Open(), since the colour list is expected to match the capability the
  // dialog opens with.
  void SetColourCapability(int16_t value) {
    MPersistentObject* capabilities = context_->GetCapabilities();
    if (!context_->GetCapabilitiesCursor().Exists(keys::printer::kColorCapability)) {
      capabilities->AddChild(new GValueAttribute(value, keys::printer::kColorCapability));
      return;
    }
    DynCast<GValueAttribute>(capabilities->FindByKey(keys::printer::kColorCapability))->SetValue(value);
  }

  std::unique_ptr<GWatermarkFeature> watermark_;
  std::unique_ptr<GModalDialog> dialog_;
  HWND window_ = nullptr;
};

TEST_F(WatermarkDialogTest, TheListsHoldFontsShadingsStylesAndTheColoursThePrinterPrints) {
  for (int16_t colour : {int16_t(0), int16_t(1)}) {
    SCOPED_TRACE(colour);
    SetColourCapability(colour);
    Open("Draft");
    // Every TrueType family of the screen, with its character set as item data.
    HDC screen = GetDC(nullptr);
    std::vector<std::pair<std::u16string, LRESULT>> expected;
    // With no family named, the callback is given one font per family, and returning 1 keeps the
    // enumeration going. The vector travels through the LPARAM, as a lambda used as a plain
    // function pointer can capture nothing.
    EnumFontFamiliesW(
        screen, nullptr,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM out) -> INT {
          if (type & TRUETYPE_FONTTYPE)
            reinterpret_cast<std::vector<std::pair<std::u16string, LRESULT>>*>(out)->emplace_back(
                reinterpret_cast<const char16_t*>(font->lfFaceName), font->lfCharSet);
          return 1;
        },
        reinterpret_cast<LPARAM>(&expected));
    ReleaseDC(nullptr, screen);
    // Without this check, two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    // The list sorts its entries.
    std::vector<std::pair<std::u16string, LRESULT>> listed = Items(window_, kFontNameControl);
    // Both sides are sorted the same way, by name and then character set, so the comparison does
    // not depend on how the combo box collates.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ItemText(window_, kFontNameControl), u"Arial");

    std::vector<std::pair<std::u16string, LRESULT>> shadings = Items(window_, kShadingControl);
    const char16_t* shadingNames[] = {u"Lightest",    u"Very Light", u"Light",     u"Medium Light", u"Medium",
                                      u"Medium Dark", u"Dark",       u"Very Dark", u"Darkest"};
    // Asserted, not just expected, because the loop below indexes nine entries.
    ASSERT_EQ(shadings.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(shadings[i].first, shadingNames[i]);
    EXPECT_EQ(ItemText(window_, kShadingControl), u"Very Light") << "the default 224";

    std::vector<std::pair<std::u16string, LRESULT>> styles = Items(window_, kStyleControl);
    ASSERT_EQ(styles.size(), 4u);
    EXPECT_EQ(styles[3].first, u"Bold Italic");
    EXPECT_EQ(ItemText(window_, kStyleControl), u"Bold");

    std::vector<std::u16string> colours;
    for (const auto& item : Items(window_, kColourControl)) colours.push_back(item.first);
    if (colour == 1) {
      EXPECT_EQ(colours,
                (std::vector<std::u16string>{u"Gray", u"Red", u"Yellow", u"Green", u"Cyan", u"Blue", u"Magenta"}));
    } else {
      EXPECT_EQ(colours, (std::vector<std::u16string>{u"Gray"}));
    }
    EXPECT_EQ(ItemText(window_, kColourControl), u"Gray") << "224, 224, 224 shows as Gray";

    // Choices reach the working watermark; without colour a colour is never stored.
    Choose(kShadingControl, IndexOf(kShadingControl, u"Dark"));
    Choose(kStyleControl, IndexOf(kStyleControl, u"Italic"));
    // "Dark" is stored as 64 where the default "Very Light" is 224, so a smaller number means a
    // darker mark.
    EXPECT_EQ(watermark_->GetShading(), 64);
    EXPECT_EQ(watermark_->GetStyle(), 2);
    if (colour == 1) {
      Choose(kColourControl, IndexOf(kColourControl, u"Cyan"));
      EXPECT_EQ(watermark_->GetRed(), 0);
      EXPECT_EQ(watermark_->GetGreen(), 255);
      EXPECT_EQ(watermark_->GetBlue(), 255);
      // Choosing Gray stores 255, 255, 255, not the 224 of the untouched default, although both
      // are shown as Gray.
      Choose(kColourControl, IndexOf(kColourControl, u"Gray"));
      EXPECT_EQ(watermark_->GetRed(), 255);
      EXPECT_EQ(watermark_->GetGreen(), 255);
      EXPECT_EQ(watermark_->GetBlue(), 255);
    } else {
      // Gray is the only entry on such a printer; choosing it leaves the stored 224 alone.
      Choose(kColourControl, 0);
      EXPECT_EQ(watermark_->GetRed(), 224);
    }
    EXPECT_EQ(watermark_->GetEditState(), kEditExistingChanged);
    // The second pass opens another dialog, and Open() replaces the object this window's procedure
    // uses, so the window has to go first. Clearing the handle keeps TearDown() from destroying it
    // again.
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

TEST_F(WatermarkDialogTest, AMissingFaceFallsBackToArialThenTheFirstFont) {
  Open("SAMPLE");
  LRESULT arial = IndexOf(kFontNameControl, u"Arial");
  ASSERT_GE(arial, 0);

  // The unknown face is put straight into the working watermark; the refresh must then both show
  // Arial and write it back.
  watermark_->SetFace(RWCString("No Such Face"));
  dialog_->RefreshWrappers(1);
  EXPECT_EQ(ItemText(window_, kFontNameControl), u"Arial");
  EXPECT_EQ(watermark_->GetFace().std(), "Arial");

  // Removes Arial from the control itself. The refresh selects from the rows present and is
  // expected not to refill them, so the next fallback is the first row.
  SendDlgItemMessageW(window_, kFontNameControl, CB_DELETESTRING, WPARAM(arial), 0);
  char16_t first[64] = {0};
  // Read after the deletion, because taking Arial out may bring another font to the top.
  SendDlgItemMessageW(window_, kFontNameControl, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  LRESULT firstSet = SendDlgItemMessageW(window_, kFontNameControl, CB_GETITEMDATA, 0, 0);
  // Set again because the first fallback has replaced the missing face with Arial.
  watermark_->SetFace(RWCString("No Such Face"));
  dialog_->RefreshWrappers(1);
  EXPECT_EQ(ItemText(window_, kFontNameControl), first);
  EXPECT_EQ(watermarks::ToWide(watermark_->GetFace()).std(), std::u16string(first));
  EXPECT_EQ(watermark_->GetCharacterSet(), int16_t(firstSet));

  // An empty list leaves no face to choose: character set 1.
  SendDlgItemMessageW(window_, kFontNameControl, CB_RESETCONTENT, 0, 0);
  dialog_->RefreshWrappers(1);
  EXPECT_EQ(watermark_->GetCharacterSet(), 1);
}

TEST_F(WatermarkDialogTest, ColourSwatchesFillTheLeftQuarterFramedInBlack) {
  SetColourCapability(1);
  Open("Draft");
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made to match the screen, not `dc`: a new memory DC holds a monochrome bitmap, and one
  // compatible with it could not keep the colours probed below.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 24);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  struct Case {
    uint16_t colour;
    bool selected;
    COLORREF swatch;
  };
  // The item data and the colour that its swatch must have; one row is drawn selected to check the
  // highlight background as well.
  const Case cases[] = {
      {11083, false, RGB(255, 0, 0)}, {11087, true, RGB(0, 0, 255)}, {11067, false, RGB(127, 127, 127)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    DRAWITEMSTRUCT item{};
    item.CtlID = kColourControl;
    // The row stays 1 for all three cases and only the item data changes, so the swatch has to
    // come from the data and not from the row's number.
    item.itemID = 1;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.selected ? ODS_SELECTED : 0;
    item.hwndItem = GetDlgItem(window_, kColourControl);
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 120, 24};
    item.itemData = c.colour;
    SendMessageW(window_, WM_DRAWITEM, kColourControl, reinterpret_cast<LPARAM>(&item));
    // The quarter is 30 wide: swatch (2, 3)-(28, 21), its black frame one pixel outside.
    COLORREF background = GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    // The middle, then the first and last pixels inside the swatch: the right and bottom edges are
    // exclusive, so (27, 20) is still coloured while column 28 and row 21 belong to the frame.
    EXPECT_EQ(GetPixel(dc, 15, 12), c.swatch);
    EXPECT_EQ(GetPixel(dc, 2, 3), c.swatch);
    EXPECT_EQ(GetPixel(dc, 27, 20), c.swatch);
    EXPECT_EQ(GetPixel(dc, 1, 12), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 28, 12), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 21), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), background);
    EXPECT_EQ(GetPixel(dc, 29, 12), background);
    EXPECT_EQ(GetPixel(dc, 119, 23), background);
    // The name is written right of the swatch, an eighth of the width on.
    int text = 0;
    // The text starts at 28 + 120 / 8 = 43. Pixels that differ from the background are only
    // counted, since the exact glyphs depend on the font; the gap from 29 to 42 must stay empty.
    for (int x = 43; x < 120; ++x) {
      for (int y = 0; y < 24; ++y) text += GetPixel(dc, x, y) != background ? 1 : 0;
    }
    EXPECT_GT(text, 0);
    for (int x = 29; x < 43; ++x) EXPECT_EQ(GetPixel(dc, x, 12), background) << x;
  }
  // The first bitmap is put back before deleting, because a bitmap still selected into a device
  // context cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(WatermarkDialogTest, SizesOutsideTheRangeAreIgnoredAndStepsStayInside) {
  Open("Confidential");
  EXPECT_EQ(ItemText(window_, kSizeEditControl), u"90");
  struct Case {
    const char16_t* typed;
    int16_t size;
  };
  // The model's range 391 is 8 to 300.
  for (const Case& c :
       {Case{u"120", 120}, Case{u"400", 120}, Case{u"7", 120}, Case{u"8", 8}, Case{u"x", 8}, Case{u"300", 300}}) {
    // The entries build on one another: a rejected one leaves the size of the one before. 400 and
    // 7 keep 120, "x" keeps 8, while the limits 8 and 300 are themselves accepted.
    Enter(kSizeEditControl, c.typed, EN_KILLFOCUS);
    EXPECT_EQ(watermark_->GetSize(), c.size);
  }
  EXPECT_EQ(ItemText(window_, kSizeEditControl), u"300") << "redisplayed";
  // Position 0 and a step of 1: the dialog is to add the step to the watermark's own size and
  // ignore the position. 300 + 1 stops at 300, and the step of -1 that follows gives 299.
  NMUPDOWN up{NMHDR{GetDlgItem(window_, kSizeUpDownControl), UINT_PTR(kSizeUpDownControl), UDN_DELTAPOS}, 0, 1};
  SendMessageW(window_, WM_NOTIFY, kSizeUpDownControl, reinterpret_cast<LPARAM>(&up));
  EXPECT_EQ(watermark_->GetSize(), 300) << "clamped at the top";
  NMUPDOWN down = up;
  down.iDelta = -1;
  SendMessageW(window_, WM_NOTIFY, kSizeUpDownControl, reinterpret_cast<LPARAM>(&down));
  EXPECT_EQ(watermark_->GetSize(), 299);
  // The scroll message is the other way in which the arrows report; a line down takes one off
  // again, from 299 to 298.
  SendMessageW(window_, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0),
               reinterpret_cast<LPARAM>(GetDlgItem(window_, kSizeUpDownControl)));
  EXPECT_EQ(watermark_->GetSize(), 298);
  EXPECT_EQ(ItemText(window_, kSizeEditControl), u"298");
}

TEST_F(WatermarkDialogTest, AnglesAreClampedAndDiagonalFollowsThePage) {
  Open("Draft");
  EXPECT_EQ(IsDlgButtonChecked(window_, kDiagonalControl), BST_CHECKED);
  // Letter upright: arctan(11 / 8.5) is 52.3 degrees.
  EXPECT_EQ(ItemText(window_, kAngleEditControl), u"52");
  // The angle can be typed only in custom mode; in diagonal mode the field just shows the computed
  // value.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kAngleEditControl)));

  Command(kCustomAngleControl, BN_CLICKED);
  EXPECT_EQ(watermark_->GetAngleMode(), kAngleCustom);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kAngleEditControl)));
  struct Case {
    const char16_t* typed;
    int16_t angle;
  };
  // Unlike a size, an angle out of range is pulled to the nearest limit: 500 becomes 360 and -20
  // becomes 0. The last entry leaves 90 for the check of the arrows' position.
  for (const Case& c : {Case{u"45", 45}, Case{u"500", 360}, Case{u"-20", 0}, Case{u"abc", 0}, Case{u"90", 90}}) {
    Enter(kAngleEditControl, c.typed, EN_KILLFOCUS);
    EXPECT_EQ(watermark_->GetAngle(), c.angle);
    EXPECT_EQ(watermark_->GetAngleMode(), kAngleCustom);
  }
  // UDM_GETPOS reports an error in the high word, so comparing the whole result with 90 also rules
  // one out.
  EXPECT_EQ(SendDlgItemMessageW(window_, kAngleUpDownControl, UDM_GETPOS, 0, 0), 90);
  // Here the new angle comes with the message, in the high word, and is taken as it stands, where
  // the size above moved by steps.
  SendMessageW(window_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120),
               reinterpret_cast<LPARAM>(GetDlgItem(window_, kAngleUpDownControl)));
  EXPECT_EQ(watermark_->GetAngle(), 120);

  Command(kHorizontalControl, BN_CLICKED);
  EXPECT_EQ(watermark_->GetAngleMode(), kAngleHorizontal);
  EXPECT_EQ(watermark_->GetAngle(), 0);
  EXPECT_EQ(ItemText(window_, kAngleEditControl), u"0");

  // Only the setting changes here; the angle is worked out anew when Diagonal is clicked. The
  // turned page gives 37.7 degrees, stored as 37, so the fraction is cut off and not rounded.
  Set(keys::document::kOrientation, 90);
  Command(kDiagonalControl, BN_CLICKED);
  EXPECT_EQ(watermark_->GetAngleMode(), kAngleDiagonal);
  EXPECT_EQ(watermark_->GetAngle(), 37) << "arctan(8.5 / 11) turned";
}

TEST_F(WatermarkDialogTest, KeysMoveThroughTheListAndATypedMessageRenames) {
  // An empty current name stands for no watermark and is shown as the entry " (none)".
  Open("");
  EXPECT_EQ(ListSelection(), u" (none)");
  EXPECT_EQ(ItemText(window_, kWatermarkMessageControl), u" (none)");
  HWND list = GetDlgItem(window_, kWatermarkListControl);
  struct Key {
    WPARAM key;
    const char16_t* selected;
    const char* current;
  };
  // The keys are pressed in turn, each from the row the last one reached. Down wraps from "Draft",
  // the last row, to " (none)", while up on the first row stays there.
  const Key keys[] = {{VK_DOWN, u"Confidential", "Confidential"},
                      {VK_DOWN, u"SAMPLE", "SAMPLE"},
                      {VK_DOWN, u"Draft", "Draft"},
                      {VK_DOWN, u" (none)", ""},
                      {VK_UP, u" (none)", ""},
                      {VK_DOWN, u"Confidential", "Confidential"},
                      {VK_UP, u" (none)", ""}};
  for (const Key& k : keys) {
    // A list box that wants keyboard input sends this message to its owner, the dialog, which
    // moves the selection. The caret position in the high word is always 0 here, so the move must
    // start from the selected row.
    SendMessageW(window_, WM_VKEYTOITEM, MAKEWPARAM(WORD(k.key), 0), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(ListSelection(), k.selected);
    EXPECT_EQ(watermarks::CurrentName(context_.get()).std(), k.current);
    EXPECT_EQ(ItemText(window_, kWatermarkMessageControl), k.selected);
  }
  // No selection: up takes the last entry, down the second.
  SendDlgItemMessageW(window_, kWatermarkListControl, LB_SETCURSEL, WPARAM(-1), 0);
  SendMessageW(window_, WM_VKEYTOITEM, MAKEWPARAM(WORD(VK_DOWN), 0), reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(ListSelection(), u"Confidential");
  SendDlgItemMessageW(window_, kWatermarkListControl, LB_SETCURSEL, WPARAM(-1), 0);
  SendMessageW(window_, WM_VKEYTOITEM, MAKEWPARAM(WORD(VK_UP), 0), reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(ListSelection(), u"Draft");

  // "Draft" is current after the last key. Typing renames the working copy and its row in the list
  // at once, but the stored watermark waits for the commit below.
  Enter(kWatermarkMessageControl, u"Rough Draft", EN_CHANGE);
  EXPECT_EQ(watermark_->GetEditState(), kEditExistingChanged);
  EXPECT_EQ(watermark_->GetName().std(), "Rough Draft");
  EXPECT_EQ(ListSelection(), u"Rough Draft");
  // The whole text has to match, so "Rough Draft" does not count as a hit for "Draft".
  EXPECT_EQ(SendDlgItemMessageW(window_, kWatermarkListControl, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"Draft")),
            LB_ERR)
      << "the changed watermark shows under its working name only";
  // Choosing another entry commits the renamed one first.
  SendDlgItemMessageW(window_, kWatermarkListControl, LB_SETCURSEL, 1, 0);
  Command(kWatermarkListControl, LBN_SELCHANGE);
  EXPECT_EQ(watermarks::CurrentName(context_.get()).std(), "Confidential");
  // After the commit the new name is found and the old one is not: the watermark was renamed, not
  // copied.
  EXPECT_NE(watermarks::FindItem(context_.get(), RWCString("Rough Draft")), nullptr);
  EXPECT_EQ(watermarks::FindItem(context_.get(), RWCString("Draft")), nullptr);
}

}  // namespace
}  // namespace papertest
