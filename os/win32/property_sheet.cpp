// The common property-sheet host: the sheet function adds pages while it initialises, the
// sheet is a modal dialog with a row of tab buttons, the pages made from their templates when
// first shown, and OK, Cancel and Help.  The pages are released before the sheet function
// hears DESTROY: their release callbacks read records that the function frees there.
#include "os/win32/compstui.h"
#include "os/win32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

// Held by unique_ptr, so its address survives growth of the page list: that address is the page's
// handle, and the address of its record is passed to the page's dialog and callback.
struct SheetPage {
  PROPSHEETPAGEW page;  // the sheet's copy; a page's WM_INITDIALOG gets its address
  std::u16string title;
  SIZE size{0, 0};  // in dialog units, from the template
  HWND window = nullptr;
};

// Lives on the stack of CommonPropertySheetUIW; its address is the handle the sheet function gets.
struct Sheet {
  std::vector<std::unique_ptr<SheetPage>> pages;
  HWND window = nullptr;
  size_t current = 0;
  bool resultSet = false;
  LRESULT result = CPSUI_OK;  // what the pages set with CPSFUNC_SET_RESULT
};

// The sheets the calling thread runs now, innermost last: a handle is good only while its sheet
// runs, on its own thread (sheets on other threads nest and end in their own order).
std::vector<Sheet*>& RunningSheets() {
  thread_local std::vector<Sheet*> sheets;
  return sheets;
}

// Compares addresses without following the handle, so a stale or foreign one simply finds nothing.
Sheet* FindSheet(HANDLE handle) {
  for (Sheet* sheet : RunningSheets()) {
    if (sheet == handle) return sheet;
  }
  return nullptr;
}

// Answers the new page's handle, or 0 when it is refused. The template must be a resource id, a
// value below 0x10000; a real pointer is turned down. The size and default title come from that
// template.
LONG_PTR AddPage(Sheet& sheet, const PROPSHEETPAGEW* page) {
  if (!page || !page->pszTemplate) return 0;
  std::shared_ptr<const DialogTemplate> form =
      reinterpret_cast<uintptr_t>(page->pszTemplate) < 0x10000
          ? FindDialogTemplate(page->hInstance, UINT(reinterpret_cast<uintptr_t>(page->pszTemplate)))
          : nullptr;
  if (!form) return 0;
  auto added = std::make_unique<SheetPage>();
  added->page = *page;
  added->title = (page->dwFlags & PSP_USETITLE) && page->pszTitle ? WideText(page->pszTitle) : form->title;
  added->size = SIZE{form->cx, form->cy};
  // The callback sees the sheet's own copy, the same record it later gets with PSPCB_RELEASE. A
  // page it refuses here never joins the list, so it hears no release.
  if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback &&
      page->pfnCallback(nullptr, PSPCB_CREATE, &added->page) == 0) {
    return 0;
  }
  sheet.pages.push_back(std::move(added));
  return reinterpret_cast<LONG_PTR>(sheet.pages.back().get());
}

LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Sheet* sheet = FindSheet(hComPropSheet);
  if (!sheet) return 0;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return AddPage(*sheet, reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
    case CPSFUNC_SET_RESULT: {
      // lParam1 must be a handle that AddPage gave out for this sheet. The last result set wins,
      // and RunSheet uses it only when the sheet ends with OK.
      bool known = std::any_of(sheet->pages.begin(), sheet->pages.end(), [&](const std::unique_ptr<SheetPage>& page) {
        return reinterpret_cast<LPARAM>(page.get()) == lParam1;
      });
      if (!known) return 0;
      sheet->resultSet = true;
      sheet->result = lParam2;
      return 1;
    }
    default:
      return 0;
  }
}

// Layout in pixels.
constexpr LONG kMargin = 6;
constexpr LONG kTabHeight = 20;
constexpr LONG kPageTop = kMargin + kTabHeight + kMargin;
constexpr LONG kButtonWidth = 75;
constexpr LONG kButtonHeight = 23;

