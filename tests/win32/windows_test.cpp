// Windows without a screen: creation and destruction, subclassing, the dialog class and its
// helpers, the logs of EnableWindow and ShowWindow, focus, geometry in dialog units, the
// message queue with painting and timers on the fake clock, message boxes, help calls,
// cursors and the windows of other programs.
#include "os/win32/clock.h"
#include "os/win32/resources.h"
#include "os/win32/threads.h"
#include "tests/win32/window_fixture.h"

#include <unistd.h>

#include <functional>
#include <thread>

namespace {

using WindowsTest = WindowTest;

// ---------------------------------------------------------------------------------------------
// Creation, destruction, subclassing

std::vector<std::pair<HWND, UINT>>& Seen() {
  // A function-local static is built on the first call and then shared by the tests of the
  // process, so a test clears it just before the steps whose messages it compares.
  static std::vector<std::pair<HWND, UINT>> seen;
  return seen;
}

// Logs a chosen set of messages and passes them all on to DefWindowProcW, logged or not. The
// filter lets tests compare the log as a whole: a message outside the list, such as WM_SIZE,
// leaves no entry. Adding a message here changes what the exact comparisons in the tests below
// must expect.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY || message == WM_SETFOCUS ||
      message == WM_KILLFOCUS || message == WM_TIMER || message == WM_USER || message == WM_PAINT) {
    Seen().push_back({hwnd, message});
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each test that makes a "Recording" window calls this first, so the tests can run alone or in any
// order. The answer is ignored because a refusal just means the class is already there.
void RegisterRecordingClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"Recording";
  RegisterClassW(&wc);  // once per process; a second registration is refused
}

