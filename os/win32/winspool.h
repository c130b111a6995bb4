// The user-mode spooler client: the winspool calls of the UI library, each a thin wrapper
// over the spooler that the kernel services use (os/spooler), so both libraries see one
// printer.  Printer handles are the spooler's; a handle opened here also carries the access
// it was granted, which the calls that change the printer check against the user's rights.
#pragma once

#include "os/spooler/spool_records.h"
#include "os/win32k/wintypes.h"

#include <string>

constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;

// Directory-publishing actions of level 7.
constexpr DWORD DSPRINT_UPDATE = 2;
constexpr DWORD DSPRINT_PENDING = 4;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  DEVMODEW* pDevMode;
  DWORD DesiredAccess;
};

struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;  // null when the printer has none
  DWORD dwAction;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;  // the printer driver's data file
  LPWSTR pConfigFile;
};

// Without defaults the handle is granted PRINTER_ACCESS_USE.  Asking for administration
// fails with ERROR_ACCESS_DENIED for a user the host does not let administer the printer.
BOOL OpenPrinterW(LPCWSTR pPrinterName, HANDLE* phPrinter, const PRINTER_DEFAULTSW* pDefault);
BOOL ClosePrinter(HANDLE hPrinter);

// Levels 2 and 7.  A null or short buffer fails with ERROR_INSUFFICIENT_BUFFER and the size
// needed in *pcbNeeded.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 2 makes pDevMode (when given) the printer's default DEVMODE; the record's names and
// other fields belong to the host's configuration and are not changed.  Level 7 keeps the
// action and object GUID.  Command must be 0.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// Answer a Win32 error code.  Get answers ERROR_MORE_DATA with the type and size needed when
// the buffer is too small, ERROR_FILE_NOT_FOUND for a missing value.  REG_SZ values are
// stored exactly as given (with or without their NUL).
DWORD GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
DWORD SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData);
// ERROR_FILE_NOT_FOUND for a value that is not there.
DWORD DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName);

// Level 2; pEnvironment is ignored (there is one environment).
BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);

// Forms, level 1: the built-in forms at index paper number - 1, then the printer's own in the
// order they were added.  Built-in forms cannot be changed or deleted; deleting a form moves
// the later ones up one place.
BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
BOOL GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL AddFormW(HANDLE hPrinter, DWORD Level, const BYTE* pForm);
BOOL SetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, const BYTE* pForm);
BOOL DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName);

// Host control: the local folder that stands for a print server's driver folder,
// "\\server\print$\w32x86\2\".  The server name is given without backslashes.
void Win32HostSetServerDriverFolder(const std::u16string& serverName, const std::string& folder);
// The host path of a file named by its server path ("\\server\print$\w32x86\2\name", letters
// in any case); empty for any other path, an unknown server or a name that would leave the
// folder.
std::string Win32ServerDriverPath(const std::u16string& serverPath);
