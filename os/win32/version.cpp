/*
 * Reads version information from resource bundles and tells whether a file is a 64-bit ELF
 * program. A version block is a flat run of little-endian words: a 24-byte fixed part, then four
 * bytes for each translation. Callers ask for its size, fetch it into their own buffer, then query
 * that buffer; the size and fetch calls each load the bundle again, as nothing is cached between
 * them. MakeVersionBlock writes the layout that IsVersionBlock checks and VerQueryValueW reads, so
 * the three must change together.
 */
#include "os/win32/version.h"

#include "os/base/read_in_blocks.h"
#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/utf.h"

#include <elf.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Four header words (8 bytes) and four version DWORDs (16 bytes).
constexpr size_t kFixedSize = 24;

WORD ReadWord(const uint8_t* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Writes the low 16 bits, low byte first, and drops the rest: 0x0409 becomes 09 04.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The version block of a module file: its bundle's, whether the file is the bundle or the
// bundle lies beside it.
bool VersionBlockOf(LPCWSTR name, std::vector<uint8_t>& block) {
  if (!name) return false;
  std::string path = FindModuleFile(Utf16ToUtf8(std::u16string(name, WideLength(name))));
  // A library's own bytes (tens of megabytes) are not read: only whether the file is a bundle.
  std::vector<uint8_t> bytes;
  // The empty path is tested first, since adding the suffix would turn it into a name. For a
  // library a.so the file read is a.so.trvres.
  if (path.empty() || !readinblocks::ReadWholeFile(StartsLikeBundle(path) ? path : path + ".trvres", bytes))
    return false;
  ResourceBundle bundle;
  if (DecodeBundle(bytes.data(), bytes.size(), bundle) != ERROR_SUCCESS || bundle.version.empty()) return false;
  block = bundle.version;
  return true;
}

bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
  // Sizes are compared first because this form of std::equal reads as many characters from b as a
  // has. Only the letters A to Z are folded.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::vector<uint8_t> MakeVersionBlock(const VersionBlockInfo& info) {
  std::vector<uint8_t> block;
  // The first word is the length of the whole block: two translations give 24 + 8 = 32.
  PutWord(block, static_cast<uint32_t>(kFixedSize + 4 * info.translations.size()));
  PutWord(block, 16);
  PutWord(block, 1);
  PutWord(block, static_cast<uint32_t>(info.translations.size()));
  for (DWORD v : {info.fileVersionHigh, info.fileVersionLow, info.productVersionHigh, info.productVersionLow}) {
    // Low word first, so the four bytes together read as a little-endian DWORD: 0x00010002 is
    // stored as 02 00 01 00.
    PutWord(block, v & 0xFFFF);
    PutWord(block, v >> 16);
  }
  for (const auto& [language, codePage] : info.translations) {
    PutWord(block, language);
    PutWord(block, codePage);
  }
  return block;
}

bool IsVersionBlock(const uint8_t* bytes, size_t size) {
  // The size test comes before ReadWord, so a shorter buffer is refused without being read. The
  // length word and the length worked out from the translation count must both equal size.
  if (!bytes || size < kFixedSize || ReadWord(bytes) != size) return false;
  return kFixedSize + 4 * static_cast<size_t>(ReadWord(bytes + 6)) == size;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<uint8_t> block;
  if (!VersionBlockOf(lptstrFilename, block)) {
    EngSetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, PVOID lpData) {
  std::vector<uint8_t> block;
  if (!lpData) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!VersionBlockOf(lptstrFilename, block)) {
    EngSetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // Copies no more than dwLen bytes. A smaller buffer gets only the start of the block and the
  // call still succeeds, so callers should size it with GetFileVersionInfoSizeW.
  std::memcpy(lpData, block.data(), std::min<size_t>(block.size(), dwLen));
  return TRUE;
}

// Answers only the translation query, in any letter case. The result points into the caller's
// block and lives only as long as it does; the length is in bytes, so two translations give 8. On
// failure neither output is written.
BOOL VerQueryValueW(const void* pBlock, LPCWSTR lpSubBlock, PVOID* lplpBuffer, UINT* puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) return FALSE;
  const uint8_t* block = static_cast<const uint8_t*>(pBlock);
  // The caller's block came from GetFileVersionInfoW; its length word bounds every read.
  if (!IsVersionBlock(block, ReadWord(block))) return FALSE;
  if (!EqualsIgnoringCase(std::u16string(lpSubBlock, WideLength(lpSubBlock)), u"\\VarFileInfo\\Translation"))
    return FALSE;
  WORD count = ReadWord(block + 6);
  if (count == 0) return FALSE;
  *lplpBuffer = const_cast<uint8_t*>(block + kFixedSize);
  *puLen = 4u * count;
  return TRUE;
}

BOOL GetBinaryTypeW(LPCWSTR lpApplicationName, LPDWORD lpBinaryType) {
  if (!lpApplicationName || !lpBinaryType) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::ifstream in(Utf16ToUtf8(std::u16string(lpApplicationName, WideLength(lpApplicationName))), std::ios::binary);
  if (!in) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  Elf64_Ehdr header;
  bool program = false;
  // A file too short for the header fails the read and is reported as a bad format. The entry size
  // must match Elf64_Phdr because the loop below steps through the table by that size.
  if (in.read(reinterpret_cast<char*>(&header), sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr)) {
    // An executable, or a position-independent one that names its interpreter; shared
    // objects name none.
    program = header.e_type == ET_EXEC;
    for (unsigned i = 0; !program && header.e_type == ET_DYN && i < header.e_phnum; ++i) {
      Elf64_Phdr segment;
      // With the table at offset 64 and 56-byte entries, entry 2 is read at 64 + 2 * 56 = 176.
      in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
      if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) break;
      program = segment.p_type == PT_INTERP;
    }
  }
  if (!program) {
    EngSetLastError(ERROR_BAD_EXE_FORMAT);
    return FALSE;
  }
  *lpBinaryType = SCS_64BIT_BINARY;
  return TRUE;
}
