// The painter: a dialog built in dialog units is drawn into its bitmap, and pixel probes at
// coordinates computed from the dialog units and the base units (6 and 13 pixels) find each
// control's frame, mark, text and fill where the units put them; the picture goes to a PNG
// file and reads back the same.
#include "tests/support/temp_dir.h"
#include "tests/win32/window_fixture.h"

namespace {

using WindowPainterTest = WindowTest;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Dialog units to pixels by hand: 6 / 4 across, 13 / 8 down, rounded.
LONG Across(LONG units) { return (units * 6 + 2) / 4; }
LONG Down(LONG units) { return (units * 13 + 4) / 8; }

// Places a control at a rectangle in dialog units, as a dialog made from a template does.
HWND Place(HWND dialog, const char16_t* className, DWORD style, INT id, RECT units, const char16_t* text) {
  HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 1, 1, dialog,
                                 reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
  RECT r{units.left, units.top, units.left + units.right, units.top + units.bottom};
  MapDialogRect(dialog, &r);
  MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  return control;
}

// The owner-drawn picture fills its item rectangle red through the DC it is given.
INT_PTR DrawingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(item->hDC, &item->rcItem, red);
    DeleteObject(red);
  }
  return RecordingDialogProc(dialog, message, wParam, lParam);
}

// Reads the bitmap's pixels through a memory DC.
class Probe {
 public:
  explicit Probe(HBITMAP bitmap) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, bitmap)) {}
  ~Probe() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  COLORREF At(LONG x, LONG y) const { return GetPixel(dc, x, y); }
  // How many pixels of the rectangle have the colour.
  int Count(const RECT& r, COLORREF color) const {
    int count = 0;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) count += At(x, y) == color;
    }
    return count;
  }

 private:
  HDC dc;
  HGDIOBJ old;
};

