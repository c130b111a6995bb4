// The printer-data values a property sheet wrote, read from the printer's store before and
// after the sheet, with the values the UI library keeps in chunks ("name" holding the chunk
// count, "name:0", "name:1", ... the bytes) joined into one.
#pragma once

#include "os/spooler/spool_codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trvuihost {

struct WrittenValue {
  std::u16string name;
  DWORD type = 0;  // REG_BINARY for a joined value
  bool chunked = false;
  uint32_t chunks = 0;  // of a chunked value
  std::vector<uint8_t> data;
};

// The values of `after` that are new or differ from `before`, in the order of their names; a
// chunked value appears once, joined, when its count or any of its chunks changed, and its
// chunks do not appear on their own.
std::vector<WrittenValue> WrittenValues(const std::vector<PrinterDataValue>& before,
                                        const std::vector<PrinterDataValue>& after);

// A value's name as part of a file name: bytes outside [A-Za-z0-9_-] (UTF-8) as %XX.
std::string FileNamePart(const std::u16string& name);

}  // namespace trvuihost