TEST_F(WindowsTest, ChildrenAreMadeInOrderAndDestroyedWithTheirParent) {
  RegisterRecordingClass();
  Seen().clear();
  // The fixture's dialog already exists, so the test counts from a baseline and not from zero.
  const size_t alive = UserHostLiveWindows();
  // The class was registered as "Recording"; the lower-case name here also checks that class names
  // match without regard to case.
  HWND top = CreateWindowExW(0, u"recording", u"top", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // For a WS_CHILD window the menu argument carries the control id, here 1. GetDlgItem and
  // GetDlgCtrlID read that id back.
  HWND a =
      CreateWindowExW(0, u"Recording", u"a", WS_CHILD, 0, 0, 5, 5, top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND b =
      CreateWindowExW(0, u"Recording", u"b", WS_CHILD, 0, 0, 5, 5, top, reinterpret_cast<HMENU>(2), nullptr, nullptr);
  ASSERT_TRUE(top && a && b);
  EXPECT_EQ(UserHostLiveWindows(), alive + 3);
  EXPECT_EQ(GetParent(a), top);
  // Siblings stand in creation order: a new child goes behind the existing ones, so the first made
  // is the top one and GW_HWNDNEXT leads to the later one.
  EXPECT_EQ(GetTopWindow(top), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetDlgItem(top, 2), b);
  EXPECT_EQ(GetDlgCtrlID(b), 2);
  // An unknown class gives null and leaves no window behind, which the live count after the
  // destruction confirms too.
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY reaches the parent first, while its children still exist. Each child then gets
  // WM_DESTROY and WM_NCDESTROY together, in creation order, and the parent's own WM_NCDESTROY
  // comes last of all.
  std::vector<std::pair<HWND, UINT>> expected{{top, WM_CREATE},  {a, WM_CREATE},    {b, WM_CREATE},
                                              {top, WM_DESTROY}, {a, WM_DESTROY},   {a, WM_NCDESTROY},
                                              {b, WM_DESTROY},   {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(Seen(), expected);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(UserHostLiveWindows(), alive) << "the parent took its children with it";
  // The variables still hold the old handle values. Sending to a destroyed window answers 0, and
  // destroying it a second time is refused.
  EXPECT_EQ(SendMessageW(a, WM_USER, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(top));
}

// GetDlgItem answers the first child, in creation order, that has the id, through every
// change of the children: one destroyed, an id changed to one an earlier or a later sibling
// holds, or away from one.
TEST_F(WindowsTest, DialogItemsAreFoundByTheFirstChildOfTheirIdAsChildrenComeAndGo) {
  // The first two share id 7 on purpose, so that one hides the other until it changes its id or is
  // destroyed.
  HWND first = Control(u"Static", 0, 7);
  HWND second = Control(u"Static", 0, 7);
  HWND third = Control(u"Button", BS_PUSHBUTTON, 8);
  HWND fourth = Control(u"Button", BS_PUSHBUTTON, 9);
  ASSERT_TRUE(first && second && third && fourth);
  // A child of the third control and so a grandchild of the dialog. GetDlgItem looks at direct
  // children, so id 11 must not be found from the dialog.
  HWND inner =
      CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 5, 5, third, reinterpret_cast<HMENU>(11), nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  // One change and what lookups must answer after it. The steps build on each other: each list
  // holds for the children as all earlier steps have left them, so reordering steps breaks the
  // expectations.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::pair<INT, HWND>> found;  // id, the child GetDlgItem answers (null: none)
  };
  // The ids of the children in creation order run: 7 7 8 9; then 7 7 8 8, where id 8 is the third;
  // 7 7 12 8, where it is the fourth; 8 7 12 8, where it is the first and id 7 falls to the
  // second; then 7 12 8, 12 8 and finally 8 alone as children are destroyed.
  const Step steps[] = {
      {"as made", [] {}, {{7, first}, {8, third}, {9, fourth}, {11, nullptr}, {12, nullptr}}},
      {"a later sibling takes an earlier one's id",
       [&] { SetWindowLongW(fourth, GWL_ID, 8); },
       {{8, third}, {9, nullptr}}},
      {"the earlier one leaves the id", [&] { SetWindowLongW(third, GWL_ID, 12); }, {{8, fourth}, {12, third}}},
      {"an earlier sibling takes a later one's id",
       [&] { SetWindowLongW(first, GWL_ID, 8); },
       {{8, first}, {7, second}}},
      {"the first of an id is destroyed", [&] { DestroyWindow(first); }, {{8, fourth}, {7, second}}},
      {"the last of an id is destroyed", [&] { DestroyWindow(second); }, {{7, nullptr}, {8, fourth}}},
      {"a parent with a child is destroyed", [&] { DestroyWindow(third); }, {{12, nullptr}, {8, fourth}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    for (const auto& [id, child] : step.found) EXPECT_EQ(GetDlgItem(dialog, id), child) << "id " << id;
  }
  // The destruction of the third control must have taken its own child along.
  EXPECT_FALSE(IsWindow(inner));
  EXPECT_EQ(GetDlgItem(dialog, 0), nullptr) << "the dialog holds no child of id 0";
}

// The procedure the edit had before it was subclassed. ReplacingProc forwards to it, so it must be
// set before the edit receives its next message.
WNDPROC g_editProcedure = nullptr;
std::vector<UINT> g_subclassSaw;

// Sees every message first, swallows the letter 'x' and passes the rest on.
LRESULT ReplacingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before anything is filtered, so a swallowed letter appears here as well.
  g_subclassSaw.push_back(message);
  // Returning without calling the old procedure keeps the letter from the edit: its text does not
  // change and its parent gets no EN_CHANGE.
  if (message == WM_CHAR && wParam == u'x') return 0;
  // The flag is added to the control's own answer with OR. Returning it alone would lose
  // DLGC_WANTCHARS and DLGC_HASSETSEL, which the edit reports itself.
  if (message == WM_GETDLGCODE)
    return CallWindowProcW(g_editProcedure, hwnd, message, wParam, lParam) | DLGC_WANTARROWS;
  return CallWindowProcW(g_editProcedure, hwnd, message, wParam, lParam);
}

TEST_F(WindowsTest, ASubclassSeesMessagesFirstAndReachesTheControlsOwnProcedure) {
  HWND edit = Control(u"Edit", 0, 7);
  g_subclassSaw.clear();
  // SetWindowLongW answers the previous value of the slot, which is how the edit's own procedure
  // is obtained. It has to be kept both for forwarding and for undoing the subclass.
  g_editProcedure =
      reinterpret_cast<WNDPROC>(SetWindowLongW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacingProc)));
  ASSERT_NE(g_editProcedure, nullptr);
  EXPECT_EQ(GetWindowLongW(edit, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&ReplacingProc));

  SendMessageW(edit, WM_CHAR, u'a', 0);
  SendMessageW(edit, WM_CHAR, u'x', 0);
  SendMessageW(edit, WM_CHAR, u'b', 0);
  // Of a, x and b the middle letter was swallowed.
  EXPECT_EQ(TextOf(edit), u"ab");
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_EQ(g_subclassSaw.front(), WM_CHAR);
  // The control notified its parent of the two letters it saw.
  std::vector<Note> changes{Note{WM_COMMAND, 7, EN_CHANGE}, Note{WM_COMMAND, 7, EN_CHANGE}};
  EXPECT_EQ(Notes(), changes);

  // Putting the old procedure back ends the subclassing, so the same letter x now gets through and
  // follows the "ab" already there.
  SetWindowLongW(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProcedure));
  SendMessageW(edit, WM_CHAR, u'x', 0);
  EXPECT_EQ(TextOf(edit), u"abx");
}

// The slots are as wide as LONG_PTR. If a 64-bit address were cut to 32 bits on the way in or out,
// the value read back would no longer equal the address of the object.
TEST_F(WindowsTest, WindowSlotsKeepPointersWhole) {
  static int object;
  SetWindowLongW(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongW(dialog, DWL_USER)), &object);
  // Writing a slot answers what it held before, so clearing it gives the pointer back once more.
  EXPECT_EQ(SetWindowLongW(dialog, DWL_USER, 0), reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(GetWindowLongW(nullptr, DWL_USER), 0);
}

// ---------------------------------------------------------------------------------------------
// The dialog class and its helpers

TEST_F(WindowsTest, DmSetDefIdMovesTheDefaultPushButton) {
  HWND ok = Control(u"Button", BS_DEFPUSHBUTTON, IDOK);
  HWND save = Control(u"Button", BS_PUSHBUTTON, 1012);
  // Makes OK the recorded default first, so that the next message has an old default to take the
  // style away from.
  SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
  SendMessageW(dialog, DM_SETDEFID, 1012, 0);
  // The button type sits in the low bits of the style. The mask removes the other bits, such as
  // WS_VISIBLE, which would otherwise spoil the comparison.
  EXPECT_EQ(DWORD(GetWindowLongW(save, GWL_STYLE)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(DWORD(GetWindowLongW(ok, GWL_STYLE)) & BS_TYPEMASK, BS_PUSHBUTTON);
  // The answer packs two values: the id in the low word and DC_HASDEFID in the high word, which
  // tells a real id from no default at all.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(1012, DC_HASDEFID));
  SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
  EXPECT_EQ(DWORD(GetWindowLongW(save, GWL_STYLE)) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(DWORD(GetWindowLongW(ok, GWL_STYLE)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

// A dialog procedure's return value normally just says whether it handled the message; the answer
// for the sender travels through DWL_MSGRESULT. A few messages, WM_VKEYTOITEM among them, are
// exceptions whose return value is the answer itself. The test checks one of each kind.
TEST_F(WindowsTest, AHandledDialogMessageAnswersDwlMsgResult) {
  HWND updown = Control(u"msctls_updown32", 0, 5);
  // The upper limit is in the low word and the lower in the high word, so the range is 0 to 10.
  SendMessageW(updown, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
  SendMessageW(updown, UDM_SETPOS, 0, 3);
  NMUPDOWN change{NMHDR{updown, 5, UDN_DELTAPOS}, 3, 1};
  // A value that is neither TRUE nor FALSE, so the sender's answer cannot be mistaken for the
  // procedure's "handled" flag.
  TheDialogLog().notifyAnswer = 77;
  EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&change)), 77);
  // WM_VKEYTOITEM answers the procedure's own value.
  TheDialogLog().keyToItemAnswer = -2;
  EXPECT_EQ(SendMessageW(dialog, WM_VKEYTOITEM, VK_DOWN, 0), -2);
}

TEST_F(WindowsTest, DialogItemNumbers) {
  Control(u"Edit", 0, 1021);
  // Text put into the edit, how it is to be read, and the expected value and success flag. A
  // failed conversion gives 0, the same as the text "0", so the flag is what tells the two apart.
  struct Case {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  };
  // Blanks around a number are accepted, those within it are not. Unsigned reading ends at
  // 4294967295, and one more fails instead of wrapping to 0. Signed reading ends at 2147483647, so
  // 2147483648 fails, while -2147483648 fits and comes back as the bit pattern 0x80000000.
  const Case cases[] = {
      {u"12", FALSE, 12, TRUE},
      {u"  12  ", FALSE, 12, TRUE},
      {u"0", FALSE, 0, TRUE},
      {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},
      {u"-3", FALSE, 0, FALSE},
      {u"-3", TRUE, UINT(-3), TRUE},
      {u"2147483648", TRUE, 0, FALSE},
      {u"-2147483648", TRUE, 0x80000000u, TRUE},
      {u"", FALSE, 0, FALSE},
      {u"12a", FALSE, 0, FALSE},
      {u"1 2", FALSE, 0, FALSE},
      {u"-", TRUE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    SetDlgItemTextW(dialog, 1021, c.text);
    // Starts as neither TRUE nor FALSE, so the check below passes only if the call really wrote
    // the flag.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dialog, 1021, &translated, c.isSigned), c.value);
    EXPECT_EQ(translated, c.translated);
  }
  // The number travels as a UINT, 4294967289 here; the last argument makes it print as -7.
  // GetDlgItemTextW then answers 2, the length without the terminating zero.
  EXPECT_TRUE(SetDlgItemInt(dialog, 1021, UINT(-7), TRUE));
  char16_t buffer[16];
  EXPECT_EQ(GetDlgItemTextW(dialog, 1021, buffer, 16), 2u);
  EXPECT_EQ(std::u16string(buffer), u"-7");
  // For an id with no control the buffer is emptied, so the "-7" of the call before does not
  // remain as a stale answer.
  EXPECT_EQ(GetDlgItemTextW(dialog, 9999, buffer, 16), 0u);
  EXPECT_EQ(buffer[0], 0);
  BOOL translated = 2;
  EXPECT_EQ(GetDlgItemInt(dialog, 9999, &translated, FALSE), 0u);
  EXPECT_EQ(translated, FALSE);
}

TEST_F(WindowsTest, CheckRadioButtonTicksOneOfTheRange) {
  // WS_GROUP marks the first control of a group. Portrait and landscape form one group, and the
  // flag on the check box below starts the next.
  HWND portrait = Control(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 1031);
  HWND landscape = Control(u"Button", BS_AUTORADIOBUTTON, 1032);
  HWND rotated = Control(u"Button", BS_AUTOCHECKBOX | WS_GROUP, 1033);
  // The arguments are the first id, the last id and the one to tick: all from 1031 to 1032 are
  // cleared except 1032.
  EXPECT_TRUE(CheckRadioButton(dialog, 1031, 1032, 1032));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1031), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1032), BST_CHECKED);
  // Ticking from code sends the parent no BN_CLICKED.
  EXPECT_TRUE(Notes().empty());
  // A user's click on an automatic radio button clears the others of its group only.
  CheckDlgButton(dialog, 1033, BST_CHECKED);
  // BM_CLICK behaves like the user's click: it moves the tick within the group and notifies the
  // parent. The check box is outside the group and keeps its tick.
  SendMessageW(portrait, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(portrait, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(landscape, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(rotated, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Notes(), std::vector<Note>{(Note{WM_COMMAND, 1031, BN_CLICKED})});
}

// ---------------------------------------------------------------------------------------------
// Flags and their logs, focus

TEST_F(WindowsTest, EnableAndShowAreLoggedEvenWhenNothingChanges) {
  HWND button = Control(u"Button", BS_PUSHBUTTON, 1050);
  // EnableWindow answers whether the window was disabled before the call, not whether the call
  // succeeded. That is why the second FALSE below answers true.
  EXPECT_FALSE(EnableWindow(button, TRUE));  // was not disabled
  EXPECT_FALSE(EnableWindow(button, FALSE));
  EXPECT_TRUE(EnableWindow(button, FALSE));
  EXPECT_FALSE(IsWindowEnabled(button));
  // ShowWindow likewise answers the earlier state, here whether the window was visible.
  EXPECT_TRUE(ShowWindow(button, SW_HIDE));  // was visible
  EXPECT_FALSE(ShowWindow(button, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(button));
  EXPECT_FALSE(ShowWindow(button, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(button));

  std::vector<WindowCallRecord> calls = UserHostWindowCalls();
  // Three EnableWindow and three ShowWindow calls, including the ones that changed nothing. The
  // records are in call order, so index 1 is the first disabling, 3 the first hiding and 5 the
  // final SW_SHOW.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const WindowCallRecord& r) { return !r.show; }), 3);
  EXPECT_EQ(calls[1].window, button);
  EXPECT_EQ(calls[1].value, 0);
  EXPECT_TRUE(calls[3].show);
  EXPECT_EQ(calls[5].value, SW_SHOW);

  // A window is visible only while its parents are.
  ShowWindow(dialog, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(button));
  // Hiding the dialog leaves the button's own WS_VISIBLE bit set. IsWindowVisible also asks the
  // parents, so the bit alone does not tell whether a window can be seen.
  EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowsTest, FocusMovesWithKillAndSetMessages) {
  RegisterRecordingClass();
  HWND a = Control(u"Recording", 0, 1);
  HWND b = Control(u"Recording", 0, 2);
  // Cleared after the windows are made, so their WM_CREATE entries stay out of the comparison.
  Seen().clear();
  // SetFocus answers the window that had the focus before; at first there was none.
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(b, FALSE);  // a disabled window loses the focus
  EXPECT_EQ(GetFocus(), nullptr);
  SetFocus(a);
  // Destroying the focused window takes the focus from it first: WM_KILLFOCUS arrives before
  // WM_DESTROY, while the window still exists.
  DestroyWindow(a);
  EXPECT_EQ(GetFocus(), nullptr);
  std::vector<std::pair<HWND, UINT>> expected{{a, WM_SETFOCUS}, {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}, {b, WM_KILLFOCUS},
                                              {a, WM_SETFOCUS}, {a, WM_KILLFOCUS}, {a, WM_DESTROY},  {a, WM_NCDESTROY}};
  EXPECT_EQ(Seen(), expected);
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(WindowsTest, GeometryFollowsDialogUnitsAndTheTree) {
  // Dialog units of the Basics tab's copies edit: 4 units across are 6 pixels, 8 down are 13.
  RECT units{20, 16, 60, 30};
  // Across, 20 * 6 / 4 = 30 and 60 * 6 / 4 = 90; down, 16 * 13 / 8 = 26.
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.left, 30);
  EXPECT_EQ(units.top, 26);
  EXPECT_EQ(units.right, 90);
  EXPECT_EQ(units.bottom, 49);  // 30 * 13 / 8 = 48.75, rounded
  HWND group = Control(u"Button", BS_GROUPBOX, 1030, RECT{20, 30, 220, 130});
  // The parent is the group box, not the dialog, so the position 10, 15 counts from the group
  // box's corner.
  HWND radio = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 15, 80, 12, group,
                               reinterpret_cast<HMENU>(1031), nullptr, nullptr);
  RECT r;
  ASSERT_TRUE(GetWindowRect(radio, &r));
  // Screen coordinates add up the chain of parents. The dialog's client area starts at 100, 50 on
  // the screen, the group box at 20, 30 within it and the radio button at 10, 15 within that,
  // which gives 130, 95.
  EXPECT_EQ(r.left, 100 + 20 + 10);
  EXPECT_EQ(r.top, 50 + 30 + 15);
  EXPECT_EQ(r.right, r.left + 80);
  ASSERT_TRUE(GetClientRect(radio, &r));
  EXPECT_EQ(r.right, 80);
  EXPECT_EQ(r.bottom, 12);

  // Measured from the radio button's corner at 130, 95, this screen point is 5, 5.
  POINT p{135, 100};
  ASSERT_TRUE(ScreenToClient(radio, &p));
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);
  // In the dialog this is 140 - 100 = 40 across and 82 - 50 = 32 down, inside the group box, which
  // covers 20 to 220 and 30 to 130.
  UserHostSetCursorPos(POINT{140, 82});
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 140);
  ScreenToClient(dialog, &p);
  EXPECT_EQ(ChildWindowFromPoint(dialog, p), group);
  // A point in the dialog that no child covers answers the dialog itself; a point outside the
  // dialog answers null.
  EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{5, 5}), dialog);
  EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{300, 5}), nullptr);

  WINDOWPLACEMENT placement{};
  // For a child, the placement is in the coordinates of the parent's client area, hence 30 and not
  // the screen's 80.
  ASSERT_TRUE(GetWindowPlacement(group, &placement));
  EXPECT_EQ(placement.rcNormalPosition.top, 30);
  placement.rcNormalPosition.top = 40;
  placement.rcNormalPosition.bottom = 90;
  placement.showCmd = SW_HIDE;
  ASSERT_TRUE(SetWindowPlacement(group, &placement));
  ASSERT_TRUE(GetWindowRect(group, &r));
  // The new edges are 40 and 90 in the dialog, so 50 + 40 = 90 and 50 + 90 = 140 on the screen.
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(r.bottom, 140);
  EXPECT_EQ(r.left, 120);
  EXPECT_FALSE(IsWindowVisible(group));
  // Hiding through SetWindowPlacement adds no record: the log holds calls of EnableWindow and
  // ShowWindow.
  EXPECT_TRUE(UserHostWindowCalls().empty());

  ASSERT_TRUE(MoveWindow(group, 0, 0, 10, 10, FALSE));
  // A width of 10 covers 0 to 9, so the right edge itself is already outside. The group box is
  // still hidden here, and ChildWindowFromPoint finds it all the same.
  EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{9, 9}), group);
  EXPECT_EQ(ChildWindowFromPoint(dialog, POINT{10, 9}), dialog);
}

