// The contents of one printer's store and their on-disk form.
//
// Layout, all integers little-endian:
//   "TRVPSTOR", u32 version (2; version 1 ends after the DEVMODE),
//   u32 value count,  per value: u32 name length (UTF-16 units), name, u32 type, u32 size, bytes
//   u32 form count,   per form:  u32 flags, u32 name length, name, i32 cx, cy, left, top, right, bottom
//   u32 DEVMODE size, bytes
//   u32 directory-publishing action, u32 object GUID length (UTF-16 units), GUID
//   u32 CRC-32 (zlib) of everything before it.
#pragma once

#include "os/win32k/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct PrinterDataValue {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

struct FormRecord {
  DWORD flags = 0;
  std::u16string name;
  SIZEL size{0, 0};  // thousandths of a millimetre
  RECTL imageableArea{0, 0, 0, 0};
};

struct StoreContents {
  std::vector<PrinterDataValue> values;
  std::vector<FormRecord> forms;  // the printer's own forms; the built-in ones are not stored
  std::vector<uint8_t> devMode;   // the printer's default DEVMODE, empty when none
  // The printer's directory-publishing state (level 7 of the printer information), kept as
  // the user-mode spooler client last set it.
  DWORD publishAction = 0;
  std::u16string objectGuid;  // empty when none
};

// Limits that keep a damaged or hostile store from asking for absurd allocations.
constexpr uint32_t kMaxStoreNameUnits = 16383;
constexpr uint32_t kMaxStoreValueBytes = 64u << 20;

std::vector<uint8_t> EncodeStore(const StoreContents& contents);
// ERROR_SUCCESS, or ERROR_FILE_CORRUPT for anything that is not a whole, intact store.
[[nodiscard]] DWORD DecodeStore(const uint8_t* bytes, size_t size, StoreContents& out);
