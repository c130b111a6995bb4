// The system's controls as tables of {message or call} -> {answer, notifications the parent
// receives, state after}: buttons, edits, combo boxes, list boxes, up-down controls and
// scroll bars, each made fresh on a recording dialog.
#include "tests/win32/window_fixture.h"

#include <functional>

namespace {

// One row of a table. The order is prepare, clear the record, act, compare answer and notes, then
// check. The functions prepare and check may be null, act may not.
struct ControlCase {
  const char* name;
  const char16_t* className;
  DWORD style;
  std::function<void(HWND)> prepare;  // what was done before, its notifications not counted
  std::function<LRESULT(HWND)> act;
  LRESULT answer;
  std::vector<Note> notes;
  std::function<void(HWND)> check;  // the state after
};

// The id of the control under test. The button beside it has 200, which the focus rows use to find
// it.
constexpr INT kId = 100;

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(hwnd, message, wParam, lParam);
}
LPARAM Text(const char16_t* text) { return reinterpret_cast<LPARAM>(text); }
// Packs x into the low word and y into the high word, as mouse messages carry them: At(5, 19) is
// 0x00130005. Coordinates are relative to the control, not to the dialog.
LPARAM At(INT x, INT y) { return MAKELPARAM(WORD(x), WORD(y)); }
// Covers notifications sent as WM_COMMAND. Notes of other messages are written out in the rows,
// some with a fourth field for a value such as a step or a position.
Note Command(WORD code) { return Note{WM_COMMAND, kId, code}; }
// Serves combo boxes and list boxes alike, as both add messages take the text in lParam. The order
// given is the order of insertion, which a sorting control may change.
void Fill(HWND hwnd, UINT add, std::initializer_list<const char16_t*> texts) {
  for (const char16_t* text : texts) Send(hwnd, add, 0, Text(text));
}
// The message is not told the buffer's size, so item texts have to stay below 64 characters. The
// buffer starts as zeros, so a bad index reads as an empty text.
std::u16string ItemText(HWND hwnd, UINT get, WPARAM index) {
  char16_t buffer[64] = {};
  Send(hwnd, get, index, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

class ControlTableTest : public WindowTest {
 protected:
  // Gives each row a fresh control, so that no state passes from one row to the next. A mismatch
  // is reported under the row's name and the run goes on, but a control that cannot be made ends
  // the whole table.
  void Run(const std::vector<ControlCase>& cases) {
    for (const ControlCase& c : cases) {
      SCOPED_TRACE(c.name);
      // The control is 100 wide and 65 high. The click positions in the tables rely on that size.
      HWND control = Control(c.className, c.style, kId, RECT{10, 10, 110, 75});
      HWND other = Control(u"Button", BS_PUSHBUTTON, 200, RECT{150, 10, 200, 30});
      ASSERT_NE(control, nullptr);
      // Focus starts on the other button, so a control that takes it really changes something and
      // has a previous owner to answer with.
      SetFocus(other);
      // The dialog's scripted answers outlast a row, so they are reset here. This comes before
      // prepare, which may set others for its row.
      TheDialogLog().notifyAnswer = 0;
      TheDialogLog().keyToItemAnswer = -1;
      if (c.prepare) c.prepare(control);
      // Cleared after prepare and before act, so that filling a list or setting a first text does
      // not show up among the expected notes.
      Notes().clear();
      EXPECT_EQ(c.act(control), c.answer);
      EXPECT_EQ(Notes(), c.notes);
      if (c.check) c.check(control);
      // Both windows go before the next row, which makes new ones with the same ids.
      DestroyWindow(control);
      DestroyWindow(other);
    }
  }
};

// The rows set apart what a program does from what a user does: BM_SETCHECK changes the state
// without a notification, a click notifies. Just the automatic styles change their own check, and
// the three-state one goes from checked to indeterminate where the two-state one goes back to
// unchecked. A pressed button also reports the focus, because pressing takes it.
TEST_F(ControlTableTest, Buttons) {
  // Returns a function with the expected state copied in, because the check runs later, inside
  // Run.
  auto checkIs = [](UINT expected) { return [expected](HWND b) { EXPECT_EQ(UINT(Send(b, BM_GETCHECK)), expected); }; };
  Run({
      {"a push button's click notifies",
       u"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](HWND b) { return Send(b, BM_CLICK); },
       0,
       {Command(BN_CLICKED)},
       checkIs(BST_UNCHECKED)},
      {"a press released inside is a click",
       u"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](HWND b) {
         Send(b, WM_LBUTTONDOWN, 0, At(5, 5));
         // The release at (50, 10) is away from the press at (5, 5) but still within the 100 by 65
         // control, and that is what makes it a click.
         return Send(b, WM_LBUTTONUP, 0, At(50, 10));
       },
       0,
       {Command(BN_CLICKED)},
       [](HWND b) { EXPECT_EQ(GetFocus(), b); }},
      {"a press released outside is none",
       u"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](HWND b) {
         Send(b, WM_LBUTTONDOWN, 0, At(5, 5));
         // At x = 150 the release is beyond the control's width of 100, so the press is dropped
         // without a notification.
         return Send(b, WM_LBUTTONUP, 0, At(150, 10));
       },
       0,
       {},
       nullptr},
      {"a disabled button ignores a click",
       u"Button",
       BS_PUSHBUTTON | WS_DISABLED,
       nullptr,
       [](HWND b) { return Send(b, BM_CLICK); },
       0,
       {},
       nullptr},
      {"BM_SETCHECK ticks a check box silently",
       u"Button",
       BS_CHECKBOX,
       nullptr,
       [](HWND b) { return Send(b, BM_SETCHECK, BST_CHECKED); },
       0,
       {},
       checkIs(BST_CHECKED)},
      {"a plain check box does not tick itself",
       u"Button",
       BS_CHECKBOX,
       nullptr,
       [](HWND b) { return Send(b, BM_CLICK); },
       0,
       {Command(BN_CLICKED)},
       checkIs(BST_UNCHECKED)},
      {"an automatic check box ticks, then notifies",
       u"Button",
       BS_AUTOCHECKBOX,
       nullptr,
       [](HWND b) { return Send(b, BM_CLICK); },
       0,
       {Command(BN_CLICKED)},
       checkIs(BST_CHECKED)},
      {"an automatic check box unticks",
       u"Button",
       BS_AUTOCHECKBOX,
       [](HWND b) { Send(b, BM_SETCHECK, BST_CHECKED); },
       [](HWND b) { return Send(b, BM_CLICK); },
       0,
       {Command(BN_CLICKED)},
       checkIs(BST_UNCHECKED)},
      {"a three-state box goes on to indeterminate",
       u"Button",
       BS_AUTO3STATE,
       [](HWND b) { Send(b, BM_SETCHECK, BST_CHECKED); },
       [](HWND b) { return Send(b, BM_CLICK); },
       0,
       {Command(BN_CLICKED)},
       checkIs(BST_INDETERMINATE)},
      {"a two-state box takes indeterminate as checked",
       u"Button",
       BS_AUTOCHECKBOX,
       nullptr,
       [](HWND b) { return Send(b, BM_SETCHECK, BST_INDETERMINATE); },
       0,
       {},
       checkIs(BST_CHECKED)},
      {"a push button has no check",
       u"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](HWND b) { return Send(b, BM_SETCHECK, BST_CHECKED); },
       0,
       {},
       checkIs(BST_UNCHECKED)},
      {"the space key clicks",
       u"Button",
       BS_AUTOCHECKBOX,
       nullptr,
       [](HWND b) {
         // The space key works like the mouse button, with a press and a release. The row needs
         // both messages and expects a single click from the pair.
         Send(b, WM_KEYDOWN, VK_SPACE);
         return Send(b, WM_KEYUP, VK_SPACE);
       },
       0,
       {Command(BN_CLICKED)},
       checkIs(BST_CHECKED)},
      {"BM_SETSTYLE makes the default push button",
       u"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](HWND b) { return Send(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE); },
       0,
       {},
       [](HWND b) {
         // The type is compared under BS_TYPEMASK, as the style word also holds window bits. The
         // visibility check below makes sure that changing the type did not wipe those.
         EXPECT_EQ(DWORD(GetWindowLongW(b, GWL_STYLE)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
         EXPECT_EQ(Send(b, WM_GETDLGCODE), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
         EXPECT_TRUE(IsWindowVisible(b));
       }},
      {"a pressed button reports BST_PUSHED",
       u"Button",
       BS_PUSHBUTTON,
       nullptr,
       [](HWND b) { return Send(b, WM_LBUTTONDOWN, 0, At(1, 1)); },
       0,
       {},
       [](HWND b) { EXPECT_EQ(Send(b, BM_GETSTATE), LRESULT(BST_PUSHED | BST_FOCUS)); }},
  });
}

// Unlike a combo box's selection, a text set by the program notifies just as typing does, even
// when it is the same text. Code that sets an edit from its own EN_CHANGE handler has to reckon
// with that. Input that changes nothing stays silent: a refused letter, a read-only field, a
// backspace at the start.
TEST_F(ControlTableTest, Edits) {
  auto textIs = [](const char16_t* expected) { return [expected](HWND e) { EXPECT_EQ(TextOf(e), expected); }; };
  // Sends one WM_CHAR per character and answers 0 itself, so the answer in these rows says nothing
  // about the edit. It serves as prepare too, where the result is dropped. Typing "4x2" into a
  // number field gives two notes, for 4 and 2, as x is refused.
  auto type = [](const char16_t* keys) {
    return [keys](HWND e) {
      for (const char16_t* k = keys; *k; ++k) Send(e, WM_CHAR, *k);
      return LRESULT(0);
    };
  };
  Run({
      {"setting the text notifies EN_CHANGE",
       u"Edit",
       0,
       nullptr,
       [](HWND e) { return LRESULT(SetWindowTextW(e, u"12")); },
       TRUE,
       {Command(EN_CHANGE)},
       textIs(u"12")},
      {"setting the same text notifies again",
       u"Edit",
       0,
       [](HWND e) { SetWindowTextW(e, u"12"); },
       [](HWND e) { return LRESULT(SetWindowTextW(e, u"12")); },
       TRUE,
       {Command(EN_CHANGE)},
       textIs(u"12")},
      {"SetDlgItemInt goes through the text",
       u"Edit",
       0,
       nullptr,
       [](HWND e) { return LRESULT(SetDlgItemInt(GetParent(e), kId, 42, FALSE)); },
       TRUE,
       {Command(EN_CHANGE)},
       textIs(u"42")},
      {"each typed character notifies",
       u"Edit",
       0,
       nullptr,
       type(u"ab"),
       0,
       {Command(EN_CHANGE), Command(EN_CHANGE)},
       textIs(u"ab")},
      {"a backspace deletes before the caret",
       u"Edit",
       0,
       type(u"abc"),
       type(u"\b"),
       0,
       {Command(EN_CHANGE)},
       textIs(u"ab")},
      {"a backspace at the start changes nothing", u"Edit", 0, nullptr, type(u"\b"), 0, {}, textIs(u"")},
      {"a number field refuses letters",
       u"Edit",
       ES_NUMBER,
       nullptr,
       type(u"4x2"),
       0,
       {Command(EN_CHANGE), Command(EN_CHANGE)},
       textIs(u"42")},
      {"a read-only field refuses typing", u"Edit", ES_READONLY, nullptr, type(u"a"), 0, {}, textIs(u"")},
      {"typing replaces the whole selection",
       u"Edit",
       0,
       [](HWND e) {
         SetWindowTextW(e, u"hello");
         // The range 0 to -1 selects the whole text. Typing then replaces it in one step, with one
         // EN_CHANGE and not a second one for the deletion.
         Send(e, EM_SETSEL, 0, -1);
       },
       type(u"x"),
       0,
       {Command(EN_CHANGE)},
       textIs(u"x")},
      {"EM_SETSEL reports the selection",
       u"Edit",
       0,
       [](HWND e) { SetWindowTextW(e, u"hello"); },
       [](HWND e) {
         // The ends are given in reverse. The edit puts them in order and answers start 1 in the
         // low word and end 4 in the high word.
         Send(e, EM_SETSEL, 4, 1);
         return Send(e, EM_GETSEL);
       },
       MAKELONG(1, 4),
       {},
       nullptr},
      {"EM_SETSEL 0, 0 clears the selection",
       u"Edit",
       0,
       [](HWND e) {
         SetWindowTextW(e, u"hello");
         // With all five characters selected, EM_GETSEL would answer MAKELONG(0, 5), so the 0
         // expected after act proves that the selection was cleared.
         Send(e, EM_SETSEL, 0, -1);
       },
       [](HWND e) {
         Send(e, EM_SETSEL, 0, 0);
         return Send(e, EM_GETSEL);
       },
       0,
       {},
       nullptr},
      {"taking the focus notifies EN_SETFOCUS",
       u"Edit",
       0,
       nullptr,
       [](HWND e) { return LRESULT(SetFocus(e) != nullptr); },
       1,
       {Command(EN_SETFOCUS)},
       [](HWND e) { EXPECT_EQ(GetFocus(), e); }},
      {"losing the focus notifies EN_KILLFOCUS",
       u"Edit",
       0,
       [](HWND e) { SetFocus(e); },
       [](HWND e) { return LRESULT(SetFocus(GetDlgItem(GetParent(e), 200)) == e); },
       1,
       {Command(EN_KILLFOCUS)},
       nullptr},
  });
}

// Selection changes made by message are silent and those made by key notify. For a drop-down list,
// SetWindowTextW still answers success although the text is refused, so that row depends on the
// check and not on the answer.
TEST_F(ControlTableTest, ComboBoxes) {
  // Mixed case and out of order on purpose. Sorted, it becomes a, b, C, and "B2" goes in at index
  // 2. Ordered by character code, the capitals would come first.
  auto three = [](HWND c) { Fill(c, CB_ADDSTRING, {u"b", u"C", u"a"}); };
  // Checks the index and the shown text together, since the two must agree: CB_ERR goes with an
  // empty text, unless something was typed into the edit part.
  auto selectionIs = [](LRESULT index, const char16_t* text) {
    return [index, text](HWND c) {
      EXPECT_EQ(Send(c, CB_GETCURSEL), index);
      EXPECT_EQ(TextOf(c), text);
    };
  };
  Run({
      {"a sorted list orders letter case aside",
       u"ComboBox",
       CBS_DROPDOWNLIST | CBS_SORT,
       three,
       [](HWND c) { return Send(c, CB_ADDSTRING, 0, Text(u"B2")); },
       2,
       {},
       [](HWND c) {
         // The new item's own place, 2, is already the row's answer, so the check looks at the
         // three around it.
         EXPECT_EQ(Send(c, CB_GETCOUNT), 4);
         EXPECT_EQ(ItemText(c, CB_GETLBTEXT, 0), u"a");
         EXPECT_EQ(ItemText(c, CB_GETLBTEXT, 1), u"b");
         EXPECT_EQ(ItemText(c, CB_GETLBTEXT, 3), u"C");
       }},
      {"an unsorted list keeps the order",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) { return Send(c, CB_ADDSTRING, 0, Text(u"B2")); },
       3,
       {},
       [](HWND c) { EXPECT_EQ(ItemText(c, CB_GETLBTEXT, 0), u"b"); }},
      {"CB_SETCURSEL sends nothing and shows the item",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) { return Send(c, CB_SETCURSEL, 1); },
       1,
       {},
       selectionIs(1, u"C")},
      {"CB_SETCURSEL past the end selects nothing",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       [&](HWND c) {
         // Calling three by reference is sound because Run finishes before the local goes out of
         // scope.
         three(c);
         Send(c, CB_SETCURSEL, 1);
       },
       [](HWND c) { return Send(c, CB_SETCURSEL, 7); },
       CB_ERR,
       {},
       selectionIs(CB_ERR, u"")},
      {"item data is kept per item",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) {
         // Index 2 is the last of three items, and asking for index 3 gives CB_ERR. As that is -1,
         // item data of -1 could not be told from a failure.
         Send(c, CB_SETITEMDATA, 2, 260);
         return Send(c, CB_GETITEMDATA, 2);
       },
       260,
       {},
       [](HWND c) { EXPECT_EQ(Send(c, CB_GETITEMDATA, 3), CB_ERR); }},
      {"adding before the selection moves it",
       u"ComboBox",
       CBS_DROPDOWNLIST | CBS_SORT,
       [&](HWND c) {
         // In the sorted list a, b, C the selection is b. "0" goes in at index 0, so the selected
         // index becomes 2 while the item stays b: the selection follows the item, not the number.
         three(c);
         Send(c, CB_SETCURSEL, 1);
       },
       [](HWND c) { return Send(c, CB_ADDSTRING, 0, Text(u"0")); },
       0,
       {},
       selectionIs(2, u"b")},
      {"deleting the selection leaves none",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       [&](HWND c) {
         // Deleting the selected C leaves two items, but the selection does not move to a
         // neighbour.
         three(c);
         Send(c, CB_SETCURSEL, 1);
       },
       [](HWND c) { return Send(c, CB_DELETESTRING, 1); },
       2,
       {},
       selectionIs(CB_ERR, u"")},
      {"CB_RESETCONTENT empties list and text",
       u"ComboBox",
       CBS_DROPDOWN,
       [&](HWND c) {
         // CBS_DROPDOWN has an edit part that holds a text of its own. The reset has to clear that
         // as well as the items.
         three(c);
         SetWindowTextW(c, u"typed");
       },
       [](HWND c) { return Send(c, CB_RESETCONTENT); },
       TRUE,
       {},
       [](HWND c) {
         EXPECT_EQ(Send(c, CB_GETCOUNT), 0);
         EXPECT_EQ(TextOf(c), u"");
       }},
      {"typing into the edit notifies CBN_EDITCHANGE",
       u"ComboBox",
       CBS_DROPDOWN,
       three,
       [](HWND c) { return Send(c, WM_CHAR, u'Q'); },
       0,
       {Command(CBN_EDITCHANGE)},
       selectionIs(CB_ERR, u"Q")},
      {"a drop-down list takes no typed text",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) { return Send(c, WM_CHAR, u'Q'); },
       0,
       {},
       selectionIs(CB_ERR, u"")},
      {"a drop-down list refuses a window text",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) { return LRESULT(SetWindowTextW(c, u"x") != FALSE); },
       1,
       {},
       selectionIs(CB_ERR, u"")},
      {"the down arrow moves the selection and notifies",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) { return Send(c, WM_KEYDOWN, VK_DOWN); },
       0,
       {Command(CBN_SELCHANGE)},
       selectionIs(0, u"b")},
      {"the up arrow at the top stays silent",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       [&](HWND c) {
         // The first item is selected, so the key has nowhere to go. Without a change of selection
         // there is no CBN_SELCHANGE.
         three(c);
         Send(c, CB_SETCURSEL, 0);
       },
       [](HWND c) { return Send(c, WM_KEYDOWN, VK_UP); },
       0,
       {},
       selectionIs(0, u"b")},
      {"the exact search ignores letter case",
       u"ComboBox",
       CBS_DROPDOWNLIST,
       three,
       [](HWND c) { return Send(c, CB_FINDSTRINGEXACT, WPARAM(-1), Text(u"c")); },
       1,
       {},
       nullptr},
      {"focus in and out notify",
       u"ComboBox",
       CBS_DROPDOWN,
       nullptr,
       [](HWND c) {
         // The focus goes to the combo box and then to the button with id 200 that Run made,
         // giving one note for each move in that order.
         SetFocus(c);
         SetFocus(GetDlgItem(GetParent(c), 200));
         return LRESULT(0);
       },
       0,
       {Command(CBN_SETFOCUS), Command(CBN_KILLFOCUS)},
       nullptr},
  });
}

