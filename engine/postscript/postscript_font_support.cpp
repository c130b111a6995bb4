// What the PostScript generator can do with a font: the two font-support queries the device
// asks before it records text, the match of a font against the printer-resident fonts, the
// encodings a resident font takes, the table of font blocks defined in the printer, and the
// small readings of font numbers, TrueType checksums, glyph data and outlines.
#include "engine/core/device_font_list_composite.h"
#include "engine/fonts/big_endian.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/postscript/postscript.h"
#include "engine/postscript/postscript_downloaded_font.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Answer bits of the font-support queries.
constexpr uint8_t kAsGraphics = 4;
constexpr uint8_t kResidentMatch = 8;
constexpr uint8_t kAsOutlineDownload = 16;
constexpr uint8_t kAsBitmapDownload = 32;
// Answered alone, never combined with the other bits.
constexpr uint8_t kNotPrintable = 0x80;

// The block table: 32 bytes (256 block bits) for each of 512 font numbers.
constexpr int32_t kTableFonts = 512;
// Eight blocks to a byte, so 32 bytes cover the 256 blocks of one font and the whole table takes
// 512 * 32 = 16384 bytes.
constexpr int32_t kRowBytes = 32;
constexpr int32_t kBlocks = 256;

// One pair of the table below. An encoding without a row gets symbol set 0 from
// SymbolSetOfEncoding, which callers must take as no match.
struct SymbolSetRow {
  int32_t encoding;
  int32_t symbolSet;
};
constexpr SymbolSetRow kSymbolSets[] = {
    {1, 1},    {2, 2},    {3, 621},  {4, 629},  {5, 293},  {6, 180},  {7, 295},  {8, 296},  {9, 310},  {12, 620},
    {14, 306}, {15, 628}, {16, 590}, {17, 619}, {18, 579}, {19, 643}, {20, 616}, {22, 584}, {23, 596},
};

// Relies on the double-byte encodings being numbered without a gap from kShiftJis to kBig5.
bool IsDoubleByte(int32_t encoding) { return encoding >= GEncoding::kShiftJis && encoding <= GEncoding::kBig5; }

// Adapts MatchResidentFont to the callback form FindIf takes; info must point to a GFontInfo.
int MatchesInfo(const GDeviceFontDescription& description, void* info) {
  return GPostScript::MatchResidentFont(description, *static_cast<const GFontInfo*>(info));
}

// Fonts of 256 codes and more take a kilobyte more and one a block of 256 codes.
uint32_t ResidentMemory(uint16_t overheadKB, uint16_t firstChar, uint16_t lastChar) {
  // The subtraction is done in 32 bits so that 0 to 65535 counts as 65536 codes instead of
  // wrapping to 0. Codes 32 to 300 are 269 codes: two blocks and the extra one make 3 KB on top of
  // the overhead. Codes 0 to 254 are 255 codes and take 1 KB.
  const int32_t codes = int32_t(lastChar) - int32_t(firstChar) + 1;
  const bool wide = codes >= 256;
  const uint32_t blocks = wide ? uint32_t(int32_t(lastChar) - int32_t(firstChar)) / 256 + 1 : 1;
  return (uint32_t(overheadKB) + blocks + (wide ? 1 : 0)) * 1024;
}

}  // namespace

int32_t GPostScript::SymbolSetOfEncoding(int32_t encoding) {
  for (const SymbolSetRow& row : kSymbolSets) {
    if (row.encoding == encoding) return row.symbolSet;
  }
  return 0;
}

int GPostScript::IsReencodable(int32_t encoding) {
  return (encoding >= 4 && encoding <= 9) || encoding == 12 || encoding == 14 || encoding == 15 ? 1 : 0;
}

int32_t GPostScript::DownloadKind(int32_t textEncoding) {
  return textEncoding == GEncoding::kGlyphIndex ||
                 (textEncoding >= GEncoding::kUnicode && textEncoding <= GEncoding::kBig5)
             ? GEncoding::kDownloadedFont
             : textEncoding;
}

// Goes through the symbol set, except for encodings 53 to 55, which are answered first. Encoding 6
// has symbol set 180 and so gives 2; an encoding with no row gives 0, the same answer as a set not
// listed here.
int32_t GPostScript::MappingOfEncoding(int32_t encoding) {
  if (encoding >= 53 && encoding <= 55) return 5;
  switch (SymbolSetOfEncoding(encoding)) {
    case 293:
      return 1;
    case 180:
      return 2;
    case 620:
      return 3;
    case 621:
      return 4;
    default:
      return 0;
  }
}

// Reads the leading decimal number and stops at the first other character: "12 Name" gives 12,
// "-7" gives -7, and a name that starts with a letter gives 0. At most 31 characters are read.
int32_t GPostScript::FontNumberOfRecord(const RWCString& name) {
  const size_t length = std::min<size_t>(name.length(), 31);
  const char* text = name.data();
  size_t at = 0;
  const bool negative = length > 0 && text[0] == '-';
  if (negative) ++at;
  int64_t value = 0;
  for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Clamping on every digit keeps the 64-bit value from overflowing on a long run of digits and
    // makes the final cast fit.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return int32_t(negative ? -value : value);
}

