// The window table and classes, creation and destruction, sent messages, the default window
// procedure, the values kept in a window, its text, its enabled and visible flags, the focus
// and the window tree.
#include "os/win32/window_table.h"

#include "os/win32/threads.h"
#include "os/win32k/eng_debug.h"

#include <unistd.h>
#include <algorithm>
#include <mutex>

namespace {

// Keeps the windows and classes of this user-interface layer in one registry and carries messages
// between windows by direct calls. A window is built, entered in the handle table, the registry
// and its parent's lists, and only then told of its creation; destruction undoes this in the
// reverse direction, children before the final message. The registry's lock is not recursive and
// window procedures call back into these functions, so the lock is released before a message is
// sent. A window's own fields are read and written without that lock.
struct WindowRegistry {
  std::mutex lock;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;  // handle numbers grow: creation order
  std::map<std::u16string, WNDPROC> classes;             // by lower-case name
  std::map<DWORD, HWND> focus;  // by thread: each UI thread has its own, as each has its own input
  std::vector<WindowCallRecord> calls;
};

// Folds only A to Z: 'B' (66) becomes 66 - 65 + 97 = 98, 'b'. Other letters stay as they are, so
// two names that differ in the case of an accented letter are different names.
std::u16string Lower(const std::u16string& text) {
  std::u16string lower = text;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return lower;
}

// The registry is made on first use and never freed, so it can still be used while other static
// objects are being destroyed. The standard classes are entered here in lower case, the form
// FindClassProcedure looks up; a new class added here must be spelled that way too.
WindowRegistry& Registry() {
  static WindowRegistry* registry = [] {
    auto* made = new WindowRegistry;
    made->classes[u"button"] = ButtonProcedure;
    made->classes[u"static"] = StaticProcedure;
    made->classes[u"edit"] = EditProcedure;
    made->classes[u"combobox"] = ComboBoxProcedure;
    made->classes[u"listbox"] = ListBoxProcedure;
    made->classes[u"scrollbar"] = ScrollBarProcedure;
    made->classes[u"msctls_updown32"] = UpDownProcedure;
    made->classes[u"#32770"] = DefDlgProcW;
    return made;
  }();
  return *registry;
}

// An id passed as a class name (an atom) has no text here.
bool IsAtom(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Takes the registry's lock itself, so the caller must not hold it.
void RecordCall(HWND hwnd, bool show, INT value) {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.calls.push_back(WindowCallRecord{hwnd, show, value});
}

}  // namespace

namespace {

// Keeps the rule that an id has an entry in childrenById only while some child bears it. The id
// must be the one the child was indexed under, so call this before the window's id changes.
void UnindexChild(Window& parent, HWND child, INT id) {
  auto found = parent.childrenById.find(id);
  if (found == parent.childrenById.end()) return;
  std::vector<HWND>& same = found->second;
  same.erase(std::remove(same.begin(), same.end(), child), same.end());
  if (same.empty()) parent.childrenById.erase(found);
}

// A child whose id changes joins the children of its new id where its place among all the
// children puts it.
void IndexChildInOrder(Window& parent, HWND child, INT id) {
  // With children A, B, C and ids 5, 7, 5, changing B to 5 finds the list [A, C]. B's place is 1,
  // A's is 0 and C's is 2, so B goes in before C and the list becomes [A, B, C]. Appending would
  // have given [A, C, B].
  std::vector<HWND>& same = parent.childrenById[id];
  auto placeOf = [&parent](HWND window) {
    return std::find(parent.children.begin(), parent.children.end(), window) - parent.children.begin();
  };
  const auto place = placeOf(child);
  auto at = same.begin();
  while (at != same.end() && placeOf(*at) < place) ++at;
  same.insert(at, child);
}

}  // namespace

// The handle table holds other kinds of object as well, so a handle of another kind fails the cast
// and is reported just like an unknown one. The shared pointer keeps the window's memory alive for
// the caller even if the window is destroyed meanwhile.
std::shared_ptr<Window> FindWindowObject(HWND hwnd) {
  std::shared_ptr<Window> window = std::dynamic_pointer_cast<Window>(FindHandle(hwnd));
  if (!window) EngSetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// Returns a copy in handle order so that callers can send messages or destroy windows while
// walking it, without holding the lock. A window in the copy may already be destroyed by the time
// the caller reaches it.
std::vector<std::shared_ptr<Window>> AllWindows() {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  std::vector<std::shared_ptr<Window>> all;
  all.reserve(registry.windows.size());
  for (auto& entry : registry.windows) all.push_back(entry.second);
  return all;
}

size_t UserHostLiveWindows() {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.windows.size();
}

void AddWindowObject(const std::shared_ptr<Window>& window) {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.windows[reinterpret_cast<uintptr_t>(window->handle)] = window;
}

// Takes the window out of the focus of every thread, not just the caller's: DestroyWindow gives up
// only the calling thread's focus, and another thread would otherwise keep a dead handle. No focus
// message is sent for these entries.
void RemoveWindowObject(HWND hwnd) {
  WindowRegistry& registry = Registry();
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    for (auto at = registry.focus.begin(); at != registry.focus.end();) {
      at = at->second == hwnd ? registry.focus.erase(at) : std::next(at);
    }
  }
  // The handle itself goes last, outside the registry's lock.
  RemoveHandle(hwnd);
}

WNDPROC FindClassProcedure(const std::u16string& name) {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.classes.find(Lower(name));
  return found == registry.classes.end() ? nullptr : found->second;
}

bool SameName(const std::u16string& a, const std::u16string& b) { return Lower(a) == Lower(b); }

// Gives empty text both for null and for an atom, whose small number must not be read as a
// pointer.
std::u16string WideText(LPCWSTR text) {
  if (!text || IsAtom(text)) return std::u16string();
  return std::u16string(text);
}

// Uses FindHandle rather than FindWindowObject, so asking about a handle that is no window does
// not set the last error here.
bool IsWindowOfClass(HWND hwnd, const char16_t* className) {
  std::shared_ptr<Window> window = std::dynamic_pointer_cast<Window>(FindHandle(hwnd));
  return window && SameName(window->className, className);
}

// The low word of wParam carries the control's id and the high word the code: id 5 with code 2
// gives 0x00020005. Only the low 16 bits of the id fit. The parent handles the message before this
// returns, and may change or destroy the control while doing so.
void NotifyParent(HWND control, WORD code) {
  std::shared_ptr<Window> window = FindWindowObject(control);
  if (!window || !window->parent) return;
  SendMessageW(window->parent, WM_COMMAND, MAKEWPARAM(WORD(window->id), code), reinterpret_cast<LPARAM>(control));
}

// ---------------------------------------------------------------------------------------------
// Classes and windows

ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName || IsAtom(lpWndClass->lpszClassName)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  std::u16string name = Lower(lpWndClass->lpszClassName);
  // Names are compared after lowering, so registering "BUTTON" fails while the built-in "button"
  // is present.
  if (registry.classes.count(name)) {
    EngSetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  registry.classes[name] = lpWndClass->lpfnWndProc;
  return ATOM(0xC000 + registry.classes.size());
}

// Windows already made from the class go on working, because each copied the procedure when it was
// created.
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  if (!lpClassName || IsAtom(lpClassName)) return FALSE;
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.classes.erase(Lower(lpClassName)) ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, INT x, INT y,
                     INT nWidth, INT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, PVOID lpParam) {
  std::u16string className = WideText(lpClassName);
  WNDPROC procedure = FindClassProcedure(className);
  if (!procedure) {
    EngSetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::shared_ptr<Window> parent;
  // A parent handle that names no window stops the creation before anything is made;
  // FindWindowObject has set the error.
  if (hWndParent && !(parent = FindWindowObject(hWndParent))) return nullptr;
  auto window = std::make_shared<Window>();
  window->className = className;
  window->procedure = procedure;
  window->instance = hInstance;
  window->style = dwStyle;
  window->exStyle = dwExStyle;
  window->parent = hWndParent;
  // The menu argument is a child's id when WS_CHILD is set; for other windows the id is 0.
  window->id = (dwStyle & WS_CHILD) ? LONG_PTR(reinterpret_cast<uintptr_t>(hMenu)) : 0;
  // A negative width or height counts as 0, so the right and bottom edges never lie before the
  // left and top: x = 10 with width -5 gives right = 10.
  window->rect = RECT{x, y, x + std::max(nWidth, 0), y + std::max(nHeight, 0)};
  window->text = WideText(lpWindowName);
  window->processId = DWORD(getpid());
  window->thread = GetCurrentThreadId();
  window->handle = static_cast<HWND>(AddHandle(window));
  // The window must be in the tables and in its parent's lists before WM_CREATE, since its
  // procedure may look it up, create children in it or send it messages.
  AddWindowObject(window);
  if (parent) {
    parent->children.push_back(window->handle);
    parent->childrenById[INT(window->id)].push_back(window->handle);
  }
  InstallWindowSurfaces();
  // The values are matched to fields by position: height comes before width, and y before x.
  CREATESTRUCTW create{lpParam, hInstance, hMenu,         hWndParent,   nHeight,     nWidth,
                       y,       x,         LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
  // A procedure refuses creation by answering -1. The window is then taken down in the normal way,
  // with WM_DESTROY and WM_NCDESTROY, and the error is set afterwards so that nothing done during
  // the destruction replaces it.
  if (SendMessageW(window->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window->handle);
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  window->needsPaint = true;
  return window->handle;
}

// The window gets WM_DESTROY before its children are destroyed and WM_NCDESTROY after, and its
// handle stays valid throughout. The local pointer keeps the object alive to the end.
BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || window->destroying) return FALSE;
  // Set before any message goes out: a handler that calls DestroyWindow on the same window again
  // gets FALSE instead of starting a second round.
  window->destroying = true;
  // Done while the window can still receive its WM_KILLFOCUS.
  if (GetFocus() == hWnd) SetFocus(nullptr);
  SendMessageW(hWnd, WM_DESTROY, 0, 0);
  // A child may be destroyed while its siblings get their WM_DESTROY: walk a copy.
  std::vector<HWND> children = window->children;
  // A child that a handler has already destroyed is no longer found, and the call for it just
  // returns FALSE.
  for (HWND child : children) DestroyWindow(child);
  SendMessageW(hWnd, WM_NCDESTROY, 0, 0);
  if (window->parent) {
    if (std::shared_ptr<Window> parent = FindWindowObject(window->parent)) {
      auto& siblings = parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), hWnd), siblings.end());
      // Uses the id the window has now, which SetWindowLongW keeps in step with the index.
      UnindexChild(*parent, hWnd, INT(window->id));
    }
  }
  KillWindowTimers(hWnd);
  FreeWindowSurface(*window);
  RemoveWindowObject(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return std::dynamic_pointer_cast<Window>(FindHandle(hWnd)) ? TRUE : FALSE; }

