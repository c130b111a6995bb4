// Spooler-side services of the GDI engine: printer data, forms, printer information, job
// output, the abort check and the driver data file, all over the store in os/spooler.
#pragma once

#include "os/spooler/spool_records.h"
#include "os/win32k/wintypes.h"

struct SURFOBJ;

// Answers ERROR_SUCCESS, ERROR_MORE_DATA (type and needed size set) when the buffer is too
// small, ERROR_FILE_NOT_FOUND for a missing value, or another Win32 error.
DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD cjSize,
                        LPDWORD pcjNeeded);
// Stores a value (the second argument is the value name); the store on disk is replaced
// atomically before this returns.
DWORD EngSetPrinterData(HANDLE hPrinter, LPWSTR pType, DWORD dwType, LPBYTE lpbPrinterData, DWORD cjPrinterData);

// Level 1 only.  The records and their strings are packed into the caller's buffer; when it
// is too small (or null) the call fails with last error ERROR_INSUFFICIENT_BUFFER and
// *pcbNeeded holds the size needed.
BOOL EngGetForm(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// Level 2 only, with the same buffer rules.
BOOL EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

// Appends the bytes to the spool file of the printer's current job; *pcWritten gets the
// bytes written.  FALSE with the last error set when the job is missing, aborted or the
// write fails.
BOOL EngWritePrinter(HANDLE hPrinter, PVOID pBuf, DWORD cjBuf, LPDWORD pcWritten);

// TRUE when the job of the surface's printer was aborted.  The surface is mapped to its
// device by the resolver that the surface services install; without one, or for a null
// surface, the answer is FALSE.
BOOL EngCheckAbort(SURFOBJ* pso);
typedef HDEV (*EngSurfaceDeviceResolver)(SURFOBJ* pso);
void EngSetSurfaceDeviceResolver(EngSurfaceDeviceResolver resolver);

// The driver data file of the device's printer (NUL-terminated; valid while the device
// lives), or null for an unknown device.
LPWSTR EngGetPrinterDataFileName(HDEV hdev);

// Host control: a GDI device for an open printer handle, as GDI makes one per PDEV.  The
// device keeps the handle, not a copy; the host deletes the device before closing it.
HDEV EngHostCreateDevice(HANDLE hPrinter);
void EngHostDeleteDevice(HDEV hdev);
// The printer handle of a device, or null.
HANDLE EngHostDevicePrinter(HDEV hdev);
