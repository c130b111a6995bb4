// The record of a font realised for text output, filled from GDI's IFIMETRICS through the
// font's transform, and the turn of that transform.
#include "winnt/device_nt.h"

#include "engine/fonts/font_info.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/eng_font_objects.h"
#include "winnt/font_charset.h"
#include "winnt/font_geometry.h"
#include "winnt/truetype_face.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The length of the notional axes whose images RotationAngle measures; VectorAngle sees only
// their directions.
constexpr LONG kAxisLength = 5760;
constexpr LONG kScaleProbe = 10000;
constexpr LONG kLargestCoordinate = 0x7FFF;
constexpr int kDefaultVariant = 16;
constexpr int kFarEastVariant = 17;
constexpr int kGlyphIndexVariant = 18;
constexpr int kReservedVariant = 19;
constexpr int32_t kCharSetIdNone = 16;
constexpr int32_t kCharSetIdSymbol = 3;
constexpr int32_t kCharSetIdGlyphs = 1;
constexpr uint16_t kNt4 = 4;
constexpr uint16_t kMaximumWeight = 1000;
constexpr uint16_t kSimulatedBoldRaise = 300;
// What the font selection puts in every spec: the encoding of the TrueType font's glyph
// requests, and its glyph options.
constexpr int32_t kOutlineEncoding = 16;
constexpr uint32_t kGlyphOptions = 4;

// The device's image of a notional point; the point itself without a transform.
POINTL Transform(FONTOBJ* pfo, POINTL point) {
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  POINTL out = point;
  if (xo == nullptr || !XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &point, &out)) return point;
  return out;
}

uint32_t LengthOf(POINTL p) {
  if (p.x == 0) return static_cast<uint32_t>(std::labs(p.y));
  if (p.y == 0) return static_cast<uint32_t>(std::labs(p.x));
  return VectorLength(p.x, p.y);
}

// A metric in device pixels, its sign kept: horizontal ones run along x, vertical ones along y.
int16_t Horizontal(FONTOBJ* pfo, int32_t metric) {
  const int32_t length = static_cast<int32_t>(LengthOf(Transform(pfo, {metric, 0})));
  return static_cast<int16_t>(std::clamp(metric < 0 ? -length : length, -32768, 32767));
}

int16_t Vertical(FONTOBJ* pfo, int32_t metric) {
  const int32_t length = static_cast<int32_t>(LengthOf(Transform(pfo, {0, metric})));
  return static_cast<int16_t>(std::clamp(metric < 0 ? -length : length, -32768, 32767));
}

// The stretch of a TrueType font: the transformed horizontal unit's length over the vertical
// one's, both probes halved together until the transform keeps them within 16 bits.
GReal HorizontalScale(FONTOBJ* pfo) {
  for (LONG probe = kScaleProbe; probe > 0; probe /= 2) {
    const POINTL across = Transform(pfo, {probe, 0});
    const POINTL down = Transform(pfo, {0, probe});
    const LONG largest = std::max({std::labs(across.x), std::labs(across.y), std::labs(down.x), std::labs(down.y)});
    if (largest > kLargestCoordinate) continue;
    const uint32_t height = LengthOf(down);
    if (height == 0) break;
    return GReal(static_cast<float>(LengthOf(across))) / GReal(static_cast<float>(height));
  }
  return GReal(1.0f);
}

int32_t FamilyOf(BYTE pitchAndFamily) {
  if (pitchAndFamily < 0x10 || pitchAndFamily >= 0x60) return GFontInfo::kFamilyUnknown;
  if (pitchAndFamily < FF_SWISS) return GFontInfo::kFamilyRoman;
  if (pitchAndFamily < FF_MODERN) return GFontInfo::kFamilySwiss;
  if (pitchAndFamily < FF_SCRIPT) return GFontInfo::kFamilyModern;
  if (pitchAndFamily < FF_DECORATIVE) return GFontInfo::kFamilyScript;
  return GFontInfo::kFamilyDecorative;
}

// The family name in the ANSI code page; empty when its offset or end lies outside the record.
std::string FamilyName(const IFIMETRICS* ifi) {
  if (ifi->dpwszFamilyName <= 0 || static_cast<ULONG>(ifi->dpwszFamilyName) >= ifi->cjThis) return {};
  const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
  const size_t room = (ifi->cjThis - static_cast<ULONG>(ifi->dpwszFamilyName)) / sizeof(WCHAR);
  size_t length = 0;
  while (length < room && name[length] != 0) ++length;
  if (length == room) return {};
  // A double-byte page needs at most two bytes a character.
  std::string narrow(2 * length, '\0');
  ULONG written = 0;
  EngUnicodeToMultiByteN(narrow.data(), static_cast<ULONG>(narrow.size()), &written, name,
                         static_cast<ULONG>(length * sizeof(WCHAR)));
  narrow.resize(written);
  return narrow;
}

int32_t CharSetIdOf(const IFIMETRICS* ifi, int variant, const std::string& family) {
  if (variant == kDefaultVariant) {
    return GDeviceNT::PlatformVersion() == kNt4 && ifi->jWinCharSet == SYMBOL_CHARSET ? kCharSetIdSymbol
                                                                                      : kCharSetIdNone;
  }
  if (variant == kFarEastVariant) return kCharSetIdNone;
  if (variant == kGlyphIndexVariant || variant == kReservedVariant) return kCharSetIdGlyphs;
  uint32_t charSet = ifi->jWinCharSet;
  if (variant >= 0 && variant < kDefaultVariant && ifi->dpCharSets > 0 &&
      static_cast<ULONG>(ifi->dpCharSets) + kDefaultVariant <= ifi->cjThis) {
    charSet = reinterpret_cast<const BYTE*>(ifi)[ifi->dpCharSets + variant];
  }
  return static_cast<int32_t>(CharSetToFontCharSetId(charSet, ifi->jWinCharSet, family.data(), family.size()));
}

