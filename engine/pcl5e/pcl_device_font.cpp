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

// The height in points that the ESC ( s command of a select string asks for (its "V"
// parameter), or 0 when it asks for none or leaves it to a placeholder.  A fixed-size font
// prints at that height whatever its list says, so the string is what the text is matched
// against.
float SelectStringPoints(const RWCString& select) {
  const std::string& text = select.std();
  for (size_t at = text.find("\x1b(s"); at != std::string::npos; at = text.find("\x1b(s", at + 1)) {
    for (const SelectParameter& parameter : SelectCommandParameters(text, at)) {
      // A placeholder: the text's own height or pitch, and nothing further is read of the command.
      if (SelectPlaceholderAt(parameter.value, 0)) break;
      if (parameter.letter != 'v' && parameter.letter != 'V') continue;
      if (parameter.value.empty()) return 0.0f;
      return std::strtof(parameter.value.c_str(), nullptr);
    }
  }
  return 0.0f;
}

// The height, in the text's dots, at which a fixed-size font prints: the height its select
// string names, else its list's pixel height taken at the lists' resolution.
float FixedFontDots(const GDeviceFontDescription& description, int16_t resolution) {
  const float points = SelectStringPoints(description.GetSelectString());
  if (points > 0.0f) return points * float(resolution) / 72.0f;
  return float(description.GetHeight()) * float(resolution) / kListHeightResolution;
}

// The match callback of the device-font lists' search.
int MatchesInfo(const GDeviceFontDescription& description, void* info) {
  return GPcl5e::MatchDeviceFont(description, *static_cast<const GFontInfo*>(info));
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

int GPcl5e::MatchDeviceFont(const GDeviceFontDescription& description, const GFontInfo& info) {
  if (info.encoding == GEncoding::kUnicode) return 0;
  if (description.GetTypeface() != info.weight || description.GetStyle() != info.italic) return 0;
  const RWCString& name = description.GetName();
  if (name.length() != info.faceName.length() || std::memcmp(name.data(), info.faceName.data(), name.length()) != 0) {
    return 0;
  }
  const std::vector<int32_t>& sets = description.GetSymbolSets();
  if (std::find(sets.begin(), sets.end(), info.encoding) == sets.end()) return 0;
  if (description.GetScalableKind() != 0) return 1;
  if (info.scaleX != GReal(1.0f) || info.scaleY != GReal(1.0f)) return 0;
  // Without the text's resolution the heights can only be compared as they stand.
  if (info.resolution <= 0) return description.GetHeight() == info.height;
  // Within a dot of the text's height: the text's height is the point size rounded to dots.
  return std::fabs(FixedFontDots(description, info.resolution) - float(info.height)) < 1.0f;
}

const GDeviceFontDescription* GPcl5e::FindMatchingDeviceFont(const GFontInfo& info, const GDeviceFontList** list) {
  GDeviceFontListComposite* lists = GetDeviceFonts();
  if (!lists) return nullptr;
  for (uint32_t index = 0; index < lists->GetCount(); ++index) {
    const GDeviceFontList* candidate = lists->GetAt(index);
    const GDeviceFontDescription* found = nullptr;
    // The search only reads the information.
    if (!candidate || !candidate->FindIf(MatchesInfo, const_cast<GFontInfo*>(&info), &found)) continue;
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
