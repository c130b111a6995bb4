// PCL XL text: the record a text's font is printed with (resident, already sent, or a new bitmap
// download), the font and character attributes sent only where they change, and the Text
// operator with its spacing; the font-support answers the device asks before it records text.
#include "engine/core/device_font_list.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/media.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pclxl/tamsel.h"
#include "engine/pclxl/tamsel_fonts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Answer bits of the font-support queries.
constexpr uint8_t kAsGraphics = 4;
constexpr uint8_t kResidentMatch = 8;
constexpr uint8_t kAsTrueTypeFont = 16;
constexpr uint8_t kAsBitmapFont = 32;
constexpr uint8_t kInMassStorage = 0x40;

// The smallest character size the printer is given: it takes no size of 0.
constexpr float kSmallestSize = 0.000001f;
// Simulated styles on a scalable font: the emboldening and the italic slant.
constexpr float kSimulatedBold = 0.015f;
constexpr float kSimulatedItalicShear = 0.31623f;

// Symbol fonts whose own set replaces the symbol encoding.
constexpr int32_t kSymbolFontSets[] = {53, 54, 55};

// The table is searched from the top by encoding, so the order of rows is free, but of two rows
// with the same encoding only the first would count. Different encodings may share a value, as 20
// and 21 both give 616.
struct SymbolSetRow {
  int32_t encoding;
  uint16_t value;
};
constexpr SymbolSetRow kSymbolSets[] = {
    {1, 1},    {2, 2},    {3, 621},  {4, 629},  {5, 293},    {6, 180},    {7, 295},  {8, 296},
    {9, 310},  {12, 620}, {14, 306}, {15, 628}, {16, 590},   {17, 619},   {18, 579}, {19, 643},
    {20, 616}, {21, 616}, {22, 584}, {23, 596}, {53, 18540}, {54, 18604}, {55, 460},
};

// Callback for FindIf, which hands the font information back through the untyped pointer; a
// nonzero result accepts the description. Weight, style, encoding and face name must all agree.
// After that a scalable font fits at any size.
int MatchesResident(const GDeviceFontDescription& description, void* data) {
  const GFontInfo& info = *static_cast<const GFontInfo*>(data);
  if (description.GetTypeface() != info.weight || description.GetStyle() != info.italic) return 0;
  const std::vector<int32_t>& sets = description.GetSymbolSets();
  if (std::find(sets.begin(), sets.end(), info.encoding) == sets.end()) return 0;
  if (!description.NamesFace(info.faceName)) return 0;
  if (description.GetScalableKind() != 0) return 1;
  // A font of fixed size cannot be stretched to fit, so it serves only its exact height with both
  // scales at 1.
  return description.GetHeight() == info.height && info.scaleX == GReal(1.0f) && info.scaleY == GReal(1.0f);
}

// The name the printer knows the font by: its select string, which a model with face lists
// fills; a description without one goes by its name.
const RWCString& PrinterFontName(const GDeviceFontDescription& description) {
  return description.GetSelectString().length() != 0 ? description.GetSelectString() : description.GetName();
}

// Mass storage (kinds 4 to 6) is told apart from the printer's own fonts.
uint8_t ResidentAnswer(const GDeviceFontDescription& description) {
  const int32_t storage = description.GetStorageKind();
  // Storage kind 3 answers 8, while kind 5 answers 8 | 0x40, that is 0x48.
  return storage >= 4 && storage <= 6 ? uint8_t(kResidentMatch | kInMassStorage) : kResidentMatch;
}

}  // namespace

// Looks the encoding up row by row: 7 gives 295. An encoding without a row gives 0, which callers
// pass on to the printer as it is.
uint16_t GTamsel::GetSymbolSetValue(int32_t encoding) {
  for (const SymbolSetRow& row : kSymbolSets) {
    if (row.encoding == encoding) return row.value;
  }
  return 0;
}

// Asks the lists in their order and stops at the first match, so an earlier list wins over a later
// one. The support queries and MakeResidentRecord search through this one method, so what the
// device is told and what is printed follow the same matching rule. *list is written only on a
// match; a caller that reads it must set it beforehand.
const GDeviceFontDescription* GTamsel::FindResidentFont(const GFontInfo& information, const GDeviceFontList** list) {
  GDeviceFontListComposite* lists = GetDeviceFonts();
  if (!lists) return nullptr;
  for (uint32_t index = 0; index < lists->GetCount(); ++index) {
    const GDeviceFontList* candidate = lists->GetAt(index);
    const GDeviceFontDescription* found = nullptr;
    // The search only reads the information.
    if (!candidate || !candidate->FindIf(MatchesResident, const_cast<GFontInfo*>(&information), &found)) continue;
    if (list) *list = candidate;
    return found;
  }
  return nullptr;
}