// The glyph count of the font's file, through the driver's record when it has one.
uint32_t GlyphCount(FONTOBJ* pfo) {
  const GTrueTypeView view = TrueTypeViewOf(pfo);
  if (view.data != nullptr) return TrueTypeGlyphCount(view.data, view.size, view.directory);
  ULONG size = 0;
  const auto* image = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
  if (image == nullptr) return 0;
  uint32_t directory = 0;
  (void)FindTrueTypeCollectionFace(pfo, image, size, &directory);  // no match: the first face
  return TrueTypeGlyphCount(image, size, directory);
}

}  // namespace

int32_t GDeviceNT::RotationAngle(FONTOBJ* pfo, int* flipX, int* flipY) {
  *flipX = 0;
  *flipY = 0;
  const POINTL down = Transform(pfo, {0, kAxisLength});
  const POINTL across = Transform(pfo, {kAxisLength, 0});
  if (down.x != 0 && down.y != 0) return VectorAngle(down.x, down.y);
  if (down.x != 0) {
    *flipX = across.y > 0;
    *flipY = down.x < 0;
    return 90;
  }
  *flipX = across.x < 0;
  *flipY = down.y < 0;
  return 0;
}

int32_t GDeviceNT::BaselineAngle(FONTOBJ* pfo) {
  const POINTL down = Transform(pfo, {0, kAxisLength});
  return VectorAngle(down.x, down.y);
}

void GDeviceNT::MakeFontInstanceSpec(GFontInfo* record, FONTOBJ* pfo, int variant, GFontInstanceSpec* spec) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr) return;
  const bool trueType = ClassifyFont(pfo) == 1;
  const int32_t unitsPerEm = ifi->fwdUnitsPerEm;
  record->resolution = static_cast<int16_t>(pfo->sizLogResPpi.cy);
  record->xResolution = static_cast<int16_t>(pfo->sizLogResPpi.cx);
  record->height = Vertical(pfo, unitsPerEm);
  record->ascent = Vertical(pfo, ifi->fwdWinAscender);
  record->internalLeading = Vertical(pfo, ifi->fwdWinAscender + ifi->fwdWinDescender - unitsPerEm);
  const int32_t gap = std::max(
      0, ifi->fwdMacAscender + ifi->fwdMacLineGap - ifi->fwdWinAscender - ifi->fwdWinDescender - ifi->fwdMacDescender);
  record->externalLeading =
      unitsPerEm > 0 ? static_cast<int16_t>((int64_t{gap} * record->height + unitsPerEm - 1) / unitsPerEm) : 0;
  record->italic = (ifi->fsSelection & FM_SEL_ITALIC) != 0;
  record->underline = (ifi->fsSelection & FM_SEL_UNDERSCORE) != 0;
  record->strikeOut = (ifi->fsSelection & FM_SEL_STRIKEOUT) != 0;
  record->weight = ifi->usWinWeight;
  record->scaleX = trueType ? HorizontalScale(pfo) : GReal(1.0f);
  record->scaleY = GReal(1.0f);
  record->fixedPitch = (ifi->jWinPitchAndFamily & 0x0F) == FIXED_PITCH;
  record->family = FamilyOf(ifi->jWinPitchAndFamily);
  record->averageWidth = Horizontal(pfo, ifi->fwdAveCharWidth);
  record->maxWidth = Horizontal(pfo, ifi->fwdMaxCharInc);
  record->firstChar = ifi->wcFirstChar;
  record->lastChar = ifi->wcLastChar;
  record->defaultChar = ifi->wcDefaultChar;
  record->breakChar = ifi->wcBreakChar;
  record->unitsPerEm = static_cast<int16_t>(unitsPerEm);

  std::string family = FamilyName(ifi);
  record->encoding = CharSetIdOf(ifi, variant, family);
  record->vertical = !family.empty() && family[0] == '@';
  if (record->vertical) family.erase(0, 1);
  record->faceName = RWCString(family.data(), family.size());
  // GDI numbers each TrueType face of each file apart; faces of one family share their name.
  record->faceId = trueType ? static_cast<uint32_t>(pfo->iTTUniq) : 0;

  if (variant == kGlyphIndexVariant && trueType) {
    const uint32_t glyphs = GlyphCount(pfo);
    if (glyphs > 0) {
      record->firstChar = 0;
      record->lastChar = static_cast<uint16_t>(std::min<uint32_t>(glyphs - 1, 0xFFFF));
    }
  }
  if (spec == nullptr) return;

  int flipX = 0, flipY = 0;
  spec->escapement = GReal(RotationAngle(pfo, &flipX, &flipY));
  spec->baselineAngle = GReal(BaselineAngle(pfo));
  spec->orientation = spec->baselineAngle;
  spec->weight = record->weight;
  if ((pfo->flFontType & FO_SIM_BOLD) != 0) {
    spec->weight =
        static_cast<uint16_t>(std::min<uint32_t>(uint32_t{record->weight} + kSimulatedBoldRaise, kMaximumWeight));
  }
  spec->italic = (pfo->flFontType & FO_SIM_ITALIC) != 0 ? 1 : record->italic;
  spec->underline = record->underline;
  spec->strikeOut = record->strikeOut;
  spec->renderFlags = 0;
  spec->outlineEncoding = kOutlineEncoding;
  spec->glyphOptions = kGlyphOptions;
}
