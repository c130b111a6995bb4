// A printer's data values through the spooler's two value calls: EngGetPrinterData and
// EngSetPrinterData in the rendering library, GetPrinterDataW and SetPrinterDataW in the UI
// library.  Both libraries store the values alike (a string without its NUL, a binary value in
// chunks), so that each reads what the other wrote; only the calls differ.
#pragma once

#include "os/base/wintypes.h"
#include "os/kit/rwwstring.h"

#include <cstdint>

// The two calls; the name is the caller's, never written.
struct GPrinterDataCalls {
  DWORD (*getData)(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
  DWORD (*setData)(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size);
};

// The GDI engine's value calls.
const GPrinterDataCalls& KernelPrinterDataCalls();

// One printer's values.  Without a printer every write fails and every read gives its default.
class GSpoolerPrinterData {
 public:
  explicit GSpoolerPrinterData(HANDLE printer, const GPrinterDataCalls& calls = KernelPrinterDataCalls())
      : printer_(printer), calls_(calls) {}

  // A REG_DWORD of 4 bytes.
  int SetInt(const RWWString& name, uint32_t value);
  // A REG_SZ of the text without its terminating NUL.
  int SetString(const RWWString& name, const RWWString& value);
  // The chunked binary form; 0 for a size without bytes.
  int SetBinary(const RWWString& name, const void* bytes, uint32_t size);
  // The value when it is a REG_DWORD of exactly 4 bytes.
  uint32_t GetInt(const RWWString& name, uint32_t defaultValue);
  // The value when it is a non-empty REG_SZ, with or without a stored terminator.
  RWWString GetString(const RWWString& name, const RWWString& defaultValue);
  // As ReadChunkedPrinterData answers.
  int GetBinary(const RWWString& name, void* buffer, uint32_t bufferSize, uint32_t* size);

 private:
  HANDLE printer_;
  GPrinterDataCalls calls_;
};
