// Modal and timed modal dialogs.
#include "ui/pages/framework/modal_dialog.h"

#include "os/win32/clock.h"
#include "os/win32/resources.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

namespace {

bool IsClosingButton(WORD id) { return id == IDOK || id == IDCANCEL || id == IDCLOSE; }

// The dialog object of a modal dialog procedure: lParam at WM_INITDIALOG, then DWL_USER.
INT_PTR RunDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<GModalDialog*>(lParam);
    if (dialog == nullptr) return 0;
    dialog->SetWindow(window);
    SetWindowLongW(window, DWL_USER, lParam);
    return dialog->DialogProc(message, wParam, lParam);
  }
  auto* dialog = reinterpret_cast<GModalDialog*>(GetWindowLongW(window, DWL_USER));
  if (dialog == nullptr) return 0;
  INT_PTR answer = dialog->DialogProc(message, wParam, lParam);
  if (message == WM_DESTROY) SetWindowLongW(window, DWL_USER, 0);
  return answer;
}

}  // namespace

INT_PTR GModalDialog::ModalDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunDialogProc(window, message, wParam, lParam);
}

INT_PTR GTimedModalDialog::ModalDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunDialogProc(window, message, wParam, lParam);
}

int GModalDialog::EndOnButton(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || !IsClosingButton(LOWORD(wParam))) return 0;
  WORD id = LOWORD(wParam);
  if (GetDlgItem(GetWindow(), id) != nullptr) RouteToControl(id, message, wParam, lParam);
  // The button's id alone: the notification code would make Cancel unrecognisable to DoModal.
  EndDialog(GetWindow(), INT_PTR(id));
  return 1;
}

INT_PTR GModalDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (EndOnButton(message, wParam, lParam)) return 0;
  return GDialog::DialogProc(message, wParam, lParam);
}

INT_PTR GModalDialog::DoModal(HWND owner, int transaction) {
  GUIContext* context = GetContext();
  HWND updateWindow = context->GetUpdateWindow();
  context->PropagateChanges(0);
  // Close the page's update brackets while the dialog runs its own, counting how deep they
  // were.  Only open brackets are closed: driving the count below 0 when none is open would
  // keep the dialog's own messages from ever opening an outermost bracket of their own.
  int depth = 0;
  while (context->GetUpdateCount() > 0) {
    context->EndUpdate();
    ++depth;
  }
  if (transaction == 1) context->PushTransaction();
  EnableWindow(owner, FALSE);
  INT_PTR result = DialogBoxParamW(GetResourceModule(), MAKEINTRESOURCEW(GetDialogId()), owner, ModalProcedure(),
                                   reinterpret_cast<LPARAM>(this));
  EnableWindow(owner, TRUE);
  if (transaction == 1) context->PopTransaction(result == IDCANCEL ? 1 : 0);
  for (int i = 0; i < depth; ++i) context->BeginUpdate(updateWindow);
  context->SetRefreshAll(1);
  return result;
}

INT_PTR GTimedModalDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = GetWindow();
  switch (message) {
    case WM_INITDIALOG: {
      int16_t show = 0;
      GetContext()->GetSettingsCursor().GetValue(showKey_, &show);
      if (show == 0) {
        EndDialog(window, 1);
      } else {
        startTime_ = GetTickCount();
        lastTime_ = startTime_;
        SetTimer(window, kTimedDialogTimerId, kTimedDialogTimerPeriod, nullptr);
      }
      return GDialog::DialogProc(message, wParam, lParam);
    }
    case WM_TIMER:
      lastTime_ = GetTickCount();
      // Whole seconds: the tick count wraps at 32 bits, and so does the difference.
      if ((lastTime_ - startTime_) / 1000 >= timeout_) EndDialog(window, 1);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kTimedDialogTimerId);
      if (GetDlgItem(window, kDoNotShowAgainId) != nullptr &&
          SendDlgItemMessageW(window, kDoNotShowAgainId, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        GetContext()->GetSettingsCursor().SetValue(showKey_, 0);
      }
      return GDialog::DialogProc(message, wParam, lParam);
    default:
      if (EndOnButton(message, wParam, lParam)) return 0;
      return GDialog::DialogProc(message, wParam, lParam);
  }
}
