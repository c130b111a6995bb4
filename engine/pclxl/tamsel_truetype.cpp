// PCL XL TrueType fonts: the font header (descriptor, the "GT" table file with the tables the
// printer scales glyphs with, the galley, vertical and rotation segments), the characters of
// glyph programs with the components of composites, and the text drawn with them.  The tables
// are outside input: every read is bounded by its table, and a font whose required tables are
// short or missing gets no header.
#include "engine/core/byte_buffer.h"
#include "engine/fonts/big_endian.h"
#include "engine/fonts/font.h"
#include "engine/fonts/glyph_program.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_download.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttftfile.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pclxl/tamsel.h"
#include "engine/pclxl/tamsel_fonts.h"
#include "os/kit/rwbyteorder.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using truetype_download::FontTable;
using truetype_download::PrinterTableFile;
using truetype_download::TableFileEntry;

// A font header declares at most this many characters.
constexpr uint32_t kMostCharacters = 1024;
constexpr uint8_t kTrueTypeFormat = 0x01;
// Bytes a TrueType header takes besides its table file and pages, and what the printer keeps
// per font and per new character.
constexpr uint32_t kTrueTypeHeaderNeed = 682;
constexpr uint32_t kFontRecordBytes = 650;
constexpr uint32_t kCharacterNeed = 250;
// The code of glyphs sent without one of their own: glyph 0 and components of composites.
constexpr uint16_t kNoCharacterCode = 0xFFFF;
// The galley character of Shift-JIS fonts: the half-width middle dot.
constexpr uint16_t kGalleyCode = 165;
// The typo descender that leaves the rotation segment out.
constexpr uint16_t kNoRotationValue = 65500;
// Character headers: format 1, class 1 (horizontal) or 2 (vertical, with the top side bearing).
constexpr uint32_t kClass1Header = 10;
constexpr uint32_t kClass2Header = 12;
// The use stamp the cache's eviction passes over.
constexpr uint32_t kNeverEvicted = 0xFFFFFFFF;
// The range of a side bearing.
constexpr int32_t kLeast16 = std::numeric_limits<int16_t>::min();
constexpr int32_t kMost16 = std::numeric_limits<int16_t>::max();
// Simulated styles: the emboldening and the italic slant.
constexpr float kSimulatedBold = 0.015f;
constexpr float kSimulatedItalicShear = 0.31623f;