// The page's answer to a notification from the sheet.
LRESULT Notify(const Sheet& sheet, const SheetPage& page, INT code, LPARAM lParam = 0) {
  // A page never shown has no window; its 0 counts as consent, so OK and Cancel pass over it.
  if (!page.window) return 0;
  // Cleared first, since a page may handle the notice without setting an answer, and one left from
  // an earlier notice would then read as a refusal.
  SetWindowLongW(page.window, DWL_MSGRESULT, 0);
  PSHNOTIFY notice{NMHDR{sheet.window, 0, code}, lParam};
  return SendMessageW(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

bool MakePage(Sheet& sheet, SheetPage& page) {
  if (page.window) return true;
  page.window = CreatePageDialog(page.page.hInstance, page.page.pszTemplate, sheet.window, page.page.pfnDlgProc,
                                 reinterpret_cast<LPARAM>(&page.page), POINT{kMargin, kPageTop});
  return page.window != nullptr;
}

// Leaves the current page (which may refuse) for the page of the index, made when first shown.
bool SelectPage(Sheet& sheet, size_t index) {
  if (index >= sheet.pages.size()) return false;
  SheetPage& leaving = *sheet.pages[sheet.current];
  // Choosing the page already shown sends no notices. At the current index without a window, the
  // page still has to be made.
  if (index == sheet.current && leaving.window) return true;
  if (leaving.window) {
    if (Notify(sheet, leaving, PSN_KILLACTIVE)) return false;
    ShowWindow(leaving.window, SW_HIDE);
  }
  SheetPage& coming = *sheet.pages[index];
  // When the new page cannot be made, the old one is shown again and the current index stays as it
  // was.
  if (!MakePage(sheet, coming)) {
    if (leaving.window) ShowWindow(leaving.window, SW_SHOW);
    return false;
  }
  // Set before PSN_SETACTIVE, so a page that answers the notice with PSM_SETCURSEL is itself the
  // page being left.
  sheet.current = index;
  ShowWindow(coming.window, SW_SHOW);
  Notify(sheet, coming, PSN_SETACTIVE);
  return true;
}

// OK: the current page may refuse to be left, then every page made hears PSN_APPLY; one that
// refuses it is shown and the sheet stays.
void Apply(Sheet& sheet) {
  if (Notify(sheet, *sheet.pages[sheet.current], PSN_KILLACTIVE)) return;
  for (size_t index = 0; index < sheet.pages.size(); ++index) {
    // Pages ahead of the refusing one have already applied, and hear PSN_APPLY again at the next
    // OK.
    if (Notify(sheet, *sheet.pages[index], PSN_APPLY, TRUE)) {
      SelectPage(sheet, index);
      return;
    }
  }
  EndDialog(sheet.window, IDOK);
}

INT_PTR SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongW(window, DWL_USER));
  if (!sheet) return FALSE;
  if (message == PSM_SETCURSEL) {
    // A dialog procedure's own TRUE says only that the message was handled; the sender's answer
    // travels in DWL_MSGRESULT.
    SetWindowLongW(window, DWL_MSGRESULT, SelectPage(*sheet, size_t(wParam)) ? TRUE : FALSE);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  INT id = LOWORD(wParam);
  if (id == IDOK) {
    Apply(*sheet);
  } else if (id == IDCANCEL) {
    // Answers are ignored: no page can hold up a cancel.
    for (const auto& page : sheet->pages) Notify(*sheet, *page, PSN_RESET);
    EndDialog(window, IDCANCEL);
  } else if (id == IDHELP) {
    Notify(*sheet, *sheet->pages[sheet->current], PSN_HELP);
  } else if (id >= kSheetTabId && size_t(id - kSheetTabId) < sheet->pages.size()) {
    // Tab ids run on from kSheetTabId in page order, so kSheetTabId + 2 selects the third page.
    SelectPage(*sheet, size_t(id - kSheetTabId));
  }
  return TRUE;
}

// With both flags set, "Printer" becomes "Printer Default Properties".
std::u16string SheetTitle(const PROPSHEETUI_INFO_HEADER& header) {
  std::u16string title = WideText(header.pTitle);
  if (header.Flags & PSUIHDRF_DEFTITLE) title += u" Default";
  if (header.Flags & PSUIHDRF_PROPTITLE) title += u" Properties";
  return title;
}

HWND Button(HWND sheet, INT id, const std::u16string& text, LONG x, LONG y, LONG width, LONG height) {
  return CreateWindowExW(0, u"Button", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, y, width,
                         height, sheet, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
}

// The sheet window, sized for its largest page, with its tabs and buttons; not shown.
HWND MakeSheetWindow(Sheet& sheet, HWND owner, const std::u16string& title) {
  // Created without a size because MapDialogRect needs the window before the page sizes can be
  // turned into pixels; MoveWindow places it afterwards.
  HWND window = CreateWindowExW(0, u"#32770", title.c_str(), WS_POPUP | WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
  if (!window) return nullptr;
  FindWindowObject(window)->owner = owner;
  // Stored before SheetProc is installed, as SheetProc finds its sheet through it.
  SetWindowLongW(window, DWL_USER, reinterpret_cast<LONG_PTR>(&sheet));
  SetWindowLongW(window, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(&SheetProc));
  sheet.window = window;
  RECT largest{0, 0, 0, 0};
  // Width and height are maximised separately, so the widest and the tallest page both fit even
  // when they differ.
  for (const auto& page : sheet.pages) {
    largest.right = std::max<LONG>(largest.right, page->size.cx);
    largest.bottom = std::max<LONG>(largest.bottom, page->size.cy);
  }
  MapDialogRect(window, &largest);
  // Never narrower than the button row: 3 * 75 + 4 * 6 = 249 pixels.
  LONG width = std::max<LONG>(largest.right + 2 * kMargin, 3 * kButtonWidth + 4 * kMargin);
  LONG buttonsTop = kPageTop + largest.bottom + kMargin;
  LONG height = buttonsTop + kButtonHeight + kMargin;
  RECT place{20, 20, 0, 0};
  if (owner) {
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    place.left += ownerRect.left;
    place.top += ownerRect.top;
  }
  MoveWindow(window, place.left, place.top, width, height, FALSE);
  LONG x = kMargin;
  for (size_t index = 0; index < sheet.pages.size(); ++index) {
    // About 7 pixels a character: a title of 10 gets 86, while one of up to 6 gets the minimum of
    // 60.
    LONG tabWidth = std::max<LONG>(60, LONG(sheet.pages[index]->title.size()) * 7 + 16);
    Button(window, kSheetTabId + INT(index), sheet.pages[index]->title, x, kMargin, tabWidth, kTabHeight);
    x += tabWidth;
  }
  const INT ids[] = {IDOK, IDCANCEL, IDHELP};
  const char16_t* texts[] = {u"OK", u"Cancel", u"Help"};
  for (int at = 0; at < 3; ++at) {
    // Aligned to the right edge: at width 249 the buttons start at 6, 87 and 168.
    LONG left = width - (3 - at) * (kButtonWidth + kMargin);
    Button(window, ids[at], texts[at], left, buttonsTop, kButtonWidth, kButtonHeight);
  }
  return window;
}

// Runs the sheet; answers its result for SET_RESULT, or ERR_CPSUI_CANNOT_SHOW.
LONG RunSheet(Sheet& sheet, HWND owner, const std::u16string& title, LRESULT& result) {
  HWND window = MakeSheetWindow(sheet, owner, title);
  if (!window) return ERR_CPSUI_CANNOT_SHOW;
  // An owner that was already disabled is left so at the end, as something else disabled it.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  LONG status = 1;
  // The first page is made while the sheet is still hidden, so a failure puts nothing on screen.
  if (MakePage(sheet, *sheet.pages[0])) {
    ShowWindow(sheet.pages[0]->window, SW_SHOW);
    Notify(sheet, *sheet.pages[0], PSN_SETACTIVE);
    ShowWindow(window, SW_SHOW);
    INT_PTR end = RunModalLoop(window);
    result = end == IDOK ? (sheet.resultSet ? sheet.result : CPSUI_OK) : CPSUI_CANCEL;
  } else {
    status = ERR_CPSUI_CANNOT_SHOW;
  }
  // The owner may have been destroyed while the modal loop ran.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  return status;
}

}  // namespace

// Calls the sheet function with INIT, GET_INFO_HEADER, SET_RESULT and DESTROY in that order, all
// on one info record, so what the function keeps in UserData lasts between calls. When INIT fails
// or adds no page, the middle two are left out, but pages already added are still released and
// DESTROY still comes.
LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult) {
  if (!pfnPropSheetUI || (hWndOwner && !IsWindow(hWndOwner))) return ERR_CPSUI_INIT_FAILED;
  HWND owner = hWndOwner;
  while (owner && GetParent(owner)) owner = GetParent(owner);
  Sheet sheet;
  // Registered before INIT, because the function adds its pages through ComPropSheet during that
  // call and the handle must already be found.
  RunningSheets().push_back(&sheet);
  PROPSHEETUI_INFO info{WORD(sizeof(PROPSHEETUI_INFO)),
                        PROPSHEETUI_INFO_VERSION,
                        0,
                        PROPSHEETUI_REASON_INIT,
                        static_cast<HANDLE>(&sheet),
                        ComPropSheet,
                        lParam,
                        0,
                        0};
  LONG status = 1;
  if (pfnPropSheetUI(&info, lParam) <= 0) {
    status = ERR_CPSUI_INIT_FAILED;
  } else if (sheet.pages.empty()) {
    status = ERR_CPSUI_NO_PAGE;
  } else {
    PROPSHEETUI_INFO_HEADER header{WORD(sizeof(PROPSHEETUI_INFO_HEADER)), 0, nullptr, hWndOwner, nullptr, 0};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    pfnPropSheetUI(&info, reinterpret_cast<LPARAM>(&header));
    LRESULT result = CPSUI_CANCEL;
    status = RunSheet(sheet, owner, SheetTitle(header), result);
    if (status > 0) {
      SETRESULT_INFO outcome{WORD(sizeof(SETRESULT_INFO)), 0, static_cast<HANDLE>(&sheet), result};
      // Preset with the sheet's result; the function may replace it while handling SET_RESULT or
      // DESTROY, as the caller's copy is taken after both.
      info.Result = ULONG_PTR(result);
      info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      pfnPropSheetUI(&info, reinterpret_cast<LPARAM>(&outcome));
    }
    // Comes before the release callbacks and DESTROY, so the page windows are gone before the
    // records they use are freed.
    if (IsWindow(sheet.window)) DestroyWindow(sheet.window);
  }
  for (const auto& page : sheet.pages) {
    if ((page->page.dwFlags & PSP_USECALLBACK) && page->page.pfnCallback) {
      page->page.pfnCallback(nullptr, PSPCB_RELEASE, &page->page);
    }
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  pfnPropSheetUI(&info, status > 0 ? TRUE : FALSE);
  // Nested sheets have removed their own entries by now, so the last one is this sheet.
  RunningSheets().pop_back();
  if (pResult) *pResult = DWORD(info.Result);
  return status;
}
