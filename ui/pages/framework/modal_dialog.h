// Dialogs a page opens over itself: the modal dialog, which may run inside a settings
// transaction that Cancel rolls back, and the timed notice that closes itself after a while
// and can be told not to show again.
#pragma once

#include "ui/pages/framework/dialog.h"

class GModalDialog : public GDialog {
 public:
  GModalDialog(GUIContext* context, uint16_t dialogId, uint16_t helpId = 0) : GDialog(context, dialogId, helpId) {}

  // OK, Cancel and Close end the dialog with their id, after the control's wrapper had the
  // click; everything else is the dialog's usual handling.
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Runs the dialog of the resource module modally over the owner.  The page's open update
  // brackets are closed while the dialog runs and opened again afterwards, with a refresh of
  // everything.
  // With transaction set, Cancel gives back every setting the dialog and its constraints
  // changed.  Answers the dialog's result (-1 when it could not be shown).
  INT_PTR DoModal(HWND owner, int transaction);

  static INT_PTR ModalDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // The dialog procedure DoModal runs the dialog with.
  virtual DLGPROC ModalProcedure() const { return &ModalDlgProc; }
  // WM_COMMAND of OK, Cancel or Close: 1 when handled.
  int EndOnButton(UINT message, WPARAM wParam, LPARAM lParam);
};

// The timer and the check box of the timed dialog.
constexpr UINT_PTR kTimedDialogTimerId = 19283;
constexpr UINT kTimedDialogTimerPeriod = 250;
constexpr INT kDoNotShowAgainId = 11530;

class GTimedModalDialog : public GModalDialog {
 public:
  // showKey: the setting that says whether the dialog is shown (0: not, and a missing setting
  // reads 0); timeoutSeconds: how long it stays open.
  GTimedModalDialog(GUIContext* context, uint16_t dialogId, int32_t showKey, uint16_t timeoutSeconds,
                    uint16_t helpId = 0)
      : GModalDialog(context, dialogId, helpId), showKey_(showKey), timeout_(timeoutSeconds) {}

  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static INT_PTR ModalDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  DLGPROC ModalProcedure() const override { return &GTimedModalDialog::ModalDlgProc; }

 private:
  int32_t showKey_;
  uint16_t timeout_;
  DWORD startTime_ = 0;
  DWORD lastTime_ = 0;
};