// Answers an empty vector for a font that is not TrueType as well as for a glyph without data, so
// callers cannot tell the two apart.
std::vector<uint8_t> GPostScript::CopyGlyphData(GFont& font, uint16_t glyph) {
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType) return {};
  GByteBuffer* buffer = nullptr;
  const uint32_t size = trueType->GetGlyphData(0, glyph, &buffer);
  // Takes ownership at once, so the buffer is freed on every return below.
  std::unique_ptr<GByteBuffer> held(buffer);
  if (!held || !held->GetData() || size == 0) return {};
  // The reported size and the buffer's own size may differ; the smaller one bounds the copy. A
  // size of 120 with a buffer of 100 copies 100 bytes.
  const uint32_t length = std::min(size, held->GetSize());
  return std::vector<uint8_t>(held->GetData(), held->GetData() + length);
}

// Handles the buffer as CopyGlyphData does, but the font builds the outline from the code, the
// encoding and its own information as well as the glyph.
std::vector<uint8_t> GPostScript::GetGlyphOutline(GFont& font, uint16_t glyph, uint16_t code, int32_t encoding) {
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType) return {};
  GByteBuffer* buffer = nullptr;
  const uint32_t size = trueType->GetGlyphOutline(0, glyph, code, &buffer, encoding, 0, font.GetInfo());
  std::unique_ptr<GByteBuffer> held(buffer);
  if (!held || !held->GetData() || size == 0) return {};
  const uint32_t length = std::min(size, held->GetSize());
  return std::vector<uint8_t>(held->GetData(), held->GetData() + length);
}

// The description's typeface is compared with the weight and its style with the italic value. A
// description of scalable kind 0 exists at one size, so it also needs the same height and a scale
// of exactly 1 both ways. The face name is checked last.
int GPostScript::MatchResidentFont(const GDeviceFontDescription& description, const GFontInfo& info) {
  if (description.GetTypeface() != info.weight || description.GetStyle() != info.italic) return 0;
  const std::vector<int32_t>& sets = description.GetSymbolSets();
  if (std::find(sets.begin(), sets.end(), info.encoding) == sets.end()) return 0;
  if (description.GetScalableKind() == 0 &&
      (description.GetHeight() != info.height || info.scaleX != GReal(1.0f) || info.scaleY != GReal(1.0f))) {
    return 0;
  }
  return description.NamesFace(info.faceName) ? 1 : 0;
}

const GDeviceFontDescription* GPostScript::FindMatchingResidentFont(const GFontInfo& info) {
  GDeviceFontListComposite* lists = GetDeviceFonts();
  if (!lists) return nullptr;
  for (uint32_t index = 0; index < lists->GetCount(); ++index) {
    const GDeviceFontList* list = lists->GetAt(index);
    // In text download mode 2 only the base font list is searched. Lists are tried in order, so an
    // earlier list wins when several hold a match.
    if (!list || (textDownloadMode_ == 2 && list->GetKey() != keys::printer::kBaseFontList)) continue;
    const GDeviceFontDescription* found = nullptr;
    // The search only reads the information.
    if (list->FindIf(MatchesInfo, const_cast<GFontInfo*>(&info), &found)) return found;
  }
  return nullptr;
}

// Makes a new record for the matching description on each call, without looking for an entry
// already in the cache; Find does that. The font and the cache each get a proxy of their own on
// the record.
GPostScriptDownloadedFontProxy* GPostScript::FindResidentFont(GFont* font) {
  if (!font || (font->GetRenderFlags() & GFontInstanceSpec::kBitmapGlyphs)) return nullptr;
  const GDeviceFontDescription* description = FindMatchingResidentFont(font->GetInfo());
  if (!description) return nullptr;
  auto* proxy = new GPostScriptDownloadedFontProxy(this);
  proxy->SetKind(kPsResidentFont);
  proxy->SetName(description->GetSelectString());
  // The record only reads the description, which stays in the generator's lists.
  proxy->SetDeviceFont(const_cast<GDeviceFontDescription*>(description));
  proxy->AddBytes(ResidentMemory(GetPrinterMemory().GetOverheadKB(), font->GetFirstChar(), font->GetLastChar()));
  if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) {
    // The clone has to be made before SetDownloadRecord, which may destroy proxy. The cache entry
    // then remains even though this method answers null.
    cache->Add(font->GetInfo(), font->GetInstanceSpec(), proxy->Clone());
  }
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  return font->GetDownloadRecord() == proxy ? proxy : nullptr;
}

