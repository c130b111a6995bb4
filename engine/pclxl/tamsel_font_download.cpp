// PCL XL font download: the record of a new font (named from the font-name counter), the bitmap
// font header in its chunks, the characters a text still lacks, and the printer memory freed
// before each download.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/byte_buffer.h"
#include "engine/fonts/font.h"
#include "engine/fonts/glyph_rows.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/text_graphic.h"
#include "engine/graphics/transform.h"
#include "engine/pclxl/tamsel.h"
#include "engine/pclxl/tamsel_fonts.h"
#include "os/kit/rwbyteorder.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// A font flag asking for bitmaps made at the page transform's scale.
constexpr uint32_t kScaledBitmapsFlag = 0x10000;

// A font header declares at most this many characters.
constexpr uint32_t kMostCharacters = 1024;
// Bytes a bitmap header takes besides its pages, and what the printer keeps per font.
constexpr uint32_t kBitmapHeaderNeed = 658;
constexpr uint32_t kFontRecordBytes = 650;
// Header formats and segments.
constexpr uint8_t kBitmapFormat = 0xFE;
constexpr uint32_t kMostHeaderChunk = 65535;
constexpr uint32_t kCharacterHeaderBytes = 10;
// The use stamp the cache's eviction passes over.
constexpr uint32_t kNeverEvicted = 0xFFFFFFFF;

// The record's code space: glyph indices and the wide encodings are given codes by the map.
int32_t RecordEncoding(int32_t encoding) {
  if (encoding == GEncoding::kGlyphIndex || (encoding >= GEncoding::kUnicode && encoding <= GEncoding::kBig5)) {
    return GEncoding::kDownloadedFont;
  }
  return encoding;
}

// The glyph a text code shows: TrueType faces find their images by glyph index.
uint16_t GlyphOf(const GTextString& text, uint32_t i, GFont* font) {
  const uint16_t code = text.GetCode(i);
  GTTFont* trueType = font ? DynCast<GTTFont>(font) : nullptr;
  if (!trueType || text.GetEncoding() == GEncoding::kGlyphIndex) return code;
  return trueType->MapCodeToGlyph(code, uint32_t(text.GetEncoding()));
}

}  // namespace

void GTamsel::HeaderPages(uint32_t characters, uint32_t* pages, uint32_t* wide) {
  characters = std::min(characters, kMostCharacters);
  *pages = std::max<uint32_t>((characters + 255) / 256, 1);
  *wide = characters > 255 ? 1 : 0;
}

GStatus GTamsel::FreeFontMemory(uint32_t need) {
  GDownloadedFontCache* cache = GetFontCache();
  if (!cache) return kStatusOk;
  while (GetPrinterMemory().GetAvailable() < need) {
    uint32_t freed = 0;
    GStatus status = cache->EvictOne(freed);
    if (status != kStatusOk) return status;
    if (freed == 0) break;
  }
  return kStatusOk;
}

GRealPoint GTamsel::GetTextPageScale() {
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  const GTransformAttribute* transform =
      graphics ? DynCast<GTransformAttribute>(graphics->FindByClassId(GTransformAttributeId)) : nullptr;
  if (!transform) return GRealPoint(1, 1);
  const GRealPoint scale = transform->GetScale();
  return GRealPoint(scale.GetX() == GReal(0) ? GReal(1) : scale.GetX(),
                    scale.GetY() == GReal(0) ? GReal(1) : scale.GetY());
}

bool GTamsel::SendsAsTrueType(const GFont& font) const {
  return (font.GetFontKind() & kOutlineKindBit) && dynamic_cast<const GTTFont*>(&font) && SendsTrueTypeFonts();
}

// A font printed as a TrueType font has its characters sent as glyph programs, and a resident
// font has none sent: only a bitmap download (DrawBitmapText) asks for images.
bool GTamsel::MayDrawGlyphImages(const GFont& font, const GPdlDevice&) const { return !SendsAsTrueType(font); }

