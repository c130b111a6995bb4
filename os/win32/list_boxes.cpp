// The "ListBox" class: items sorted with LBS_SORT, one selection or, with LBS_MULTIPLESEL or
// LBS_EXTENDEDSEL, any number of them.  With LBS_NOTIFY a click gives LBN_SELCHANGE and a
// double click LBN_DBLCLK; with LBS_WANTKEYBOARDINPUT a key first goes to the parent as
// WM_VKEYTOITEM, whose answer -2 means the parent handled it, -1 the list's own handling
// and any other number the item to select.  Items are kListItemHeight pixels high.
#include "os/win32/item_list.h"
#include "os/win32/window_table.h"

#include <algorithm>

namespace {

// The height of an item in the 8-point dialog face.
constexpr LONG kListItemHeight = 13;

class ListState : public ControlState {
 public:
  ItemList list;
  intptr_t selection = -1;  // single selection; the caret of a multiple one
  intptr_t top = 0;
  WPARAM horizontalExtent = 0;
  // False until the first message reaches the procedure, which then reads the sort style.
  bool made = false;
};

bool IsMultiple(const Window& window) { return (window.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

void NotifyIf(const Window& window, WORD code) {
  if (window.style & LBS_NOTIFY) NotifyParent(window.handle, code);
}

// Selects the item as a user's choice does, notifying when the selection changed.
void Choose(Window& window, ListState* state, intptr_t index) {
  // Callers pass indexes unchecked: a click below the last item or a parent's answer past the end
  // stops here, with no repaint or notification.
  if (!state->list.Valid(index)) return;
  if (IsMultiple(window)) {
    ListItem& item = state->list.items[size_t(index)];
    // In a multiple list each choice flips the item, so choosing it twice puts it back, and both
    // times the parent is told.
    item.selected = !item.selected;
    state->selection = index;
  } else {
    if (state->selection == index) return;
    state->selection = index;
  }
  InvalidateRect(window.handle, nullptr, TRUE);
  NotifyIf(window, LBN_SELCHANGE);
}

// Works out the target item from the current one and leaves the range check to Choose. In an empty
// list VK_DOWN gives 0 or -1 and VK_END gives -1, both of which Choose refuses.
void KeyDown(Window& window, ListState* state, WPARAM key) {
  intptr_t count = intptr_t(state->list.items.size());
  intptr_t to = state->selection;
  switch (key) {
    case VK_UP:
      to = to <= 0 ? 0 : to - 1;
      break;
    case VK_DOWN:
      // With three items, down from index 2 gives min(3, 2) = 2, so Choose sees no change and
      // stays silent.
      to = to < 0 ? 0 : std::min(to + 1, count - 1);
      break;
    case VK_HOME:
      to = 0;
      break;
    case VK_END:
      to = count - 1;
      break;
    default:
      return;
  }
  // Here the keys move only the caret: no item's selected flag changes and the parent is not
  // notified.
  if (IsMultiple(window)) {
    state->selection = to;
    return;
  }
  Choose(window, state, to);
}

}  // namespace

LRESULT ListBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  auto* state = ControlStateOf<ListState>(hwnd);
  if (!window || !state) return 0;
  // This runs ahead of the switch, so the sort order is settled before the first item can be
  // added. A later change of the style does not re-sort the list.
  if (!state->made) {
    state->made = true;
    state->list.sorted = (window->style & LBS_SORT) != 0;
  }
  ItemList& list = state->list;
  // Read as signed, so a wParam of -1 stays -1: the end for an insert, the start for a search.
  auto index = intptr_t(wParam);
  bool multiple = IsMultiple(*window);
  switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      std::u16string text = WideText(reinterpret_cast<LPCWSTR>(lParam));
      LRESULT at = message == LB_ADDSTRING ? list.Add(text) : list.Insert(index, text);
      // Keeps the selection on the same item: with item 2 selected, an insert at 1 moves it to 3.
      // No selection (-1) is below every valid position and stays as it is.
      if (at >= 0 && state->selection >= at) ++state->selection;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at < 0 ? LB_ERR : at;
    }
    case LB_DELETESTRING: {
      LRESULT left = list.Remove(index);
      if (left < 0) return LB_ERR;
      // Deleting the selected item leaves none selected. Deleting an earlier one shifts the
      // selection down, from 4 to 3 when item 1 goes.
      if (state->selection == index) {
        state->selection = -1;
      } else if (state->selection > index) {
        --state->selection;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return left;
    }
    case LB_RESETCONTENT:
      list.items.clear();
      state->selection = -1;
      state->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return LRESULT(list.items.size());
    case LB_GETCURSEL:
      // A multiple list answers with its caret, or 0 when the caret is on no item; a single one
      // answers -1, which is LB_ERR, when nothing is selected.
      return multiple ? (list.Valid(state->selection) ? state->selection : 0) : state->selection;
    case LB_SETCURSEL:
      if (multiple) return LB_ERR;
      // Any invalid index clears the selection, so a caller that clears it on purpose with -1 also
      // gets LB_ERR back. The parent is not notified, unlike after a user's choice.
      state->selection = list.Valid(index) ? index : -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return state->selection < 0 ? LB_ERR : state->selection;
    case LB_SETSEL: {
      if (!multiple) return LB_ERR;
      // This message carries the item in lParam and the new state in wParam, the reverse of its
      // neighbours; -1 means all items.
      auto target = intptr_t(lParam);
      if (target == -1) {
        for (ListItem& item : list.items) item.selected = wParam != 0;
      } else if (list.Valid(target)) {
        list.items[size_t(target)].selected = wParam != 0;
      } else {
        return LB_ERR;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETSEL:
      if (!list.Valid(index)) return LB_ERR;
      // Single lists do not use the items' selected flags; their state is the selection index
      // alone.
      return multiple ? (list.items[size_t(index)].selected ? 1 : 0) : (state->selection == index ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!multiple) return LB_ERR;
      return LRESULT(std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; }));
    case LB_GETSELITEMS: {
      if (!multiple) return LB_ERR;
      auto* indexes = reinterpret_cast<INT*>(lParam);
      size_t copied = 0;
      // wParam is the room in the caller's array, so copying stops there even if more items are
      // selected. A null array gives 0.
      for (size_t i = 0; i < list.items.size() && copied < wParam && indexes; ++i) {
        if (list.items[i].selected) indexes[copied++] = INT(i);
      }
      return LRESULT(copied);
    }
    case LB_GETTEXT:
      return list.CopyText(index, reinterpret_cast<LPWSTR>(lParam));
    case LB_GETTEXTLEN:
      // Without a buffer CopyText only measures the text.
      return list.CopyText(index, nullptr);
    case LB_GETITEMDATA:
      return list.Valid(index) ? list.items[size_t(index)].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!list.Valid(index)) return LB_ERR;
      list.items[size_t(index)].data = lParam;
      return TRUE;
    case LB_FINDSTRINGEXACT:
      return list.FindExact(index, WideText(reinterpret_cast<LPCWSTR>(lParam)));
    case LB_GETTOPINDEX:
      return state->top;
    case LB_SETHORIZONTALEXTENT:
      state->horizontalExtent = wParam;
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return LRESULT(state->horizontalExtent);
    case WM_LBUTTONDOWN: {
      if (!window->Enabled()) return 0;
      SetFocus(hwnd);
      intptr_t item = state->top + GET_Y_LPARAM(lParam) / kListItemHeight;
      // Division rounds toward zero, so a y of -5 would give the top item; the sign test keeps it
      // out. A y of 30 gives 30 / 13 = 2, two items below the top.
      if (GET_Y_LPARAM(lParam) >= 0) Choose(*window, state, item);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (window->Enabled()) NotifyIf(*window, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      if (window->style & LBS_WANTKEYBOARDINPUT) {
        // The parent gets the key in the low word and the current item in the high word, with 0
        // standing in for no selection.
        LRESULT answer = SendMessageW(window->parent, WM_VKEYTOITEM,
                                      MAKEWPARAM(WORD(wParam), WORD(state->selection < 0 ? 0 : state->selection)),
                                      reinterpret_cast<LPARAM>(hwnd));
        // The parent may destroy this list while it handles the key, so the window is checked
        // before the state is touched again.
        if (!IsWindow(hwnd) || answer == -2) return 0;
        if (answer >= 0) {
          Choose(*window, state, intptr_t(answer));
          return 0;
        }
      }
      KeyDown(*window, state, wParam);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

LONG ListItemHeight() { return kListItemHeight; }