// The vertical-substitution segments ("VE"), by name A to F.
const uint8_t kVeA[] = {0x56, 0x45, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF};
const uint8_t kVeB[] = {0x56, 0x45, 0x00, 0x00, 0x00, 0x5E, 0x00, 0x17, 0x00, 0x00, 0x00, 0xA6, 0x00, 0xA9, 0x00,
                        0xAF, 0x00, 0xB2, 0x00, 0xB3, 0x00, 0xB5, 0x00, 0xB5, 0x00, 0xB7, 0x00, 0xF6, 0x00, 0xF8,
                        0x00, 0xFF, 0x20, 0xA9, 0x20, 0xA9, 0x21, 0x95, 0x21, 0x95, 0x21, 0xB5, 0x21, 0xB5, 0x22,
                        0xA0, 0x22, 0xA0, 0x25, 0x50, 0x25, 0x51, 0x25, 0x54, 0x25, 0x54, 0x25, 0x57, 0x25, 0x57,
                        0x25, 0x5A, 0x25, 0x5A, 0x25, 0x5D, 0x25, 0x5D, 0x25, 0x60, 0x25, 0x60, 0x25, 0x63, 0x25,
                        0x63, 0x25, 0x66, 0x25, 0x66, 0x25, 0x69, 0x25, 0x69, 0x25, 0x6C, 0x25, 0x6C, 0x25, 0x91,
                        0x25, 0x92, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
const uint8_t kVeC[] = {0x56, 0x45, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7F};
const uint8_t kVeD[] = {0x56, 0x45, 0x00, 0x00, 0x00, 0x32, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xA1, 0x00, 0xA4,
                        0x00, 0xA4, 0x00, 0xA6, 0x00, 0xA6, 0x00, 0xA9, 0x00, 0xAF, 0x00, 0xB2, 0x00, 0xB3,
                        0x00, 0xB6, 0x00, 0xB6, 0x00, 0xB9, 0x00, 0xD6, 0x00, 0xD8, 0x00, 0xF6, 0x00, 0xF8,
                        0x00, 0xFF, 0x20, 0xA9, 0x20, 0xA9, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
const uint8_t kVeE[] = {0x56, 0x45, 0x00, 0x00, 0x00, 0x36, 0x00, 0x0D, 0x00, 0x00, 0x00, 0xA6, 0x00, 0xA9, 0x00,
                        0xAF, 0x00, 0xB2, 0x00, 0xDF, 0x00, 0xE2, 0x00, 0xE7, 0x00, 0xEB, 0x00, 0xEB, 0x00, 0xEE,
                        0x00, 0xF1, 0x00, 0xF4, 0x00, 0xF6, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xFB, 0x00, 0xFB, 0x00,
                        0xFD, 0x00, 0xFF, 0x20, 0xA9, 0x20, 0xA9, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
const uint8_t kVeF[] = {0x56, 0x45, 0x00, 0x00, 0x00, 0x12, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF,
                        0x20, 0xA9, 0x20, 0xA9, 0xFF, 0x60, 0xFF, 0xDF, 0xFF, 0xE7, 0xFF, 0xFF};
struct Segment {
  const uint8_t* bytes;
  size_t size;
};
template <size_t N>
constexpr Segment SegmentOf(const uint8_t (&bytes)[N]) {
  return {bytes, N};
}

// The vertical-substitution segment for the font's own encoding and the text's; none for the
// other pairs.
Segment VerticalSegment(int32_t own, int32_t text) {
  const Segment none{nullptr, 0};
  switch (own) {
    case 17:
      return text == 17 ? SegmentOf(kVeA) : text == 16 ? SegmentOf(kVeB) : none;
    case 23:
      return text == 23 ? SegmentOf(kVeC) : text == 16 ? SegmentOf(kVeD) : none;
    case 18:
    case 19:
      return text == 16 ? SegmentOf(kVeE) : text == 18 || text == 19 ? SegmentOf(kVeC) : none;
    case 20:
    case 21:
    case 22:
      return text == 16 ? SegmentOf(kVeF) : text >= 20 && text <= 22 ? SegmentOf(kVeC) : none;
    case 16:
      return SegmentOf(kVeF);
    default:
      return SegmentOf(kVeC);
  }
}

// The glyph a text code shows: glyph-index text names it, other text goes through the cmap.
uint16_t GlyphOf(GTTFont& font, const GTextString& text, uint32_t i) {
  const uint16_t code = text.GetCode(i);
  if (text.GetEncoding() == GEncoding::kGlyphIndex) return code;
  return font.MapCodeToGlyph(code, uint32_t(text.GetEncoding()));
}

}  // namespace

uint16_t GTamsel::DeclaredCharacters(uint16_t firstChar, uint16_t lastChar) {
  const int32_t span = int32_t(lastChar) - int32_t(firstChar) + 1;
  return uint16_t(std::clamp<int32_t>(span, 0, int32_t(kMostCharacters)));
}

GTamsel::XLTrueTypeHeader GTamsel::BuildTrueTypeHeader(GTTFont& font, uint16_t symbolSet, uint16_t characters,
                                                       int32_t recordEncoding, int32_t textEncoding) {
  XLTrueTypeHeader header;
  const FontTable head = truetype_download::ReadTable(font, GTTTable::kHead);
  const FontTable hhea = truetype_download::ReadTable(font, GTTTable::kHhea);
  const FontTable hmtx = truetype_download::ReadTable(font, GTTTable::kHmtx);
  const FontTable maxp = truetype_download::ReadTable(font, GTTTable::kMaxp);
  uint16_t glyphs = 0;
  if (!truetype_download::MetricsTablesUsable(head, hhea, hmtx, maxp) || !font.GetGlyphCount(&glyphs) || glyphs == 0) {
    return header;
  }
  const FontTable cvt = truetype_download::ReadTable(font, GTTTable::kCvt);
  const FontTable fpgm = truetype_download::ReadTable(font, GTTTable::kFpgm);
  const FontTable prep = truetype_download::ReadTable(font, GTTTable::kPrep);
  const FontTable vhea = truetype_download::ReadTable(font, GTTTable::kVhea);
  const FontTable vmtx = truetype_download::ReadTable(font, GTTTable::kVmtx);
  header.vertical = vhea.size != 0 && vmtx.size != 0;
  header.glyphCount = glyphs;

  const std::vector<TableFileEntry> directory = PrinterTableFile(
      {{"cvt ", &cvt}, {"fpgm", &fpgm}, {"gdir", nullptr}, {"head", &head}, {"maxp", &maxp}, {"prep", &prep}});
  const uint64_t fileSize = truetype_download::TableFileSize(directory);
  // The segment size is 32 bits; no font's five tables come near it.
  if (fileSize > std::numeric_limits<uint32_t>::max()) return header;
  header.tableFileSize = uint32_t(fileSize);

  std::vector<uint8_t> descriptor;
  byteorder::AppendBig16(descriptor, 0);
  byteorder::AppendBig16(descriptor, symbolSet);
  descriptor.push_back(kTrueTypeFormat);
  descriptor.push_back(0);
  byteorder::AppendBig16(descriptor, characters);
  header.pieces.push_back(std::move(descriptor));

  std::vector<uint8_t> tables;
  tables.reserve(size_t(6 + fileSize));
  tables.push_back('G');
  tables.push_back('T');
  byteorder::AppendBig32(tables, uint32_t(fileSize));
  // The printer takes the tables as they are: checksums are 0.
  truetype_download::AppendTableFile(tables, directory, {false, true});
  header.pieces.push_back(std::move(tables));

  const int32_t own = font.GetEncoding();
  if (own == GEncoding::kShiftJis && recordEncoding == GEncoding::kDownloadedFont) {
    header.pieces.push_back(
        {0x47, 0x43, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xA5});
  } else if (own != GEncoding::kShiftJis) {
    header.pieces.push_back({0x47, 0x43, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});
  }
  if (header.vertical) {
    const Segment segment = VerticalSegment(own, textEncoding);
    if (segment.bytes) header.pieces.emplace_back(segment.bytes, segment.bytes + segment.size);
    int16_t descender = 0;
    if (font.GetTypoDescender(&descender) && uint16_t(descender) != kNoRotationValue) {
      std::vector<uint8_t> rotation = {0x56, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00};
      byteorder::AppendBig16(rotation, uint16_t(descender));
      header.pieces.push_back(std::move(rotation));
    }
  }
  header.pieces.push_back({0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00});
  header.built = true;
  return header;
}

void GTamsel::SendTrueTypeFontHeader(GTamselDownloadedFontProxy& record, GTTFont& font, int32_t textEncoding) {
  const uint16_t characters = DeclaredCharacters(font.GetFirstChar(), font.GetLastChar());
  const XLTrueTypeHeader header = BuildTrueTypeHeader(font, GetSymbolSetValue(record.GetEncoding()), characters,
                                                      record.GetEncoding(), textEncoding);
  if (!header.built) {
    // Nothing can be sent for it: the record declares no characters.
    record.SetCapacity(0);
    return;
  }
  record.SetCapacity(characters);
  record.Record().SetFlags(header.vertical ? GTamselDownloadedFont::kVerticalFlag : 0);
  uint32_t pages = 0;
  uint32_t wide = 0;
  HeaderPages(characters, &pages, &wide);
  const uint64_t estimate =
      4 * ((uint64_t(GetPrinterMemory().GetOverheadKB()) + pages + wide) * 256 + header.glyphCount);
  const uint64_t need = kTrueTypeHeaderNeed + uint64_t(header.tableFileSize) + estimate;
  (void)FreeFontMemory(uint32_t(std::min<uint64_t>(need, std::numeric_limits<uint32_t>::max())));
  if (!writer_.HasStream()) return;

  const RWCString& name = record.GetName();
  writer_.BeginFontHeader(BytesOf(name), uint16_t(name.length()), 0);
  uint64_t sent = 0;
  for (const std::vector<uint8_t>& piece : header.pieces) {
    SendFontHeaderData(piece.data(), uint32_t(piece.size()));
    sent += piece.size();
  }
  writer_.EndFontHeader();
  record.AddBytes(uint32_t(std::min<uint64_t>(sent, std::numeric_limits<uint32_t>::max())));
  record.AddBytes(uint32_t(std::min<uint64_t>(kFontRecordBytes + estimate, std::numeric_limits<uint32_t>::max())));
  StampRecord(record);
  SendInitialTrueTypeCharacters(record, font);
}

void GTamsel::SendInitialTrueTypeCharacters(GTamselDownloadedFontProxy& record, GTTFont& font) {
  bool begun = false;
  bool cut = false;
  uint32_t total = SendTrueTypeGlyph(record, font, 0, kNoCharacterCode, &begun, &cut);
  if (font.GetEncoding() == GEncoding::kShiftJis && record.GetEncoding() == GEncoding::kDownloadedFont) {
    // The code counts as sent either way, so the text's own codes never take it.
    record.AddCode(kGalleyCode);
    const uint16_t glyph = font.MapCodeToGlyph(kGalleyCode, GEncoding::kShiftJis);
    if (glyph != 0) {
      record.AddGlyphs(1);
      total += SendTrueTypeGlyph(record, font, glyph, kGalleyCode, &begun, &cut);
    }
  }
  if (begun) writer_.EndChar();
  record.AddBytes(total);
}

uint32_t GTamsel::SendTrueTypeCharacter(const GTamselDownloadedFontProxy& record, GTTFont& font, uint16_t glyph,
                                        uint16_t code, const uint8_t* data, uint32_t length, bool* cut,
                                        int32_t leftShift, int32_t topShift) {
  if (!writer_.HasStream()) return 0;
  const bool vertical = record.Record().GetFlags() & GTamselDownloadedFont::kVerticalFlag;
  const uint32_t headerSize = vertical ? kClass2Header : kClass1Header;
  // The character header's size field is 16 bits and counts itself and the metrics: a longer
  // program cannot be described, so it goes as the empty character and the text call says so.
  if (!data || uint64_t(length) + headerSize - 2 > 0xFFFF) {
    if (data) *cut = true;
    length = 0;
  }
  uint16_t advance = 0;
  int16_t leftBearing = 0;
  if (!font.GetHorizontalMetrics(glyph, &advance, &leftBearing)) {
    advance = 0;
    leftBearing = 0;
  }
  leftBearing = int16_t(std::clamp<int32_t>(leftBearing + leftShift, kLeast16, kMost16));
  std::vector<uint8_t> head;
  head.reserve(kClass2Header);
  head.push_back(1);
  head.push_back(vertical ? 2 : 1);
  byteorder::AppendBig16(head, uint16_t(length + headerSize - 2));
  byteorder::AppendBig16(head, uint16_t(leftBearing));
  byteorder::AppendBig16(head, advance);
  if (vertical) {
    uint16_t verticalAdvance = 0;
    int16_t topBearing = 0;
    if (!font.GetVerticalMetrics(glyph, &verticalAdvance, &topBearing)) topBearing = 0;
    topBearing = int16_t(std::clamp<int32_t>(topBearing + topShift, kLeast16, kMost16));
    byteorder::AppendBig16(head, uint16_t(topBearing));
  }
  byteorder::AppendBig16(head, glyph);
  writer_.ReadChar(code, length + headerSize);
  writer_.EmbeddedData(length + headerSize);
  writer_.RawBytes(head.data(), uint32_t(head.size()));
  if (length) writer_.RawBytes(data, length);
  return length + headerSize;
}

uint32_t GTamsel::SendTrueTypeGlyph(GTamselDownloadedFontProxy& record, GTTFont& font, uint16_t glyph, uint16_t code,
                                    bool* begun, bool* cut) {
  const auto begin = [&]() {
    if (*begun) return;
    const RWCString& name = record.GetName();
    writer_.BeginChar(BytesOf(name), uint16_t(name.length()));
    *begun = true;
  };
  const auto claim = [&record](uint16_t sent) {
    const uint32_t mark = GDownloadedFont::kGlyphIndexMark | sent;
    if (record.ContainsCode(mark)) return false;
    record.AddCode(mark);
    return true;
  };
  glyph = truetype_download::PrintableGlyph(font, glyph);
  // A printer places a simple glyph by the left side bearing of its header, but not every one
  // does so for a composite, which then prints over the character before it: a composite goes
  // as one simple glyph with its own box, and needs none of its components on the printer.
  MergedGlyph merged;
  if (truetype_download::MergedComposite(font, glyph, &merged)) {
    (void)claim(glyph);
    begin();
    return SendTrueTypeCharacter(record, font, glyph, code, merged.program.data(), uint32_t(merged.program.size()), cut,
                                 merged.leftShift, merged.topShift);
  }
  return truetype_download::SendGlyphTree(font, glyph, code, kNoCharacterCode, composite_glyph::kMaxDepth, claim,
                                          [&](uint16_t sent, uint16_t under, const uint8_t* data, uint32_t length) {
                                            begin();
                                            return SendTrueTypeCharacter(record, font, sent, under, data, length, cut);
                                          });
}

bool GTamsel::SendsTrueTypeFonts() const { return true; }

GStatus GTamsel::DrawTrueTypeText(GTamselDownloadedFontProxy& record, GTextStringGraphic& command) {
  GTTFont* font = DynCast<GTTFont>(command.GetFont());
  // A font that declares no characters had no header: nothing of it is on the printer.
  if (!font || record.GetCapacity() == 0) return kStatusXLTextNotPrintable;
  const GTextString& text = *command.GetText();
  const int32_t encoding = record.GetEncoding();
  std::unique_ptr<GTextString> converted;
  if (encoding != text.GetEncoding()) converted.reset(new GTextString(text, encoding, GetCodeMap()));
  const GTextString& codes = converted ? *converted : text;
  const uint32_t length = std::min(text.GetLength(), codes.GetLength());

  // Codes the font lacks; when they no longer fit its declared characters it starts again.
  uint32_t missing = 0;
  for (uint32_t i = 0; i < length; ++i) missing += record.ContainsCode(codes.GetCode(i)) ? 0 : 1;
  if (missing != 0 && int64_t(record.GetGlyphCount()) + missing > int64_t(record.GetCapacity())) {
    GStatus status = record.Release();
    if (status != kStatusOk) return status;
    missing = length;
  }
  bool cut = false;
  if (missing != 0) {
    // The font the characters are for is kept while others make room for them.
    const uint32_t stamp = record.GetUseStamp();
    record.SetUseStamp(kNeverEvicted);
    GStatus status = FreeFontMemory(missing * kCharacterNeed);
    record.SetUseStamp(stamp);
    if (status != kStatusOk) return status;
    if (record.GetBytes() == 0) {
      SendTrueTypeFontHeader(record, *font, text.GetEncoding());
      if (record.GetCapacity() == 0) return kStatusXLTextNotPrintable;
    }
    bool begun = false;
    uint32_t total = 0;
    for (uint32_t i = 0; i < length; ++i) {
      const uint16_t code = codes.GetCode(i);
      if (record.ContainsCode(code)) continue;
      record.AddCode(code);
      record.AddGlyphs(1);
      total += SendTrueTypeGlyph(record, *font, GlyphOf(*font, text, i), code, &begun, &cut);
    }
    if (begun) writer_.EndChar();
    record.AddBytes(total);
  }

  XLTextState wanted;
  wanted.fontName = record.GetName();
  wanted.size = GReal(font->GetHeight());
  wanted.symbolSet = GetSymbolSetValue(encoding);
  if (font->GetWeight() < font->GetSpecWeight()) wanted.bold = GReal(kSimulatedBold);
  if (font->GetSpecItalic() != 0 && font->IsItalic() == 0) wanted.shearX = GReal(kSimulatedItalicShear);
  SetOutlineTransform(*font, &wanted);
  if (font->IsVertical()) wanted.writingMode = 1;
  SetTextState(wanted);
  const GStatus status = WriteText(command.GetStartPoint(), codes, *command.GetEscapements());
  return status == kStatusOk && cut ? kStatusXLTextNotPrintable : status;
}
