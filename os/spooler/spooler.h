// The spooler shared by the kernel services and the user-mode spooler client: the printers
// the host configured, open printer handles, printer data, forms, the default DEVMODE and
// the spool file of each handle's job.  Every operation answers a Win32 error code.
#pragma once

#include "os/spooler/spool_codec.h"

#include <string>
#include <vector>

// What the host tells the spooler about one printer.
struct SpoolPrinterConfig {
  std::u16string printerName;
  std::u16string driverName;
  std::u16string portName;
  std::u16string serverName;  // empty for a local printer
  std::u16string dataFile;    // the driver data file
  std::string storeFolder;    // holds the printer's store and, by default, its spool files
  // The current user's rights on the printer.  Only the user-mode spooler client checks them
  // (the kernel services write as the spooler's own caller): whether the user may change the
  // printer's data, forms and settings through an ordinary handle, and whether the printer
  // opens for administration, which allows those changes too.
  bool userMayWrite = true;
  bool userMayAdminister = true;
  // Holds the spool files when not empty, so that a store folder may be read-only.
  std::string spoolFolder = std::string();
};

class Spooler {
 public:
  // Host configuration.  Adding a printer whose name is taken replaces its configuration.  A
  // name whose store file name (with the lock's suffix) is too long for the file system is
  // refused with ERROR_INVALID_PRINTER_NAME.
  [[nodiscard]] static DWORD AddPrinter(const SpoolPrinterConfig& config);
  [[nodiscard]] static DWORD RemovePrinter(const std::u16string& printerName);
  // Forgets every printer and closes every handle (ending open jobs).
  static void Reset();

  [[nodiscard]] static DWORD OpenPrinter(const std::u16string& printerName, HANDLE* printer);
  [[nodiscard]] static DWORD ClosePrinter(HANDLE printer);
  [[nodiscard]] static DWORD GetConfig(HANDLE printer, SpoolPrinterConfig& config);
  // The path of the printer's store file.
  [[nodiscard]] static DWORD GetStorePath(HANDLE printer, std::string& path);

  // ERROR_ACCESS_DENIED, with a message naming it, when the store file or its lock file is there
  // but is not a plain file (a folder of that name, say); ERROR_SUCCESS otherwise.
  [[nodiscard]] static DWORD CheckStoreFiles(HANDLE printer, std::string& message);

  // A damaged store is never overwritten: every operation that needs it fails with
  // ERROR_FILE_CORRUPT (the built-in forms still list) and the store's problem is reported
  // once per store file, with a message that names the file and how to reset it.
  // GetStoreProblem answers that message (ERROR_FILE_CORRUPT) or an empty one (ERROR_SUCCESS).
  [[nodiscard]] static DWORD GetStoreProblem(HANDLE printer, std::string& message);
  // Where reports go; the default writes them to stderr.  Answers the reporter it replaces.
  typedef void (*ProblemReporter)(const std::string& message);
  static ProblemReporter SetProblemReporter(ProblemReporter reporter);

  // Printer data.  Get answers ERROR_FILE_NOT_FOUND for a missing value and ERROR_MORE_DATA
  // (with the type and the needed size set) when the buffer is too small or null.
  [[nodiscard]] static DWORD GetPrinterData(HANDLE printer, const std::u16string& name, DWORD* type, uint8_t* data,
                                            DWORD size, DWORD* needed);
  [[nodiscard]] static DWORD SetPrinterData(HANDLE printer, const std::u16string& name, DWORD type, const uint8_t* data,
                                            DWORD size);
  [[nodiscard]] static DWORD DeletePrinterData(HANDLE printer, const std::u16string& name);

  // Forms: the built-in forms, then the printer's own.  The built-in ones never depend on the
  // store: a damaged store lists them alone (and is reported).
  [[nodiscard]] static DWORD EnumForms(HANDLE printer, std::vector<FormRecord>& forms);
  [[nodiscard]] static DWORD GetForm(HANDLE printer, const std::u16string& name, FormRecord& form);
  // ERROR_ALREADY_EXISTS when a form of that name exists.
  [[nodiscard]] static DWORD AddForm(HANDLE printer, const FormRecord& form);
  // Built-in forms cannot be changed or deleted (ERROR_ACCESS_DENIED).
  [[nodiscard]] static DWORD SetForm(HANDLE printer, const std::u16string& name, const FormRecord& form);
  [[nodiscard]] static DWORD DeleteForm(HANDLE printer, const std::u16string& name);

  // The directory-publishing state: the last action and object GUID set.
  [[nodiscard]] static DWORD GetPublishing(HANDLE printer, DWORD* action, std::u16string& objectGuid);
  [[nodiscard]] static DWORD SetPublishing(HANDLE printer, DWORD action, const std::u16string& objectGuid);

  [[nodiscard]] static DWORD GetDefaultDevMode(HANDLE printer, std::vector<uint8_t>& devMode);
  [[nodiscard]] static DWORD SetDefaultDevMode(HANDLE printer, const std::vector<uint8_t>& devMode);

  // Jobs.  StartDoc creates the spool file (outputPath, or "job<id>.spl" in the spool folder,
  // else the store folder, when empty); WritePrinter appends to it; EndDoc closes it; Abort
  // marks the job cancelled, after which writes fail with ERROR_PRINT_CANCELLED until EndDoc.
  [[nodiscard]] static DWORD StartDoc(HANDLE printer, const std::u16string& documentName, const std::string& outputPath,
                                      DWORD* jobId);
  [[nodiscard]] static DWORD WritePrinter(HANDLE printer, const void* bytes, DWORD count, DWORD* written);
  [[nodiscard]] static DWORD EndDoc(HANDLE printer);
  [[nodiscard]] static DWORD AbortDoc(HANDLE printer);
  // True when the handle's job was aborted, or when the host's cancel check says every job is
  // (the user stopped the run: SIGTERM, SIGINT).
  static bool IsAborted(HANDLE printer);
  // The host's check, asked by IsAborted; null for none.  It must be cheap and thread-safe: the
  // driver asks it as it plays each held page.
  using CancelCheck = bool (*)();
  static void SetCancelCheck(CancelCheck check);
  // The spool file of the handle's current or last job.
  [[nodiscard]] static DWORD GetSpoolFile(HANDLE printer, std::string& path);
  // What the first failed file operation of the handle's current or last job met, as "cannot
  // write the spool file PATH: no space left on device"; empty when none failed.
  static std::string GetJobFailure(HANDLE printer);
};
