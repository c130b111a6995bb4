// PCL TrueType soft fonts: the font header (descriptor, segments and the table directory with
// the tables the printer scales glyphs with), the default glyphs, and the class-15 characters
// of glyph programs with the components of composites.  The tables are outside input: every
// field read is checked against the table it comes from, and a font whose required tables
// cannot give them gets no header.
#include "engine/core/byte_buffer.h"
#include "engine/fonts/big_endian.h"
#include "engine/fonts/cmap_lookup.h"
#include "engine/fonts/glyph_program.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_download.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttftfile.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using truetype_download::FontTable;
using truetype_download::PrinterTableFile;
using truetype_download::TableFileEntry;

constexpr size_t kDescriptorSize = 72;
constexpr size_t kFontNameOffset = 48;
constexpr size_t kFontNameSize = 16;
constexpr size_t kChecksumStart = 64;
// The name fills the descriptor up to the part the checksum covers.
static_assert(kFontNameOffset + kFontNameSize == kChecksumStart);
// Fields of the tables read for the header.
constexpr uint32_t kHeadUnitsPerEm = 18;
constexpr uint32_t kHeadBox = 36;
constexpr uint32_t kHheaMetricCount = 34;
constexpr uint32_t kOs2Panose = 32;
constexpr uint32_t kPanoseSize = 10;
constexpr uint32_t kPcltPitch = 8;
constexpr uint32_t kPcltXHeight = 10;
constexpr uint32_t kPcltCapHeight = 16;
constexpr uint32_t kPcltMinimum = 18;
constexpr uint16_t kSpaceCode = 32;
// One character command carries at most this many bytes.
constexpr uint32_t kMaxCharacterBytes = 32767;
// A class-15 character: format, continuation, descriptor size, class, then the size of what
// follows (data + 4), the glyph index, the data, a reserved byte and the checksum.
constexpr uint32_t kCharacterOverhead = 10;
// The character code under which glyphs without a code of their own go.
constexpr uint16_t kNoCharacterCode = 0xFFFF;

// A segment's identifier and size: 2 size bytes in 8-bit fonts, 4 in 16-bit ones.
void PutSegment(GPclFieldBuffer& out, uint8_t first, uint8_t second, uint32_t size, int wide) {
  out.Byte(first);
  out.Byte(second);
  if (wide) {
    out.BigEndian32(size);
  } else {
    out.BigEndian16(uint16_t(size));
  }
}

}  // namespace

uint32_t GPcl5e::TrueTypeChecksum(const uint8_t* data, size_t length) {
  return truetype_download::Checksum(data, length);
}

uint16_t GPcl5e::MapSpaceGlyph(const uint8_t* cmap, size_t length) {
  if (!cmap || length < 4) return 0;
  const uint32_t tables = ReadBigEndian16(cmap + 2);
  const uint32_t usable = uint32_t(std::min<size_t>(tables, (length - 4) / 8));
  for (uint32_t i = 0; i < usable; ++i) {
    const uint8_t* record = cmap + 4 + 8 * i;
    if (ReadBigEndian16(record) != 3 || ReadBigEndian16(record + 2) != 1) continue;
    const uint32_t offset = ReadBigEndian32(record + 4);
    if (offset > length || length - offset < 2 || ReadBigEndian16(cmap + offset) != 4) continue;
    return cmaplookup::LookUpSegments(cmap, uint32_t(length), offset, kSpaceCode);
  }
  for (uint32_t i = 0; i < usable; ++i) {
    const uint8_t* record = cmap + 4 + 8 * i;
    if (ReadBigEndian16(record) != 1 || ReadBigEndian16(record + 2) != 0) continue;
    const uint32_t offset = ReadBigEndian32(record + 4);
    // Format 0: format, length, language, then 256 glyph bytes.
    if (offset > length || length - offset < 6 + 256 || ReadBigEndian16(cmap + offset) != 0) return 0;
    return cmap[offset + 6 + kSpaceCode];
  }
  return 0;
}

