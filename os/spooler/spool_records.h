// The spooler's records as the Win32 and GDI engine calls hand them out: fixed records first,
// then their strings and blobs, packed into the caller's buffer.  The kernel services
// (os/win32k/eng_print) and the user-mode spooler client (os/win32/winspool) both pack
// through here, so the two views of one printer are the same bytes.
#pragma once

#include "os/spooler/spool_codec.h"

#include <string>
#include <vector>

struct DEVMODEW;

struct FORM_INFO_1 {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;  // thousandths of a millimetre
  RECTL ImageableArea;
};
typedef FORM_INFO_1 FORM_INFO_1W;

struct PRINTER_INFO_2 {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;  // the printer's default DEVMODE, null when it has none
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
typedef PRINTER_INFO_2 PRINTER_INFO_2W;

// Places records at the front of a buffer and their strings and blobs behind them.  With a
// null buffer it only measures.
class RecordPacker {
 public:
  RecordPacker(LPBYTE buffer, size_t fixedSize) : buffer_(buffer), next_(fixedSize) {}
  // Places a NUL-terminated string and answers its address (null when only measuring).
  LPWSTR String(const std::u16string& text);
  // Places bytes on an 8-byte boundary; null for no bytes or when only measuring.
  PVOID Blob(const std::vector<uint8_t>& bytes);
  size_t Size() const { return next_; }

 private:
  LPBYTE buffer_;
  size_t next_;
};

// Each answers ERROR_SUCCESS, or ERROR_INSUFFICIENT_BUFFER with *needed set when the buffer
// is null or too small, or the spooler's error.  Only level 1 of forms and level 2 of the
// printer exist here; the callers check the level.
[[nodiscard]] DWORD PackForm(HANDLE printer, const std::u16string& name, LPBYTE buffer, DWORD size, DWORD* needed);
[[nodiscard]] DWORD PackForms(HANDLE printer, LPBYTE buffer, DWORD size, DWORD* needed, DWORD* returned);
[[nodiscard]] DWORD PackPrinterInfo2(HANDLE printer, LPBYTE buffer, DWORD size, DWORD* needed);