TEST_F(WindowPainterTest, EachControlLandsInsideTheRectangleItsDialogUnitsGive) {
  SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(&DrawingDialogProc));
  HWND edit = Place(dialog, u"Edit", 0, 1021, RECT{10, 10, 50, 14}, u"12");
  HWND check = Place(dialog, u"Button", BS_AUTOCHECKBOX, 1033, RECT{10, 30, 80, 10}, u"Rotated");
  Place(dialog, u"Static", 0, 1024, RECT{10, 45, 40, 10}, u"Copies");
  Place(dialog, u"Static", WS_DISABLED, 1023, RECT{60, 45, 40, 10}, u"Copy");
  HWND hidden = Place(dialog, u"Edit", 0, 1025, RECT{110, 10, 50, 14}, u"hidden");
  HWND logo = Place(dialog, u"Button", BS_OWNERDRAW, 11525, RECT{10, 100, 30, 20}, u"");
  HWND list = Place(dialog, u"ListBox", 0, 7109, RECT{110, 40, 80, 40}, u"");
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Courier"));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Times"));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  ShowWindow(hidden, SW_HIDE);
  ASSERT_TRUE(edit && check && logo && list);
  Notes().clear();

  ASSERT_TRUE(UserHostPaintWindow(edit));
  HBITMAP picture = UserHostWindowBitmap(dialog);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(UserHostWindowBitmap(edit), nullptr);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  Probe probe(picture);

  // The edit: a black frame exactly on its rectangle, white inside, its text in black.
  const RECT editRect{Across(10), Down(10), Across(60), Down(24)};
  const LONG middle = (editRect.top + editRect.bottom) / 2;
  EXPECT_EQ(probe.At(editRect.left, middle), kBlack);
  EXPECT_EQ(probe.At(editRect.right - 1, middle), kBlack);
  EXPECT_EQ(probe.At(editRect.left - 1, middle), face);
  EXPECT_EQ(probe.At(editRect.right, middle), face);
  EXPECT_EQ(probe.At(editRect.right - 3, middle), kWhite);
  EXPECT_GT(probe.Count(RECT{editRect.left + 2, editRect.top + 2, editRect.left + 20, editRect.bottom - 2}, kBlack), 5);

  // The check box: its 13-pixel box centred in its height, the mark inside it.
  const LONG checkTop = Down(30), checkHeight = Down(40) - Down(30);
  const LONG boxTop = checkTop + (checkHeight - 13) / 2;
  EXPECT_EQ(probe.At(Across(10), boxTop + 6), kBlack);       // the box's left edge
  EXPECT_EQ(probe.At(Across(10) + 1, boxTop + 1), kWhite);   // inside the box, outside the mark
  EXPECT_EQ(probe.At(Across(10) + 6, boxTop + 6), kBlack);   // the mark
  EXPECT_EQ(probe.At(Across(10) + 12, boxTop + 6), kBlack);  // the box's right edge

  // Texts: black ink for an enabled label, only grey for a disabled one.
  const RECT copies{Across(10), Down(45), Across(50), Down(55)};
  const RECT copy{Across(60), Down(45), Across(100), Down(55)};
  EXPECT_GT(probe.Count(copies, kBlack), 10);
  EXPECT_EQ(probe.Count(copy, kBlack), 0);
  EXPECT_GT(probe.Count(copy, GetSysColor(COLOR_GRAYTEXT)), 5);

  // A hidden control is left out: its rectangle keeps the dialog's face.
  const RECT hiddenRect{Across(110), Down(10), Across(160), Down(24)};
  EXPECT_EQ(probe.Count(hiddenRect, face), (hiddenRect.right - hiddenRect.left) * (hiddenRect.bottom - hiddenRect.top));

  // The owner-drawn button was drawn by its parent, inside its rectangle only.
  const RECT logoRect{Across(10), Down(100), Across(40), Down(120)};
  EXPECT_EQ(probe.Count(logoRect, kRed), (logoRect.right - logoRect.left) * (logoRect.bottom - logoRect.top));
  EXPECT_EQ(probe.At(logoRect.right, logoRect.top), face);
  EXPECT_EQ(probe.At(logoRect.left, logoRect.bottom), face);
  // Drawn for the WM_PAINT it waited for since it was made, then for the picture.
  ASSERT_EQ(Notes().size(), 2u);
  EXPECT_EQ(Notes()[0], (Note{WM_DRAWITEM, 11525, int(ODA_DRAWENTIRE), 0}));
  EXPECT_EQ(Notes()[1], Notes()[0]);

  // The list box: its second item's row in the highlight colour.
  const LONG listLeft = Across(110), listTop = Down(40);
  EXPECT_EQ(probe.At(listLeft + 1, listTop + 1 + 13 + 6), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(probe.At(listLeft + 1, listTop + 1 + 6), kWhite);

  // The picture goes to a PNG file and comes back pixel for pixel at the probes.
  TempDir dir;
  std::string path = dir.File("dialog.png");
  ASSERT_TRUE(SaveBitmapPng(picture, path.c_str()));
  HBITMAP back = LoadBitmapPng(path.c_str());
  ASSERT_NE(back, nullptr);
  {
    Probe reread(back);
    EXPECT_EQ(reread.At(editRect.left, middle), kBlack);
    EXPECT_EQ(reread.At(Across(10) + 6, boxTop + 6), kBlack);
    EXPECT_EQ(reread.At(logoRect.left + 1, logoRect.top + 1), kRed);
  }
  DeleteObject(back);
}