// Counted in 32 bits: a font of every 16-bit code must not wrap to a small one.
uint32_t GTamsel::ResidentFontMemory(uint16_t overheadKB, uint16_t firstChar, uint16_t lastChar) {
  // A last character below the first counts as a span of 0 and so still costs one page.
  const int32_t span = std::max(int32_t(lastChar) - int32_t(firstChar), 0);
  // One page for every 256 codes begun, and one more KB once the range holds 256 codes or more.
  // Codes 32 to 255 make a span of 223: 1 page, nothing extra. Codes 0 to 65535 make 256 pages and
  // 1 extra, so 257 KB on top of the overhead.
  const uint32_t pages = uint32_t(span) / 256 + 1;
  const uint32_t wide = span + 1 > 255 ? 1 : 0;
  return (uint32_t(overheadKB) + pages + wide) * 1024;
}

// Starts from what the font's kind allows and lets a resident match replace that answer entirely,
// so the download bits are gone when the printer has the font itself.
uint8_t GTamsel::QueryFontSupport(GFont* font) {
  if (!font) return kAsGraphics;
  const int16_t kind = font->GetFontKind();
  // A font with outlines only answers 16 | 4 = 20, one with both kinds 16 | 32 = 48, and one with
  // neither just 4.
  uint8_t answer = uint8_t(((kind & kOutlineKindBit) ? kAsTrueTypeFont : 0) |
                           ((kind & kBitmapKindBit) ? kAsBitmapFont : kAsGraphics));
  // Without the bitmap bit no resident font is looked for, and the answer stands.
  if (!(kind & kBitmapKindBit)) return answer;
  if (const GDeviceFontDescription* resident = FindResidentFont(font->GetInfo())) answer = ResidentAnswer(*resident);
  return answer;
}

// Like QueryFontSupport, but for a font known only by its information, with the weight and italic
// given apart. *value is cleared at once, whereas *description is written only on a match, so the
// caller must not read it after any other answer unless it was set before.
uint8_t GTamsel::QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                        const RWCString** value, int32_t italic, int32_t weight,
                                        GDeviceFontDescription** description) {
  if (value) *value = nullptr;
  uint8_t answer = 0;
  if (sourceKind == 0) {
    answer = kAsBitmapFont;
  } else if (sourceKind == 1 || sourceKind == 2) {
    answer = kAsBitmapFont | kAsTrueTypeFont;
  } else {
    return kAsGraphics;
  }
  if (!information) return answer;
  // The search runs on a copy, because the asked weight and italic take the place of the caller's,
  // whose information stays unchanged.
  GFontInfo asked = *information;
  asked.weight = uint16_t(weight);
  asked.italic = italic;
  const GDeviceFontList* list = nullptr;
  const GDeviceFontDescription* resident = FindResidentFont(asked, &list);
  if (!resident) return answer;
  // The caller reads the description, which stays in the generator's lists.
  if (description) *description = const_cast<GDeviceFontDescription*>(resident);
  // Mode 0 looks the text up by the description's alternate symbol set, if it has one, and mode 1
  // by the encoding asked for. With other modes *value stays null.
  if (value && list) {
    if (listMode == 0 && resident->GetAlternateSymbolSet() != 0) {
      *value = list->FindTextByShortKey(resident->GetAlternateSymbolSet());
    } else if (listMode == 1) {
      *value = list->FindTextByKey(uint32_t(information->encoding));
    }
  }
  return ResidentAnswer(*resident);
}