// ---------------------------------------------------------------------------------------------
// The queue, painting and timers

TEST_F(WindowsTest, PostedMessagesComeInOrderAndThoseOfGoneWindowsAreDropped) {
  RegisterRecordingClass();
  HWND a = Control(u"Recording", 0, 1);
  HWND b = Control(u"Recording", 0, 2);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);  // the first paints
  Seen().clear();
  // The wParam numbers the messages, so the order of arrival can be read off at the end.
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(b, WM_USER, 2, 0);
  PostMessageW(a, WM_USER, 3, 0);
  // An arbitrary value that is no window's handle: the post is refused at once.
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(uintptr_t(0x12345)), WM_USER, 0, 0));
  // The window filter reaches past message 1, which belongs to the other window. PM_NOREMOVE
  // leaves message 2 queued, so it is still there to be dropped when its window goes.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  DestroyWindow(b);
  std::vector<WPARAM> order;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Other messages may be in the queue too, so just the posted ones are collected.
    if (msg.message == WM_USER) order.push_back(msg.wParam);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 3}));
}

TEST_F(WindowsTest, AnInvalidatedOwnerDrawnButtonIsDrawnByItsParentAtTheNextPump) {
  HWND logo = Control(u"Button", BS_OWNERDRAW, 11525, RECT{8, 150, 58, 190});
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // Forgets the drawing caused by the first paint, so what follows counts from zero.
  Notes().clear();
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  SetFocus(logo);
  // Invalidating just marks the button. The parent hears nothing until a WM_PAINT is fetched and
  // dispatched.
  InvalidateRect(logo, nullptr, FALSE);
  EXPECT_TRUE(Notes().empty());
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_PAINT));
  EXPECT_EQ(msg.hwnd, logo);
  DispatchMessageW(&msg);
  // A single drawing of the whole button. The state carries ODS_FOCUS because the button was given
  // the focus above.
  ASSERT_EQ(Notes(), (std::vector<Note>{Note{WM_DRAWITEM, 11525, int(ODA_DRAWENTIRE), int(ODS_FOCUS)}}));
  const DRAWITEMSTRUCT& item = TheDialogLog().lastDrawItem;
  EXPECT_EQ(item.CtlType, ODT_BUTTON);
  EXPECT_EQ(item.hwndItem, logo);
  EXPECT_NE(item.hDC, nullptr);
  // The rectangle is in the button's own coordinates: it starts at 0 and measures 58 - 8 = 50 by
  // 190 - 150 = 40.
  EXPECT_EQ(item.rcItem.left, 0);
  EXPECT_EQ(item.rcItem.right, 50);
  EXPECT_EQ(item.rcItem.bottom, 40);
  // Drawing has used up the invalid mark; otherwise the queue would go on producing WM_PAINT and
  // the pump loops would not end.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

  // A hidden control is not painted.
  ShowWindow(logo, SW_HIDE);
  InvalidateRect(logo, nullptr, FALSE);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(Notes().size(), 1u);
}