TEST_F(WindowPainterTest, ControlsDrawTheirState) {
  HWND button = Place(dialog, u"Button", BS_DEFPUSHBUTTON, IDOK, RECT{10, 10, 50, 14}, u"OK");
  HWND radio = Place(dialog, u"Button", BS_AUTORADIOBUTTON, 1031, RECT{10, 30, 60, 10}, u"Portrait");
  HWND combo = Place(dialog, u"ComboBox", CBS_DROPDOWNLIST, 2015, RECT{10, 50, 80, 12}, u"");
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
  ASSERT_TRUE(button && radio && combo);
  ASSERT_TRUE(UserHostPaintWindow(dialog));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  {
    Probe probe(UserHostWindowBitmap(dialog));
    // A default push button has a frame two pixels deep.
    EXPECT_EQ(probe.At(Across(10), Down(17)), kBlack);
    EXPECT_EQ(probe.At(Across(10) + 1, Down(17)), kBlack);
    EXPECT_EQ(probe.At(Across(10) + 2, Down(17)), face);
    // An unchecked radio button has an empty box; the empty drop list shows no text.
    LONG boxTop = Down(30) + (Down(40) - Down(30) - 13) / 2;
    EXPECT_EQ(probe.At(Across(10) + 6, boxTop + 6), kWhite);
    EXPECT_EQ(probe.Count(RECT{Across(10) + 2, Down(50) + 2, Across(50), Down(62) - 2}, kBlack), 0);
  }
  SendMessageW(radio, BM_CLICK, 0, 0);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  ASSERT_TRUE(UserHostPaintWindow(dialog));
  Probe probe(UserHostWindowBitmap(dialog));
  LONG boxTop = Down(30) + (Down(40) - Down(30) - 13) / 2;
  EXPECT_EQ(probe.At(Across(10) + 6, boxTop + 6), kBlack);
  EXPECT_GT(probe.Count(RECT{Across(10) + 2, Down(50) + 2, Across(50), Down(62) - 2}, kBlack), 10);
  // The radio button's box is round: its four corners are the dialog's, its rim black at the
  // middle of each side, white between rim and dot.
  const LONG left = Across(10);
  for (POINT corner :
       {POINT{left, boxTop}, POINT{left + 12, boxTop}, POINT{left, boxTop + 12}, POINT{left + 12, boxTop + 12}}) {
    EXPECT_EQ(probe.At(corner.x, corner.y), face) << corner.x << "," << corner.y;
  }
  for (POINT rim :
       {POINT{left + 6, boxTop}, POINT{left, boxTop + 6}, POINT{left + 12, boxTop + 6}, POINT{left + 6, boxTop + 12}}) {
    EXPECT_EQ(probe.At(rim.x, rim.y), kBlack) << rim.x << "," << rim.y;
  }
  EXPECT_EQ(probe.At(left + 2, boxTop + 6), kWhite);
}

// A static of the left, centred or right kind breaks its text into lines that fit, at spaces
// and at line breaks; a no-wrap static keeps one line, cut by its edge.
TEST_F(WindowPainterTest, StaticsWrapTheirTextIntoLines) {
  const std::u16string text = u"one two three four five six seven eight nine ten";
  HWND wrapping = Place(dialog, u"Static", SS_LEFT, 7308, RECT{10, 10, 60, 40}, text.c_str());
  constexpr DWORD kLeftNoWordWrap = 0xC;  // SS_LEFTNOWORDWRAP
  HWND single = Place(dialog, u"Static", kLeftNoWordWrap, 7309, RECT{80, 10, 60, 40}, text.c_str());
  HWND broken = Place(dialog, u"Static", SS_CENTER, 7310, RECT{150, 10, 60, 40}, u"first\nsecond");
  ASSERT_TRUE(wrapping && single && broken);
  ASSERT_TRUE(UserHostPaintWindow(dialog));
  Probe probe(UserHostWindowBitmap(dialog));
  auto inkOfLine = [&](LONG x, LONG line) {
    return probe.Count(RECT{Across(x), Down(10) + 13 * line + 1, Across(x + 60), Down(10) + 13 * line + 12}, kBlack);
  };
  EXPECT_GT(inkOfLine(10, 0), 10);
  EXPECT_GT(inkOfLine(10, 1), 10) << "the words go on on a second line";
  EXPECT_GT(inkOfLine(80, 0), 10);
  EXPECT_EQ(inkOfLine(80, 1), 0) << "no wrap";
  EXPECT_GT(inkOfLine(150, 1), 10) << "a line break starts a line";
}

