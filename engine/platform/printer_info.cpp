// The spooler's level-2 printer record, and its copy for the engine.
#include "engine/platform/printer_info.h"

#include <cstring>
#include <string>

// The answer points into memory, so it holds only until the caller changes or destroys that
// vector.
const PRINTER_INFO_2* ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& memory, GPrinterRecordCall call) {
  memory.clear();
  if (!printer || !call) return nullptr;
  DWORD needed = 0;
  // The size query fails by design; only the size it reports matters.
  call(printer, 2, nullptr, 0, &needed);
  // needed stays 0 when the query reports nothing, so that case ends here too.
  if (needed < sizeof(PRINTER_INFO_2)) return nullptr;
  memory.resize(needed);
  if (!call(printer, 2, memory.data(), needed, &needed)) {
    memory.clear();
    return nullptr;
  }
  return reinterpret_cast<const PRINTER_INFO_2*>(memory.data());
}

bool LiesInside(const std::vector<BYTE>& memory, const void* p, size_t size) {
  const BYTE* at = static_cast<const BYTE*>(p);
  const BYTE* begin = memory.data();
  const BYTE* end = begin + memory.size();
  // The size is compared with the bytes left, so no pointer is formed past the end. In 100 bytes,
  // offset 98 passes for size 2 and fails for 3.
  return at && at >= begin && at <= end && size <= static_cast<size_t>(end - at);
}

int CopyPrinterInfo2(HANDLE printer, GPrinterInfo& info, GPrinterRecordCall call) {
  // Reset first, so a failed read leaves a blank info instead of an earlier printer's names.
  info = GPrinterInfo();
  std::vector<BYTE> memory;
  const PRINTER_INFO_2* record = ReadPrinterInfo2(printer, memory, call);
  if (!record) return 0;
  info.serverName = NameInside(memory, record->pServerName);
  info.printerName = NameInside(memory, record->pPrinterName);
  info.driverName = NameInside(memory, record->pDriverName);
  info.portName = NameInside(memory, record->pPortName);
  // The DEVMODE lies within the memory the call filled; anything else is not trusted.
  const BYTE* devMode = reinterpret_cast<const BYTE*>(record->pDevMode);
  // Asking for one byte refuses null and a pointer at the very end. The copy runs to the end of
  // the answer, not to the DEVMODE's own size: at offset 600 of 1000 it takes 400 bytes.
  if (LiesInside(memory, devMode, 1))
    info.devMode.assign(devMode, static_cast<const BYTE*>(memory.data() + memory.size()));
  return 1;
}

RWWString NameInside(const std::vector<BYTE>& memory, const char16_t* p) {
  const BYTE* at = reinterpret_cast<const BYTE*>(p);
  if (!LiesInside(memory, at, sizeof(char16_t))) return RWWString();
  const BYTE* end = memory.data() + memory.size();
  std::u16string text;
  for (; end - at >= static_cast<ptrdiff_t>(sizeof(char16_t)); at += sizeof(char16_t)) {
    char16_t unit;
    // Copied bytewise, as p may not be aligned for a char16_t.
    std::memcpy(&unit, at, sizeof unit);
    if (!unit) return RWWString(text);
    text += unit;
  }
  // No NUL was found, so the characters gathered so far are dropped.
  return RWWString();
}