// Runs the window fixture on a clock that moves only when a test advances it, so timers fire at
// exact moments without waiting. The fake clock is set before the base SetUp and taken away after
// the base TearDown, so the fixture's windows live wholly within it.
class TimerTest : public WindowTest {
 protected:
  void SetUp() override {
    Win32HostUseFakeClock(1767225600000);
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    Win32HostUseSystemClock();
  }
  // Empties the queue and answers how many WM_TIMER messages it held.
  static int Pump() {
    MSG msg;
    int timers = 0;
    // The clock stands still while this loop runs, so no new timer message becomes due and the
    // loop comes to an end.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER) ++timers;
      DispatchMessageW(&msg);
    }
    return timers;
  }
};

TEST_F(TimerTest, A250MillisecondTimerFiresFourTimesASecondUntilKilled) {
  RegisterRecordingClass();
  HWND window = Control(u"Recording", 0, 1);
  ASSERT_NE(SetTimer(window, 19283, 250, nullptr), 0u);
  Pump();
  Win32HostAdvanceClock(249);
  EXPECT_EQ(Pump(), 0);
  // Brings the total to 1000 ms. The timer was due at 250, 500, 750 and 1000, and each of these
  // gives its own message although nobody pumped in between.
  Win32HostAdvanceClock(751);
  EXPECT_EQ(Pump(), 4);
  MSG msg;
  Win32HostAdvanceClock(250);
  // The message range lets through WM_TIMER alone. The timer's id arrives in wParam.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 19283u);
  EXPECT_EQ(msg.hwnd, window);
  // True just once: the second call finds no such timer. A further second then brings nothing.
  EXPECT_TRUE(KillTimer(window, 19283));
  EXPECT_FALSE(KillTimer(window, 19283));
  Win32HostAdvanceClock(1000);
  EXPECT_EQ(Pump(), 0);
}