GPcl5e::TrueTypeHeaderResult GPcl5e::BuildTrueTypeHeader(GTTFont& font, int32_t fontId, int wide,
                                                         std::vector<uint8_t>& header) {
  header.clear();
  const FontTable head = truetype_download::ReadTable(font, GTTTable::kHead);
  const FontTable hhea = truetype_download::ReadTable(font, GTTTable::kHhea);
  const FontTable hmtx = truetype_download::ReadTable(font, GTTTable::kHmtx);
  const FontTable maxp = truetype_download::ReadTable(font, GTTTable::kMaxp);
  // The long metrics hhea announces must all be in hmtx: the printer reads advances there.
  if (!truetype_download::MetricsTablesUsable(head, hhea, hmtx, maxp)) return TrueTypeHeaderResult::kMissingTable;
  const uint32_t metricCount = ReadBigEndian16(hhea.data + kHheaMetricCount);

  const FontTable cvt = truetype_download::ReadTable(font, GTTTable::kCvt);
  const FontTable fpgm = truetype_download::ReadTable(font, GTTTable::kFpgm);
  const FontTable prep = truetype_download::ReadTable(font, GTTTable::kPrep);
  const FontTable vhea = truetype_download::ReadTable(font, GTTTable::kVhea);
  const FontTable vmtx = truetype_download::ReadTable(font, GTTTable::kVmtx);
  const FontTable os2 = truetype_download::ReadTable(font, GTTTable::kOs2);
  const FontTable pclt = truetype_download::ReadTable(font, GTTTable::kPclt);
  const bool hasPanose = os2.size >= kOs2Panose + kPanoseSize;
  const bool hasPclt = pclt.size >= kPcltMinimum;

  const std::vector<TableFileEntry> directory = PrinterTableFile({{"cvt ", &cvt},
                                                                  {"fpgm", &fpgm},
                                                                  {"gdir", nullptr},
                                                                  {"head", &head},
                                                                  {"hhea", &hhea},
                                                                  {"hmtx", &hmtx},
                                                                  {"maxp", &maxp},
                                                                  {"prep", &prep},
                                                                  {"vhea", &vhea},
                                                                  {"vmtx", &vmtx}});
  const uint64_t gtSize = truetype_download::TableFileSize(directory);

  const uint64_t sizeField = wide ? 4 : 2;
  uint64_t total = kDescriptorSize;
  if (wide) total += 3 * (2 + sizeField) + 8 + 8 + 12;
  if (hasPanose) total += 2 + sizeField + kPanoseSize;
  total += 2 + sizeField + gtSize;
  total += 2 + sizeField;
  total += 2;
  if ((!wide && gtSize > 0xFFFF) || total > kMaxFontHeaderBytes) return TrueTypeHeaderResult::kTooLarge;

  uint16_t pitch = 0;
  uint16_t xHeight = 0;
  uint16_t capHeight = 0;
  if (hasPclt) {
    pitch = ReadBigEndian16(pclt.data + kPcltPitch);
    xHeight = ReadBigEndian16(pclt.data + kPcltXHeight);
    capHeight = ReadBigEndian16(pclt.data + kPcltCapHeight);
  } else {
    const FontTable cmap = truetype_download::ReadTable(font, GTTTable::kCmap);
    const uint32_t space = MapSpaceGlyph(cmap.data, cmap.size);
    // Glyphs past the long metrics share the last advance.
    pitch = ReadBigEndian16(hmtx.data + 4 * std::min(space, metricCount - 1));
  }

  GPclFieldBuffer out;
  out.Bytes().reserve(size_t(total));
  // The descriptor.
  out.BigEndian16(uint16_t(kDescriptorSize));
  out.Byte(wide ? 16 : 15);
  out.Byte(wide ? 3 : 2);
  out.Byte(3);  // style MSB
  out.Byte(0);
  out.BigEndian16(0);  // baseline position
  const int16_t xMin = int16_t(ReadBigEndian16(head.data + kHeadBox));
  const int16_t yMin = int16_t(ReadBigEndian16(head.data + kHeadBox + 2));
  const int16_t xMax = int16_t(ReadBigEndian16(head.data + kHeadBox + 4));
  const int16_t yMax = int16_t(ReadBigEndian16(head.data + kHeadBox + 6));
  out.BigEndian16(uint16_t(xMax - xMin));
  out.BigEndian16(uint16_t(yMax - yMin));
  out.Byte(0);           // orientation
  out.Byte(1);           // proportional spacing
  out.BigEndian16(513);  // symbol set 16A
  out.BigEndian16(pitch);
  out.BigEndian16(0);  // height
  out.BigEndian16(xHeight);
  out.Byte(0);    // width type
  out.Byte(224);  // style LSB
  out.Byte(uint8_t(StrokeWeight(font.GetWeight())));
  out.Byte(uint8_t(fontId));
  out.Byte(240);
  out.Byte(0);   // serif style
  out.Byte(2);   // quality
  out.Byte(0);   // placement
  out.Byte(0);   // underline position
  out.Byte(0);   // underline thickness
  out.Zeros(6);  // text height, text width, first code
  out.BigEndian16(wide ? 0xFFFF : 255);
  out.BigEndian16(0);  // pitch and height extended
  out.BigEndian16(capHeight);
  out.BigEndian32(0);  // font number
  const RWCString& face = font.GetFaceName();
  const size_t nameLength = std::min(face.length(), kFontNameSize);
  out.Block(reinterpret_cast<const uint8_t*>(face.data()), nameLength);
  out.Zeros(kFontNameSize - nameLength);
  out.BigEndian16(ReadBigEndian16(head.data + kHeadUnitsPerEm));
  out.Zeros(4);  // master underline position and thickness
  out.Byte(1);   // TrueType scaling
  out.Byte(0);   // variety

  if (wide) {
    static const uint8_t kCharacterEnhancement[8] = {0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x00};
    static const uint8_t kCharacterComplement[8] = {0x00, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0xFF, 0xFE};
    static const uint8_t kGlyphCoverage[12] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0xFF};
    PutSegment(out, 'C', 'E', 8, wide);
    out.Block(kCharacterEnhancement, 8);
    PutSegment(out, 'C', 'C', 8, wide);
    out.Block(kCharacterComplement, 8);
    PutSegment(out, 'G', 'C', 12, wide);
    out.Block(kGlyphCoverage, 12);
  }
  if (hasPanose) {
    PutSegment(out, 'P', 'A', kPanoseSize, wide);
    out.Block(os2.data + kOs2Panose, kPanoseSize);
  }
  PutSegment(out, 'G', 'T', uint32_t(gtSize), wide);
  truetype_download::AppendTableFile(out.Bytes(), directory, {true, true});
  PutSegment(out, 0xFF, 0xFF, 0, wide);
  out.Byte(0);  // reserved
  std::vector<uint8_t>& bytes = out.Bytes();
  bytes.push_back(HeaderChecksum(bytes.data() + kChecksumStart, bytes.size() - 1 - kChecksumStart));
  header.swap(bytes);
  return TrueTypeHeaderResult::kBuilt;
}

