// The UI library's exports, by name: DllMain, the printer-interface functions of the spooler,
// the print dialogs and the property-sheet library, and the extension registration.
#pragma once

#include "os/win32/print_ui.h"

#include <cstdint>

extern "C" {

BOOL DllMain(HMODULE module, DWORD reason, PVOID reserved);
DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output, DEVMODEW* devMode);
LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode);
LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in);
BOOL PrinterProperties(HWND window, HANDLE printer);
// -1 without a header (neither the request's nor lParam).
LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
// -1 without a request or header.
LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
// Level 1 only: anything else sets last error 87 and answers FALSE.
BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
// -1 when no instance serves the device context's printer handle.
INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
// 1 when the printer cannot be bound.
uint32_t QXDrv_RegisterExtension(const char* printerName, uint32_t ignored, const char* extensionName, uint32_t remove);
}
