// The printer's own advance after a character of a downloaded TrueType font.
#include "engine/pcl5e/pcl_printer_advance.h"

#include "engine/fonts/big_endian.h"
#include "engine/fonts/truetype_download.h"
#include "engine/fonts/ttftfile.h"

#include <algorithm>

namespace {

constexpr uint32_t kHeadUnitsPerEm = 18;
constexpr uint32_t kHheaMetricCount = 34;

}  // namespace

uint16_t GPclFontAdvances::Width(uint16_t glyph) const {
  return widths.empty() ? 0 : widths[std::min<size_t>(glyph, widths.size() - 1)];
}

double GPclFontAdvances::Scale(int32_t centipoints, int32_t unitsPerInch) const {
  if (unitsPerEm == 0) return 0.0;
  // A point is 1/72 inch: the em is centipoints / 7200 inches.
  return double(centipoints) * double(unitsPerInch) / (7200.0 * double(unitsPerEm));
}

int32_t GPclFontAdvances::WholeDotAdvance(uint16_t glyph, int32_t centipoints, int32_t unitsPerInch) const {
  if (unitsPerEm == 0 || centipoints <= 0 || unitsPerInch <= 0) return 0;
  // Dots to the em: centipoints x unitsPerInch / 7200, rounded; 64 bits, as a page of 32767
  // dots an inch at the largest height would overflow 32.
  const int64_t em = (2 * int64_t(centipoints) * unitsPerInch + 7200) / 14400;
  return int32_t((2 * int64_t(Width(glyph)) * em + unitsPerEm) / (2 * int64_t(unitsPerEm)));
}

const GPclFontAdvances* GPclPrinterAdvances::Find(int32_t fontId, GTTFont& font) {
  auto found = fonts_.find(fontId);
  if (found != fonts_.end()) return found->second.widths.empty() ? nullptr : &found->second;
  GPclFontAdvances& entry = fonts_[fontId];
  const truetype_download::FontTable head = truetype_download::ReadTable(font, GTTTable::kHead);
  const truetype_download::FontTable hhea = truetype_download::ReadTable(font, GTTTable::kHhea);
  const truetype_download::FontTable hmtx = truetype_download::ReadTable(font, GTTTable::kHmtx);
  const truetype_download::FontTable maxp = truetype_download::ReadTable(font, GTTTable::kMaxp);
  // The same test the header's download makes: a font that fails it was never sent as outlines.
  if (!truetype_download::MetricsTablesUsable(head, hhea, hmtx, maxp)) return nullptr;
  entry.unitsPerEm = ReadBigEndian16(head.data + kHeadUnitsPerEm);
  if (entry.unitsPerEm == 0) return nullptr;
  const uint32_t count = ReadBigEndian16(hhea.data + kHheaMetricCount);
  entry.widths.resize(count);
  for (uint32_t i = 0; i < count; ++i) entry.widths[i] = ReadBigEndian16(hmtx.data + 4 * i);
  return &entry;
}

int32_t QuarterPointCentipoints(int32_t centipoints) {
  if (centipoints <= 0) return 0;
  // (centipoints + 12.5) / 25, its whole part, in quarter points.
  return (2 * centipoints + 25) / 50 * 25;
}