void GPcl5e::SelectFontIdForCharacters(int32_t fontId) {
  LeaveGL2(0);
  writer_.Template("#1B*c%fA%A0D", {fontId});
}

GStatus GPcl5e::SendTrueTypeHeader(GPcl5eDownloadedFontProxy& record, const std::vector<uint8_t>& header) {
  const uint32_t size = uint32_t(header.size());
  GStatus status = FreeFontMemory(2 * size + 6);
  if (status != kStatusOk) return status;
  SelectFontIdForCharacters(record.GetFontId());
  writer_.Template("#1B)s%fA%A0W", {int32_t(size)});
  writer_.Raw(header.data(), int32_t(size));
  // The printer keeps the header and a working copy of it.
  record.AddBytes(size);
  record.AddBytes(size);
  StampRecord(record);
  return kStatusOk;
}

GStatus GPcl5e::DownloadTrueTypeHeader(GTTFont& font, GPcl5eDownloadedFontProxy& record, int32_t* sent) {
  *sent = 0;
  std::vector<uint8_t> header;
  if (BuildTrueTypeHeader(font, record.GetFontId(), HasCapability(capabilities::pcl5e::kWideSoftFonts), header) !=
      TrueTypeHeaderResult::kBuilt) {
    return kStatusOk;
  }
  GStatus status = SendTrueTypeHeader(record, header);
  if (status != kStatusOk) return status;
  *sent = 1;
  return kStatusOk;
}

void GPcl5e::DownloadDefaultGlyphs(GTTFont& font, GPcl5eDownloadedFontProxy& record) {
  uint32_t total = 0;
  bool selected = false;
  if (HasCapability(capabilities::pcl5e::kWideSoftFonts)) {
    SelectFontIdForCharacters(record.GetFontId());
    selected = true;
    record.AddCode(kNoCharacterCode);
    total += DownloadTrueTypeGlyph(font, record, 0, kNoCharacterCode);
  }
  if (font.GetEncoding() == GEncoding::kShiftJis) {
    // The half-width middle dot, under its Shift-JIS code or its Unicode code.
    const int32_t encoding = record.GetEncoding();
    uint16_t code = 0;
    uint16_t glyph = 0;
    if (encoding == GEncoding::kShiftJis || encoding == GEncoding::kDownloadedFont) {
      code = 0xA5;
      glyph = font.MapCodeToGlyph(code, GEncoding::kShiftJis);
    } else if (encoding == GEncoding::kUnicode) {
      code = 0xFF65;
      glyph = font.MapCodeToGlyph(code, GEncoding::kUnicode);
    }
    if (glyph != 0) {
      // The character must reach this font even when glyph 0 did not select it.
      if (!selected) SelectFontIdForCharacters(record.GetFontId());
      record.AddGlyphs(1);
      record.AddCode(code);
      total += DownloadTrueTypeGlyph(font, record, glyph, code);
    }
  }
  record.AddBytes(total);
}

