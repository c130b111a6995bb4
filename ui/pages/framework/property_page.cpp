// The property page and its dialog procedure.
#include "ui/pages/framework/property_page.h"

#include "ui/core/ui_module_interface.h"
#include "ui/pages/framework/ui_context.h"

namespace {

GUIPageRecord* RecordOf(const PROPSHEETPAGEW* entry) {
  return entry != nullptr ? reinterpret_cast<GUIPageRecord*>(entry->lParam) : nullptr;
}

GPropertyPage* PageOf(const PROPSHEETPAGEW* entry) {
  GUIPageRecord* record = RecordOf(entry);
  return record != nullptr ? static_cast<GPropertyPage*>(record->pageObject) : nullptr;
}

}  // namespace

GPropertyPage::GPropertyPage(PROPSHEETPAGEW* entry, HINSTANCE resourceModule, uint16_t dialogId, GUIContext* context,
                             int helpFlag, uint16_t helpId)
    : GDialog(context, dialogId, helpId), entry_(entry) {
  if (entry_ == nullptr) return;
  entry_->dwFlags = kPageRightToLeftReading | (helpFlag != 0 ? kPageHasHelp : 0);
  entry_->hInstance = resourceModule;
  entry_->pszTemplate = MAKEINTRESOURCEW(dialogId);
  entry_->pfnDlgProc = &PropertyPageProc;
  if (GUIPageRecord* record = RecordOf(entry_)) record->pageObject = this;
}

INT_PTR GPropertyPage::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = GDialog::DialogProc(message, wParam, lParam);
  GetContext()->NotifyHost(GetWindow(), message, wParam, lParam);
  // A page made, or brought forward, has just propagated and refreshed all of its settings; the
  // full refresh that this propagation asks for (reloading the stored objects does) is done.
  // Left asked for, it would run again at the page's next message, its first control taking
  // the focus or its first picture drawn, with nothing changed since.  A page made is always
  // brought forward next.
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (message == WM_INITDIALOG || (message == WM_NOTIFY && header != nullptr && header->code == PSN_SETACTIVE)) {
    GetContext()->SetRefreshAll(0);
  }
  return answer;
}

INT_PTR PropertyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The sheet hands the page its entry (its own copy, whose lParam is the page record).
    auto* entry = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    GPropertyPage* page = PageOf(entry);
    if (page == nullptr) return 0;
    page->SetWindow(window);
    SetWindowLongW(window, DWL_USER, lParam);
    return page->DialogProc(message, wParam, lParam);
  }
  GPropertyPage* page = PageOf(reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongW(window, DWL_USER)));
  if (page == nullptr) return 0;
  INT_PTR answer = page->DialogProc(message, wParam, lParam);
  if (message == WM_DESTROY) SetWindowLongW(window, DWL_USER, 0);
  return answer;
}