// Notifications need LBS_NOTIFY, and messages from the program do not cause them. Items are 13
// pixels high, so a click at y = 19 falls on index 1 and one at y = 27 on index 2.
TEST_F(ControlTableTest, ListBoxes) {
  auto four = [](HWND l) { Fill(l, LB_ADDSTRING, {u"one", u"two", u"three", u"four"}); };
  // For multiple-selection lists only, as both messages fail on a single-selection one. Indexes
  // are compared in ascending order, whatever order they were selected in.
  auto selectedAre = [](std::vector<INT> expected) {
    return [expected](HWND l) {
      EXPECT_EQ(Send(l, LB_GETSELCOUNT), LRESULT(expected.size()));
      // Room for eight indexes, more than these lists have items. The answer is the number filled
      // in, and the vector is cut to it.
      std::vector<INT> got(8, -1);
      got.resize(size_t(Send(l, LB_GETSELITEMS, got.size(), reinterpret_cast<LPARAM>(got.data()))));
      EXPECT_EQ(got, expected);
    };
  };
  auto selectionIs = [](LRESULT index) { return [index](HWND l) { EXPECT_EQ(Send(l, LB_GETCURSEL), index); }; };
  Run({
      {"LB_SETCURSEL sends nothing",
       u"ListBox",
       LBS_NOTIFY,
       four,
       [](HWND l) { return Send(l, LB_SETCURSEL, 2); },
       2,
       {},
       selectionIs(2)},
      {"a click selects the item under it and notifies",
       u"ListBox",
       LBS_NOTIFY,
       four,
       [](HWND l) { return Send(l, WM_LBUTTONDOWN, 0, At(5, 13 + 6)); },
       0,
       {Note{WM_COMMAND, kId, LBN_SELCHANGE}},
       selectionIs(1)},
      {"without LBS_NOTIFY a click is silent",
       u"ListBox",
       0,
       four,
       [](HWND l) { return Send(l, WM_LBUTTONDOWN, 0, At(5, 2)); },
       0,
       {},
       selectionIs(0)},
      {"a double click notifies LBN_DBLCLK",
       u"ListBox",
       LBS_NOTIFY,
       four,
       [](HWND l) { return Send(l, WM_LBUTTONDBLCLK, 0, At(5, 2)); },
       0,
       {Note{WM_COMMAND, kId, LBN_DBLCLK}},
       nullptr},
      {"a sorted list orders its items",
       u"ListBox",
       LBS_SORT,
       four,
       [](HWND l) { return Send(l, LB_ADDSTRING, 0, Text(u"Five")); },
       0,
       {},
       [](HWND l) {
         // Case aside, the order is Five, four, one, three, two. "Five" comes first because i
         // sorts before o, and index 2 is "one" with its length of 3.
         EXPECT_EQ(ItemText(l, LB_GETTEXT, 1), u"four");
         EXPECT_EQ(ItemText(l, LB_GETTEXT, 4), u"two");
         EXPECT_EQ(Send(l, LB_GETTEXTLEN, 2), 3);
       }},
      {"deleting an item answers the count left",
       u"ListBox",
       0,
       [&](HWND l) {
         // The last of four items is selected. Deleting the first moves it from index 3 to 2, and
         // the selection moves with it.
         four(l);
         Send(l, LB_SETCURSEL, 3);
       },
       [](HWND l) { return Send(l, LB_DELETESTRING, 0); },
       3,
       {},
       selectionIs(2)},
      {"deleting past the end fails",
       u"ListBox",
       0,
       four,
       [](HWND l) { return Send(l, LB_DELETESTRING, 4); },
       LB_ERR,
       {},
       nullptr},
      {"LB_RESETCONTENT empties the list",
       u"ListBox",
       0,
       four,
       [](HWND l) { return Send(l, LB_RESETCONTENT); },
       0,
       {},
       [](HWND l) { EXPECT_EQ(Send(l, LB_GETCOUNT), 0); }},
      {"a single-selection list has no selection count",
       u"ListBox",
       0,
       four,
       [](HWND l) { return Send(l, LB_GETSELCOUNT); },
       LB_ERR,
       {},
       nullptr},
      {"a multiple selection collects its items",
       u"ListBox",
       LBS_MULTIPLESEL,
       [&](HWND l) {
         // Item 3 is selected here and item 1 in act. The second adds to the first instead of
         // replacing it.
         four(l);
         Send(l, LB_SETSEL, TRUE, 3);
       },
       [](HWND l) { return Send(l, LB_SETSEL, TRUE, 1); },
       0,
       {},
       selectedAre({1, 3})},
      {"a click toggles an item of a multiple selection",
       u"ListBox",
       LBS_MULTIPLESEL | LBS_NOTIFY,
       [&](HWND l) {
         four(l);
         // The index -1 stands for every item. The click on index 2 then switches that one off and
         // leaves 0, 1 and 3.
         Send(l, LB_SETSEL, TRUE, -1);
       },
       [](HWND l) { return Send(l, WM_LBUTTONDOWN, 0, At(5, 2 * 13 + 1)); },
       0,
       {Note{WM_COMMAND, kId, LBN_SELCHANGE}},
       selectedAre({0, 1, 3})},
      {"LB_SETCURSEL is refused by a multiple selection",
       u"ListBox",
       LBS_EXTENDEDSEL,
       four,
       [](HWND l) { return Send(l, LB_SETCURSEL, 1); },
       LB_ERR,
       {},
       selectedAre({})},
      {"the horizontal extent is kept",
       u"ListBox",
       0,
       nullptr,
       [](HWND l) {
         Send(l, LB_SETHORIZONTALEXTENT, 300);
         return Send(l, LB_GETHORIZONTALEXTENT);
       },
       300,
       {},
       nullptr},
      {"a key goes to the parent first",
       u"ListBox",
       LBS_WANTKEYBOARDINPUT,
       [&](HWND l) {
         four(l);
         Send(l, LB_SETCURSEL, 2);
         // The answer -2 tells the list that the parent has dealt with the key, so the selection
         // stays at 2. It is set here and not earlier because Run resets it to -1 before prepare.
         TheDialogLog().keyToItemAnswer = -2;
       },
       [](HWND l) { return Send(l, WM_KEYDOWN, VK_DOWN); },
       0,
       {Note{WM_VKEYTOITEM, 2, int(VK_DOWN)}},
       selectionIs(2)},
      {"a parent answering -1 leaves the key to the list",
       u"ListBox",
       LBS_WANTKEYBOARDINPUT | LBS_NOTIFY,
       [&](HWND l) {
         four(l);
         Send(l, LB_SETCURSEL, 2);
         // With -1 the list handles the key itself and moves from 2 to 3. The parent's note comes
         // first, as it is asked before anything changes.
         TheDialogLog().keyToItemAnswer = -1;
       },
       [](HWND l) { return Send(l, WM_KEYDOWN, VK_DOWN); },
       0,
       {Note{WM_VKEYTOITEM, 2, int(VK_DOWN)}, Note{WM_COMMAND, kId, LBN_SELCHANGE}},
       selectionIs(3)},
      {"a parent's index is selected",
       u"ListBox",
       LBS_WANTKEYBOARDINPUT,
       [&](HWND l) {
         four(l);
         // An answer of 0 or more is an index to select. The list goes to 2 and not to the last
         // item, which the End key would have reached by itself.
         TheDialogLog().keyToItemAnswer = 2;
       },
       [](HWND l) { return Send(l, WM_KEYDOWN, VK_END); },
       0,
       {Note{WM_VKEYTOITEM, 0, int(VK_END)}},
       selectionIs(2)},
  });
}

