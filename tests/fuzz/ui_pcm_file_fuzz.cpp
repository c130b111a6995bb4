// libFuzzer target: any byte string read as a font cartridge, and each PFM it holds read for
// import. Every PFM range lies inside the bytes, and the walk always ends.
#include "ui/core/font_file.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const GPcmContent content = ReadPcmContent(data, size);
  if (content.title.length() > kPcmTitleSize) __builtin_trap();
  for (const GPcmContent::Range& range : content.pfms) {
    if (range.offset + range.size > size || range.size < kPfmHeaderSize) __builtin_trap();
    ReadPfmContent(data + range.offset, range.size,
                   [](const RWCString& text) { return std::memchr(text.data(), 0x1b, text.length()) != nullptr; });
  }
  return 0;
}
