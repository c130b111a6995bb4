// The version-information reader.
#include "ui/pages/document/version_info.h"

#include "os/win32/version.h"

#include <cstring>

namespace {

// Reads the version block of a module's file and keeps the first language and code page pair of
// its translation table. The constructor finds the file's path and loads at once; a later Load
// starts afresh from the same path. The translation pointer leads into the block's buffer, so both
// are cleared together.
constexpr char16_t kTranslationQuery[] = u"\\VarFileInfo\\Translation";
constexpr DWORD kWindows32BitBinary = 0;  // SCS_32BIT_BINARY
// Offset of the block's type word: after its length and its value length.
constexpr size_t kTypeWordOffset = 4;

}  // namespace

GVersionInfo::GVersionInfo(HMODULE module) {
  std::u16string path(kVersionInfoPathLength, u'\0');
  DWORD length = GetModuleFileNameW(module, &path[0], kVersionInfoPathLength);
  // A length equal to the buffer's means a truncated path. It is dropped like a failed call, and
  // Load then returns 0.
  path.resize(length < kVersionInfoPathLength ? length : 0);
  fileName_ = RWWString(path);
  Load();
}

void GVersionInfo::Clear() {
  block_.clear();
  translations_ = nullptr;
  translationCount_ = 0;
  current_ = 0;
  language_ = 0;
  codePage_ = 0;
}

int GVersionInfo::Load() {
  Clear();
  if (fileName_.std().empty()) return 0;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(fileName_.data(), &handle);
  if (size == 0) return 0;
  block_.assign(size, 0);
  void* table = nullptr;
  UINT tableLength = 0;
  if (!GetFileVersionInfoW(fileName_.data(), handle, size, block_.data()) ||
      !VerQueryValueW(block_.data(), kTranslationQuery, &table, &tableLength) || table == nullptr || tableLength < 4) {
    Clear();
    return 0;
  }
  translations_ = static_cast<const uint32_t*>(table);
  translationCount_ = tableLength / 4;
  uint32_t first = 0;
  std::memcpy(&first, translations_, sizeof first);
  // The low word is the language and the high word the code page: 0x04B00409 gives 0x0409 and
  // 0x04B0.
  language_ = uint16_t(first & 0xFFFF);
  codePage_ = uint16_t(first >> 16);
  binaryKind_ = DetermineBinaryKind();
  return 1;
}

int GVersionInfo::DetermineBinaryKind() const {
  DWORD type = 0;
  if (GetBinaryTypeW(fileName_.data(), &type)) {
    // Programs of this 64-bit system count as the Windows binaries they stand for.
    return type == kWindows32BitBinary || type == SCS_64BIT_BINARY ? kBinaryWindows : kBinaryOther;
  }
  // GetBinaryTypeW fails for files that cannot be run, such as DLLs; the block's type word, low
  // byte first, then decides.
  if (block_.size() < kTypeWordOffset + 2) return kBinaryWindows;
  uint16_t typeWord = uint16_t(block_[kTypeWordOffset] | (block_[kTypeWordOffset + 1] << 8));
  return typeWord != 0 && typeWord != 1 ? kBinaryOther : kBinaryWindows;
}

std::pair<uint16_t, uint16_t> GVersionInfo::GetTranslation() const { return {language_, codePage_}; }
