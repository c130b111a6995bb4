// The owner-drawn tab strip (measures, selection, pixel probes of a drawn row) and the
// name-entry dialog run modally from a resource module of the test's own.
#include "ui/pages/framework/get_string_dialog.h"
#include "ui/pages/framework/tab_strip.h"
#include "ui/pages/framework/ui_resources.h"

#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/window_fixture.h"

#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {

// Exercises the tab strip on an owner-drawn button and runs the name-entry dialog modally. The
// strip tests compare widths and heights with text measured here, move the selection through steps
// and removals, and read pixels back after a hand-built draw request. The dialog tests first write
// a small resource module to a temporary folder, register that folder and load the module, so the
// template can be found when the dialog runs. Run does not return until the dialog ends, so an
// idle callback registered beforehand plays the user.
constexpr INT kStrip = 2100;
// Fills the button before drawing, so a probe that reads this colour shows the strip left that
// pixel alone.
constexpr COLORREF kGround = RGB(10, 20, 30);

// Measures on the screen DC in the default GUI font. The expected widths hold only while the strip
// measures with the same font, so a font change in the strip has to be made here and in HeightOf
// too.
LONG ExtentOf(const std::u16string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// Takes the same steps as ExtentOf but returns cy, which for one line of text depends on the font
// and not on the letters.
LONG HeightOf(const std::u16string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

class TabStripTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The button is created before Init, which gets only the dialog and the control id. From 10 to
    // 250 and from 10 to 50 it is 240 by 40, the area the drawing test fills.
    strip_ = Control(u"BUTTON", BS_OWNERDRAW, kStrip, RECT{10, 10, 250, 50});
    tabs_.Init(dialog, kStrip);
  }
  HWND strip_ = nullptr;
  GTabStrip tabs_;
};

TEST_F(TabStripTest, TabsAreMeasuredAndAtMostFive) {
  const std::u16string longName = u"Other Pages";
  EXPECT_EQ(tabs_.AddTab(longName), 0);
  EXPECT_EQ(tabs_.AddTab(u"A"), 1);
  // The padding is the extent of four spaces, added to that of the text; the minimum width applies
  // only when this sum is smaller.
  EXPECT_EQ(tabs_.GetTabWidth(0), ExtentOf(longName) + ExtentOf(u"    "));
  EXPECT_EQ(tabs_.GetTabWidth(1), kMinTabWidth) << "a narrow text still makes a tab of 42";
  // Integer arithmetic: a text height of 13 gives 13 * 3 / 2 + 2 = 19 + 2 = 21.
  EXPECT_EQ(tabs_.GetTabHeight(), HeightOf(u"Ag") * 3 / 2 + 2);
  // Two tabs exist already, so these three fill the strip to its limit of five.
  for (const char16_t* text : {u"Three", u"Four", u"Five"}) tabs_.AddTab(text);
  // At the limit AddTab answers 4, the index of the last tab present, and the count stays at five.
  EXPECT_EQ(tabs_.AddTab(u"Six"), 4) << "a sixth tab is ignored";
  EXPECT_EQ(tabs_.GetCount(), 5);

  tabs_.SetTabText(1, longName);
  EXPECT_EQ(tabs_.GetTabWidth(1), tabs_.GetTabWidth(0)) << "a new text is measured again";
}

TEST_F(TabStripTest, SelectionMovesAndFollowsRemovals) {
  for (const char16_t* text : {u"First", u"Other", u"Back"}) tabs_.AddTab(text);
  tabs_.Previous();
  EXPECT_EQ(tabs_.GetSelection(), 0) << "no tab before the first";
  // Three steps in a strip of three: 0 to 1, 1 to 2, and the third stays at 2.
  tabs_.Next();
  tabs_.Next();
  tabs_.Next();
  EXPECT_EQ(tabs_.GetSelection(), 2) << "no tab after the last";
  tabs_.RemoveTab(2);
  EXPECT_EQ(tabs_.GetSelection(), 0) << "removing the selected tab selects tab 0";
  EXPECT_EQ(tabs_.GetCount(), 2);

  // The strip is First, Other, Back again. Removing index 0 while index 2 is selected must lower
  // the selection to 1, so that Back stays selected.
  tabs_.AddTab(u"Back");
  tabs_.Select(2);
  tabs_.RemoveTab(0);
  EXPECT_EQ(tabs_.GetSelection(), 1) << "the selection stays on its tab, which moved down";
  // Only indices 0 and 1 are left, so 7 is out of range and the selection does not move.
  tabs_.Select(7);
  EXPECT_EQ(tabs_.GetSelection(), 1);

  // The pointer over the second tab selects it.
  tabs_.Select(0);
  RECT second = tabs_.GetTabRect(1);
  // Five pixels inside the tab's top left corner. The rectangle is in the button's client
  // coordinates while the cursor position is in screen coordinates, hence the conversion below.
  POINT point{second.left + 5, second.top + 5};
  ClientToScreen(strip_, &point);
  UserHostSetCursorPos(point);
  EXPECT_EQ(tabs_.HitTest(), 1);
}

