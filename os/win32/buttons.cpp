// The "Button" class (push, default push, check, three-state, radio, group and owner-drawn
// buttons) and the "Static" class.  A click is a left button going down and up inside the
// button (or BM_CLICK): automatic kinds change their check first, then the parent gets
// BN_CLICKED.  BM_SETCHECK notifies nobody.
#include "os/win32/window_table.h"

namespace {

class ButtonState : public ControlState {
 public:
  UINT check = BST_UNCHECKED;
  // Set by a press and cleared by the release or by losing the focus. Mouse, space bar and
  // BM_CLICK share it, and a release without it is no click.
  bool pushed = false;
  bool focused = false;
};

// Read from the style at each message, so a BM_SETSTYLE takes effect from the next one.
DWORD KindOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckable(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_3STATE ||
         kind == BS_AUTO3STATE || kind == BS_AUTORADIOBUTTON;
}

bool IsGroupStart(HWND hwnd) { return (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & WS_GROUP) != 0; }

// Clears the other automatic radio buttons of the button's group: the siblings from the
// window with WS_GROUP before it to the next one with WS_GROUP.
void ClearGroup(HWND button) {
  HWND parent = GetParent(button);
  std::shared_ptr<Window> owner = FindWindowObject(parent);
  if (!owner) return;
  // A copy, because the messages sent below may run code that changes the parent's children.
  const std::vector<HWND> siblings = owner->children;
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != button) ++at;
  if (at == siblings.size()) return;
  // Walks back to the nearest WS_GROUP, the button itself included. With children A (WS_GROUP), B,
  // C, D (WS_GROUP) and a click on C, first ends at A and the loop stops at D, so A and B are
  // cleared.
  size_t first = at;
  while (first > 0 && !IsGroupStart(siblings[first])) --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    if (i > first && IsGroupStart(siblings[i])) break;
    HWND other = siblings[i];
    if (other != button && IsWindowOfClass(other, u"button") && KindOf(other) == BS_AUTORADIOBUTTON) {
      SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

void Click(HWND hwnd, ButtonState* state) {
  switch (KindOf(hwnd)) {
    case BS_AUTOCHECKBOX:
      state->check = state->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
      break;
    case BS_AUTO3STATE:
      // Goes round from unchecked (0) to checked (1), indeterminate (2) and back.
      state->check = (state->check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      state->check = BST_CHECKED;
      ClearGroup(hwnd);
      break;
    default:
      break;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  // Comes last, so that a parent asking BM_GETCHECK sees the new check. The parent may destroy the
  // button in its handler, so state must not be used after this.
  NotifyParent(hwnd, BN_CLICKED);
}

void DrawOwnerButton(HWND hwnd, const ButtonState* state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (window && window->parent) {
    UINT itemState = 0;
    if (state->pushed) itemState |= ODS_SELECTED;
    if (state->focused) itemState |= ODS_FOCUS;
    if (!window->Enabled()) itemState |= ODS_DISABLED;
    DRAWITEMSTRUCT item{ODT_BUTTON, UINT(window->id), 0, ODA_DRAWENTIRE, itemState, hwnd, dc, window->ClientRect(), 0};
    // SendMessageW returns only when the parent has drawn, so item may live on the stack and dc is
    // still valid.
    SendMessageW(window->parent, WM_DRAWITEM, WPARAM(window->id), reinterpret_cast<LPARAM>(&item));
  }
  if (dc) EndPaint(hwnd, &paint);
}

LRESULT DialogCode(DWORD kind) {
  switch (kind) {
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

}  // namespace

LRESULT ButtonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = ControlStateOf<ButtonState>(hwnd);
  if (!state) return 0;
  DWORD kind = KindOf(hwnd);
  switch (message) {
    case BM_GETCHECK:
      return IsCheckable(kind) ? LRESULT(state->check) : LRESULT(BST_UNCHECKED);
    case BM_SETCHECK:
      if (IsCheckable(kind)) {
        // BM_SETCHECK with 2 stores 1 in a BS_AUTOCHECKBOX but 2 in a BS_AUTO3STATE; anything
        // above 2 stores 1 in both.
        UINT check = UINT(wParam);
        // Two-state kinds take any check as checked.
        if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE)) {
          check = BST_CHECKED;
        }
        state->check = check;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case BM_GETSTATE:
      // The check takes the two low bits and the flags lie above them: checked, pushed and focused
      // gives 1 + 4 + 8 = 13.
      return LRESULT(state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      state->pushed = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
      // Only the low 16 bits, the button styles, are replaced; window styles such as WS_GROUP
      // stay.
      SetWindowLongW(hwnd, GWL_STYLE, LONG_PTR((style & ~DWORD(0xFFFF)) | (DWORD(wParam) & 0xFFFF)));
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case BM_CLICK:
      // The zero lParam is the point (0, 0), inside any client area that is not empty, so the
      // release counts as a click. On a disabled button the press is ignored, and so the release
      // is too. The space bar works the same way.
      SendMessageW(hwnd, WM_LBUTTONDOWN, 0, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(hwnd) || kind == BS_GROUPBOX) return 0;
      state->pushed = true;
      SetFocus(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      if (!state->pushed) return 0;
      // Cleared before Click, so that the parent finds the button released and a second release
      // does not click again.
      state->pushed = false;
      RECT client;
      GetClientRect(hwnd, &client);
      INT x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // Coordinates are signed and the right and bottom edges lie outside: in a button 80 wide, x
      // 79 clicks and x 80 or -1 only redraws.
      if (x >= 0 && y >= 0 && x < client.right && y < client.bottom) {
        Click(hwnd, state);
      } else {
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SendMessageW(hwnd, WM_LBUTTONDOWN, 0, 0);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      // Losing the focus cancels a press, so the release that follows does not click.
      state->pushed = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DialogCode(kind);
    case WM_PAINT:
      if (kind != BS_OWNERDRAW) break;
      DrawOwnerButton(hwnd, state);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
