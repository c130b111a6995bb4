// The printer of a host program's run, added to the host layer's spooler and opened, with the
// checks that keep a run from quietly printing with defaults: a printer name that cannot name
// a store file, and a store or lock path that is a folder, are refused with a message naming
// them.  Header only: trvhost and trvuihost link no engine code.
#pragma once

#include "os/spooler/spooler.h"
#include "os/win32k/utf.h"

#include <string>

namespace hoststore {

// Adds and opens the printer; on failure `message` says why and nothing stays configured.
inline bool OpenHostPrinter(const SpoolPrinterConfig& config, HANDLE* printer, std::string* message) {
  *printer = nullptr;
  const std::string name = Utf16ToUtf8(config.printerName);
  DWORD status = Spooler::AddPrinter(config);
  if (status == ERROR_INVALID_PRINTER_NAME) {
    *message = "the printer name \"" + (name.size() > 64 ? name.substr(0, 64) + "..." : name) + "\" (" +
               std::to_string(name.size()) + " bytes) cannot be a file name for its store";
    return false;
  }
  if (status != ERROR_SUCCESS) {
    *message = "cannot configure the printer " + name;
    return false;
  }
  if (Spooler::OpenPrinter(config.printerName, printer) != ERROR_SUCCESS) {
    (void)Spooler::RemovePrinter(config.printerName);
    *message = "cannot configure the printer " + name;
    return false;
  }
  if (Spooler::CheckStoreFiles(*printer, *message) != ERROR_SUCCESS) {
    (void)Spooler::ClosePrinter(*printer);
    (void)Spooler::RemovePrinter(config.printerName);
    *printer = nullptr;
    return false;
  }
  return true;
}

}  // namespace hoststore
