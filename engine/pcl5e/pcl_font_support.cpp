// The two font queries the device layer asks before it records text: how a realised font can
// be printed, and how a font described by its information matches the printer's own fonts.
#include "engine/core/device_font_list.h"
#include "engine/fonts/font.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/pcl5e.h"

namespace {

// Answer bits.
constexpr uint8_t kAsGraphics = 4;
constexpr uint8_t kResidentMatch = 8;
constexpr uint8_t kAsTrueTypeSoftFont = 16;
// Added to the graphics bit it carries into 32, the bitmap soft-font bit: a font that can go
// as bitmaps is not offered as graphics.
constexpr uint8_t kAsBitmapSoftFont = 28;
constexpr uint8_t kInMassStorage = 0x40;
constexpr uint8_t kNotPrintable = 0x80;

// Storage kinds 4 to 6 are the printer's mass storage.
uint8_t ResidentAnswer(const GDeviceFontDescription& description) {
  const int32_t storage = description.GetStorageKind();
  return storage >= 4 && storage <= 6 ? kResidentMatch | kInMassStorage : kResidentMatch;
}

// Shift-JIS to Big-5: 16-bit codes that need two-byte text parsing.
bool IsDoubleByteEncoding(int32_t encoding) { return encoding >= GEncoding::kShiftJis && encoding <= GEncoding::kBig5; }

}  // namespace

// Without 16-bit soft fonts, characters above 255 print only through a resident font.  The
// device asks while it records text, which may be long before the document start reaches the
// generator (a filter that holds the document keeps it until the end): the printer's
// capabilities are read from the configuration here, not taken from the last job start.
uint8_t GPcl5e::QueryFontSupport(GFont* font) {
  if (!font) return kNotPrintable;
  ReadCapabilities();
  const int wide = HasCapability(capabilities::pcl5e::kWideSoftFonts);
  const bool simulatedBold = font->GetWeight() < font->GetSpecWeight();
  if (!wide && (IsDoubleByteEncoding(font->GetEncoding()) || simulatedBold ||
                (!font->IsItalic() && font->GetSpecItalic() == 1))) {
    return kNotPrintable;
  }
  if (font->GetBaselineAngle().GetDegrees() != GReal(0.0f) && (font->GetSpecItalic() == 1 || simulatedBold)) {
    return kNotPrintable;
  }
  const int16_t kind = font->GetFontKind();
  uint8_t answer = kAsGraphics;
  if (kind & kOutlineKindBit) answer += kAsTrueTypeSoftFont;
  if (kind & kBitmapKindBit) {
    answer += kAsBitmapSoftFont;
    if (const GDeviceFontDescription* resident = FindMatchingDeviceFont(font->GetInfo())) {
      answer = ResidentAnswer(*resident);
    }
  }
  if (wide || font->GetLastChar() < 256 || (answer & (kResidentMatch | kInMassStorage))) return answer;
  return kNotPrintable;
}

uint8_t GPcl5e::QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                       const RWCString** value, int32_t italic, int32_t weight,
                                       GDeviceFontDescription** description) {
  if (value) *value = nullptr;
  if (!information) return kNotPrintable;
  ReadCapabilities();
  const int wide = HasCapability(capabilities::pcl5e::kWideSoftFonts);
  if ((IsDoubleByteEncoding(information->encoding) && !wide) || information->weight < weight ||
      (italic && !information->italic)) {
    return kNotPrintable;
  }
  uint8_t answer = kAsGraphics;
  if (sourceKind == 0) {
    answer = kAsGraphics + kAsBitmapSoftFont;
  } else if (sourceKind == 1 || sourceKind == 2) {
    answer = kAsGraphics + kAsBitmapSoftFont + kAsTrueTypeSoftFont;
  }
  // Fonts drawn only as graphics are not matched.
  if (!(answer & kAsGraphics)) {
    GFontInfo asked = *information;
    asked.weight = uint16_t(weight);
    asked.italic = italic;
    const GDeviceFontList* list = nullptr;
    if (const GDeviceFontDescription* resident = FindMatchingDeviceFont(asked, &list)) {
      // The caller reads the description, which stays in the generator's lists.
      if (description) *description = const_cast<GDeviceFontDescription*>(resident);
      answer = ResidentAnswer(*resident);
      const RWCString* text = nullptr;
      if (listMode == 0 && resident->GetAlternateSymbolSet() != 0) {
        text = list->FindTextByShortKey(resident->GetAlternateSymbolSet());
      } else if (listMode == 1) {
        text = list->FindTextByKey(uint32_t(information->encoding));
      }
      if (value) *value = text;
    }
  }
  if (wide || information->lastChar < 256 || (answer & (kResidentMatch | kInMassStorage))) return answer;
  return kNotPrintable;
}
