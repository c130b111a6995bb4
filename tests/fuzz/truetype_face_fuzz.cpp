// Any byte string as the file view of a realised font: the table directory and the collection
// look-up by the realised font's face name, then every table and glyph read through the
// driver's record on a font object, as the rendering library reads GDI's fonts.
#include "engine/fonts/big_endian.h"
#include "os/win32k/eng_host_objects.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/truetype_face.h"
#include "winnt/truetype_font_file_nt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A realised font whose metrics give the face name the collection look-up compares.
FONTOBJ* NamedFont() {
  static FONTOBJ* font = EngHostCreateFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 20, 0);
  return font;
}

constexpr uint32_t kTags[] = {TrueTypeTag("cmap"), TrueTypeTag("head"), TrueTypeTag("glyf"), TrueTypeTag("loca"),
                              TrueTypeTag("maxp"), TrueTypeTag("name"), TrueTypeTag("OS/2"), TrueTypeTag("post")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past the image is caught.
  std::vector<uint8_t> image(data, data + size);
  uint32_t directory = 0;
  (void)FindTrueTypeCollectionFace(NamedFont(), image.data(), image.size(), &directory);
  for (uint32_t tag : kTags) {
    uint32_t offset = 0;
    (void)FindTrueTypeTable(image.data(), image.size(), directory, tag, &offset);
  }

  // The reads of a font file over the image, through a font object that carries only the
  // driver's record (the engine's font services are not needed for tables and programs).
  GFontConsumer record{};
  record.trueTypeFile = image.data();
  record.trueTypeFileSize = static_cast<uint32_t>(image.size());
  record.directoryOffset = directory;
  FONTOBJ font{};
  font.pvConsumer = &record;
  GTTFontFileNT file(0);
  (void)file.IsValid(&font);
  for (uint32_t index = 0; index < GTTTable::kCount; ++index) {
    GByteBuffer* table = nullptr;
    (void)file.GetTable(&font, index, 1, &table);
    delete table;
  }
  uint8_t bytes[16];
  (void)file.ReadTableData(&font, 0, 0, bytes, sizeof bytes);
  uint16_t glyphs = 0;
  if (!file.GetGlyphCount(&font, &glyphs)) glyphs = 16;
  for (uint32_t glyph = 0; glyph <= glyphs && glyph < 512; ++glyph) {
    GByteBuffer* program = nullptr;
    (void)file.GetGlyphData(&font, glyph & 1, static_cast<uint16_t>(glyph), &program);
    delete program;
  }
  for (uint32_t code : {0x20u, 0x41u, 0x3042u}) (void)file.MapCodeToGlyph(&font, 1, code, 16);
  return 0;
}
