// The name-entry dialog.
#include "ui/pages/framework/get_string_dialog.h"

#include "os/win32/resources.h"
#include "ui/pages/framework/ui_resources.h"

#include <string>

// Runs a modal dialog that asks for a name and keeps what was typed. The object's address travels
// as the creation parameter to the static procedure, which stores it in the window's user slot and
// forwards later messages to DialogProc. That method enables OK while the edit holds a usable name
// and copies the text before ending the dialog. The object must outlive the call.
INT_PTR GGetStringDialog::Run() {
  return DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(kGetStringDialogId), owner_, &GetStrDlgProc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR GGetStringDialog::GetStrDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<GGetStringDialog*>(lParam);
    if (dialog == nullptr) return 0;
    dialog->window_ = window;
    SetWindowLongW(window, DWL_USER, lParam);
    return dialog->DialogProc(message, wParam, lParam);
  }
  auto* dialog = reinterpret_cast<GGetStringDialog*>(GetWindowLongW(window, DWL_USER));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find the slot still empty.
  if (dialog == nullptr) return 0;
  INT_PTR answer = dialog->DialogProc(message, wParam, lParam);
  // Messages that follow WM_DESTROY must no longer reach the object.
  if (message == WM_DESTROY) SetWindowLongW(window, DWL_USER, 0);
  return answer;
}

int GGetStringDialog::ReadEdit(RWWString& text) const {
  HWND edit = GetDlgItem(window_, kGetStringEditId);
  if (edit == nullptr) return 0;
  INT length = GetWindowTextLengthW(edit);
  std::u16string typed(size_t(length > 0 ? length : 0) + 1, u'\0');
  typed.resize(size_t(GetWindowTextW(edit, &typed[0], INT(typed.size()))));
  text = RWWString(typed);
  return 1;
}

INT_PTR GGetStringDialog::DialogProc(UINT message, WPARAM wParam, LPARAM) {
  HWND ok = GetDlgItem(window_, IDOK);
  if (message == WM_INITDIALOG) {
    RWWString prompt;
    if (LoadResourceString(promptId_, prompt) > 0) SetDlgItemTextW(window_, kGetStringPromptId, prompt.data());
    if (limit_ > 0) SendDlgItemMessageW(window_, kGetStringEditId, EM_LIMITTEXT, WPARAM(limit_), 0);
    EnableWindow(ok, FALSE);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  WORD id = LOWORD(wParam);
  if (id == kGetStringEditId && HIWORD(wParam) == EN_CHANGE) {
    RWWString typed;
    if (!ReadEdit(typed)) {
      EnableWindow(ok, FALSE);
      return 0;
    }
    // Just the space character is skipped: "  a" gives position 2 and enables OK, while three
    // spaces give npos and disable it.
    size_t first = typed.std().find_first_not_of(u' ');
    EnableWindow(ok, first != std::u16string::npos ? TRUE : FALSE);
    return 0;
  }
  if (id == IDOK || id == IDCANCEL) {
    RWWString typed;
    // EM_LIMITTEXT restrains typing but not text set by a program, hence the cut: with a limit of
    // 5, "abcdefg" is kept as "abcde".
    if (ReadEdit(typed)) text_ = limit_ > 0 && typed.length() > limit_ ? RWWString(typed.data(), limit_) : typed;
    EndDialog(window_, INT_PTR(id));
  }
  return 0;
}