// A step has two stages. UDN_DELTAPOS proposes it while the position is still the old one, and
// only if the parent answers 0 does the control move and report the new position by WM_VSCROLL. At
// the end of the range both notes are still sent, with an unchanged position.
TEST_F(ControlTableTest, UpDownControls) {
  auto positionIs = [](INT expected) {
    // The position is the low word of the answer, read as signed 16 bits so that a negative
    // position would come out right.
    return [expected](HWND u) { EXPECT_EQ(SHORT(LOWORD(uintptr_t(Send(u, UDM_GETPOS)))), expected); };
  };
  auto range = [](SHORT low, SHORT high, SHORT position) {
    return [=](HWND u) {
      // UDM_SETRANGE takes the upper end in the low word and the lower end in the high word. The
      // range must come first: a position such as 999 would not fit the range that a new control
      // starts with.
      Send(u, UDM_SETRANGE, 0, MAKELPARAM(WORD(high), WORD(low)));
      Send(u, UDM_SETPOS, 0, MAKELPARAM(WORD(position), 0));
    };
  };
  // The control is 65 high, so y = 2 lies in the upper half and y = 60 in the lower. The press
  // alone makes the step, without a release.
  auto clickUpper = [](HWND u) { return Send(u, WM_LBUTTONDOWN, 0, At(2, 2)); };
  auto clickLower = [](HWND u) { return Send(u, WM_LBUTTONDOWN, 0, At(2, 60)); };
  Run({
      {"the upper half proposes +1, then moves",
       u"msctls_updown32",
       0,
       range(1, 999, 5),
       clickUpper,
       0,
       {Note{WM_NOTIFY, kId, UDN_DELTAPOS, 1}, Note{WM_VSCROLL, 0, SB_THUMBPOSITION, 6}},
       positionIs(6)},
      {"the lower half proposes -1",
       u"msctls_updown32",
       0,
       range(1, 999, 5),
       clickLower,
       0,
       {Note{WM_NOTIFY, kId, UDN_DELTAPOS, -1}, Note{WM_VSCROLL, 0, SB_THUMBPOSITION, 4}},
       positionIs(4)},
      {"the range's end holds the position",
       u"msctls_updown32",
       0,
       range(1, 999, 999),
       clickUpper,
       0,
       {Note{WM_NOTIFY, kId, UDN_DELTAPOS, 1}, Note{WM_VSCROLL, 0, SB_THUMBPOSITION, 999}},
       positionIs(999)},
      {"a parent answering non-zero cancels the step",
       u"msctls_updown32",
       0,
       [&](HWND u) {
         // The range function returns a function, which is called at once here, so that the row
         // can add the parent's refusal to the usual preparation.
         range(1, 999, 5)(u);
         TheDialogLog().notifyAnswer = 1;
       },
       clickUpper,
       0,
       {Note{WM_NOTIFY, kId, UDN_DELTAPOS, 1}},
       positionIs(5)},
      {"the default range runs downwards",
       u"msctls_updown32",
       0,
       nullptr,
       clickUpper,
       0,
       {Note{WM_NOTIFY, kId, UDN_DELTAPOS, -1}, Note{WM_VSCROLL, 0, SB_THUMBPOSITION, 0}},
       positionIs(0)},
      {"UDM_SETPOS answers the old position",
       u"msctls_updown32",
       0,
       range(0, 10, 3),
       [](HWND u) { return Send(u, UDM_SETPOS, 0, MAKELPARAM(7, 0)); },
       3,
       {},
       positionIs(7)},
      {"UDM_GETRANGE packs upper and lower",
       u"msctls_updown32",
       0,
       range(2, 40, 3),
       [](HWND u) { return Send(u, UDM_GETRANGE); },
       MAKELONG(40, 2),
       {},
       nullptr},
      {"the up arrow key steps",
       u"msctls_updown32",
       0,
       range(1, 9, 5),
       [](HWND u) { return Send(u, WM_KEYDOWN, VK_UP); },
       0,
       {Note{WM_NOTIFY, kId, UDN_DELTAPOS, 1}, Note{WM_VSCROLL, 0, SB_THUMBPOSITION, 6}},
       positionIs(6)},
  });
}

