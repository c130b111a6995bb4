// Dialogs made from the templates of a module's resources: modeless ones (property pages and
// other child dialogs) and modal ones with their loop.  No one sits at the screen, so a modal
// loop with nothing to dispatch hands control to the host, which plays the user's part; a
// host with nothing left to do ends the dialog rather than leaving the loop spinning.
#include "os/win32/resources.h"
#include "os/win32/threads.h"
#include "os/win32/window_table.h"

#include "os/win32k/eng_debug.h"

#include <map>
#include <mutex>

namespace {

// Whether EndDialog was called, and with what.
class DialogRun : public ControlState {
 public:
  bool ended = false;
  INT_PTR result = 0;
};

// The host's part of the modal loops of each thread: a user plays the dialogs of one UI thread,
// so sheets on several threads are each played by their own.
struct ModalIdle {
  std::mutex lock;
  std::map<DWORD, std::function<bool(HWND)>> handlers;  // by thread
};

ModalIdle& TheModalIdle() {
  static ModalIdle* idle = new ModalIdle;
  return *idle;
}

bool AskHost(HWND dialog) {
  std::function<bool(HWND)> handler;
  {
    ModalIdle& idle = TheModalIdle();
    std::lock_guard<std::mutex> guard(idle.lock);
    auto found = idle.handlers.find(GetCurrentThreadId());
    if (found != idle.handlers.end()) handler = found->second;
  }
  return handler && handler(dialog);
}

HWND TopLevelOf(HWND hwnd) {
  HWND top = hwnd;
  while (HWND parent = GetParent(top)) top = parent;
  return top;
}

RECT PixelsOf(HWND dialog, SHORT x, SHORT y, SHORT cx, SHORT cy) {
  RECT rect{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &rect);
  return rect;
}

enum class DialogKind { kModeless, kModal, kPage };

// The dialog window and its controls; null, with nothing left behind, when a part fails.
HWND MakeDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure, DialogKind kind) {
  const bool modal = kind == DialogKind::kModal;
  if (parent && !IsWindow(parent)) return nullptr;
  uintptr_t name = reinterpret_cast<uintptr_t>(templateName);
  std::shared_ptr<const DialogTemplate> form = name < 0x10000 ? FindDialogTemplate(instance, UINT(name)) : nullptr;
  if (!form) {
    EngSetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const bool child = kind == DialogKind::kPage || (!modal && (form->style & WS_CHILD));
  // The dialog is shown once its procedure has set it up.
  DWORD style = form->style & ~(WS_VISIBLE | WS_CHILD | WS_POPUP);
  style |= child ? WS_CHILD : WS_POPUP;
  HWND owner = parent && !child ? TopLevelOf(parent) : nullptr;
  HWND dialog = CreateWindowExW(form->extendedStyle, u"#32770", form->title.c_str(), style, 0, 0, 0, 0,
                                child ? parent : nullptr, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  RECT place = PixelsOf(dialog, kind == DialogKind::kPage ? 0 : form->x, kind == DialogKind::kPage ? 0 : form->y,
                        form->cx, form->cy);
  if (owner) {
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    place = RECT{place.left + ownerRect.left, place.top + ownerRect.top, place.right + ownerRect.left,
                 place.bottom + ownerRect.top};
  }
  MoveWindow(dialog, place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
  FindWindowObject(dialog)->owner = owner;
  ControlStateOf<DialogRun>(dialog);
  SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  for (const DialogControl& item : form->controls) {
    RECT at = PixelsOf(dialog, item.x, item.y, item.cx, item.cy);
    HWND control = CreateWindowExW(item.extendedStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   at.left, at.top, at.right - at.left, at.bottom - at.top, dialog,
                                   reinterpret_cast<HMENU>(intptr_t(item.id)), instance, nullptr);
    if (!control) {
      DestroyWindow(dialog);
      EngSetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
  }
  return dialog;
}

// WM_INITDIALOG with the first control that takes the tab stop, which gets the focus when the
// procedure answers TRUE.
void InitialiseDialog(HWND dialog, LPARAM initParam) {
  HWND first = nullptr;
  for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
    if (GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) {
      first = control;
      break;
    }
  }
  LRESULT answer = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (answer && first && IsWindow(first)) SetFocus(first);
}

bool Ended(HWND dialog) {
  DialogRun* run = ControlStateOf<DialogRun>(dialog);
  return !run || run->ended;
}

}  // namespace

HWND CreatePageDialog(HINSTANCE instance, LPCWSTR templateName, HWND sheet, DLGPROC procedure, LPARAM initParam,
                      POINT at) {
  HWND page = MakeDialog(instance, templateName, sheet, procedure, DialogKind::kPage);
  if (!page) return nullptr;
  RECT rect{};
  GetClientRect(page, &rect);
  MoveWindow(page, at.x, at.y, rect.right, rect.bottom, FALSE);
  InitialiseDialog(page, initParam);
  return IsWindow(page) ? page : nullptr;
}

INT_PTR RunModalLoop(HWND dialog) {
  while (IsWindow(dialog) && !Ended(dialog)) {
    MSG message;
    // The user's next action comes before repainting, as input does in a queue: a host playing
    // many actions has the windows they change painted once, not after each.  A dialog or page
    // that has just appeared is painted first: the user sees it before acting on it.
    const UINT kinds = DialogShownSinceHostActed() ? 0 : PM_QS_POSTMESSAGE;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | kinds)) {
      DispatchMessageW(&message);
      continue;
    }
    ForgetDialogShown();
    if (!AskHost(dialog)) {
      while (IsWindow(dialog) && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
        DispatchMessageW(&message);
      }
      EndDialog(dialog, -1);
    }
  }
  DialogRun* run = ControlStateOf<DialogRun>(dialog);
  // A dialog destroyed under its own loop answers as one the host gave up on.
  return run ? run->result : -1;
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  HWND dialog = MakeDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, DialogKind::kModeless);
  if (!dialog) return nullptr;
  InitialiseDialog(dialog, dwInitParam);
  if (!IsWindow(dialog)) return nullptr;
  std::shared_ptr<const DialogTemplate> form =
      FindDialogTemplate(hInstance, UINT(reinterpret_cast<uintptr_t>(lpTemplateName)));
  if (form && (form->style & WS_VISIBLE) && !Ended(dialog)) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  if (hWndParent && !IsWindow(hWndParent)) {
    EngSetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  HWND dialog = MakeDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, DialogKind::kModal);
  if (!dialog) return -1;
  HWND owner = GetWindow(dialog, GW_OWNER);
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  InitialiseDialog(dialog, dwInitParam);
  // A dialog ended by its own WM_INITDIALOG is never shown.
  if (IsWindow(dialog) && !Ended(dialog)) ShowWindow(dialog, SW_SHOW);
  INT_PTR result = RunModalLoop(dialog);
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  if (!IsWindowOfClass(hDlg, u"#32770")) return FALSE;
  DialogRun* run = ControlStateOf<DialogRun>(hDlg);
  if (!run) return FALSE;
  run->ended = true;
  run->result = nResult;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

void UserHostOnModalIdle(std::function<bool(HWND dialog)> handler) {
  ModalIdle& idle = TheModalIdle();
  std::lock_guard<std::mutex> guard(idle.lock);
  if (handler) {
    idle.handlers[GetCurrentThreadId()] = std::move(handler);
  } else {
    idle.handlers.erase(GetCurrentThreadId());
  }
}