// Compares the wanted state with textState_, the record of what was last sent, and writes only the
// groups that differ. Each group must update the held copy along with its operators, or later
// texts would skip a change the printer still needs. Without a stream nothing is recorded, since
// nothing goes out.
void GTamsel::SetTextState(const XLTextState& wanted) {
  if (!writer_.HasStream()) return;
  XLTextState& held = textState_;
  if (!(wanted.bold == held.bold)) {
    held.bold = wanted.bold;
    writer_.SetCharBoldValue(wanted.bold);
  }
  // Shear, scale and angle form one group: a change in any of them sends all three again.
  if (!(wanted.shearX == held.shearX) || !(wanted.shearY == held.shearY) || !(wanted.scaleX == held.scaleX) ||
      !(wanted.scaleY == held.scaleY) || !(wanted.angle == held.angle)) {
    held.shearX = wanted.shearX;
    held.shearY = wanted.shearY;
    held.scaleX = wanted.scaleX;
    held.scaleY = wanted.scaleY;
    held.angle = wanted.angle;
    writer_.SetCharShearReal32(wanted.shearX, wanted.shearY);
    writer_.SetCharScale(wanted.scaleX, wanted.scaleY);
    writer_.SetCharAngleReal32(wanted.angle);
  }
  if (wanted.subMode != held.subMode) {
    held.subMode = wanted.subMode;
    writer_.SetCharSubMode(&held.subMode, 1);
  }
  if (wanted.writingMode != held.writingMode) {
    held.writingMode = wanted.writingMode;
    writer_.SetCharAttributes(wanted.writingMode);
  }
  if (!(wanted.fontName == held.fontName) || !(wanted.size == held.size) || wanted.symbolSet != held.symbolSet) {
    held.fontName = wanted.fontName;
    held.size = wanted.size;
    held.symbolSet = wanted.symbolSet;
    // The held size stays the wanted one, not the replacement. A second text of size 0 therefore
    // compares equal and does not send the font again.
    const GReal size = wanted.size <= GReal(0.0f) ? GReal(kSmallestSize) : wanted.size;
    writer_.SetFont(BytesOf(wanted.fontName), uint16_t(wanted.fontName.length()), size, wanted.symbolSet);
  }
}

// Sets the cursor, then picks one of eight operators by code width and by which axes have
// advances. Failures of the writer are not reported here: kStatusOk only means the operators were
// issued, and DrawTextString collects the write error afterwards.
GStatus GTamsel::WriteText(GPoint16 start, const GTextString& codes, const GTextEscapements& escapements) {
  const int32_t kind = codes.GetKind();
  // DrawTextString has checked the command's text, but a string converted to another encoding
  // arrives here unchecked.
  if (kind != GTextString::kByteCodes && kind != GTextString::kWordCodes) return kStatusXLTextNotPrintable;
  if (!writer_.HasStream()) return kStatusNoStream;
  const uint16_t count = codes.GetLength();
  if (count == 0) return kStatusOk;
  // The shift is added in 32 bits and clamped when the cursor is set, so 32700 + 100 gives 32767
  // rather than a negative position. Only x is shifted.
  int32_t x = start.x;
  if (printableOrigin_ && pageMedia_) x += pageMedia_->GetPrintableOrigin().x;
  writer_.SetCursorSInt16(int16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX)), start.y);

  // The printer takes as many spacing values as codes.
  std::vector<int16_t> xSpacing;
  std::vector<int16_t> ySpacing;
  if (escapements.GetXAdvances()) {
    xSpacing.resize(count);
    for (uint16_t i = 0; i < count; ++i) xSpacing[i] = escapements.GetXAdvance(i);
  }
  if (escapements.GetYAdvances()) {
    ySpacing.resize(count);
    for (uint16_t i = 0; i < count; ++i) ySpacing[i] = escapements.GetYAdvance(i);
  }
  // An axis without advances leaves its vector empty, and that alone selects the operator without
  // its spacing.
  const bool hasX = !xSpacing.empty();
  const bool hasY = !ySpacing.empty();
  if (kind == GTextString::kByteCodes) {
    std::vector<uint8_t> bytes(count);
    for (uint16_t i = 0; i < count; ++i) bytes[i] = uint8_t(codes.GetCode(i));
    if (hasX && hasY) {
      writer_.TextXYSpacing(bytes.data(), count, xSpacing.data(), count, ySpacing.data(), count);
    } else if (hasX) {
      writer_.TextXSpacing(bytes.data(), count, xSpacing.data(), count);
    } else if (hasY) {
      writer_.TextYSpacing(bytes.data(), count, ySpacing.data(), count);
    } else {
      writer_.Text(bytes.data(), count);
    }
    return kStatusOk;
  }
  std::vector<uint16_t> words(count);
  for (uint16_t i = 0; i < count; ++i) words[i] = codes.GetCode(i);
  if (hasX && hasY) {
    writer_.TextUInt16XYSpacing(words.data(), count, xSpacing.data(), count, ySpacing.data(), count);
  } else if (hasX) {
    writer_.TextUInt16XSpacing(words.data(), count, xSpacing.data(), count);
  } else if (hasY) {
    writer_.TextUInt16YSpacing(words.data(), count, ySpacing.data(), count);
  } else {
    writer_.TextUInt16(words.data(), count);
  }
  return kStatusOk;
}

