// The "ComboBox" class: a list of items, sorted with CBS_SORT, one selection, and for the
// drop-down and simple kinds an edit field, which is the window's text; a drop-down list shows
// the selected item's text.  Programs change it silently (CB_SETCURSEL notifies nobody); the
// user's typing gives CBN_EDITCHANGE and the arrow keys CBN_SELCHANGE; the focus gives
// CBN_SETFOCUS and CBN_KILLFOCUS.  Typing stops at the edit field's limit (CB_LIMITTEXT;
// 30,000 characters until set; WM_SETTEXT is not held to it, as on Windows).
#include "os/win32/item_list.h"
#include "os/win32/window_table.h"

#include <algorithm>

namespace {

constexpr size_t kDefaultTextLimit = 30000;
constexpr size_t kLargestTextLimit = 0x7FFFFFFE;

// What a combo box keeps between messages. The selection is an index into the list or -1 for none,
// and must be adjusted whenever items come or go. The text shown is not here but in the window's
// own text.
class ComboState : public ControlState {
 public:
  ItemList list;
  intptr_t selection = -1;
  bool made = false;
  size_t limit = kDefaultTextLimit;
};

constexpr WPARAM kBackspace = 8;

// The two low style bits form one number, and CBS_DROPDOWNLIST has both set, so they are compared
// as a whole; testing a single bit would also match the other kinds.
bool HasEdit(const Window& window) { return (window.style & 0x3) != CBS_DROPDOWNLIST; }

// Overwrites whatever the edit field held, and empties it when nothing is selected. It notifies
// nobody, so the silent CB_SETCURSEL can share it with the arrow keys.
void ShowSelection(Window& window, ComboState* state) {
  window.text = state->list.Valid(state->selection) ? state->list.items[size_t(state->selection)].text : u"";
  InvalidateRect(window.handle, nullptr, TRUE);
}

// Clamps the target to the list: with 3 items, Down on index 2 asks for 3, gets 2 and ends without
// a notification. The text changes before the parent hears of it, so a handler that reads it finds
// the new item.
void MoveSelection(Window& window, ComboState* state, intptr_t to) {
  intptr_t count = intptr_t(state->list.items.size());
  if (count == 0) return;
  to = std::max<intptr_t>(0, std::min(to, count - 1));
  if (to == state->selection) return;
  state->selection = to;
  ShowSelection(window, state);
  NotifyParent(window.handle, CBN_SELCHANGE);
}

}  // namespace

LRESULT ComboBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  auto* state = ControlStateOf<ComboState>(hwnd);
  if (!window || !state) return 0;
  // Runs once, on the first message that finds the state, because the sort flag comes from the
  // window's style. It must precede the switch so that the first item added is already placed by
  // it.
  if (!state->made) {
    state->made = true;
    state->list.sorted = (window->style & CBS_SORT) != 0;
  }
  ItemList& list = state->list;
  auto index = intptr_t(wParam);
  switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      std::u16string text = WideText(reinterpret_cast<LPCWSTR>(lParam));
      LRESULT at = message == CB_ADDSTRING ? list.Add(text) : list.Insert(index, text);
      // An item placed at or before the selected one pushes it down: with selection 2, an
      // insertion at 1 makes it 3. A selection of -1 is never moved, as the position is at least 0
      // here.
      if (at >= 0 && state->selection >= at) ++state->selection;
      return at < 0 ? CB_ERR : at;
    }
    case CB_DELETESTRING: {
      LRESULT left = list.Remove(index);
      if (left < 0) return CB_ERR;
      // With an edit field the text stays when its item goes, since it may be the user's own; a
      // drop-down list mirrors its selection and goes blank. Removing an earlier item moves the
      // index instead: deleting 1 with selection 3 leaves 2.
      if (state->selection == index) {
        state->selection = -1;
        if (!HasEdit(*window)) ShowSelection(*window, state);
      } else if (state->selection > index) {
        --state->selection;
      }
      return left;
    }
    case CB_RESETCONTENT:
      list.items.clear();
      state->selection = -1;
      window->text.clear();
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case CB_GETCOUNT:
      return LRESULT(list.items.size());
    case CB_GETCURSEL:
      return state->selection;
    case CB_SETCURSEL:
      // An index outside the list clears both selection and text, so a caller that passes -1 to
      // clear them gets CB_ERR although it worked.
      state->selection = list.Valid(index) ? index : -1;
      ShowSelection(*window, state);
      return state->selection < 0 ? CB_ERR : state->selection;
    case CB_GETLBTEXT:
      return list.CopyText(index, reinterpret_cast<LPWSTR>(lParam));
    case CB_GETLBTEXTLEN:
      return list.CopyText(index, nullptr);
    case CB_GETITEMDATA:
      return list.Valid(index) ? list.items[size_t(index)].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!list.Valid(index)) return CB_ERR;
      list.items[size_t(index)].data = lParam;
      return TRUE;
    case CB_FINDSTRINGEXACT:
      return list.FindExact(index, WideText(reinterpret_cast<LPCWSTR>(lParam)));
    case CB_GETEDITSEL:
      if (!HasEdit(*window)) return CB_ERR;
      // The range reported is the whole text, and either pointer may be null. The packed answer
      // has 16 bits for the end, so 70,000 characters give 65,535 there but the full 70,000
      // through lParam.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = 0;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(window->text.size());
      return MAKELONG(0, WORD(std::min<size_t>(window->text.size(), 0xFFFF)));
    case CB_SETEDITSEL:
      return HasEdit(*window) ? TRUE : CB_ERR;
    case CB_LIMITTEXT:
      if (!HasEdit(*window)) return CB_ERR;
      // A new limit does not shorten text already there; it is tested only when a character is
      // typed.
      state->limit = wParam == 0 ? kLargestTextLimit : size_t(wParam);
      return TRUE;
    case WM_SETTEXT:
      // Only the edit field takes a text; a drop-down list shows its selection.
      if (!HasEdit(*window)) return CB_ERR;
      window->text = WideText(reinterpret_cast<LPCWSTR>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_CHAR: {
      if (!HasEdit(*window)) return 0;
      std::u16string& text = window->text;
      // Backspace skips the limit test, so text that WM_SETTEXT made longer than the limit can
      // still be shortened. Other control characters, such as Enter, change nothing and send no
      // notification.
      if (wParam == kBackspace) {
        if (text.empty()) return 0;
        text.pop_back();
      } else if (wParam >= 0x20 && wParam <= 0xFFFF) {
        if (text.size() >= state->limit) return 0;
        text.push_back(char16_t(wParam));
      } else {
        return 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN:
      // From no selection, Down goes from -1 to 0 and Up also picks the first item. End in an
      // empty list asks for -1, which MoveSelection drops because the count is 0.
      if (wParam == VK_DOWN) MoveSelection(*window, state, state->selection + 1);
      if (wParam == VK_UP) MoveSelection(*window, state, state->selection < 0 ? 0 : state->selection - 1);
      if (wParam == VK_HOME) MoveSelection(*window, state, 0);
      if (wParam == VK_END) MoveSelection(*window, state, intptr_t(list.items.size()) - 1);
      return 0;
    case WM_LBUTTONDOWN:
      if (window->Enabled()) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    // Without these flags the dialog's keyboard handling would take the arrow keys for moving
    // between controls, and they would not reach WM_KEYDOWN here.
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