// A scroll bar asks and does not move: after an arrow click the position is still 100, and it is
// for the parent to set a new one. The orientation selects WM_HSCROLL or WM_VSCROLL.
TEST_F(ControlTableTest, ScrollBars) {
  // 100 pixels long, 20 deep: arrows 0-19 and 80-99, a track of 60 pixels.
  auto setUp = [](INT position) {
    return [position](HWND s) {
      // Run makes the control 65 high, so it is brought to the size that the click positions
      // assume.
      MoveWindow(s, 10, 10, 100, 20, FALSE);
      // The range is 25 to 400 with a page of 10, so the largest position is 400 - 10 + 1 = 391.
      // There the thumb is at the end of the track and a click at x = 25 falls before it. At 25
      // the thumb is at the start and x = 75 falls after it.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 25, 400, 10, position, 0};
      SetScrollInfo(s, SB_CTL, &info, TRUE);
    };
  };
  // The height of 10 is the middle of the 20-deep bar, so x alone picks the part: 3 is the left
  // arrow and 95 the right one.
  auto clickAt = [](INT x) { return [x](HWND s) { return Send(s, WM_LBUTTONDOWN, 0, At(x, 10)); }; };
  auto positionIs = [](INT expected) { return [expected](HWND s) { EXPECT_EQ(GetScrollPos(s, SB_CTL), expected); }; };
  Run({
      {"the left arrow asks SB_LINELEFT",
       u"ScrollBar",
       SBS_HORZ,
       setUp(100),
       clickAt(3),
       0,
       {Note{WM_HSCROLL, 0, SB_LINELEFT, 0}},
       positionIs(100)},
      {"the right arrow asks SB_LINERIGHT",
       u"ScrollBar",
       SBS_HORZ,
       setUp(100),
       clickAt(95),
       0,
       {Note{WM_HSCROLL, 0, SB_LINERIGHT, 0}},
       nullptr},
      {"the track before the thumb asks SB_PAGELEFT",
       u"ScrollBar",
       SBS_HORZ,
       setUp(391),
       clickAt(25),
       0,
       {Note{WM_HSCROLL, 0, SB_PAGELEFT, 0}},
       nullptr},
      {"the track after the thumb asks SB_PAGERIGHT",
       u"ScrollBar",
       SBS_HORZ,
       setUp(25),
       clickAt(75),
       0,
       {Note{WM_HSCROLL, 0, SB_PAGERIGHT, 0}},
       nullptr},
      {"a vertical bar asks WM_VSCROLL",
       u"ScrollBar",
       SBS_VERT,
       [](HWND s) { MoveWindow(s, 10, 10, 20, 100, FALSE); },
       [](HWND s) { return Send(s, WM_LBUTTONDOWN, 0, At(10, 95)); },
       0,
       {Note{WM_VSCROLL, 0, SB_LINEDOWN, 0}},
       nullptr},
      {"keys ask the same codes",
       u"ScrollBar",
       SBS_HORZ,
       setUp(100),
       [](HWND s) {
         // Page Down asks for a page to the right and Home for the start. Again these are
         // requests, two notes without a move by the bar itself.
         Send(s, WM_KEYDOWN, VK_NEXT);
         return Send(s, WM_KEYDOWN, VK_HOME);
       },
       0,
       {Note{WM_HSCROLL, 0, SB_PAGERIGHT, 0}, Note{WM_HSCROLL, 0, SB_TOP, 0}},
       nullptr},
      {"the position is held inside range and page",
       u"ScrollBar",
       SBS_HORZ,
       setUp(100),
       [](HWND s) { return LRESULT(SetScrollPos(s, SB_CTL, 500, TRUE)); },
       100,
       {},
       positionIs(391)},
      {"below the range is the range's start",
       u"ScrollBar",
       SBS_HORZ,
       setUp(100),
       [](HWND s) {
         // With SIF_POS alone the zeros for range and page are ignored, and the range of 25 to 400
         // stays. Position 3 is raised to 25, which is also the answer, while SetScrollPos in the
         // row above answers the old position.
         SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 3, 0};
         return LRESULT(SetScrollInfo(s, SB_CTL, &info, TRUE));
       },
       25,
       {},
       positionIs(25)},
  });
}

}  // namespace