// Tries the cheapest source first: the record attached to the font, then the cache, then a
// resident font, and only then a new download. kStatusOk does not promise a record, since a cached
// proxy of another type leaves *out null; the caller has to check both.
GStatus GTamsel::FindFontRecord(GFont* font, int32_t encoding, GTamselDownloadedFontProxy** out) {
  *out = nullptr;
  if (GFontDownloadRecord* attached = font->GetDownloadRecord()) {
    // The cast gives null for a record of another generator's type, which then goes the same way
    // as an invalid one.
    GTamselDownloadedFontProxy* proxy = dynamic_cast<GTamselDownloadedFontProxy*>(attached);
    if (proxy && proxy->IsValid()) {
      *out = proxy;
      return kStatusOk;
    }
    // Stale (its cache went) or another generator's: the font gets a record of its own below.
    delete font->TakeDownloadRecord();
  }
  if (GTamselDownloadedFontCache* cache = GetTamselFontCache()) {
    cache->SetOutlineFonts(SendsTrueTypeFonts());
    if (GDownloadedFontProxy* cached = cache->Find(font)) {
      *out = dynamic_cast<GTamselDownloadedFontProxy*>(cached);
      return kStatusOk;
    }
  }
  // Glyph-index text names glyphs of this very font, so a resident font, selected by symbol set,
  // cannot stand in for it.
  if (encoding != GEncoding::kGlyphIndex) {
    if (GTamselDownloadedFontProxy* resident = MakeResidentRecord(font)) {
      *out = resident;
      return kStatusOk;
    }
  }
  return MakeDownloadRecord(font, encoding, out);
}

// Null means that no resident font serves, and FindFontRecord goes on to a download. Fonts flagged
// for bitmap glyphs are refused before any search.
GTamselDownloadedFontProxy* GTamsel::MakeResidentRecord(GFont* font) {
  if (font->GetRenderFlags() & GFontInstanceSpec::kBitmapGlyphs) return nullptr;
  const GDeviceFontDescription* description = FindResidentFont(font->GetInfo());
  if (!description) return nullptr;
  GTamselDownloadedFontProxy* proxy = new GTamselDownloadedFontProxy(this);
  proxy->SetKind(GDownloadedFont::kDeviceFont);
  proxy->SetName(PrinterFontName(*description));
  // The record only reads the description, which stays in the generator's lists.
  proxy->SetDeviceFont(const_cast<GDeviceFontDescription*>(description));
  proxy->AddBytes(ResidentFontMemory(GetPrinterMemory().GetOverheadKB(), font->GetFirstChar(), font->GetLastChar()));
  if (GTamselDownloadedFontCache* cache = GetTamselFontCache()) {
    // The cache gets a clone and the font takes the original, so each has its own. The clone must
    // be made before the font is given the proxy, which may be destroyed in that call.
    cache->Add(font->GetInfo(), font->GetInstanceSpec(), proxy->Clone());
  }
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  return font->GetDownloadRecord() == proxy ? proxy : nullptr;
}

// Gives the record the current counter value and moves the counter on, so a later use has a higher
// stamp until the counter wraps. The sum is unsigned because a signed one would overflow at
// INT32_MAX.
void GTamsel::StampRecord(GDownloadedFontProxy& record) {
  record.SetUseStamp(uint32_t(GetUseCounter()));
  SetUseCounter(int32_t(uint32_t(GetUseCounter()) + 1));
}

