// Any byte string as a TrueType font sent as a PCL soft font: its header in the 8-bit and the
// 16-bit form, and every glyph program (the first 512) as a class-15 character with the
// components of composites, through a generator whose bytes go nowhere.
#include "engine/fonts/truetype_font.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "tests/fonts/memory_pool.h"
#include "winnt/os_factory_nt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class FuzzFactory : public GOSFactoryNT {
 public:
  FuzzFactory() { SetInstance(this); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFactory* factory = new FuzzFactory;
  (void)factory;
  // A copy of exactly the input's size, so that a read past the image is caught.
  std::vector<uint8_t> image(data, data + size);
  fonttest::MemoryPool pool;
  GFontConstructionRecord record;
  record.fontSource = &image;
  record.info.encoding = 16;
  record.info.weight = 700;
  record.info.faceName = "Fuzzed";
  GTTFont font(record);
  for (int wide = 0; wide < 2; ++wide) {
    std::vector<uint8_t> header;
    (void)GPcl5e::BuildTrueTypeHeader(font, 1001, wide, header);
  }
  GPcl5e generator;
  GPcl5eDownloadedFontProxy proxy(&generator);
  uint16_t glyphs = 0;
  if (!font.GetGlyphCount(&glyphs)) glyphs = 16;
  for (uint32_t glyph = 0; glyph < glyphs && glyph < 512; ++glyph) {
    if (!proxy.ContainsCode(GDownloadedFont::kGlyphIndexMark | glyph)) {
      (void)generator.DownloadTrueTypeGlyph(font, proxy, uint16_t(glyph), 0x41);
    }
  }
  return 0;
}
