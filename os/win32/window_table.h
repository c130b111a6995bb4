// Inside the user-mode layer: the windows behind the handles of os/win32/user.h, their
// classes, and what the control procedures share (their state, the notification of the
// parent).  Windows belong to the UI thread: their fields are read and written there only;
// the tables that find them are locked.
#pragma once

#include "os/win32/handles.h"
#include "os/win32/user.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// What a control class keeps beside the window's own fields.
class ControlState {
 public:
  virtual ~ControlState() = default;
};

struct ScrollState {
  INT min = 0;
  INT max = 100;
  UINT page = 0;
  INT pos = 0;
  INT trackPos = 0;
};

class Window : public KernelObject {
 public:
  HWND handle = nullptr;
  std::u16string className;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;   // a top-level dialog's owner (GW_OWNER)
  LONG_PTR id = 0;
  RECT rect{0, 0, 0, 0};  // in the parent's client area, on the screen for a top-level window
  std::u16string text;
  std::vector<HWND> children;                     // in creation order, the first on top
  std::map<INT, std::vector<HWND>> childrenById;  // the same children by id, each in creation order
  std::map<INT, LONG_PTR> slots;                  // DWL_ slots and GWL_USERDATA
  std::map<INT, ScrollState> scrollBars;          // SB_HORZ, SB_VERT, SB_CTL
  DWORD processId = 0;
  DWORD thread = 0;  // the thread that made it: its messages, timers and painting are that thread's
  bool needsPaint = false;
  HBITMAP surface = nullptr;  // a top-level window's pixels (os/win32/window_surface.cpp)
  bool destroying = false;
  std::unique_ptr<ControlState> control;

  bool Enabled() const { return (style & WS_DISABLED) == 0; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  RECT ClientRect() const { return RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}; }
};

// Null, with ERROR_INVALID_WINDOW_HANDLE, for a handle that is no window.
std::shared_ptr<Window> FindWindowObject(HWND hwnd);
// Every window, in creation order.
std::vector<std::shared_ptr<Window>> AllWindows();
void AddWindowObject(const std::shared_ptr<Window>& window);
void RemoveWindowObject(HWND hwnd);

// The class's procedure, null when no class has that name.
WNDPROC FindClassProcedure(const std::u16string& name);
// Names compare without letter case.
bool SameName(const std::u16string& a, const std::u16string& b);
std::u16string WideText(LPCWSTR text);

// The control's state of type T, made on first use; null for a window that is gone.
template <class T>
T* ControlStateOf(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window) return nullptr;
  if (!window->control) window->control = std::make_unique<T>();
  return dynamic_cast<T*>(window->control.get());
}

// WM_COMMAND to the control's parent with the control's id and the notification code.
void NotifyParent(HWND control, WORD code);
// Which class a window is of: the class name compared without letter case.
bool IsWindowOfClass(HWND hwnd, const char16_t* className);

// The system's control procedures.
LRESULT ButtonProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProcedure(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProcedure(HWND, UINT, WPARAM, LPARAM);

// The height of a list box's item in pixels.
LONG ListItemHeight();

// Makes the GDI layer ask the window table for a window DC's bitmap and area.
void InstallWindowSurfaces();
// Frees a top-level window's bitmap.
void FreeWindowSurface(Window& window);

// A page of a property sheet from its template: a child of the sheet whatever the template's
// style, at `at` in the sheet, not shown, after its WM_INITDIALOG with initParam.  Null when
// the dialog cannot be made.
HWND CreatePageDialog(HINSTANCE instance, LPCWSTR templateName, HWND sheet, DLGPROC procedure, LPARAM initParam,
                      POINT at);
// Dispatches what comes, asking the host when nothing does, until EndDialog ends the dialog;
// answers its result, -1 when the host had nothing more to do or the dialog went.
INT_PTR RunModalLoop(HWND dialog);

// Whether a dialog (a page too) of the calling thread was shown since ForgetDialogShown; the
// modal loop then paints before the host acts again.
void NoteDialogShown(DWORD thread);
bool DialogShownSinceHostActed();
void ForgetDialogShown();
// Sends WM_PAINT now to every visible window of the calling thread, in the top-level window
// that holds hWnd, that waits to be painted.
void PaintWaitingWindows(HWND hWnd);

// Forgets the timers of a window that goes, or all of them.
void KillWindowTimers(HWND hwnd);
void ResetTimers();
// Forgets the posted messages, for tests.
void ResetMessageQueue();
// Destroys every window and forgets the focus and the call log, for tests.
void ResetWindowTable();
