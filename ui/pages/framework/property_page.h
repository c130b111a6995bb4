// A tab of the property sheet: a dialog whose window the sheet creates from the page entry
// the page fills in the module block, and whose every message also reaches the host.
#pragma once

#include "os/win32/compstui.h"
#include "ui/pages/framework/dialog.h"

// Page flags the sheet reads.
constexpr DWORD kPageRightToLeftReading = 0x10;  // PSP_RTLREADING
constexpr DWORD kPageHasHelp = 0x20;             // PSP_HASHELP

class GPropertyPage : public GDialog {
 public:
  // Fills the entry: flags, the template of the resource module, PropertyPageProc, and this page
  // as the page object of the entry's page record (the entry's lParam).
  GPropertyPage(PROPSHEETPAGEW* entry, HINSTANCE resourceModule, uint16_t dialogId, GUIContext* context, int helpFlag,
                uint16_t helpId);

  // The dialog's own handling, then the host sees the message; answers the dialog's answer.
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  PROPSHEETPAGEW* GetEntry() const { return entry_; }

 private:
  PROPSHEETPAGEW* entry_;
};

// The dialog procedure of every page: finds the page through the page entry kept in the
// window's DWL_USER slot from WM_INITDIALOG on (0 before that).
INT_PTR PropertyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
