// The records that the spooler, the print dialogs and the common property-sheet library hand
// the exports of a printer driver's user-interface library, and the codes that come with them.
#pragma once

#include "os/win32/compstui.h"
#include "os/win32/gdi.h"
#include "os/win32k/wintypes.h"

#include <cstdint>

struct DEVMODEW;

// The fMode bits of DocumentProperties and of DOCUMENTPROPERTYHEADER.
constexpr DWORD DM_OUT_DEFAULT = 0x01;
constexpr DWORD DM_OUT_BUFFER = 0x02;
constexpr DWORD DM_IN_PROMPT = 0x04;
constexpr DWORD DM_IN_BUFFER = 0x08;
constexpr DWORD DM_ADVANCED = 0x10;
constexpr DWORD DM_NOPERMISSION = 0x20;
constexpr DWORD DM_USER_DEFAULT = 0x40;

// The modes of DrvConvertDevMode.
constexpr DWORD CDM_CONVERT = 1;
constexpr DWORD CDM_CONVERT351 = 2;
constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// DEVICEPROPERTYHEADER Flags: the user may look but not change.
constexpr WORD DPS_NOPERMISSION = 0x0001;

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
constexpr INT DOCUMENTEVENT_ESCAPE = 11;
constexpr INT DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr INT DOCUMENTEVENT_STARTDOCPOST = 13;

// What a document event answers besides 0 (nothing to say).
constexpr INT DOCUMENTEVENT_SUCCESS = 1;
constexpr INT DOCUMENTEVENT_FAILURE = -1;

// The input of DOCUMENTEVENT_CREATEDCPRE: the DEVMODE the application gave (may be null) and
// whether the context is an information context only.
struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
};

// The document of DOCUMENTEVENT_STARTDOC: its name, the file the output goes to (null: the
// printer's port), the data type and the flags.
struct DOCINFOW {
  INT cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
