// Any byte string as a TrueType image or collection: the Far-East code page of its name records
// and the glyph count of its "maxp" table, each face's directory taken from the collection; and
// the same bytes as a character set, a code page and a family name for the character-set ids.
// Seeded with a face and a collection whose name records name each Far-East language.
#include "engine/fonts/big_endian.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "winnt/font_charset.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

// One face: a table directory with "maxp" and "name", the name table holding a Macintosh
// record and Windows records in the languages given.  `base` is where the face starts in the
// whole image (table offsets count from the image's start).
std::vector<uint8_t> Face(const std::vector<uint16_t>& languages, uint32_t base) {
  std::vector<uint8_t> name;
  const uint16_t count = uint16_t(languages.size() + 1);
  Put16(name, 0);
  Put16(name, count);
  Put16(name, uint16_t(6 + 12 * count));
  Put16(name, 1), Put16(name, 0), Put16(name, 0), Put16(name, 1), Put16(name, 0), Put16(name, 0);
  for (uint16_t language : languages) {
    Put16(name, 3), Put16(name, 1), Put16(name, language), Put16(name, 1), Put16(name, 2), Put16(name, 0);
  }
  name.push_back(0);
  name.push_back('A');
  std::vector<uint8_t> maxp;
  Put32(maxp, 0x00010000);
  Put16(maxp, 517);
  const uint32_t directoryBytes = 12 + 2 * 16;
  std::vector<uint8_t> face;
  Put32(face, 0x00010000);
  Put16(face, 2), Put16(face, 32), Put16(face, 1), Put16(face, 0);
  Put32(face, TrueTypeTag("maxp")), Put32(face, 0), Put32(face, base + directoryBytes),
      Put32(face, uint32_t(maxp.size()));
  Put32(face, TrueTypeTag("name")), Put32(face, 0), Put32(face, base + directoryBytes + uint32_t(maxp.size())),
      Put32(face, uint32_t(name.size()));
  face.insert(face.end(), maxp.begin(), maxp.end());
  face.insert(face.end(), name.begin(), name.end());
  return face;
}

// A collection of two faces: the first names no Far-East language, the second Korean.
std::vector<uint8_t> Collection() {
  const uint32_t header = 12 + 8;
  std::vector<uint8_t> first = Face({0x0409}, header);
  std::vector<uint8_t> second = Face({0x0409, 0x0412}, header + uint32_t(first.size()));
  std::vector<uint8_t> image;
  Put32(image, TrueTypeTag("ttcf"));
  Put32(image, 0x00010000);
  Put32(image, 2);
  Put32(image, header);
  Put32(image, header + uint32_t(first.size()));
  image.insert(image.end(), first.begin(), first.end());
  image.insert(image.end(), second.begin(), second.end());
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzseeds::Plant(*argc, *argv,
                   {{"japanese", Face({0x0409, 0x0411}, 0)},
                    {"chinese", Face({0x0804, 0x0404}, 0)},
                    {"latin", Face({0x0409}, 0)},
                    {"collection", Collection()}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past the image is caught.
  std::vector<uint8_t> image(data, data + size);
  (void)TrueTypeCodePage(image.data(), image.size());
  (void)TrueTypeGlyphCount(image.data(), image.size(), 0);
  if (size >= 16) (void)TrueTypeGlyphCount(image.data(), image.size(), ReadBigEndian32(image.data() + 12));
  if (size >= 8) {
    // The first bytes as the character set, the font's own set and a code page; the rest as
    // the family name (GB 2312 faces are told apart by it).
    const uint32_t charSet = image[0];
    const uint32_t fontCharSet = image[1];
    (void)CharSetToFontCharSetId(charSet, fontCharSet, reinterpret_cast<const char*>(image.data() + 8), size - 8);
    (void)CharSetToFontCharSetId(134, fontCharSet, reinterpret_cast<const char*>(image.data() + 8), size - 8);
    (void)CodePageToCharSet(ReadBigEndian32(image.data() + 4));
  }
  return 0;
}