std::vector<UINT_PTR> g_timerCalls;
// Notes the id alone, which is enough to tell whose timer it was and how often it fired.
void OnTimer(HWND, UINT, UINT_PTR id, DWORD) { g_timerCalls.push_back(id); }

TEST_F(TimerTest, ATimerWithAProcedureCallsItAndOneOfAGoneWindowStops) {
  g_timerCalls.clear();
  // Without a window the id passed in is not used; SetTimer picks one and answers it, and
  // KillTimer needs that value. Dispatching the WM_TIMER calls the procedure, since there is no
  // window to receive it.
  UINT_PTR id = SetTimer(nullptr, 0, 100, OnTimer);
  ASSERT_NE(id, 0u);
  Win32HostAdvanceClock(300);
  EXPECT_EQ(Pump(), 3);
  EXPECT_EQ(g_timerCalls, (std::vector<UINT_PTR>{id, id, id}));
  KillTimer(nullptr, id);

  RegisterRecordingClass();
  HWND window = Control(u"Recording", 0, 1);
  SetTimer(window, 1, 100, nullptr);
  // The timer is not killed by hand; it goes with its window, so 300 ms later nothing arrives.
  DestroyWindow(window);
  Win32HostAdvanceClock(300);
  EXPECT_EQ(Pump(), 0);
}

