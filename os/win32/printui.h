// The records that the spooler, the print dialogs and the common property-sheet library hand
// the exports of a printer driver's user-interface library, and the codes that come with them.
#pragma once

#include "os/win32/gdi.h"
#include "os/win32k/wintypes.h"

#include <cstdint>

struct DEVMODEW;

typedef intptr_t LPARAM;
typedef uintptr_t ULONG_PTR;

// Why the property-sheet library calls a sheet function.
constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;

// One property-sheet request, the same record for every reason of one sheet: lParamInit is the
// property header, UserData the driver's own.
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PVOID pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};

struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};

struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};

struct DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
};

// Document events of a device context, in the order a job sees them.
constexpr INT DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr INT DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr INT DOCUMENTEVENT_RESETDCPRE = 3;
constexpr INT DOCUMENTEVENT_RESETDCPOST = 4;
constexpr INT DOCUMENTEVENT_STARTDOC = 5;
constexpr INT DOCUMENTEVENT_STARTPAGE = 6;
constexpr INT DOCUMENTEVENT_ENDPAGE = 7;
constexpr INT DOCUMENTEVENT_ENDDOC = 8;
constexpr INT DOCUMENTEVENT_ABORTDOC = 9;
constexpr INT DOCUMENTEVENT_DELETEDC = 10;