TEST_F(TabStripTest, DrawnRowShowsEdgesAndFaces) {
  tabs_.AddTab(u"First");
  tabs_.AddTab(u"Second");
  tabs_.Select(1);
  HDC dc = GetDC(strip_);
  HBRUSH ground = CreateSolidBrush(kGround);
  RECT all{0, 0, 240, 40};
  FillRect(dc, &all, ground);
  DeleteObject(ground);
  // Filled in by hand as WM_DRAWITEM would deliver it, so that DrawItem can be called directly on
  // the prepared background.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = kStrip;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = strip_;
  item.hDC = dc;
  item.rcItem = all;
  tabs_.DrawItem(item, 1);

  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const LONG height = tabs_.GetTabHeight();
  const LONG w0 = tabs_.GetTabWidth(0);
  const LONG w1 = tabs_.GetTabWidth(1);
  // The selected tab: from w0 to w0 + w1 + 4, from the top.
  const LONG left = w0, right = w0 + w1 + 4, mid = height / 2;
  // With w0 = 42 and w1 = 50 the selected tab covers x = 42 to 95: black at 95, shadow at 94, face
  // at 92, and background again at 97. The unselected tab begins two pixels lower, so at x = 10
  // row 1 is still background and row 2 is the highlight.
  struct Probe {
    const char* what;
    LONG x, y;
    COLORREF colour;
  } probes[] = {
      {"selected left edge", left, mid, highlight},
      {"selected top edge", left + 10, 0, highlight},
      {"selected cut corner: face, no edge", left, 0, face},
      {"selected shadow edge", right - 2, mid, shadow},
      {"selected black edge", right - 1, mid, RGB(0, 0, 0)},
      {"selected face", right - 4, height - 2, face},
      {"right of the row", right + 1, mid, kGround},
      {"unselected tab starts 2 down", 10, 1, kGround},
      {"unselected top edge", 10, 2, highlight},
      {"unselected bottom line", 10, height - 1, highlight},
      {"unselected face", 3, height - 3, face},
      {"below the row", 10, height + 1, kGround},
  };
  for (const Probe& p : probes) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.what;
  ReleaseDC(strip_, dc);
}

class GetStringDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ResourceBundle bundle;
    // The only string in the module; the second dialog test asks for an id that is not here.
    bundle.strings[7001] = u"Name of the Quick Set:";
    DialogTemplate form;
    form.cx = 200;
    form.cy = 80;
    form.style = WS_POPUP | WS_CAPTION;
    form.title = u"Quick Sets";
    auto add = [&form](int32_t id, const char16_t* cls, const char16_t* text, SHORT y) {
      DialogControl control;
      control.id = id;
      control.className = cls;
      control.text = text;
      control.style = WS_CHILD | WS_VISIBLE;
      control.x = 5;
      control.y = y;
      control.cx = 150;
      control.cy = 12;
      form.controls.push_back(control);
    };
    add(kGetStringPromptId, u"STATIC", u"", 5);
    add(kGetStringEditId, u"EDIT", u"", 20);
    add(IDOK, u"BUTTON", u"OK", 40);
    add(IDCANCEL, u"BUTTON", u"Cancel", 55);
    // The template is stored by assignment, so every add call has to come before this line to be
    // part of the bundle.
    bundle.dialogs[kGetStringDialogId] = form;
    std::vector<uint8_t> bytes = EncodeBundle(bundle);
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before the module is loaded from it.
    std::ofstream(dir_.File("NAMETEST.DLL"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Win32HostAddModuleFolder(dir_.Path());
    // A fatal failure in SetUp keeps the test body from running, so no dialog is tried without its
    // template.
    ASSERT_EQ(LoadResourceModule(u"NAMETEST.DLL"), 1);
  }
  // The module is released here, before the member dir_ is destroyed along with the fixture.
  void TearDown() override {
    FreeResourceModule();
    WindowTest::TearDown();
  }
  TempDir dir_;
};

TEST_F(GetStringDialogTest, OkWaitsForANameAndCancelKeepsTheText) {
  // Each flag starts at the opposite of what is expected, so a callback that never ran fails the
  // test.
  struct Seen {
    std::u16string prompt;
    bool okAtStart = true;
    bool okForSpaces = true;
    bool okForName = false;
  } seen;
  UserHostOnModalIdle([&seen](HWND running) {
    char16_t prompt[64] = {};
    GetDlgItemTextW(running, kGetStringPromptId, prompt, 64);
    seen.prompt = prompt;
    HWND ok = GetDlgItem(running, IDOK);
    seen.okAtStart = IsWindowEnabled(ok) != FALSE;
    // The button is read straight after each text change, so the dialog must update OK while the
    // text is being set and not at some later idle.
    SetDlgItemTextW(running, kGetStringEditId, u"    ");
    seen.okForSpaces = IsWindowEnabled(ok) != FALSE;
    // The leading spaces do not keep OK disabled, and they come back untrimmed in GetText.
    SetDlgItemTextW(running, kGetStringEditId, u"  Draft");
    seen.okForName = IsWindowEnabled(ok) != FALSE;
    SendMessageW(GetDlgItem(running, IDCANCEL), BM_CLICK, 0, 0);
    return true;
  });
  GGetStringDialog name(dialog, 7001);
  EXPECT_EQ(name.Run(), IDCANCEL);
  EXPECT_EQ(seen.prompt, u"Name of the Quick Set:");
  EXPECT_FALSE(seen.okAtStart);
  EXPECT_FALSE(seen.okForSpaces) << "a name of spaces only";
  EXPECT_TRUE(seen.okForName);
  EXPECT_EQ(name.GetText().std(), u"  Draft") << "the text comes back on Cancel too";
}

TEST_F(GetStringDialogTest, OkHandsBackTheName) {
  UserHostOnModalIdle([](HWND running) {
    SetDlgItemTextW(running, kGetStringEditId, u"Duplex draft");
    SendMessageW(GetDlgItem(running, IDOK), BM_CLICK, 0, 0);
    return true;
  });
  // The module has no string 9999; the dialog must still open, accept the name and return IDOK.
  GGetStringDialog name(dialog, 9999);
  EXPECT_EQ(name.Run(), IDOK);
  EXPECT_EQ(name.GetText().std(), u"Duplex draft");
}

}  // namespace
