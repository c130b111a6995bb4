// libFuzzer target: any byte string read as a PFM for import. The reader answers a font or a
// refusal and never reads outside the bytes; an accepted font's record is built as well.
#include "ui/core/font_file.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const GPfmContent content = ReadPfmContent(
      data, size, [](const RWCString& text) { return std::memchr(text.data(), 0x1b, text.length()) != nullptr; });
  if (content.error != GPfmError::none) return 0;
  if (content.symbolSets.empty() || content.symbolSets.size() > 2) __builtin_trap();
  const std::vector<uint8_t> record = MakePfmRecord(content);
  if (record.size() < 26 + content.faceName.length() + content.selection.length() + 2) __builtin_trap();
  return 0;
}