// The cut-text finder names a one-line label only when it is wider than the room the painter
// gives it: each control is made exactly as wide as its label needs, then a pixel narrower.  A
// static with room for two lines wraps instead; hidden and owner-drawn controls are not looked at.
TEST_F(WindowPainterTest, CutTextsAreTheOneLineLabelsWiderThanTheirRoom) {
  const std::u16string label = u"Sparnix (Save Toner)";
  HDC dc = GetDC(dialog);
  SIZE extent{0, 0};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, label.data(), INT(label.size()), &extent));
  ReleaseDC(dialog, dc);
  const struct {
    const char16_t* className;
    DWORD style;
    LONG margin;  // pixels beside the label: frame, box and gap, or indent
  } kinds[] = {{u"Static", SS_LEFT, 0},          {u"Static", 0xC, 0},  // word-wrapping, and SS_LEFTNOWORDWRAP
               {u"Button", BS_AUTOCHECKBOX, 17}, {u"Button", BS_AUTORADIOBUTTON, 17},
               {u"Button", BS_PUSHBUTTON, 4},    {u"Button", BS_GROUPBOX, 12}};
  INT id = 100;
  for (const auto& kind : kinds) {
    for (LONG less : {0, 1}) {
      SCOPED_TRACE(std::to_string(id));
      HWND control = CreateWindowExW(0, kind.className, u"&Sparnix (Save Toner)", WS_CHILD | WS_VISIBLE | kind.style, 0,
                                     0, extent.cx + kind.margin - less, 13, dialog,
                                     reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
      ASSERT_NE(control, nullptr);
      const std::vector<CutTextRecord> cut = UserHostCutTexts(dialog);
      if (less == 0) {
        EXPECT_TRUE(cut.empty());
      } else {
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0].window, control);
        EXPECT_EQ(cut[0].id, id);
        EXPECT_TRUE(cut[0].text == label);
        EXPECT_EQ(cut[0].needed, extent.cx);
        EXPECT_EQ(cut[0].room, extent.cx - 1);
      }
      DestroyWindow(control);
      ++id;
    }
  }
  HWND twoLines = CreateWindowExW(0, u"Static", label.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 20, 40, dialog,
                                  nullptr, nullptr, nullptr);
  HWND hidden = CreateWindowExW(0, u"Button", label.c_str(), WS_CHILD | BS_PUSHBUTTON, 0, 0, 20, 13, dialog, nullptr,
                                nullptr, nullptr);
  HWND drawn = CreateWindowExW(0, u"Button", label.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 20, 13, dialog,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(twoLines && hidden && drawn);
  EXPECT_TRUE(UserHostCutTexts(dialog).empty());
}

// A path too wide for its SS_PATHELLIPSIS static loses characters from its middle: the start
// that fits, "...", and the last part whole.  Each case's room is the width of the text it
// expects, so the expectation holds whatever the font's metrics.
TEST_F(WindowPainterTest, PathsAreCompactedInTheirMiddle) {
  HDC dc = GetDC(dialog);
  auto width = [dc](const std::u16string& text) {
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.data(), INT(text.size()), &extent);
    return extent.cx;
  };
  const struct {
    std::u16string path;
    std::u16string shown;
  } cases[] = {
      {u"/home/anna/some folder/fonts", u"/home.../fonts"},
      {u"C:\\Program Files\\Corvane\\Fonts\\dimm", u"C:\\Pro...\\dimm"},
      {u"/home/ab/c\\last part", u"/ho...\\last part"},  // the last separator, of either kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    const LONG room = width(c.shown);
    EXPECT_EQ(UserHostCompactPath(dc, c.path, room), c.shown);
    EXPECT_EQ(UserHostCompactPath(dc, c.path, room + 1), c.shown) << "a pixel more holds no more";
    EXPECT_EQ(UserHostCompactPath(dc, c.path, width(c.path)), c.path) << "a path that fits stays whole";
  }
  // A last part wider than the room still shows whole after "..."; a text without a separator
  // is all last part, and stays as it is.
  EXPECT_EQ(UserHostCompactPath(dc, u"/a/quite a long name", 10), u".../quite a long name");
  EXPECT_EQ(UserHostCompactPath(dc, u"no separator at all", 10), u"no separator at all");
  ReleaseDC(dialog, dc);
}