// ---------------------------------------------------------------------------------------------
// Message boxes, help, cursors, other programs

TEST_F(WindowsTest, MessageBoxesAreAnsweredFromTheQueueAndLogged) {
  // Answers are queued before the boxes are shown and used up in the same order: the first box
  // gets IDYES, the second IDCANCEL.
  UserHostExpectMessageBox(IDYES);
  UserHostExpectMessageBox(IDCANCEL);
  EXPECT_EQ(MessageBoxW(dialog, u"Replace it?", u"Quick Sets", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"For Your Information", MB_OKCANCEL), IDCANCEL);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, dialog);
  EXPECT_EQ(boxes[0].text, u"Replace it?");
  EXPECT_EQ(boxes[0].caption, u"Quick Sets");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[1].answer, IDCANCEL);
}

std::vector<std::u16string> g_unexpected;

TEST_F(WindowsTest, AnUnexpectedMessageBoxIsReportedWithItsText) {
  g_unexpected.clear();
  // With no answer queued, MessageBoxW hands the record to this handler and then answers 0, which
  // is no button's id.
  UserHostOnUnexpectedMessageBox([](const MessageBoxRecord& box) { g_unexpected.push_back(box.text); });
  EXPECT_EQ(MessageBoxW(dialog, u"There are too many Quick Sets", u"Quick Sets", MB_ICONINFORMATION), 0);
  EXPECT_EQ(g_unexpected, std::vector<std::u16string>{u"There are too many Quick Sets"});
}

