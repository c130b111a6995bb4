// The platform identification of the UI library: the long version record, its 552-byte
// retry, the old version call, then the product options for the NT kinds.
#include "ui/core/platform_version.h"

#include "os/win32/registry.h"
#include "os/win32/system_info.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kMajorNt4 = 4;
constexpr uint32_t kMajorWin32s = 3;
constexpr DWORD kVersionNotNt = 0x80000000u;
// The registry values are read into buffers of this many bytes.
constexpr DWORD kProductValueBytes = 128;

// The record of the long call, padded to the size its size field names.
struct LongVersionRecord {
  OSVERSIONINFOW record;
  BYTE rest[kLongVersionInfoSize - sizeof(OSVERSIONINFOW)];
};
static_assert(sizeof(LongVersionRecord) == kLongVersionInfoSize, "the retry block is 552 bytes");

struct Identified {
  uint32_t kind = 0;
  uint32_t version = 0;
  uint32_t build = 0;
};

// The kind of a version record's platform; 0 for a platform id none of the three.  An NT
// major version other than 4 is taken as the later workstation (the product options then
// decide between 6, 7 and 10 as for version 5).
uint32_t KindOf(DWORD platformId, DWORD major) {
  switch (platformId) {
    case VER_PLATFORM_WIN32s:
      return kPlatformWin32s;
    case VER_PLATFORM_WIN32_WINDOWS:
      return kPlatformWindows95;
    case VER_PLATFORM_WIN32_NT:
      return major == kMajorNt4 ? kPlatformNtWorkstation : kPlatformNtWorkstationSuite;
    default:
      return 0;
  }
}

Identified FromRecord(const OSVERSIONINFOW& record) {
  return {KindOf(record.dwPlatformId, record.dwMajorVersion),
          (record.dwMajorVersion << 16) | (record.dwMinorVersion & 0xFFFF), record.dwBuildNumber & 0xFFFF};
}

Identified FromOldCall() {
  DWORD version = GetVersion();
  uint32_t major = version & 0xFF;
  uint32_t minor = (version >> 8) & 0xFF;
  Identified found{0, (major << 16) | minor, 0};
  if (version & kVersionNotNt) {
    found.kind = major == kMajorWin32s ? kPlatformWin32s : kPlatformWindows95;
  } else {
    found.kind = major == kMajorNt4 ? kPlatformNtWorkstation : kPlatformNtWorkstationSuite;
  }
  return found;
}

bool ReadValue(HKEY key, const char16_t* name, BYTE (&buffer)[kProductValueBytes]) {
  std::memset(buffer, 0, sizeof buffer);
  DWORD type = 0;
  DWORD size = sizeof buffer;
  return RegQueryValueExW(key, name, nullptr, &type, buffer, &size) == ERROR_SUCCESS;
}

bool IsWinnt(const BYTE (&buffer)[kProductValueBytes]) {
  std::u16string text;
  for (size_t at = 0; at + 1 < kProductValueBytes; at += 2) {
    char16_t unit = static_cast<char16_t>(buffer[at] | (buffer[at + 1] << 8));
    if (!unit) break;
    text += unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
  }
  return text == u"winnt";
}

// The final NT kind from the product options; 0 when they cannot be read.
uint32_t NtKind() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  BYTE buffer[kProductValueBytes];
  uint32_t kind = 0;
  if (ReadValue(key, u"ProductType", buffer)) {
    if (!IsWinnt(buffer)) {
      kind = kPlatformNtServer;
    } else {
      kind = ReadValue(key, u"ProductSuite", buffer) ? kPlatformNtWorkstationSuite : kPlatformNtWorkstation;
    }
  }
  RegCloseKey(key);
  return kind;
}

}  // namespace

int QueryPlatformVersion(GOSVersionInfo* record) {
  Identified found;
  OSVERSIONINFOW shortRecord;
  std::memset(&shortRecord, 0, sizeof shortRecord);
  shortRecord.dwOSVersionInfoSize = sizeof shortRecord;
  if (GetVersionExW(&shortRecord)) {
    found = FromRecord(shortRecord);
    if (found.kind == 0) return 0;
  } else {
    LongVersionRecord longRecord;
    std::memset(&longRecord, 0, sizeof longRecord);
    longRecord.record.dwOSVersionInfoSize = kLongVersionInfoSize;
    if (GetVersionExW(&longRecord.record)) found = FromRecord(longRecord.record);
    if (found.kind == 0) found = FromOldCall();
  }
  if (found.kind == kPlatformNtWorkstation || found.kind == kPlatformNtWorkstationSuite) {
    found.kind = NtKind();
    if (found.kind == 0) return 0;
  }
  if (record) {
    record->kind = found.kind;
    record->major = found.version;
    record->minor = found.build;
  }
  return 1;
}