uint32_t GPcl5e::SendTrueTypeCharacter(uint16_t glyph, uint16_t code, const uint8_t* data, uint32_t length) {
  // A program too large for one character command has no continuation in this class: it goes
  // as the empty character rather than under a wrapped size.
  if (!data || length + uint64_t(kCharacterOverhead) > kMaxCharacterBytes) length = 0;
  uint8_t head[8] = {15, 0, 2, 15};
  byteorder::StoreBig16(head + 4, uint16_t(length + 4));
  byteorder::StoreBig16(head + 6, glyph);
  uint32_t sum = 0;
  for (int i = 4; i < 8; ++i) sum += head[i];
  for (uint32_t i = 0; i < length; ++i) sum += data[i];
  const uint8_t tail[2] = {0, uint8_t(0u - sum)};
  writer_.Template("#1B*c%fA%A0E", {code});
  writer_.Template("#1B(s%fA%A0W", {int32_t(length + kCharacterOverhead)});
  writer_.Raw(head, 8);
  if (length) writer_.Raw(data, int32_t(length));
  writer_.Raw(tail, 2);
  return length + kCharacterOverhead;
}

uint32_t GPcl5e::SendTrueTypeGlyphTree(GTTFont& font, GPcl5eDownloadedFontProxy& record, uint16_t glyph, uint16_t code,
                                       int depth) {
  return truetype_download::SendGlyphTree(
      font, glyph, code, kNoCharacterCode, depth,
      [&record](uint16_t sent) {
        const uint32_t mark = GDownloadedFont::kGlyphIndexMark | sent;
        if (record.ContainsCode(mark)) return false;
        record.AddCode(mark);
        return true;
      },
      [this](uint16_t sent, uint16_t under, const uint8_t* data, uint32_t length) {
        return SendTrueTypeCharacter(sent, under, data, length);
      });
}

uint32_t GPcl5e::DownloadTrueTypeGlyph(GTTFont& font, GPcl5eDownloadedFontProxy& record, uint16_t glyph,
                                       uint16_t code) {
  // A glyph nested too deep for any printer to build goes as the font's missing glyph.
  return SendTrueTypeGlyphTree(font, record, truetype_download::PrintableGlyph(font, glyph), code,
                               composite_glyph::kMaxDepth);
}

GStatus GPcl5e::DownloadTrueTypeGlyphs(GTTFont& font, const GTextString& text, const GTextString& codes) {
  GPcl5eDownloadedFontProxy* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font.GetDownloadRecord());
  if (!record || record->GetCapacity() == 0) return kStatusOk;
  const uint32_t length = std::min(text.GetLength(), codes.GetLength());
  uint32_t missing = 0;
  if (GStatus status = record->CountMissingCodes(codes, length, &missing); status != kStatusOk) return status;
  if (missing == 0) return kStatusOk;
  GStatus status = FreeFontMemory(missing * 250u);
  if (status != kStatusOk) return status;
  if (record->GetBytes() == 0) {
    int32_t sent = 0;
    status = DownloadTrueTypeHeader(font, *record, &sent);
    if (status != kStatusOk) return status;
    if (!sent) {
      record->SetCapacity(0);
      return kStatusOk;
    }
    // A released font lost its default glyphs with the rest.
    DownloadDefaultGlyphs(font, *record);
  }
  const int wide = HasCapability(capabilities::pcl5e::kWideSoftFonts);
  bool selected = false;
  uint32_t total = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = codes.GetCode(i);
    if (record->ContainsCode(code)) continue;
    record->AddGlyphs(1);
    record->AddCode(code);
    const uint16_t glyph = font.MapCodeToGlyph(text.GetCode(i), uint32_t(text.GetEncoding()));
    // With wide soft fonts glyph 0 is already on the printer under 0xFFFF.
    if (glyph == 0 && wide) continue;
    if (!selected) SelectFontIdForCharacters(record->GetFontId());
    selected = true;
    total += DownloadTrueTypeGlyph(font, *record, glyph, code);
  }
  record->AddBytes(total);
  return kStatusOk;
}