TEST_F(WindowsTest, HelpCallsAndCursorsAreKeptForTests) {
  // Pairs of control id and help topic, closed by a pair of zeros. The log keeps the address as a
  // number and the check below reads through it, so the array must still exist then.
  static const DWORD ids[] = {1021, 101, 0, 0};
  WinHelpA(dialog, "/drv/drvtips.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(ids));
  WinHelpA(dialog, "/drv/drvtips.hlp", HELP_CONTEXT, 100);
  std::vector<WinHelpRecord> calls = UserHostWinHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, "/drv/drvtips.hlp");
  EXPECT_EQ(calls[0].command, HELP_WM_HELP);
  EXPECT_EQ(reinterpret_cast<const DWORD*>(calls[0].data)[1], 101u);
  // For HELP_CONTEXT the data is the topic number itself and not an address.
  EXPECT_EQ(calls[1].data, 100u);

  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  // Loading the same system cursor again gives the same handle, which is what makes comparing
  // cursors by handle meaningful.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  // SetCursor answers the previous cursor, and none had been set so far.
  EXPECT_EQ(SetCursor(wait), nullptr);
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(GetCursor(), arrow);
}

std::vector<std::pair<WPARAM, LPARAM>> g_agentRequests;

// Stands in for the other program's window procedure. It answers 0 to the registered request and 1
// to anything else, so a 0 at the sender shows that the message was recognised.
LRESULT AgentProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != RegisterWindowMessageW(u"RIZUD_CLIENT_REQUEST")) return 1;
  g_agentRequests.push_back({wParam, lParam});
  return 0;
}

TEST_F(WindowsTest, AnotherProgramsWindowIsFoundByClassAndAnswersItsMessages) {
  g_agentRequests.clear();
  UINT request = RegisterWindowMessageW(u"RIZUD_CLIENT_REQUEST");
  // Registered messages get ids from 0xC000 up, assigned at run time. Sender and receiver agree
  // through the name, which is compared without regard to case.
  EXPECT_GE(request, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(u"rizud_client_request"), request);
  EXPECT_NE(RegisterWindowMessageW(u"ANOTHER"), request);
  EXPECT_EQ(FindWindowW(u"rizud", nullptr), nullptr);

  // The last argument is the process id the window claims, which GetWindowThreadProcessId reports
  // below. Windows made by the test itself report the real process instead.
  HWND agent = UserHostCreateProgramWindow(u"rizud", u"Registry Agent", AgentProc, 4242);
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(FindWindowW(u"rizud", nullptr), agent);
  EXPECT_EQ(FindWindowW(u"RIZUD", u"Registry Agent"), agent);
  EXPECT_EQ(FindWindowW(u"rizud", u"Other"), nullptr);
  EXPECT_EQ(SendMessageW(agent, request, 3, 6), 0);
  EXPECT_EQ(SendMessageW(agent, request, 3, 1), 0);
  EXPECT_EQ(g_agentRequests, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 6}, {3, 1}}));
  DWORD process = 0;
  EXPECT_NE(GetWindowThreadProcessId(agent, &process), 0u);
  EXPECT_EQ(process, 4242u);
  GetWindowThreadProcessId(dialog, &process);
  EXPECT_EQ(process, DWORD(getpid()));
  // A child window is not a top-level window of the class.
  EXPECT_EQ(FindWindowW(u"#32770", nullptr), dialog);
}

TEST_F(WindowsTest, TheDesktopHoldsTheTopLevelWindows) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(GetDesktopWindow(), desktop);
  // A null window stands for the desktop, so both calls give the same first top-level window.
  EXPECT_EQ(GetTopWindow(nullptr), dialog);
  EXPECT_EQ(GetTopWindow(desktop), dialog);
  RECT screen;
  ASSERT_TRUE(GetClientRect(desktop, &screen));
  EXPECT_GT(screen.right, 0);
}

// ---------------------------------------------------------------------------------------------
// What a child leaves to its dialog

std::vector<std::pair<UINT, WPARAM>> g_dialogSaw;

// Sets the cursor over the control with id 5 and answers that through DWL_MSGRESULT, as the
// feature tip does; records help and context-menu requests.
INT_PTR CursorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR || message == WM_CONTEXTMENU) g_dialogSaw.push_back({message, wParam});
  if (message == WM_HELP) {
    // The log takes the control's id from the HELPINFO, so a WM_HELP entry holds an id while the
    // entries of the other two messages hold a window handle.
    const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
    g_dialogSaw.push_back({message, WPARAM(help->iCtrlId)});
  }
  if (message == WM_SETCURSOR && GetDlgCtrlID(reinterpret_cast<HWND>(wParam)) == 5) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The return value below says just "handled"; without this slot the control that passed the
    // message up would not get TRUE as the answer.
    SetWindowLongW(dialog, DWL_MSGRESULT, TRUE);
    return TRUE;
  }
  return FALSE;
}

