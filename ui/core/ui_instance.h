// What the UI library's exports ask of the UI driver instance that serves a printer: one
// operation per export, each taking the export's own arguments unchanged and answering the
// export's result.  The driver server hands instances out through this interface.
#pragma once

#include "os/win32/print_ui.h"

#include <cstdint>

class GUIInstance {
 public:
  virtual ~GUIInstance();

  virtual DWORD DeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output, DEVMODEW* devMode) = 0;
  virtual LONG DocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                                  DWORD mode) = 0;
  virtual LONG AdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                          DEVMODEW* in) = 0;
  virtual BOOL PrinterProperties(HWND window, HANDLE printer) = 0;
  virtual LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;
  virtual BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) = 0;
  virtual LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) = 0;
  virtual BOOL QueryPrintEx(DEVQUERYPRINT_INFO* info) = 0;
  virtual BOOL UpgradePrinter(DWORD level, LPBYTE info) = 0;
  virtual BOOL PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) = 0;
  virtual INT DocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize,
                            PVOID output) = 0;
  // Registers the extension of that name, or removes it when `remove` is set; an empty name
  // asks whether extensions are on.
  virtual uint16_t RegisterExtension(const char* extensionName, uint32_t remove) = 0;

  // The driver server's id of the instance, which a property sheet keeps from its first
  // request to its last.
  uint32_t GetServerId() const { return serverId_; }
  void SetServerId(uint32_t id) { serverId_ = id; }

 private:
  uint32_t serverId_ = 0;
};