// Calls the procedure directly on the calling thread, with no queue, and returns its answer; the
// window's thread plays no part. The procedure is read at each call, so one replaced through
// SetWindowLongW receives the next message. An unknown window answers 0, which a caller cannot
// tell from a procedure's own 0.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || !window->procedure) return 0;
  return window->procedure(hWnd, Msg, wParam, lParam);
}

// Lets a replacement procedure pass a message on to the one it replaced. The handle is not checked
// here; that is left to the procedure called.
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return 0;
  switch (Msg) {
    case WM_SETTEXT:
      window->text = WideText(reinterpret_cast<LPCWSTR>(lParam));
      InvalidateRect(hWnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXTLENGTH:
      return LRESULT(window->text.size());
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the closing NUL. For the text "Paper" and wParam 4, min(5, 3) copies "Pap",
      // the NUL goes to index 3 and the answer is 3.
      size_t count = std::min<size_t>(window->text.size(), wParam - 1);
      std::copy_n(window->text.data(), count, buffer);
      buffer[count] = 0;
      return LRESULT(count);
    }
    case WM_SETCURSOR:
      // A child lets its parent decide first, as the system's windows do.
      if (window->parent && SendMessageW(window->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      // A parent that also leaves the message to this procedure passes it on in turn, so it climbs
      // until some window handles it or there is no parent left.
      if (window->parent) return SendMessageW(window->parent, Msg, wParam, lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(hWnd, &paint)) EndPaint(hWnd, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    // Answering 0 to the rest includes WM_CREATE, so a procedure that leaves that message to this
    // one lets the creation go on.
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Values kept in a window

LONG_PTR GetWindowLongW(HWND hWnd, INT nIndex) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return 0;
  switch (nIndex) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window->instance);
    case GWL_ID:
      return window->id;
    case GWL_STYLE:
      return LONG_PTR(window->style);
    case GWL_EXSTYLE:
      return LONG_PTR(window->exStyle);
    default: {
      // Any other index is a free slot, with no size to declare beforehand. A slot that was never
      // set reads as 0.
      auto found = window->slots.find(nIndex);
      return found == window->slots.end() ? 0 : found->second;
    }
  }
}

LONG_PTR SetWindowLongW(HWND hWnd, INT nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return 0;
  // Read before the switch overwrites it, because the old value is the result.
  LONG_PTR before = GetWindowLongW(hWnd, nIndex);
  switch (nIndex) {
    case GWL_WNDPROC:
      // A window must keep a procedure, so null is refused and the present one stays.
      if (!dwNewLong) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      window->procedure = reinterpret_cast<WNDPROC>(dwNewLong);
      break;
    case GWL_HINSTANCE:
      window->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      break;
    case GWL_ID:
      if (std::shared_ptr<Window> parent = window->parent ? FindWindowObject(window->parent) : nullptr) {
        // The child leaves the list of its old id first, which is why window->id is written only
        // after both index steps.
        UnindexChild(*parent, hWnd, INT(window->id));
        IndexChildInOrder(*parent, hWnd, INT(dwNewLong));
      }
      window->id = dwNewLong;
      break;
    case GWL_STYLE:
      // Only the stored bits change: no message is sent and nothing is repainted, unlike
      // EnableWindow and ShowWindow.
      window->style = DWORD(dwNewLong);
      break;
    case GWL_EXSTYLE:
      window->exStyle = DWORD(dwNewLong);
      break;
    default:
      window->slots[nIndex] = dwNewLong;
      break;
  }
  return before;
}

// ---------------------------------------------------------------------------------------------
// Text, flags, focus and the tree

INT GetWindowTextW(HWND hWnd, LPWSTR lpString, INT nMaxCount) {
  // Emptied before the other checks so that a caller who ignores the result still reads a
  // terminated string when the handle is bad.
  if (lpString && nMaxCount > 0) lpString[0] = 0;
  if (!IsWindow(hWnd) || !lpString || nMaxCount <= 0) return 0;
  // Goes through the window's procedure, so a control that answers WM_GETTEXT itself supplies its
  // own text.
  return INT(SendMessageW(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

INT GetWindowTextLengthW(HWND hWnd) { return INT(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!IsWindow(hWnd)) return FALSE;
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u"")) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  // Recorded before the handle is checked, so calls on unknown windows and calls that change
  // nothing are listed as well.
  RecordCall(hWnd, false, bEnable ? 1 : 0);
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return FALSE;
  bool wasDisabled = !window->Enabled();
  // Nothing to do when the state is already the one asked for: an enabled window has wasDisabled
  // false, and !TRUE is false too. The result is the earlier state, TRUE meaning it was disabled,
  // and not a sign of success.
  if (wasDisabled == !bEnable) return wasDisabled;
  if (bEnable) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    if (GetFocus() == hWnd) SetFocus(nullptr);
  }
  // Sent after the style has changed, so a handler that asks IsWindowEnabled sees the new state.
  SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  InvalidateRect(hWnd, nullptr, TRUE);
  return wasDisabled;
}

// Asks this window alone; a disabled parent makes no difference, whereas IsWindowVisible looks at
// the parents too.
BOOL IsWindowEnabled(HWND hWnd) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  return window && window->Enabled() ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hWnd, INT nCmdShow) {
  RecordCall(hWnd, true, nCmdShow);
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return FALSE;
  bool wasVisible = window->Visible();
  // Every command other than SW_HIDE simply means show; no minimized or maximized state is kept
  // here.
  bool show = nCmdShow != SW_HIDE;
  if (wasVisible == show) return wasVisible;
  if (show) {
    window->style |= WS_VISIBLE;
  } else {
    window->style &= ~WS_VISIBLE;
    if (GetFocus() == hWnd) SetFocus(nullptr);
  }
  SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The parent is repainted rather than the window, since hiding a child uncovers what the parent
  // draws beneath it.
  InvalidateRect(window->parent ? window->parent : hWnd, nullptr, TRUE);
  // Reached only when a hidden dialog becomes visible; showing one that is already visible has
  // returned above. A window with no thread recorded counts for the calling thread.
  if (show && SameName(window->className, u"#32770"))
    NoteDialogShown(window->thread ? window->thread : GetCurrentThreadId());
  return wasVisible;
}

