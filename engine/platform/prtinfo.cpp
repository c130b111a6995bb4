/*
 * Reads a printer's level-2 record into the caller's vector by asking EngGetPrinter for the size
 * and then the data, and offers a bounds check for the pointers inside that record, which hold
 * only while the vector is unchanged.
 */
#include "engine/platform/prtinfo.h"

const PRINTER_INFO_2* ReadPrinterInfo2(HANDLE printer, std::vector<BYTE>& memory) {
  memory.clear();
  if (!printer) return nullptr;
  DWORD needed = 0;
  // The size query fails by design; only the size it reports matters.
  EngGetPrinter(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2)) return nullptr;
  memory.resize(needed);
  if (!EngGetPrinter(printer, 2, memory.data(), needed, &needed)) {
    memory.clear();
    return nullptr;
  }
  return reinterpret_cast<const PRINTER_INFO_2*>(memory.data());
}

bool LiesInside(const std::vector<BYTE>& memory, const void* p, size_t size) {
  const BYTE* at = static_cast<const BYTE*>(p);
  const BYTE* begin = memory.data();
  const BYTE* end = begin + memory.size();
  return at && at >= begin && at <= end && size <= static_cast<size_t>(end - at);
}