// A path of 200 characters in a static as wide as the font DIMM's location (170 units): painted
// compacted (pixel for pixel what a plain one-line static shows of the compacted text, which
// keeps the start and the last part), and not named cut; without the style the same path is cut.
TEST_F(WindowPainterTest, ALongPathFitsItsStaticWithAnEllipsisInItsMiddle) {
  std::u16string path = u"/home/jürgen/R&D clone test ü/";
  while (path.size() < 195) path += u"folder with a long name/";
  path.resize(195);
  path += u"/dimm";
  ASSERT_EQ(path.size(), 200u);
  constexpr DWORD kLeftNoWordWrap = 0xC;  // SS_LEFTNOWORDWRAP
  HWND compacted = Place(dialog, u"Static", SS_PATHELLIPSIS | SS_NOPREFIX, 7205, RECT{7, 10, 170, 12}, path.c_str());
  ASSERT_NE(compacted, nullptr);
  EXPECT_TRUE(UserHostCutTexts(dialog).empty());

  HDC dc = GetDC(compacted);
  RECT client{0, 0, 0, 0};
  GetClientRect(compacted, &client);
  const std::u16string shown = UserHostCompactPath(dc, path, client.right);
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, shown.data(), INT(shown.size()), &extent);
  ReleaseDC(compacted, dc);
  EXPECT_LE(extent.cx, client.right);
  ASSERT_GT(shown.size(), 20u);
  EXPECT_EQ(shown.substr(0, shown.size() - 8), path.substr(0, shown.size() - 8));
  EXPECT_EQ(shown.substr(shown.size() - 8), u".../dimm");

  HWND plain = Place(dialog, u"Static", kLeftNoWordWrap | SS_NOPREFIX, 7206, RECT{7, 30, 170, 12}, shown.c_str());
  ASSERT_TRUE(UserHostPaintWindow(dialog));
  Probe probe(UserHostWindowBitmap(dialog));
  int differing = 0, ink = 0;
  for (LONG y = 0; y < Down(12); ++y) {
    for (LONG x = Across(7); x < Across(177); ++x) {
      differing += probe.At(x, Down(10) + y) != probe.At(x, Down(30) + y);
      ink += probe.At(x, Down(10) + y) == kBlack;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(ink, 100);

  // Without the styles the text is cut, and its "&" marks a key and is not shown.
  DestroyWindow(plain);
  SetWindowLongW(compacted, GWL_STYLE, WS_CHILD | WS_VISIBLE | kLeftNoWordWrap);
  const std::vector<CutTextRecord> cut = UserHostCutTexts(dialog);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].id, 7205);
  std::u16string unmarked = path;
  unmarked.erase(unmarked.find(u'&'), 1);
  EXPECT_TRUE(cut[0].text == unmarked);
}

// A drop list's template height holds its dropped list; closed, it covers none of the controls
// under it.
TEST_F(WindowPainterTest, ClosedDropListLeavesTheControlsBelowIt) {
  HWND combo = Place(dialog, u"ComboBox", CBS_DROPDOWNLIST, 2015, RECT{10, 10, 80, 80}, u"");
  HWND below = Place(dialog, u"Button", BS_AUTOCHECKBOX, 2016, RECT{10, 40, 80, 10}, u"Staple");
  ASSERT_TRUE(combo && below);
  CheckDlgButton(dialog, 2016, BST_CHECKED);
  ASSERT_TRUE(UserHostPaintWindow(dialog));
  Probe probe(UserHostWindowBitmap(dialog));
  LONG boxTop = Down(40) + (Down(50) - Down(40) - 13) / 2;
  EXPECT_EQ(probe.At(Across(10) + 6, boxTop + 6), kBlack) << "the check box's mark shows";
  EXPECT_EQ(probe.At(Across(50), Down(30)), GetSysColor(COLOR_BTNFACE)) << "nothing of the list is drawn";
  EXPECT_EQ(probe.At(Across(10) + 2, Down(10) + 2), kWhite) << "the closed field is";
}

}  // namespace
