// Any byte string as a TrueType image or collection: the Far-East code page of its name records
// and the glyph count of its "maxp" table, each face's directory taken from the collection.
#include "engine/fonts/big_endian.h"
#include "winnt/font_charset.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past the image is caught.
  std::vector<uint8_t> image(data, data + size);
  (void)TrueTypeCodePage(image.data(), image.size());
  (void)TrueTypeGlyphCount(image.data(), image.size(), 0);
  if (size >= 16) (void)TrueTypeGlyphCount(image.data(), image.size(), ReadBigEndian32(image.data() + 12));
  return 0;
}