TEST_F(WindowsTest, ControlsLeaveCursorHelpAndContextMenuToTheirDialog) {
  // Replaces the dialog procedure for this test, so the messages arrive in CursorDialogProc.
  SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(&CursorDialogProc));
  g_dialogSaw.clear();
  HWND tip = Control(u"Button", BS_OWNERDRAW, 5);
  HWND edit = Control(u"Edit", 0, 6, RECT{10, 40, 110, 60});
  // WM_SETCURSOR carries the hit-test code in the low word and the mouse message that caused it in
  // the high word.
  LPARAM overClient = MAKELPARAM(HTCLIENT, WORD(WM_MOUSEMOVE));
  // The message goes to the control, whose default handling passes it to the parent. The dialog's
  // TRUE comes back the same way.
  EXPECT_EQ(SendMessageW(tip, WM_SETCURSOR, reinterpret_cast<WPARAM>(tip), overClient), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  // The dialog sees this one too but leaves it unhandled because the id is 6, so the answer stays
  // FALSE.
  EXPECT_EQ(SendMessageW(edit, WM_SETCURSOR, reinterpret_cast<WPARAM>(edit), overClient), FALSE);
  HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, 6, edit, 0, POINT{0, 0}};
  SendMessageW(edit, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
  SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(20, 50));
  std::vector<std::pair<UINT, WPARAM>> expected{{WM_SETCURSOR, reinterpret_cast<WPARAM>(tip)},
                                                {WM_SETCURSOR, reinterpret_cast<WPARAM>(edit)},
                                                {WM_HELP, 6},
                                                {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit)}};
  EXPECT_EQ(g_dialogSaw, expected);
}

// ---------------------------------------------------------------------------------------------
// Several UI threads

// What another UI thread sees of a window made here, its queue and its user: a message posted to
// the window and its timer wait for this thread; focus, the modal-idle handler and
// the message-box answers are each thread's own.
TEST_F(TimerTest, EachThreadPumpsOnlyItsOwnWindowsAndHasItsOwnFocusAndAnswers) {
  RegisterRecordingClass();
  HWND mine = Control(u"Recording", 0, 1);
  // Takes away the first paint, so that later only the posted message and the timer are waiting.
  Pump();
  SetFocus(mine);
  UserHostExpectMessageBox(IDNO);
  UserHostOnModalIdle([](HWND) { return true; });
  PostMessageW(mine, WM_USER, 7, 0);
  ASSERT_NE(SetTimer(mine, 5, 250, nullptr), 0u);
  // Makes the timer due before the other thread starts to pump, so a timer shared between threads
  // would show up there.
  Win32HostAdvanceClock(250);

  // Each field starts with a value that fails its check below, so a result the thread never wrote
  // cannot pass as a good one.
  struct OtherThread {
    bool message = true;
    HWND focus = reinterpret_cast<HWND>(1);
    size_t answers = 1;
    INT box = -1;
    HWND ownFocus = nullptr;
    bool ownPosted = false;
    DWORD thread = 0;
  } other;
  // The thread is joined at once, so its captured reference stays valid and the results can be
  // read afterwards without a lock.
  std::thread([&other] {
    HWND theirs = CreateWindowExW(0, u"Recording", u"theirs", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    MSG msg;
    other.message = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Any message for a window other than this thread's own means the queues are mixed.
      if (msg.hwnd != theirs) other.message = true;
      if (msg.message == WM_USER && msg.hwnd == theirs) other.ownPosted = true;
      DispatchMessageW(&msg);
    }
    other.focus = GetFocus();
    // Read before the thread queues an answer of its own; the IDNO queued by the first thread must
    // not be counted here.
    other.answers = UserHostPendingMessageBoxAnswers();
    UserHostExpectMessageBox(IDYES);
    other.box = MessageBoxW(theirs, u"theirs", u"", MB_YESNO);
    SetFocus(theirs);
    other.ownFocus = GetFocus();
    PostMessageW(theirs, WM_USER, 8, 0);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_USER && msg.hwnd == theirs) other.ownPosted = true;
      DispatchMessageW(&msg);
    }
    other.thread = GetCurrentThreadId();
    // Destroyed by the thread that made it, as Win32 requires.
    DestroyWindow(theirs);
  }).join();
  EXPECT_FALSE(other.message) << "a message of this thread's window reached the other thread";
  EXPECT_EQ(other.focus, nullptr);
  EXPECT_EQ(other.answers, 0u);
  EXPECT_EQ(other.box, IDYES);
  EXPECT_NE(other.ownFocus, nullptr);
  EXPECT_TRUE(other.ownPosted);

  // Here everything waited: the focus, the posted message, the timer, the answer.
  EXPECT_EQ(GetFocus(), mine);
  Seen().clear();
  EXPECT_EQ(Pump(), 1);
  // The posted message comes before the timer, since WM_TIMER is produced only when no posted
  // message is waiting.
  EXPECT_EQ(Seen(), (std::vector<std::pair<HWND, UINT>>{{mine, WM_USER}, {mine, WM_TIMER}}));
  // The IDNO queued before the other thread ran is still here: that thread's box took its own
  // IDYES.
  EXPECT_EQ(MessageBoxW(mine, u"mine", u"", MB_YESNO), IDNO);
  const std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  // Unlike the answers, the log of shown boxes is common to the threads. The other thread's box
  // was shown first, and each record names the thread that showed it.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].thread, other.thread);
  EXPECT_EQ(boxes[1].thread, GetCurrentThreadId());
  // Removes the handler, so it does not stay behind for later tests on this thread.
  UserHostOnModalIdle(nullptr);
}

}  // namespace