// Climbs the chain of parents: one hidden ancestor makes the window invisible, and so does a
// parent that no longer exists, which ends the loop with FALSE.
BOOL IsWindowVisible(HWND hWnd) {
  for (std::shared_ptr<Window> window = FindWindowObject(hWnd); window; window = FindWindowObject(window->parent)) {
    if (!window->Visible()) return FALSE;
    if (!window->parent) return TRUE;
  }
  return FALSE;
}

HWND GetFocus() {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.focus.find(GetCurrentThreadId());
  return found == registry.focus.end() ? nullptr : found->second;
}

// Returns the window that had the calling thread's focus. Null can mean either that none had it or
// that the new handle is no window.
HWND SetFocus(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) return nullptr;
  HWND before = nullptr;
  {
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    HWND& focus = registry.focus[GetCurrentThreadId()];
    before = focus;
    // Setting the same focus again sends no messages.
    if (before == hWnd) return before;
    focus = hWnd;
  }
  // The new focus is already stored and the lock released, so a handler may call GetFocus or
  // SetFocus.
  if (before && IsWindow(before)) SendMessageW(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // The handler of WM_KILLFOCUS may have moved the focus on or destroyed this window; WM_SETFOCUS
  // is sent only if the window still holds the focus.
  if (hWnd && GetFocus() == hWnd) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
  return before;
}