GStatus GTamsel::MakeDownloadRecord(GFont* font, int32_t encoding, GTamselDownloadedFontProxy** out) {
  *out = nullptr;
  const int16_t kind = font->GetFontKind();
  GTTFont* trueType = DynCast<GTTFont>(font);
  const bool outline = trueType && SendsAsTrueType(*font);
  // Neither bitmaps nor an outline the generator sends: nothing it could print the text with.
  if (!outline && !(kind & kBitmapKindBit)) return kStatusOk;
  GTamselDownloadedFontProxy* proxy = new GTamselDownloadedFontProxy(this);
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  if (font->GetDownloadRecord() != proxy) return kStatusOk;

  char name[16];
  std::snprintf(name, sizeof name, outline ? "%dTT" : "%dBM", GetSoftFontCounter());
  SetSoftFontCounter(GetSoftFontCounter() + 1);
  proxy->SetName(RWCString(name));
  proxy->SetKind(outline ? GDownloadedFont::kTrueTypeSoftFont : GDownloadedFont::kBitmapSoftFont);
  proxy->SetEncoding(RecordEncoding(encoding));
  // The header now; the characters follow with the text that needs them.
  if (outline) {
    SendTrueTypeFontHeader(*proxy, *trueType, encoding);
  } else {
    SendBitmapFontHeader(*proxy, font->GetFirstChar(), font->GetLastChar());
  }
  if (GTamselDownloadedFontCache* cache = GetTamselFontCache()) {
    cache->Add(font->GetInfo(), font->GetInstanceSpec(), proxy->Clone());
  }
  *out = proxy;
  return kStatusOk;
}

void GTamsel::SendFontHeaderData(const uint8_t* data, uint32_t length) {
  if (!writer_.HasStream()) return;
  for (uint32_t sent = 0; sent < length;) {
    const uint32_t chunk = std::min(kMostHeaderChunk, length - sent);
    writer_.ReadFontHeader(uint16_t(chunk));
    writer_.EmbeddedData(chunk);
    writer_.RawBytes(data + sent, chunk);
    sent += chunk;
  }
}

void GTamsel::SendBitmapFontHeader(GTamselDownloadedFontProxy& record, uint16_t firstChar, uint16_t lastChar) {
  const uint16_t characters = DeclaredCharacters(firstChar, lastChar);
  record.SetCapacity(characters);
  uint32_t pages = 0;
  uint32_t wide = 0;
  HeaderPages(characters, &pages, &wide);
  const uint32_t estimate = (uint32_t(GetPrinterMemory().GetOverheadKB()) + pages + wide) * 1024;
  (void)FreeFontMemory(kBitmapHeaderNeed + estimate);
  if (!writer_.HasStream()) return;

  uint8_t descriptor[8] = {0, 0, 0, 0, kBitmapFormat, 0, 0, 0};
  byteorder::StoreBig16(descriptor + 2, GetSymbolSetValue(record.GetEncoding()));
  byteorder::StoreBig16(descriptor + 6, characters);
  uint8_t resolution[10] = {'B', 'R', 0, 0, 0, 4, 0, 0, 0, 0};
  byteorder::StoreBig16(resolution + 6, resolutionX_);
  byteorder::StoreBig16(resolution + 8, resolutionY_);
  static const uint8_t kNullSegment[6] = {0xFF, 0xFF, 0, 0, 0, 0};

  const RWCString& name = record.GetName();
  writer_.BeginFontHeader(BytesOf(name), uint16_t(name.length()), 0);
  SendFontHeaderData(descriptor, sizeof descriptor);
  SendFontHeaderData(resolution, sizeof resolution);
  SendFontHeaderData(kNullSegment, sizeof kNullSegment);
  writer_.EndFontHeader();
  record.AddBytes(uint32_t(sizeof descriptor + sizeof resolution + sizeof kNullSegment));
  record.AddBytes(kFontRecordBytes + estimate);
  StampRecord(record);
}

