// The version information of one module file: its translation table (the watermark code
// learns the resource module's code page from it) and what kind of binary the file is.
#pragma once

#include "os/kit/rwwstring.h"
#include "os/win32/modules.h"

#include <cstdint>
#include <utility>
#include <vector>

// The module paths read, in characters.
constexpr DWORD kVersionInfoPathLength = 520;

// Binary kinds.
constexpr int kBinaryUnknown = 0;  // before loading
constexpr int kBinaryOther = 1;
constexpr int kBinaryWindows = 2;

class GVersionInfo {
 public:
  // Reads the version block of the module's file.
  explicit GVersionInfo(HMODULE module);
  GVersionInfo(const GVersionInfo&) = delete;
  GVersionInfo& operator=(const GVersionInfo&) = delete;

  // Reads the block afresh; on any failure the reader is left empty.  1 when a block is held.
  int Load();
  // {language, code page} of the current translation; {0, 0} for an empty reader.
  std::pair<uint16_t, uint16_t> GetTranslation() const;
  uint32_t GetTranslationCount() const { return translationCount_; }
  int GetBinaryKind() const { return binaryKind_; }
  const RWWString& GetFileName() const { return fileName_; }
  int HasBlock() const { return block_.empty() ? 0 : 1; }

 private:
  void Clear();
  int DetermineBinaryKind() const;

  RWWString fileName_;
  std::vector<uint8_t> block_;
  const uint32_t* translations_ = nullptr;
  uint32_t translationCount_ = 0;
  uint32_t current_ = 0;
  uint16_t language_ = 0;
  uint16_t codePage_ = 0;
  int binaryKind_ = kBinaryUnknown;
};