HWND GetParent(HWND hWnd) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  return window ? window->parent : nullptr;
}

HWND GetDesktopWindow() {
  // The desktop is a window of its own, made on first use; its size follows the screen's.
  static const std::shared_ptr<Window> desktop = [] {
    auto window = std::make_shared<Window>();
    window->className = std::u16string(u"#32769");
    window->procedure = DefWindowProcW;
    window->style = WS_VISIBLE;
    window->processId = DWORD(getpid());
    // Entered in the handle table but not through AddWindowObject, so AllWindows and
    // UserHostLiveWindows leave the desktop out and ResetWindowTable does not destroy it.
    window->handle = static_cast<HWND>(AddHandle(window));
    return window;
  }();
  HDC screen = GetDC(nullptr);
  const RECT size{0, 0, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
  // Sheets on several threads ask at once: the size is written only when the screen changed.
  static std::mutex* sizing = new std::mutex;
  std::lock_guard<std::mutex> guard(*sizing);
  if (desktop->rect.right != size.right || desktop->rect.bottom != size.bottom) desktop->rect = size;
  return desktop->handle;
}

HWND GetTopWindow(HWND hWnd) { return GetWindow(hWnd ? hWnd : GetDesktopWindow(), GW_CHILD); }

HWND GetWindow(HWND hWnd, UINT uCmd) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return nullptr;
  if (uCmd == GW_OWNER) return window->owner;
  std::vector<HWND> siblings;
  if (uCmd == GW_CHILD) {
    // An ordinary window keeps its own list of children. For the desktop, the first window without
    // a parent stands as its child, in handle order.
    if (hWnd != GetDesktopWindow()) return window->children.empty() ? nullptr : window->children.front();
    for (const auto& other : AllWindows()) {
      if (!other->parent) return other->handle;
    }
    return nullptr;
  }
  if (window->parent) {
    std::shared_ptr<Window> parent = FindWindowObject(window->parent);
    if (parent) siblings = parent->children;
  } else {
    for (const auto& other : AllWindows()) {
      if (!other->parent) siblings.push_back(other->handle);
    }
  }
  // Of the siblings [A, B, C], the next after B is C and the one before is A; past either end the
  // answer is null. The desktop is not in its own list, so it has no siblings.
  auto at = std::find(siblings.begin(), siblings.end(), hWnd);
  if (at == siblings.end()) return nullptr;
  if (uCmd == GW_HWNDNEXT) return at + 1 == siblings.end() ? nullptr : *(at + 1);
  if (uCmd == GW_HWNDPREV) return at == siblings.begin() ? nullptr : *(at - 1);
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (lpdwProcessId) *lpdwProcessId = window ? window->processId : 0;
  // A window with no thread recorded, such as the desktop, is reported as belonging to the calling
  // thread.
  return window ? (window->thread ? window->thread : GetCurrentThreadId()) : 0;
}

std::vector<WindowCallRecord> UserHostWindowCalls() {
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.calls;
}

// Destroys the windows without parents, and each takes its children with it. The calls and focus
// are cleared afterwards because handlers running during the destruction may add to them.
// Registered classes remain.
void ResetWindowTable() {
  for (const auto& window : AllWindows()) {
    if (!window->parent) DestroyWindow(window->handle);
  }
  WindowRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.calls.clear();
  registry.focus.clear();
}