// Checks the command, finds the font's record, and hands over to the drawing method for the
// record's kind. Empty text is no failure: it only returns a pending write error.
GStatus GTamsel::DrawTextString(GTextStringGraphic* command) {
  if (!writer_.HasStream()) return kStatusNoStream;
  if (!command || !command->GetText() || command->GetText()->GetLength() == 0) return TakeWriteError();
  const GTextString& text = *command->GetText();
  if (text.GetKind() != GTextString::kByteCodes && text.GetKind() != GTextString::kWordCodes) {
    return kStatusXLTextNotPrintable;
  }
  GFont* font = command->GetFont();
  if (!font || !command->GetEscapements()) return kStatusXLTextNotPrintable;

  GTamselDownloadedFontProxy* record = nullptr;
  GStatus status = FindFontRecord(font, text.GetEncoding(), &record);
  // From here on the record is known not to be null, which the dereferences below rely on.
  if (status == kStatusOk && !record) status = kStatusXLTextNotPrintable;
  if (status != kStatusOk) {
    // A header that went out before the failure still counts as written.
    (void)TakeWriteError();
    return status;
  }

  // While a path is being built, NewPath would discard what it holds so far.
  if (!IsBuildingPath()) writer_.NewPath();
  // Text painted with a colour or raster brush is drawn with transparency mode 0 when the raster
  // operation had turned transparency on. The decision is kept in a variable so that the restore
  // below matches it whatever the drawing does.
  const bool switched =
      (brushSourceKind_ == kXLSourceColour || brushSourceKind_ == kXLSourceRaster) && transparency_ == 1;
  if (switched) SetTransparencyModes(0);
  // Only downloaded fonts are stamped, and only after the text succeeded; a resident font's record
  // keeps its stamp.
  switch (record->GetKind()) {
    case GDownloadedFont::kDeviceFont:
      status = DrawResidentText(*record, *command);
      break;
    case GDownloadedFont::kTrueTypeSoftFont:
      status = DrawTrueTypeText(*record, *command);
      if (status == kStatusOk) StampRecord(*record);
      break;
    default:
      status = DrawBitmapText(*record, *command);
      if (status == kStatusOk) StampRecord(*record);
      break;
  }
  // This runs after a failed drawing as well, so the graphics that follow find the mode
  // SetRasterOperation chose.
  if (switched) SetTransparencyModes(1);
  // The write error is taken even when the drawing failed, so that it is not left for the next
  // command; the drawing's own status takes precedence.
  const GStatus written = TakeWriteError();
  return status != kStatusOk ? status : written;
}

// Shared by resident and TrueType text. It fills only scale and angle, leaving the simulated
// styles to the caller.
void GTamsel::SetOutlineTransform(const GFont& font, XLTextState* state) {
  state->scaleX = font.GetScaleX();
  state->scaleY = font.GetScaleY();
  state->angle = font.GetEscapement().GetDegrees();
}

// Settles which encoding the printer is to read, builds the wanted state from it, and converts the
// text only if its own encoding is not the one chosen.
GStatus GTamsel::DrawResidentText(GTamselDownloadedFontProxy& record, GTextStringGraphic& command) {
  GFont& font = *command.GetFont();
  const GTextString& text = *command.GetText();
  const GDeviceFontDescription* resident = record.GetDeviceFont();
  if (!resident) return kStatusXLTextNotPrintable;
  const int32_t textEncoding = text.GetEncoding();
  const std::vector<int32_t>& sets = resident->GetSymbolSets();
  // The font's encoding is the fallback. The text's own is preferred where the resident font
  // offers it, since the codes can then go out unchanged.
  int32_t encoding = font.GetEncoding();
  if (std::find(sets.begin(), sets.end(), textEncoding) != sets.end() ||
      (textEncoding == GEncoding::kUnicode && resident->GetSymbolSet() == GEncoding::kUnicode)) {
    encoding = textEncoding;
  }
  // This check comes last and overrides the choice above: symbol text on a font whose set is 53 is
  // selected with encoding 53, and so with value 18540.
  if (textEncoding == GEncoding::kSymbol && std::find(std::begin(kSymbolFontSets), std::end(kSymbolFontSets),
                                                      resident->GetSymbolSet()) != std::end(kSymbolFontSets)) {
    encoding = resident->GetSymbolSet();
  }
  XLTextState wanted;
  wanted.fontName = PrinterFontName(*resident);
  wanted.size = GReal(font.GetHeight());
  wanted.symbolSet = GetSymbolSetValue(encoding);
  // Simulated styles, scaling, rotation and vertical writing are asked of scalable fonts only; for
  // a fixed-size font the state keeps its initial values.
  if (resident->GetScalableKind() != 0) {
    // Emboldening is for a resident font lighter than requested: 400 against 700 gets it, 700
    // against 700 does not. Likewise only an upright font is slanted, so that a true italic is not
    // sheared twice.
    if (resident->GetTypeface() < font.GetSpecWeight()) wanted.bold = GReal(kSimulatedBold);
    if (resident->GetStyle() == 0 && font.GetSpecItalic() != 0) wanted.shearX = GReal(kSimulatedItalicShear);
    SetOutlineTransform(font, &wanted);
    if (font.IsVertical()) wanted.subMode = wanted.writingMode = 1;
  }
  SetTextState(wanted);
  if (encoding == textEncoding) return WriteText(command.GetStartPoint(), text, *command.GetEscapements());
  // The symbol set was selected for the chosen encoding, so the codes must be converted to match
  // it, or the printer would show other characters.
  const GTextString converted(text, encoding, GetCodeMap());
  return WriteText(command.GetStartPoint(), converted, *command.GetEscapements());
}
