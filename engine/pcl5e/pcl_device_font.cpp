// Printer-resident fonts for PCL text: the PCL symbol set of an encoding, the encoding a soft
// font records, the match of a font against the device-font lists and the record made for a
// resident font that matches.
#include "engine/core/device_font_list_composite.h"
#include "engine/fonts/font.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "engine/pcl5e/pcl_select_command.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Value = number x 32 + (letter - 64).
struct SymbolSetRow {
  int32_t encoding;
  uint16_t value;
};
constexpr SymbolSetRow kSymbolSets[] = {
    {1, 1},       // 0A
    {2, 2},       // 0B
    {3, 621},     // 19M
    {4, 629},     // 19U
    {5, 293},     // 9E
    {6, 180},     // 5T
    {7, 295},     // 9G
    {8, 296},     // 9H
    {9, 310},     // 9V
    {12, 620},    // 19L
    {14, 306},    // 9R
    {15, 628},    // 19T
    {16, 590},    // 18N
    {17, 619},    // 19K
    {18, 579},    // 18C
    {19, 643},    // 20C
    {20, 616},    // 19H
    {21, 616},    // 19H
    {22, 584},    // 18H
    {23, 596},    // 18T
    {53, 18540},  // 579L
    {54, 18604},  // 581L
    {55, 460},    // 14L
};

constexpr uint32_t kKilobyte = 1024;

// The resolution a font list's pixel heights are counted in: the heights come from the PCL
// printer-font metrics (PFM) files the lists are imported from, which describe the printer's
// fonts at 300 dots per inch whatever resolution a job prints at.
constexpr float kListHeightResolution = 300.0f;

// The match callback of the device-font lists' search, with the scale the page prints at.
struct MatchRequest {
  const GFontInfo* info;
  GReal sheetScale;
};

// The match callback of the device-font lists' search.
int MatchesInfo(const GDeviceFontDescription& description, void* data) {
  const MatchRequest* request = static_cast<const MatchRequest*>(data);
  return GPcl5e::MatchDeviceFont(description, *request->info, request->sheetScale);
}

}  // namespace

uint16_t GPcl5e::GetSymbolSetValue(int32_t encoding) {
  for (const SymbolSetRow& row : kSymbolSets) {
    if (row.encoding == encoding) return row.value;
  }
  return 0;
}

int32_t GPcl5e::GetRecordEncoding(int32_t encoding) {
  if (encoding == GEncoding::kGlyphIndex || (encoding >= GEncoding::kUnicode && encoding <= GEncoding::kBig5)) {
    return GEncoding::kDownloadedFont;
  }
  return encoding;
}

void GPcl5e::SendSymbolSet(uint16_t value) { writer_.Command("(", value / 32, char(value % 32 + 64)); }

int GPcl5e::MatchDeviceFont(const GDeviceFontDescription& description, const GFontInfo& info, GReal sheetScale) {
  if (info.encoding == GEncoding::kUnicode) return 0;
  if (description.GetTypeface() != info.weight || description.GetStyle() != info.italic) return 0;
  const RWCString& name = description.GetName();
  if (name.length() != info.faceName.length() || std::memcmp(name.data(), info.faceName.data(), name.length()) != 0) {
    return 0;
  }
  const std::vector<int32_t>& sets = description.GetSymbolSets();
  if (std::find(sets.begin(), sets.end(), info.encoding) == sets.end()) return 0;
  // A select string that names its height prints at that height, scalable font or not.
  const SelectHeight named = SelectStringHeight(description.GetSelectString().std());
  if (description.GetScalableKind() != 0 && named.kind != SelectHeight::kNamed) return 1;
  if (info.scaleX != GReal(1.0f) || info.scaleY != GReal(1.0f)) return 0;
  const float scale = sheetScale.ToFloat() > 0.0f ? sheetScale.ToFloat() : 1.0f;
  // Without the text's resolution the heights can only be compared as they stand.
  if (info.resolution <= 0) return scale == 1.0f && description.GetHeight() == info.height;
  // The printer prints the font at its own size whatever the page's scale: the text's height is
  // compared as it comes out on the sheet.
  const float sheetDots = float(info.height) * scale;
  if (named.kind == SelectHeight::kNamed) {
    // The text's height is its point size rounded to its dots, then scaled with the page.
    const float tolerance = std::max(1.0f, 0.5f * (1.0f + scale));
    return std::fabs(named.points * float(info.resolution) / 72.0f - sheetDots) < tolerance;
  }
  // Both heights are rounded: the list's to its own 300-dpi dots, the text's to its dots (scaled
  // with the page).  They agree within half a dot of each.
  const float listDots = float(description.GetHeight()) * float(info.resolution) / kListHeightResolution;
  const float tolerance = 0.5f * float(info.resolution) / kListHeightResolution + 0.5f * std::max(1.0f, scale);
  return std::fabs(listDots - sheetDots) < tolerance;
}

const GDeviceFontDescription* GPcl5e::FindMatchingDeviceFont(const GFontInfo& info, const GDeviceFontList** list) {
  GDeviceFontListComposite* lists = GetDeviceFonts();
  if (!lists) return nullptr;
  MatchRequest request{&info, GetPageScale().GetY()};
  for (uint32_t index = 0; index < lists->GetCount(); ++index) {
    const GDeviceFontList* candidate = lists->GetAt(index);
    const GDeviceFontDescription* found = nullptr;
    if (!candidate || !candidate->FindIf(MatchesInfo, &request, &found)) continue;
    if (list) *list = candidate;
    return found;
  }
  return nullptr;
}

// The count of characters is taken in 32 bits: a font of all 65536 codes would count 0 in 16
// bits and be charged as a font of a few characters.
uint32_t GPcl5e::DeviceFontMemory(uint16_t overheadKB, uint16_t firstChar, uint16_t lastChar) {
  const int32_t characters = int32_t(lastChar) - int32_t(firstChar) + 1;
  uint32_t kilobytes = uint32_t(overheadKB) + 1;
  if (characters >= 256) kilobytes += uint32_t(characters + 255) / 256;
  return kilobytes * kKilobyte;
}

GPcl5eDownloadedFontProxy* GPcl5e::FindDeviceFont(GFont* font) {
  if (!font || (font->GetRenderFlags() & GFontInstanceSpec::kBitmapGlyphs)) return nullptr;
  const GDeviceFontDescription* description = FindMatchingDeviceFont(font->GetInfo());
  if (!description) return nullptr;
  GPcl5eDownloadedFontProxy* proxy = new GPcl5eDownloadedFontProxy(this);
  proxy->SetKind(GDownloadedFont::kDeviceFont);
  // The record only reads the description, which stays in the generator's lists.
  proxy->SetDeviceFont(const_cast<GDeviceFontDescription*>(description));
  proxy->AddBytes(DeviceFontMemory(GetPrinterMemory().GetOverheadKB(), font->GetFirstChar(), font->GetLastChar()));
  if (GPcl5eDownloadedFontCache* cache = GetDownloadedFontCache()) {
    if (GDownloadedFontProxy* clone = proxy->Clone()) cache->Add(font->GetInfo(), font->GetInstanceSpec(), clone);
  }
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  return font->GetDownloadRecord() == proxy ? proxy : nullptr;
}