// An outline font with the bitmap bit gives 16 + 32 = 48, or 56 with a resident match. Without the
// bitmap bit it gives 16 + 4 = 20.
uint8_t GPostScript::QueryFontSupport(GFont* font) {
  if (!font) return kNotPrintable;
  const int16_t kind = font->GetFontKind();
  const bool outline = (kind & kOutlineKindBit) != 0;
  if (IsDoubleByte(font->GetEncoding()) || (outline && font->IsVertical() == 1)) return kNotPrintable;
  uint8_t answer = outline ? kAsOutlineDownload : 0;
  answer |= (kind & kBitmapKindBit) ? kAsBitmapDownload : kAsGraphics;
  // The resident lists are searched only for fonts that have the bitmap bit.
  if (!(answer & kAsGraphics) && FindMatchingResidentFont(font->GetInfo())) answer |= kResidentMatch;
  return answer;
}

uint8_t GPostScript::QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                            const RWCString** value, int32_t italic, int32_t weight,
                                            GDeviceFontDescription** description) {
  // Both outputs are cleared before any return, so a caller can read them whatever the answer.
  if (value) *value = nullptr;
  if (description) *description = nullptr;
  if (!information) return kNotPrintable;
  if ((information->vertical == 1 && (sourceKind == 1 || sourceKind == 2)) ||
      (information->encoding > GEncoding::kUnicode && information->encoding <= GEncoding::kBig5)) {
    return kNotPrintable;
  }
  if (sourceKind != 0 && sourceKind != 1 && sourceKind != 2) return kAsGraphics;
  // The search uses a copy because the weight and slant asked for replace those in the caller's
  // information.
  GFontInfo asked = *information;
  asked.weight = uint16_t(weight);
  asked.italic = italic;
  GDeviceFontListComposite* lists = GetDeviceFonts();
  for (uint32_t index = 0; lists && index < lists->GetCount(); ++index) {
    const GDeviceFontList* list = lists->GetAt(index);
    if (!list || (textDownloadMode_ == 2 && list->GetKey() != keys::printer::kBaseFontList)) continue;
    const GDeviceFontDescription* found = nullptr;
    if (!list->FindIf(MatchesInfo, &asked, &found)) continue;
    // The caller reads the description, which stays in the generator's lists.
    if (description) *description = const_cast<GDeviceFontDescription*>(found);
    const RWCString* text = nullptr;
    // List mode 0 looks the text up by the alternate symbol set, if there is one, and mode 1 by
    // the encoding. In other modes, or when no text is set, the value stays null while the answer
    // is still kResidentMatch.
    if (listMode == 0 && found->GetAlternateSymbolSet() != 0) {
      text = list->FindTextByShortKey(found->GetAlternateSymbolSet());
    } else if (listMode == 1) {
      text = list->FindTextByKey(uint32_t(information->encoding));
    }
    if (value) *value = text;
    return kResidentMatch;
  }
  return sourceKind == 0 ? kAsBitmapDownload : kAsBitmapDownload | kAsOutlineDownload;
}

// May be called repeatedly; a table already there is kept with its marks. Until it succeeds, the
// queries below answer 0 and marking does nothing.
int GPostScript::AllocateBlockTable() {
  if (blockTable_) return 1;
  blockTable_.reset(new (std::nothrow) uint8_t[kTableFonts * kRowBytes]());
  return blockTable_ ? 1 : 0;
}

int GPostScript::IsBlockDefined(int32_t fontNumber, int32_t block) const {
  if (!blockTable_ || fontNumber < 0 || fontNumber >= kTableFonts || block < 0 || block >= kBlocks) return 0;
  // Font 3, block 65 is byte 3 * 32 + 8 = 104, bit 1.
  return (blockTable_[fontNumber * kRowBytes + block / 8] >> (block % 8)) & 1;
}

int GPostScript::AnyBlockDefined(int32_t fontNumber) const {
  if (!blockTable_ || fontNumber < 0 || fontNumber >= kTableFonts) return 0;
  const uint8_t* row = &blockTable_[fontNumber * kRowBytes];
  return std::any_of(row, row + kRowBytes, [](uint8_t bits) { return bits != 0; }) ? 1 : 0;
}

// A font number or block out of range is ignored silently, so such a block keeps reading as
// undefined.
void GPostScript::MarkBlockDefined(int32_t fontNumber, int32_t block) {
  if (!blockTable_ || fontNumber < 0 || fontNumber >= kTableFonts || block < 0 || block >= kBlocks) return;
  blockTable_[fontNumber * kRowBytes + block / 8] |= uint8_t(1u << (block % 8));
}

void GPostScript::ClearFontBlocks(int32_t fontNumber) {
  if (!blockTable_ || fontNumber < 0 || fontNumber >= kTableFonts) return;
  // Clears the 32 bytes of this font only; the rows of other fonts stay as they are.
  std::memset(&blockTable_[fontNumber * kRowBytes], 0, kRowBytes);
}
