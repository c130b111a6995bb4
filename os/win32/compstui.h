// The common property-sheet host of the user-mode layer: property pages (PROPSHEETPAGEW) and
// CommonPropertySheetUIW, which asks a sheet function for its pages and title, runs a modal
// sheet of them and reports how it ended.  Records keep their natural 64-bit layout.
#pragma once

#include "os/win32/resources.h"
#include "os/win32/user.h"

struct PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);
typedef struct HPROPSHEETPAGE__* HPROPSHEETPAGE;

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;  // an id (MAKEINTRESOURCEW) of a dialog template of hInstance
  HICON hIcon;
  LPCWSTR pszTitle;  // the tab's text with PSP_USETITLE, else the template's title
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;  // with PSP_USECALLBACK
  UINT* pcRefParent;
};

constexpr DWORD PSP_DEFAULT = 0x0;
constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSP_USECALLBACK = 0x80;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

// What a page hears from its sheet: WM_NOTIFY with a PSHNOTIFY from the sheet.  An answer
// (DWL_MSGRESULT) other than 0 to PSN_KILLACTIVE keeps the page; to PSN_APPLY keeps the sheet
// open on that page.
constexpr INT PSN_SETACTIVE = -200;
constexpr INT PSN_KILLACTIVE = -201;
constexpr INT PSN_APPLY = -202;
constexpr INT PSN_RESET = -203;
constexpr INT PSN_HELP = -205;
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};

// Sent to a sheet: show the page of index wParam, as a click on its tab does.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
// The sheet's tabs are buttons with the ids kSheetTabId, kSheetTabId + 1, ... and the sheet
// has OK, Cancel and Help buttons (IDOK, IDCANCEL, IDHELP).
constexpr INT kSheetTabId = 0x3020;

// The sheet function's part.
typedef LONG_PTR (*PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);
constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
constexpr UINT CPSFUNC_SET_RESULT = 9;

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
typedef LONG (*PFNPROPSHEETUI)(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);

constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  ULONG_PTR IconID;
};
constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x2;
constexpr WORD PSUIHDRF_PROPTITLE = 0x4;
constexpr WORD PSUIHDRF_DEFTITLE = 0x10;

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};

constexpr LRESULT CPSUI_CANCEL = 0;
constexpr LRESULT CPSUI_OK = 1;

// Failures of CommonPropertySheetUIW.
constexpr LONG ERR_CPSUI_INIT_FAILED = -1;
constexpr LONG ERR_CPSUI_NO_PAGE = -2;
constexpr LONG ERR_CPSUI_CANNOT_SHOW = -3;

// Calls the function for INIT (lParam the one given; pages come through the
// pfnComPropSheet it is handed) and GET_INFO_HEADER (lParam the header), runs the sheet as a
// modal dialog of the owner, then calls it for SET_RESULT (lParam the SETRESULT_INFO:
// CPSUI_OK, or what the pages set with CPSFUNC_SET_RESULT, after OK; CPSUI_CANCEL after
// Cancel) and, once every page got PSPCB_RELEASE, for DESTROY.  *pResult is the info's Result
// at the end.  Answers 1, or ERR_CPSUI_ when INIT fails, no page was added or a page cannot be
// shown (the function still gets DESTROY).
LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult);
