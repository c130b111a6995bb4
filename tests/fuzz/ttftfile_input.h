// What the font-file fuzz target does with one input, shared with the test program that replays
// the inputs the target once failed on (tests/fixtures/fuzz/ttftfile): any byte string opened as
// a TrueType font: validity, every table, every glyph program, the metrics and the font box, with
// the table cache on or off (the first byte chooses); codes mapped to glyphs in every encoding,
// with and without vertical forms, glyphs prepared, and the file preloaded.
#pragma once

#include "tests/support/memory_font_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzinput {

inline void PlayFontFile(const uint8_t* data, size_t size) {
  if (size == 0) return;
  fonttest::MemoryFontFile file(std::vector<uint8_t>(data + 1, data + size), (data[0] & 1) != 0);
  (void)file.IsValid(nullptr);
  for (uint32_t index = 0; index < GTTTable::kCount; ++index) {
    GByteBuffer* table = nullptr;
    (void)file.GetTable(nullptr, index, data[0] & 2, &table);
    delete table;
  }
  int16_t box[4];
  (void)file.GetFontBox(nullptr, box);
  int16_t descender = 0;
  (void)file.GetTypoDescender(nullptr, &descender);
  uint16_t glyphs = 0;
  if (!file.GetGlyphCount(nullptr, &glyphs)) glyphs = 16;
  for (uint32_t glyph = 0; glyph <= glyphs && glyph <= 0xFFFF; ++glyph) {
    GByteBuffer* program = nullptr;
    (void)file.GetGlyphData(nullptr, data[0] & 4, static_cast<uint16_t>(glyph), &program);
    delete program;
    (void)file.GetGlyphOffset(nullptr, static_cast<uint16_t>(glyph));
    uint16_t advance = 0;
    int16_t bearing = 0;
    (void)file.GetHorizontalMetrics(nullptr, static_cast<uint16_t>(glyph), &advance, &bearing);
    (void)file.GetVerticalMetrics(nullptr, static_cast<uint16_t>(glyph), &advance, &bearing);
    GGlyphPrepareRequest request;
    request.glyph = static_cast<uint16_t>(glyph);
    request.code = static_cast<uint16_t>(glyph);
    request.outline = data[0] & 8;
    request.encoding = 16;
    (void)file.PrepareGlyph(request);
  }
  static const uint32_t kCodes[] = {0x20, 0x41, 0xA5, 0xFF, 0x100, 0x8140, 0x4E00, 0xF041, 0xFFFF};
  for (uint32_t encoding = 1; encoding <= 24; ++encoding) {
    for (uint32_t code : kCodes) {
      (void)file.MapCodeToGlyph(nullptr, 0, code, encoding);
      (void)file.MapCodeToGlyph(nullptr, 1, code, encoding);
    }
  }
  (void)file.Preload(nullptr, (data[0] & 16) ? 17 : 16);
}

}  // namespace fuzzinput
