// A TrueType font file whose bytes are a font image in memory, with table caching switchable
// and a count of what the platform was asked: the platform side of the font-file tests and of
// the font-file fuzz target.
#pragma once

#include "engine/fonts/truetype_image.h"
#include "engine/fonts/ttftfile.h"

#include <new>
#include <utility>
#include <vector>

namespace fonttest {

class MemoryFontFile : public GTTFontFileImp {
 public:
  explicit MemoryFontFile(std::vector<uint8_t> image, bool caching = true, uint32_t fileId = 0)
      : GTTFontFileImp(fileId), bytes_(std::move(image)), image_(bytes_.data(), bytes_.size(), 0), caching_(caching) {}
  ~MemoryFontFile() override {
    if (destroyed) ++*destroyed;
  }

  int GetUnderlineMetrics(GFontSource, int32_t, int16_t*, int16_t*) override { return 0; }
  int GetStrikeoutMetrics(GFontSource, int32_t, int16_t*, int16_t*) override { return 0; }
  uint32_t ReadTable(GFontSource, uint32_t tag, GByteBuffer** out, uint32_t length) override {
    ++wholeReads;
    *out = nullptr;
    if (length == 0) return 0;
    uint8_t* bytes = new (std::nothrow) uint8_t[length];
    if (!bytes) return 0;
    const uint32_t read = image_.ReadTableRange(tag, 0, bytes, length);
    *out = new GByteBuffer(bytes, read ? length : 0, 1);
    if (!read) delete[] bytes;
    return read;
  }
  uint32_t ReadTableRange(GFontSource, uint32_t tag, uint32_t offset, uint8_t* destination, uint32_t length) override {
    ++rangeReads;
    return image_.ReadTableRange(tag, offset, destination, length);
  }
  uint32_t GetTableLength(GFontSource, uint32_t tag) override {
    ++lengthQueries;
    return image_.GetTableLength(tag);
  }
  int IsTableCachingEnabled() override { return caching_ ? 1 : 0; }
  // The outline is the glyph index and the code, big-endian.
  uint32_t GetGlyphOutline(const GGlyphOutlineRequest& request) override {
    ++outlines;
    if (!request.outline) return 0;
    uint8_t* bytes = new uint8_t[4]{static_cast<uint8_t>(request.glyph >> 8), static_cast<uint8_t>(request.glyph),
                                    static_cast<uint8_t>(request.code >> 8), static_cast<uint8_t>(request.code)};
    *request.outline = new GByteBuffer(bytes, 4, 1);
    return 4;
  }
  uint32_t GetGlyphOutlineSize(const GGlyphOutlineRequest&) override { return 4; }

  int wholeReads = 0;
  int rangeReads = 0;
  int lengthQueries = 0;
  int outlines = 0;
  // Counted up when the file is deleted.
  int* destroyed = nullptr;

 private:
  std::vector<uint8_t> bytes_;
  GTrueTypeImage image_;
  bool caching_;
};

}  // namespace fonttest
