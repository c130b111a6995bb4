// Version information of module files: the version block a module's bundle carries, read
// with the version calls, and the binary type of a file.
//
// The version block (integers little-endian):
//   u16 wLength (the whole block), u16 wValueLength (16), u16 wType (1: text values follow
//   the fixed part), u16 translation count, u32 file version high and low, u32 product
//   version high and low, then per translation u16 language and u16 code page.
#pragma once

#include "os/win32k/wintypes.h"

#include <utility>
#include <vector>

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

struct VersionBlockInfo {
  DWORD fileVersionHigh = 0, fileVersionLow = 0;
  DWORD productVersionHigh = 0, productVersionLow = 0;
  std::vector<std::pair<WORD, WORD>> translations;  // language, code page
};
std::vector<uint8_t> MakeVersionBlock(const VersionBlockInfo& info);
// Whether the bytes are one whole version block.
bool IsVersionBlock(const uint8_t* bytes, size_t size);

// The file is a module file (see os/win32/modules.h) named by path; the answer is 0 (with the
// last error) when it has no version block.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies at most dwLen bytes of the block.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, PVOID lpData);
// "\VarFileInfo\Translation" (letters in any case): the translation pairs, each a 32-bit value
// with the language in its low word; 4 bytes a pair.
BOOL VerQueryValueW(const void* pBlock, LPCWSTR lpSubBlock, PVOID* lplpBuffer, UINT* puLen);

constexpr DWORD SCS_64BIT_BINARY = 6;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
// TRUE for a program (an ELF executable, SCS_64BIT_BINARY); modules and other files fail with
// ERROR_BAD_EXE_FORMAT.
BOOL GetBinaryTypeW(LPCWSTR lpApplicationName, LPDWORD lpBinaryType);
