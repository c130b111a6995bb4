// Table reads, directory fields, checksums and the composite walk shared by the TrueType font
// downloads.
#include "engine/fonts/truetype_download.h"

#include "engine/fonts/big_endian.h"
#include "engine/fonts/truetype_font.h"

#include <cstring>

namespace truetype_download {
namespace {

// Composite component flags.
constexpr uint16_t kArgumentsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
// Components start after the contour count and the glyph box.
constexpr uint32_t kGlyphHeaderSize = 10;
// The fields of the metrics tables read, and the sizes that hold them.
constexpr uint32_t kHeadMinimum = 44;
constexpr uint32_t kHheaMetricCount = 34;
constexpr uint32_t kHheaMinimum = 36;
constexpr uint32_t kMaxpMinimum = 6;

}  // namespace

FontTable ReadTable(GTTFont& font, uint32_t index) {
  FontTable table;
  GByteBuffer* buffer = nullptr;
  const uint32_t size = font.GetTable(index, 0, &buffer);
  table.buffer.reset(buffer);
  if (buffer && buffer->GetData() && size && buffer->GetSize() >= size) {
    table.data = buffer->GetData();
    table.size = size;
  }
  return table;
}

bool MetricsTablesUsable(const FontTable& head, const FontTable& hhea, const FontTable& hmtx, const FontTable& maxp) {
  if (head.size < kHeadMinimum || hhea.size < kHheaMinimum || maxp.size < kMaxpMinimum) return false;
  const uint32_t metricCount = ReadBigEndian16(hhea.data + kHheaMetricCount);
  return metricCount != 0 && hmtx.size / 4 >= metricCount;
}

void PowerOfTwoBelow(uint16_t n, uint16_t* power, uint16_t* exponent) {
  *power = 1;
  *exponent = 0;
  while (uint32_t(*power) * 2 <= n) {
    *power = uint16_t(*power * 2);
    ++*exponent;
  }
}

uint32_t Checksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) sum += ReadBigEndian32(data + i);
  if (i < length) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, data + i, length - i);
    sum += ReadBigEndian32(last);
  }
  return sum;
}

std::vector<uint16_t> CompositeComponents(const uint8_t* data, uint32_t length) {
  std::vector<uint16_t> components;
  if (!data || length < kGlyphHeaderSize || int16_t(ReadBigEndian16(data)) >= 0) return components;
  for (uint32_t at = kGlyphHeaderSize; length - at >= 4;) {
    const uint16_t flags = ReadBigEndian16(data + at);
    const uint16_t component = ReadBigEndian16(data + at + 2);
    uint32_t recordSize = 4 + ((flags & kArgumentsAreWords) ? 4 : 2);
    if (flags & kHaveScale) {
      recordSize += 2;
    } else if (flags & kHaveXYScale) {
      recordSize += 4;
    } else if (flags & kHaveTwoByTwo) {
      recordSize += 8;
    }
    if (length - at < recordSize) break;
    components.push_back(component);
    at += recordSize;
    if (!(flags & kMoreComponents)) break;
  }
  return components;
}

uint32_t SendGlyphTree(GTTFont& font, uint16_t glyph, uint16_t code, uint16_t componentCode, int depth,
                       const GlyphClaim& claim, const GlyphSender& send) {
  (void)claim(glyph);
  std::vector<uint16_t> components;
  uint32_t sent = 0;
  {
    GByteBuffer* buffer = nullptr;
    const uint32_t length = font.GetGlyphData(1, glyph, &buffer);
    std::unique_ptr<GByteBuffer> program(buffer);
    const uint8_t* data = program && program->GetData() && program->GetSize() >= length ? program->GetData() : nullptr;
    sent = send(glyph, code, data, data ? length : 0);
    if (data && depth > 0) components = CompositeComponents(data, length);
  }
  for (uint16_t component : components) {
    if (!claim(component)) continue;
    sent += SendGlyphTree(font, component, componentCode, componentCode, depth - 1, claim, send);
  }
  return sent;
}

}  // namespace truetype_download