uint32_t GTamsel::SendBitmapCharacter(uint16_t code, int16_t left, int16_t top, uint16_t width, uint16_t height,
                                      const uint8_t* rows, uint32_t length) {
  if (!writer_.HasStream()) return 0;
  uint8_t header[kCharacterHeaderBytes] = {0, 0};
  byteorder::StoreBig16(header + 2, uint16_t(left));
  byteorder::StoreBig16(header + 4, uint16_t(top));
  byteorder::StoreBig16(header + 6, width);
  byteorder::StoreBig16(header + 8, height);
  writer_.ReadChar(code, length + kCharacterHeaderBytes);
  writer_.EmbeddedData(length + kCharacterHeaderBytes);
  writer_.RawBytes(header, kCharacterHeaderBytes);
  writer_.RawBytes(rows, length);
  return length + kCharacterHeaderBytes;
}

GStatus GTamsel::DrawBitmapText(GTamselDownloadedFontProxy& record, GTextStringGraphic& command) {
  GFont& font = *command.GetFont();
  const GTextString& text = *command.GetText();
  const int32_t encoding = record.GetEncoding();
  std::unique_ptr<GTextString> converted;
  if (encoding != text.GetEncoding()) converted.reset(new GTextString(text, encoding, GetCodeMap()));
  const GTextString& codes = converted ? *converted : text;
  const uint32_t length = std::min(text.GetLength(), codes.GetLength());

  const GRealPoint scale = (font.GetRenderFlags() & kScaledBitmapsFlag) ? GetTextPageScale() : GRealPoint(1, 1);
  GScaledFont scaled(&font, scale.GetX(), scale.GetY());

  // Codes the font lacks; when they no longer fit its declared characters it starts again.
  uint32_t missing = 0;
  for (uint32_t i = 0; i < length; ++i) missing += record.ContainsCode(codes.GetCode(i)) ? 0 : 1;
  if (missing != 0 && int64_t(record.GetGlyphCount()) + missing > int64_t(record.GetCapacity())) {
    GStatus status = record.Release();
    if (status != kStatusOk) return status;
    missing = length;
  }
  if (missing != 0) {
    const int64_t height = std::max<int64_t>(scaled.GetHeight(), 0);
    const int64_t need = int64_t(missing) * height * (height / 8);
    // The font the characters are for is kept while others make room for them.
    const uint32_t stamp = record.GetUseStamp();
    record.SetUseStamp(kNeverEvicted);
    GStatus status = FreeFontMemory(uint32_t(std::min<int64_t>(need, std::numeric_limits<uint32_t>::max())));
    record.SetUseStamp(stamp);
    if (status != kStatusOk) return status;
    if (record.GetBytes() == 0) SendBitmapFontHeader(record, font.GetFirstChar(), font.GetLastChar());
    bool begun = false;
    uint32_t total = 0;
    for (uint32_t i = 0; i < length; ++i) {
      const uint16_t code = codes.GetCode(i);
      if (record.ContainsCode(code)) continue;
      // Counted as sent even without an image: a blank character prints as nothing either way.
      record.AddCode(code);
      record.AddGlyphs(1);
      GGlyphBitmapPlacement placement;
      GByteBuffer* buffer = nullptr;
      const uint32_t size = scaled.GetGlyphBitmap(GlyphOf(text, i, &font), 1, &placement, &buffer);
      std::unique_ptr<GByteBuffer> image(buffer);
      if (!image || !image->GetData() || size == 0 || placement.rows <= 0 || placement.rowBits <= 0) continue;
      const uint32_t held = std::min(size, image->GetSize());
      const int32_t width =
          glyph_rows::SendWidth(image->GetData(), held, placement.rowBits, placement.rows, placement.width);
      const std::vector<uint8_t> rows =
          glyph_rows::Pack(image->GetData(), held, placement.rowBits, placement.rows, width);
      if (!begun) {
        const RWCString& name = record.GetName();
        writer_.BeginChar(BytesOf(name), uint16_t(name.length()));
        begun = true;
      }
      total += SendBitmapCharacter(code, placement.x, placement.y, uint16_t(width), uint16_t(placement.rows),
                                   rows.data(), uint32_t(rows.size()));
    }
    if (begun) writer_.EndChar();
    record.AddBytes(total);
  }

  XLTextState wanted;
  wanted.fontName = record.GetName();
  wanted.size = GReal(scaled.GetHeight());
  wanted.symbolSet = GetSymbolSetValue(encoding);
  SetTextState(wanted);
  return WriteText(command.GetStartPoint(), codes, *command.GetEscapements());
}
