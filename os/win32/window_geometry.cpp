// Where windows are: dialog units, moves and placements, window and client rectangles on the
// screen, the pointer's position (the host sets it) and the child under a point.
#include "os/win32/window_table.h"

#include <mutex>

namespace {

// The lock covers both coordinates, so a reader never gets x from one position and y from another.
struct Pointer {
  std::mutex lock;
  POINT position{0, 0};
};

// Made on first use and never deleted, so it can still be used while static objects are destroyed
// at exit.
Pointer& ThePointer() {
  static Pointer* pointer = new Pointer;
  return *pointer;
}

// a * b / c rounded half away from zero, as the system's MulDiv.
LONG MultiplyDivide(LONG a, LONG b, LONG c) {
  // The product is taken in 64 bits, since two LONGs can overflow 32.
  int64_t product = int64_t(a) * b;
  int64_t half = c / 2;
  // Division truncates toward zero, so a negative product is negated, rounded and negated back.
  // With a = -3, b = 2, c = 4: 6 + 2 = 8, 8 / 4 = 2, answer -2 for -1.5. This holds for a positive
  // c; the callers here pass 4 and 8.
  return LONG(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

// The window's client origin on the screen.
bool ScreenOrigin(HWND hwnd, POINT& origin) {
  origin = POINT{0, 0};
  // Each rect is relative to the parent's client area, so the offsets add up to the top-level
  // window: a child at (10, 20) in a window at (100, 50) gives (110, 70). If a window on the way
  // is gone the answer is false and origin holds only a partial sum.
  for (std::shared_ptr<Window> window = FindWindowObject(hwnd); window;) {
    origin.x += window->rect.left;
    origin.y += window->rect.top;
    if (!window->parent) return true;
    window = FindWindowObject(window->parent);
  }
  return false;
}

// Right and bottom edges are outside, so touching rectangles never share a point and an empty one
// contains none.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!IsWindow(hDlg) || !lpRect) return FALSE;
  lpRect->left = MultiplyDivide(lpRect->left, kDialogBaseUnitX, 4);
  lpRect->right = MultiplyDivide(lpRect->right, kDialogBaseUnitX, 4);
  lpRect->top = MultiplyDivide(lpRect->top, kDialogBaseUnitY, 8);
  lpRect->bottom = MultiplyDivide(lpRect->bottom, kDialogBaseUnitY, 8);
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, INT X, INT Y, INT nWidth, INT nHeight, BOOL bRepaint) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return FALSE;
  RECT before = window->rect;
  // A negative width or height becomes 0. The new rect is stored before any message goes out, so
  // handlers already see it.
  window->rect = RECT{X, Y, X + (nWidth > 0 ? nWidth : 0), Y + (nHeight > 0 ? nHeight : 0)};
  if (before.left != X || before.top != Y) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(WORD(X), WORD(Y)));
  // Read again after WM_MOVE, whose handler may have resized the window; the shared pointer keeps
  // the object alive even if the handler destroyed it.
  RECT client = window->ClientRect();
  if (before.right - before.left != client.right || before.bottom - before.top != client.bottom) {
    SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
  }
  if (bRepaint) {
    InvalidateRect(hWnd, nullptr, TRUE);
    // The parent must redraw too, as the move may uncover part of it.
    if (window->parent) InvalidateRect(window->parent, nullptr, TRUE);
  }
  return TRUE;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || !lpwndpl) return FALSE;
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = 0;
  lpwndpl->showCmd = window->Visible() ? UINT(SW_SHOWNORMAL) : UINT(SW_HIDE);
  lpwndpl->ptMinPosition = POINT{-1, -1};
  lpwndpl->ptMaxPosition = POINT{-1, -1};
  lpwndpl->rcNormalPosition = window->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || !lpwndpl) return FALSE;
  const RECT& r = lpwndpl->rcNormalPosition;
  MoveWindow(hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  // The placement's show command is not a ShowWindow call of the caller: it is not logged.
  bool show = lpwndpl->showCmd != UINT(SW_HIDE);
  // Compared after the move, so WM_SHOWWINDOW goes out only when visibility really changes.
  if (show != window->Visible()) {
    window->style = show ? (window->style | WS_VISIBLE) : (window->style & ~WS_VISIBLE);
    SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  POINT origin;
  if (!window || !lpRect || !ScreenOrigin(hWnd, origin)) return FALSE;
  RECT client = window->ClientRect();
  *lpRect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || !lpRect) return FALSE;
  *lpRect = window->ClientRect();
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  POINT origin;
  if (!lpPoint || !ScreenOrigin(hWnd, origin)) return FALSE;
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  POINT origin;
  if (!lpPoint || !ScreenOrigin(hWnd, origin)) return FALSE;
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  Pointer& pointer = ThePointer();
  std::lock_guard<std::mutex> guard(pointer.lock);
  *lpPoint = pointer.position;
  return TRUE;
}

void UserHostSetCursorPos(POINT point) {
  Pointer& pointer = ThePointer();
  std::lock_guard<std::mutex> guard(pointer.lock);
  pointer.position = point;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  std::shared_ptr<Window> parent = FindWindowObject(hWndParent);
  if (!parent || !Contains(parent->ClientRect(), Point)) return nullptr;
  // The first child lies on top, so the first hit wins. Hidden and disabled children count too,
  // and grandchildren are not searched.
  for (HWND child : parent->children) {
    std::shared_ptr<Window> window = FindWindowObject(child);
    if (window && Contains(window->rect, Point)) return child;
  }
  return hWndParent;
}
