// TrueType fonts as Type 42 fonts, and the face download.  A block of 256 codes of a TrueType
// font is defined once a document as a Type 42 font; the font's first block brings the sfnts
// array, the font's tables and empty glyf strings, which its later blocks share.  The glyphs a
// text needs are then put into those strings, each once a font, with its components when it is
// a composite.  The face download sends a whole face at once: a TrueType face as a Type 42 font
// with all of its glyph data, a bitmap face as a Type 3 font of all 256 glyph images.  Deleting
// a font makes its blocks empty fonts and lets its strings go, which frees the printer's copies.
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/font.h"
#include "engine/fonts/glyph_program.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_download.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttftfile.h"
#include "engine/graphics/text_graphic.h"
#include "engine/postscript/postscript.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/postscript/ps_encode.h"
#include "engine/postscript/pslib_procset.h"
#include "engine/services/unicode.h"
#include "os/kit/rwbyteorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kBlocks = 256;
// A PostScript string holds at most this many bytes.
constexpr uint32_t kStringLimit = 65535;
// A glyf table longer than this goes out in several strings, one a segment.
constexpr uint32_t kOneStringGlyf = 65534;
constexpr uint32_t kMaxSegments = 256;
const uint8_t kPadding = 0;

// Windows code page 1252 as Unicode, 0 where a code has no glyph of its own to send.
const uint16_t kCp1252High[128] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};

// The tables of the sfnts image, in the order they are laid out; glyf is last and apart.
const uint32_t kImageTables[] = {GTTTable::kCvt,  GTTTable::kFpgm, GTTTable::kHead, GTTTable::kHhea, GTTTable::kHmtx,
                                 GTTTable::kMaxp, GTTTable::kPrep, GTTTable::kLoca, GTTTable::kVmtx, GTTTable::kVhea};

// A whole table of the font; empty when the font has none.
std::vector<uint8_t> TableBytes(GTTFont& font, uint32_t index) {
  GByteBuffer* buffer = nullptr;
  const uint32_t size = font.GetTable(index, 0, &buffer);
  std::unique_ptr<GByteBuffer> held(buffer);
  if (!held || !held->GetData() || size == 0) return {};
  return std::vector<uint8_t>(held->GetData(), held->GetData() + std::min(size, held->GetSize()));
}

// The glyph data offsets of loca, one more than there are glyphs; empty when unusable.
std::vector<uint32_t> LocaOffsets(GTTFont& font) {
  const std::vector<uint8_t> head = TableBytes(font, GTTTable::kHead);
  const std::vector<uint8_t> maxp = TableBytes(font, GTTTable::kMaxp);
  const std::vector<uint8_t> loca = TableBytes(font, GTTTable::kLoca);
  if (head.size() < 54 || maxp.size() < 6 || loca.empty()) return {};
  const bool shortOffsets = byteorder::LoadBig16(&head[50]) == 0;
  const uint32_t glyphs = byteorder::LoadBig16(&maxp[4]);
  const size_t entry = shortOffsets ? 2 : 4;
  const size_t count = std::min<size_t>(size_t(glyphs) + 1, loca.size() / entry);
  std::vector<uint32_t> offsets(count);
  for (size_t i = 0; i < count; ++i) {
    offsets[i] = shortOffsets ? uint32_t(byteorder::LoadBig16(&loca[2 * i])) * 2 : byteorder::LoadBig32(&loca[4 * i]);
  }
  return offsets;
}

// The glyph of a value through a cmap subtable (format 4 or 0); 0 when it maps none.
uint16_t LookUp(const std::vector<uint8_t>& cmap, size_t at, uint16_t format, uint32_t value) {
  if (format == 0) {
    if (value > 0xFF || at + 6 + 256 > cmap.size()) return 0;
    return cmap[at + 6 + (value & 0xFF)];
  }
  if (at + 14 > cmap.size()) return 0;
  const uint32_t segments = byteorder::LoadBig16(&cmap[at + 6]) / 2;
  const size_t ends = at + 14;
  const size_t starts = ends + 2 * size_t(segments) + 2;
  const size_t deltas = starts + 2 * size_t(segments);
  const size_t ranges = deltas + 2 * size_t(segments);
  if (ranges + 2 * size_t(segments) > cmap.size()) return 0;
  for (uint32_t i = 0; i < segments; ++i) {
    const uint16_t end = byteorder::LoadBig16(&cmap[ends + 2 * i]);
    if (end < value) continue;
    const uint16_t start = byteorder::LoadBig16(&cmap[starts + 2 * i]);
    if (start > value) return 0;
    const uint16_t delta = byteorder::LoadBig16(&cmap[deltas + 2 * i]);
    const uint16_t range = byteorder::LoadBig16(&cmap[ranges + 2 * i]);
    if (range == 0) return uint16_t(value + delta);
    const size_t glyphAt = ranges + 2 * size_t(i) + range + 2 * size_t(value - start);
    if (glyphAt + 2 > cmap.size()) return 0;
    const uint16_t glyph = byteorder::LoadBig16(&cmap[glyphAt]);
    return glyph == 0 ? 0 : uint16_t(glyph + delta);
  }
  return 0;
}

// A glyph put into the font's strings, marked apart from the codes.  Every block of a font
// shares one sfnts array, so a glyph goes in once a font, whichever blocks show it.
uint32_t SentMark(uint16_t glyph) { return GDownloadedFont::kGlyphIndexMark | glyph; }

// A string's length for bytes that may be odd in number: a Type 42 reader drops the last byte of
// an odd string, so it gets a byte of padding.
uint32_t EvenLength(uint32_t length) { return length + length % 2; }

// The name of a font's sfnts array: one array for all of its blocks, named as block 0's.
std::string StringsName(int32_t number) { return PslibFormat("fontstring%03ld000", {long(number)}); }

struct MarksOfBlock {
  uint32_t low;
  uint32_t high;
  std::vector<uint32_t> found;
};

int CollectMark(uint32_t code, void* data) {
  auto* marks = static_cast<MarksOfBlock*>(data);
  if (code >= marks->low && code <= marks->high) marks->found.push_back(code);
  return 1;
}

// The glyph a font draws for a character of a text: the code itself for glyph-index text, else
// the glyph its code maps to.
uint16_t PsGlyphOfText(GFont& font, const GTextString& text, uint32_t i) {
  const uint16_t code = text.GetCode(i);
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType || text.GetEncoding() == GEncoding::kGlyphIndex) return code;
  return trueType->MapCodeToGlyph(code, uint32_t(text.GetEncoding()));
}

// Where the strings of an sfnts image end: one string for the whole image, or, past a string's
// limit, one for each run of whole tables that fits; a table longer than the limit alone is cut
// into pieces of whole 32-bit words, so that no string passes the limit and each is of even
// length (a Type 42 reader drops the last byte of an odd one).
std::vector<size_t> ImageStringEnds(size_t imageSize, const std::vector<size_t>& tableEnds) {
  constexpr size_t kPiece = kStringLimit / 4 * 4;
  std::vector<size_t> ends;
  if (imageSize <= kStringLimit) {
    if (imageSize != 0) ends.push_back(imageSize);
    return ends;
  }
  size_t from = 0;
  size_t at = 0;
  std::vector<size_t> bounds(tableEnds.begin(), tableEnds.end());
  if (bounds.empty() || bounds.back() != imageSize) bounds.push_back(imageSize);
  while (from < imageSize) {
    // As many whole tables as fit.
    size_t to = from;
    while (at < bounds.size() && bounds[at] - from <= kStringLimit) to = bounds[at++];
    if (to == from) to = std::min(from + kPiece, imageSize);  // a table too long for one string
    ends.push_back(to);
    from = to;
    while (at < bounds.size() && bounds[at] <= from) ++at;
  }
  return ends;
}

// The number of strings the font's sfnts image takes, from the sizes of its tables alone.
size_t ImageStringCount(GTTFont& font) {
  size_t present = 0;
  for (uint32_t index : kImageTables) present += font.GetTableSize(index) != 0 ? 1 : 0;
  std::vector<size_t> tableEnds;
  size_t size = 12 + 16 * (present + 1);
  for (uint32_t index : kImageTables) {
    const uint32_t length = font.GetTableSize(index);
    if (length == 0) continue;
    size += (size_t(length) + 3) / 4 * 4;
    tableEnds.push_back(size);
  }
  return ImageStringEnds(size, tableEnds).size();
}

}  // namespace

uint16_t PsWholeFontUnicode(uint8_t code) {
  if (code < 32 || code == 127) return 0;
  if (code < 128) return code;
  if (code < 160) return kCp1252High[code - 128];
  return code;
}

uint16_t PsBitmapFontUnicode(uint8_t code) { return code == 160 ? 0 : PsWholeFontUnicode(code); }

void GPostScript::WriteType42Procedures(bool wholeFont) {
  if (fontProcedureFlags_[2] || (wholeFont && applicationMode_)) return;
  fontProcedureFlags_[2] = 1;
  const RWCString name = PslibProcSetEntry(kPslibStandardProcSet).name;
  PslibWriteStringObject(*writer_, RWCString("\r\n") + name + RWCString(" begin\r\n"));
  WriteText(fontProcedures_->type42);
  PslibWriteString(*writer_, "\r\n end\r\n");
}

GPostScriptDownloadedFontProxy* GPostScript::CreateType42Record(GFont& font) {
  auto* proxy = new GPostScriptDownloadedFontProxy(this);
  proxy->SetKind(kPsType42Font);
  proxy->SetName(RWCString(std::to_string(font.GetFontNumber()) + "TT") + font.GetFaceName());
  proxy->SetEncoding(DownloadKind(font.GetEncoding()));
  font.SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  if (font.GetDownloadRecord() != proxy) return nullptr;
  if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) {
    cache->Add(font.GetInfo(), font.GetInstanceSpec(), proxy->Clone());
  }
  (void)AllocateBlockTable();
  return proxy;
}

int GPostScript::BuildType42GlyphTable(GFont& font, int32_t block, PsType42Tables& tables, int wholeFont) {
  tables = PsType42Tables();
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType || block < 0 || block >= kBlocks) return 0;
  const std::vector<uint8_t> cmap = TableBytes(*trueType, GTTTable::kCmap);
  const std::vector<uint32_t> offsets = LocaOffsets(*trueType);
  if (cmap.size() < 4 || offsets.size() < 2) return 0;
  // The subtable: Windows Unicode, else Macintosh Roman.
  size_t subtable = 0;
  for (int wanted = 0; wanted < 2 && subtable == 0; ++wanted) {
    const uint16_t platform = wanted == 0 ? 3 : 1;
    const uint16_t encoding = wanted == 0 ? 1 : 0;
    const uint32_t count = byteorder::LoadBig16(&cmap[2]);
    for (uint32_t i = 0; i < count && 4 + 8 * size_t(i) + 8 <= cmap.size(); ++i) {
      const uint8_t* record = &cmap[4 + 8 * size_t(i)];
      if (byteorder::LoadBig16(record) == platform && byteorder::LoadBig16(record + 2) == encoding) {
        subtable = byteorder::LoadBig32(record + 4);
        break;
      }
    }
  }
  if (subtable == 0 || subtable + 2 > cmap.size()) return 0;
  const uint16_t format = byteorder::LoadBig16(&cmap[subtable]);
  if (format != 4 && format != 0) return 0;

  // Segments of the glyf table, each small enough for one string.
  // A segment ends where a glyph starts at an even offset: a Type 42 reader drops the last byte
  // of a string of odd length, which would move every glyph after it.
  uint32_t start = 0;
  uint32_t last = 0;
  uint32_t even = 0;
  for (size_t g = 0; g + 1 < offsets.size(); ++g) {
    const uint32_t from = offsets[g];
    const uint32_t to = std::max(offsets[g + 1], from);
    if (from % 2 == 0) even = from;
    if (to - start > kStringLimit && from > start && tables.segments.size() + 1 < kMaxSegments) {
      const uint32_t cut = even > start ? even : from;
      tables.segments.push_back({cut - start, start, cut});
      start = cut;
    }
    last = std::max(last, to);
  }
  tables.segments.push_back({last - std::min(start, last), start, last});
  // A glyph longer than a string, or more segments than the array takes: no string may pass the
  // limit, so the font makes no block.
  for (const PsType42Segment& segment : tables.segments) {
    if (segment.length > kStringLimit) return 0;
  }

  const uint32_t first = block == 0 ? 32 : uint32_t(block) * 256;
  const uint32_t end = uint32_t(block) * 256 + 255;
  GUnicodeConverter* converter = GUnicodeConverter::GetInstance();
  for (uint32_t code = first; code <= end; ++code) {
    uint32_t value = code;
    if (format == 4 && wholeFont) value = code < 256 ? PsWholeFontUnicode(uint8_t(code)) : 0;
    if (format == 0) value = code & 0xFF;
    if (value == 0) continue;
    if (format == 4 && font.GetEncoding() != GEncoding::kUnicode && !wholeFont) {
      value = converter ? converter->ToUnicode(value, uint32_t(font.GetEncoding())) : 0;
      if (value == 0) continue;
    }
    const uint16_t glyph = LookUp(cmap, subtable, format, value);
    PsType42Glyph entry;
    entry.code = uint16_t(code);
    entry.glyph = glyph;
    if (glyph + size_t(1) < offsets.size()) {
      entry.offset = offsets[glyph];
      entry.length = offsets[glyph + 1] > entry.offset ? offsets[glyph + 1] - entry.offset : 0;
    }
    tables.glyphs.push_back(entry);
  }
  tables.block = block;
  return 1;
}

std::vector<uint8_t> GPostScript::BuildType42Image(GFont& font, uint32_t* glyfLength, uint32_t* glyfChecksum,
                                                   std::vector<size_t>* tableEnds) {
  *glyfLength = 0;
  *glyfChecksum = 0;
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType) return {};
  struct Held {
    uint32_t tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<Held> tables;
  for (uint32_t index : kImageTables) {
    std::vector<uint8_t> bytes = TableBytes(*trueType, index);
    if (!bytes.empty()) tables.push_back({TableTagOf(index), std::move(bytes)});
  }
  // Only the record of "glyf": its bytes go into the strings apart, and a font read back from a
  // page file knows its length and checksum without them.
  *glyfLength = trueType->GetTableSize(GTTTable::kGlyf);
  if (*glyfLength == 0 || !trueType->GetTableChecksum(GTTTable::kGlyf, glyfChecksum)) return {};
  std::vector<truetype_download::TableFileEntry> entries;
  for (const Held& table : tables) {
    truetype_download::TableFileEntry entry;
    entry.tag = table.tag;
    entry.data = table.bytes.data();
    entry.size = uint32_t(table.bytes.size());
    entries.push_back(entry);
  }
  truetype_download::TableFileEntry glyf;
  glyf.kind = truetype_download::TableFileEntry::kApart;
  glyf.tag = TableTagOf(GTTTable::kGlyf);
  glyf.size = *glyfLength;
  glyf.checksum = *glyfChecksum;
  entries.push_back(glyf);
  std::vector<uint8_t> image;
  truetype_download::AppendTableFile(image, entries, {true, false});
  if (tableEnds) {
    tableEnds->clear();
    size_t end = 12 + 16 * entries.size();
    for (const Held& table : tables) {
      end += (table.bytes.size() + 3) / 4 * 4;
      tableEnds->push_back(end);
    }
  }
  return image;
}

GStatus GPostScript::WriteType42Strings(GFont& font, GPostScriptDownloadedFontProxy& record,
                                        const PsType42Tables& tables, int32_t, int wholeFont) {
  uint32_t glyfLength = 0;
  uint32_t glyfChecksum = 0;
  std::vector<size_t> tableEnds;
  const std::vector<uint8_t> image = BuildType42Image(font, &glyfLength, &glyfChecksum, &tableEnds);
  if (image.empty()) return kStatusPsTextUnprintable;
  // A whole font carries "glyf" itself: a font that cannot give its bytes (one read back from a
  // page file keeps only its length and checksum) is refused before any of the font is written.
  std::vector<uint8_t> glyf;
  if (wholeFont) {
    GTTFont* trueType = DynCast<GTTFont>(&font);
    if (trueType) glyf = TableBytes(*trueType, GTTTable::kGlyf);
    if (glyf.size() != glyfLength) return kStatusPsTextUnprintable;
  }
  const uint64_t total = uint64_t(image.size()) + glyfLength;
  const uint32_t need = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
  // The font's own blocks stay: the text being sent shows them.
  const GStatus status = FreeFontMemory(need, &record);
  if (status != kStatusOk) return status;

  const int32_t number = FontNumberOfRecord(record.GetName());
  PslibWriter& writer = *writer_;
  PslibWriteStringObject(writer, RWCString("/" + StringsName(number) + " [<\r\n"));
  // The tables other than glyf: one string, or, past a string's limit, one a run of whole tables.
  size_t from = 0;
  writer.hexColumn = 0;
  for (size_t to : ImageStringEnds(image.size(), tableEnds)) {
    if (from != 0) {
      PslibWriteString(writer, ">\r\n<");
      writer.hexColumn = 0;
    }
    PslibWriteHexRun(writer, image.data() + from, int32_t(to - from));
    from = to;
  }
  std::string tail;
  if (glyfLength > kOneStringGlyf) {
    if (wholeFont) {
      PslibWriteString(writer, ">\r\n");
      for (const PsType42Segment& segment : tables.segments) {
        if (segment.length == 0) break;
        PslibWriteString(writer, "<\r\n");
        writer.hexColumn = 0;
        if (segment.end <= glyf.size()) PslibWriteHexRun(writer, glyf.data() + segment.start, int32_t(segment.length));
        if (segment.length % 2 != 0) PslibWriteHexRun(writer, &kPadding, 1);
        PslibWriteString(writer, ">\r\n");
      }
      tail = " ] def\r\n\r\n";
    } else {
      tail = "> ";
      // Ten to a line: a DSC line holds at most 255 characters.
      for (size_t k = 0; k < tables.segments.size(); ++k) {
        if (k != 0 && k % 10 == 0) tail += "\r\n";
        tail += PslibFormat("%ld string ", {long(EvenLength(tables.segments[k].length))});
      }
      tail += "] def\r\n\r\n";
    }
  } else if (wholeFont) {
    PslibWriteString(writer, ">\r\n<\r\n");
    writer.hexColumn = 0;
    PslibWriteHexRun(writer, glyf.data(), int32_t(glyf.size()));
    if (glyf.size() % 2 != 0) PslibWriteHexRun(writer, &kPadding, 1);
    tail = "> ] def\r\n\r\n";
  } else {
    tail = PslibFormat("> %ld string] def\r\n\r\n", {long(EvenLength(glyfLength))});
  }
  PslibWriteStringObject(writer, RWCString(tail));
  record.AddBytes(need);
  return kStatusOk;
}

GStatus GPostScript::DefineType42Font(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block,
                                      int wholeFont) {
  WriteType42Procedures(wholeFont != 0);
  const int32_t number = FontNumberOfRecord(record.GetName());
  if (IsBlockDefined(number, block)) return kStatusOk;
  // A font whose tables make no block is never marked: nothing of it reaches the printer.
  PsType42Tables tables;
  if (!BuildType42GlyphTable(font, block, tables, wholeFont)) return kStatusPsTextUnprintable;
  // The font's first block brings the sfnts array that its later blocks share; a whole font
  // always brings its own, with the glyph data in it.
  const bool newStrings = wholeFont || !AnyBlockDefined(number);
  MarkBlockDefined(number, block);
  // A new block names none of the codes of an earlier one; new strings hold none of the glyphs
  // put into earlier ones.
  for (int32_t code = 0; code < kBlocks; ++code) record.RemoveCode(uint32_t(block * kBlocks + code));
  if (newStrings) {
    MarksOfBlock marks{SentMark(0), SentMark(0xFFFF), {}};
    (void)record.ForEachCode(CollectMark, &marks);
    for (uint32_t mark : marks.found) record.RemoveCode(mark);
    const GStatus status = WriteType42Strings(font, record, tables, block, wholeFont);
    if (status != kStatusOk) return status;
  }

  std::string text =
      PslibFormat("%ld %ld initFont\r\n25 dict begin\r\n/FontName t42newfontname def\r\n", {number, block});
  size_t named = 0;
  for (const PsType42Glyph& entry : tables.glyphs) named += entry.glyph != 0 ? 1 : 0;
  text += PslibFormat("t42CSB %ld t42BBC\r\n", {long(named)});
  size_t onLine = 0;
  for (const PsType42Glyph& entry : tables.glyphs) {
    if (entry.glyph == 0) continue;
    text += PslibFormat("/G%ld %ld ", {long(entry.code & 0xFF), long(entry.glyph)});
    if (++onLine == 10) {
      text += "\r\n";
      onLine = 0;
    }
  }
  if (onLine != 0) text += "\r\n";
  text += "t42EBC\r\nType42Encoding\r\n";
  text += "Type42DictBegin " + StringsName(number) + " def\r\n";
  text += "currentdict dup\r\n/FontName get exch definefont pop end\r\n";
  text += PslibFormat("/F%03ld%03ld t42newfontname t42mF\r\n", {number, block});
  PslibWriteStringObject(*writer_, RWCString(text));
  record.AddBytes(uint32_t(text.size()));
  StampRecord(record);
  return kStatusOk;
}

GStatus GPostScript::SendType42Glyph(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block,
                                     const PsType42Tables& tables, const std::vector<uint32_t>& offsets, uint16_t glyph,
                                     int depth) {
  const uint32_t mark = SentMark(glyph);
  if (record.ContainsCode(mark) || glyph + size_t(1) >= offsets.size()) return kStatusOk;
  record.AddCode(mark);
  const uint32_t offset = offsets[glyph];
  if (offsets[glyph + 1] <= offset) return kStatusOk;  // an empty glyph, such as the space
  // A glyph that has data the strings cannot take would print blank: the text fails instead.
  const std::vector<uint8_t> data = CopyGlyphData(font, glyph);
  if (data.empty()) {
    record.RemoveCode(mark);
    return kStatusPsTextUnprintable;
  }
  // The segment that holds the glyph.
  size_t k = 0;
  while (k < tables.segments.size() && tables.segments[k].end < offset + data.size()) ++k;
  if (k == tables.segments.size()) {
    record.RemoveCode(mark);
    return kStatusPsTextUnprintable;
  }
  const PsType42Segment& segment = tables.segments[k];
  if (offset < segment.start || offset + data.size() > segment.end) {
    record.RemoveCode(mark);
    return kStatusPsTextUnprintable;
  }
  const int32_t number = FontNumberOfRecord(record.GetName());
  PslibWriter& writer = *writer_;
  // The glyf strings follow the image's in the array.
  GTTFont* trueType = DynCast<GTTFont>(&font);
  const size_t index = (trueType ? ImageStringCount(*trueType) : 1) + k;
  PslibWriteStringObject(writer,
                         RWCString("\r\n " + StringsName(number) + PslibFormat(" %ld get<\r\n", {long(index)})));
  writer.hexColumn = 0;
  PslibWriteHexRun(writer, data.data(), int32_t(data.size()));
  PslibWriteStringObject(writer, RWCString(PslibFormat("> %ld exch putinterval \r\n", {long(offset - segment.start)})));
  record.AddBytes(uint32_t(2 * data.size() + 40));
  record.AddGlyphs(1);
  if (data.size() < 10 || int16_t(byteorder::LoadBig16(&data[0])) >= 0) return kStatusOk;
  // A composite: its components' data too.
  if (depth >= composite_glyph::kMaxDepth) return kStatusOk;
  GStatus status = kStatusOk;
  for (const GlyphComponent& part : ReadComponentRecords(data.data(), uint32_t(data.size())).components) {
    const uint16_t component = part.glyph;
    if (component + size_t(1) >= offsets.size() || offsets[component + 1] <= offsets[component]) break;
    status = SendType42Glyph(font, record, block, tables, offsets, component, depth + 1);
    if (status != kStatusOk) break;
  }
  return status;
}

GStatus GPostScript::AddType42Glyphs(GFont& font, GPostScriptDownloadedFontProxy& record, const GTextString& glyphs,
                                     const GTextString& codes) {
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType) return kStatusPsTextUnprintable;
  const uint32_t length = std::min(glyphs.GetLength(), codes.GetLength());
  // Nothing to do when every code is known and every glyph is in its block's strings.  A glyph
  // in the strings was found printable when it went there (a component of a printable glyph is
  // printable too), so text already sent is checked without reading its glyphs' programs: this
  // runs for every string of text, and the reading costs allocations on every thread printing.
  bool sent = true;
  for (uint32_t i = 0; i < length && sent; ++i) {
    sent = record.ContainsCode(codes.GetCode(i)) && record.ContainsCode(SentMark(PsGlyphOfText(font, glyphs, i)));
  }
  if (sent) return kStatusOk;
  std::vector<uint16_t> glyphOf(length);
  bool missing = false;
  for (uint32_t i = 0; i < length; ++i) {
    // A glyph nested too deep for the printer to build is shown as the font's missing glyph.
    glyphOf[i] = truetype_download::PrintableGlyph(*trueType, PsGlyphOfText(font, glyphs, i));
    const uint16_t code = codes.GetCode(i);
    missing = missing || !record.ContainsCode(code) || !record.ContainsCode(SentMark(glyphOf[i]));
  }
  if (!missing) return kStatusOk;
  const std::vector<uint32_t> offsets = LocaOffsets(*trueType);
  if (offsets.size() < 2) return kStatusPsTextUnprintable;
  PsType42Tables tables;
  int32_t heldBlock = -1;
  GStatus status = kStatusOk;
  const int32_t number = FontNumberOfRecord(record.GetName());
  for (uint32_t i = 0; i < length && status == kStatusOk; ++i) {
    const uint16_t code = codes.GetCode(i);
    const int32_t block = code >> 8;
    const uint16_t glyph = glyphOf[i];
    if (record.ContainsCode(code) && record.ContainsCode(SentMark(glyph))) continue;
    if (block != heldBlock) {
      status = DefineType42Font(font, record, block, 0);
      if (status != kStatusOk) break;
      PsType42Tables built;
      if (BuildType42GlyphTable(font, block, built, 0))
        tables = built;
      else
        return kStatusPsTextUnprintable;
      heldBlock = block;
    }
    // The code's name shows another glyph than the text's (a code the map gave, a glyph index
    // drawn as such): the block's CharStrings learns the glyph.
    if (!record.ContainsCode(code)) {
      const auto entry = std::find_if(tables.glyphs.begin(), tables.glyphs.end(),
                                      [code](const PsType42Glyph& held) { return held.code == code; });
      if (entry != tables.glyphs.end() && entry->glyph == glyph) record.AddCode(code);
    }
    if (!record.ContainsCode(code)) {
      PslibWriteStringObject(*writer_,
                             RWCString(PslibFormat("\r\n/DDL%03ld%03ld findfont /CharStrings get /G%ld %ld put\r\n",
                                                   {number, block, long(code & 0xFF), long(glyph)})));
      record.AddCode(code);
    }
    status = SendType42Glyph(font, record, block, tables, offsets, glyph, 0);
  }
  return status;
}

void GPostScript::DeleteFontBlocks(int32_t fontNumber, int32_t type) {
  for (int32_t block = 0; block < kBlocks; ++block) {
    if (!IsBlockDefined(fontNumber, block)) continue;
    std::string text;
    if (type == kPsType3Font) {
      text = PslibFormat("%ld %ld %ld %ld DefineNewFont /F%03ld%03ld /DDL%03ld%03ld t3mF %%Font Delete \r\n\r\n",
                         {fontNumber, block, 100, 100, fontNumber, block, fontNumber, block});
    } else if (type == kPsType42Font) {
      // Both names of the block are made an empty font of their own: a name made from
      // t42newfontname would show whichever font the job defined last.
      text = PslibFormat(
          "/DDL%03ld%03ld << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 0 0] "
          "/Encoding StandardEncoding /BuildChar { pop pop 0 0 setcharwidth } >> definefont pop\r\n"
          "/F%03ld%03ld /DDL%03ld%03ld t42mF %%Font Delete \r\n\r\n",
          {fontNumber, block, fontNumber, block, fontNumber, block});
    } else {
      text = PslibFormat("/F%03ld%03ld /DDL%03ld%03ld t1mF %%Font Delete \r\n\r\n",
                         {fontNumber, block, fontNumber, block});
    }
    PslibWriteStringObject(*writer_, RWCString(text));
  }
  // The blocks' shared strings go with them.
  if (type == kPsType42Font && AnyBlockDefined(fontNumber)) {
    PslibWriteStringObject(*writer_, RWCString("/" + StringsName(fontNumber) + " null def\r\n"));
  }
  ClearFontBlocks(fontNumber);
}

GStatus GPostScript::DownloadFace(GDownloadFace* command) { return DownloadBitmapFont(command); }

GStatus GPostScript::DownloadBitmapFont(GDownloadFace* command) {
  GFont* face = command ? command->GetFace() : nullptr;
  if (!face) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  const int32_t encoding = face->GetEncoding();
  const int16_t kindBits = face->GetFontKind();
  auto* attached = dynamic_cast<GPostScriptDownloadedFontProxy*>(face->GetDownloadRecord());
  if (attached && !attached->IsValid()) {
    delete face->TakeDownloadRecord();
    attached = nullptr;
  }
  if ((kindBits & kOutlineKindBit) && DynCast<GTTFont>(face)) {
    if (!attached || attached->GetKind() != kPsType42Font) attached = CreateType42Record(*face);
    if (!attached) return Answer(kStatusPsTextUnprintable);
    return Answer(DefineType42Font(*face, *attached, 0, 1));
  }
  GBitmapFont* bitmapFont = DynCast<GBitmapFont>(face);
  if (!(kindBits & kBitmapKindBit) || !bitmapFont) return Answer(kStatusPsTextUnprintable);
  if (!attached || attached->GetKind() != kPsType3Font) {
    attached = new GPostScriptDownloadedFontProxy(this);
    attached->SetKind(kPsType3Font);
    attached->SetName(RWCString(std::to_string(face->GetFontNumber()) + "TT") + face->GetFaceName());
    attached->SetEncoding(DownloadKind(encoding));
    face->SetDownloadRecord(attached);
    if (face->GetDownloadRecord() != attached) return Answer(kStatusPsTextUnprintable);
    if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) {
      cache->Add(face->GetInfo(), face->GetInstanceSpec(), attached->Clone());
    }
  }
  GPostScriptDownloadedFontProxy& record = *attached;
  (void)AllocateBlockTable();
  uint32_t procedureBytes = 0;
  if (!fontProcedureFlags_[1] && !applicationMode_) {
    procedureBytes = uint32_t(fontProcedures_->type3.length);
    WriteType3Procedures();
  }
  const int32_t number = FontNumberOfRecord(record.GetName());
  const int32_t height = std::max<int32_t>(face->GetHeight(), 1);
  if (!IsBlockDefined(number, 0)) {
    MarkBlockDefined(number, 0);
    const std::string text = PslibFormat("%ld 0 %ld %ld DefineNewFont /F%03ld000 /DDL%03ld000 t3mF \r\n\r\n",
                                         {number, height, height, number, number});
    PslibWriteStringObject(*writer_, RWCString(text));
    const uint32_t charge = uint32_t(text.size()) + procedureBytes;
    record.AddBytes(charge);
    record.AddBytes(2 * charge);
    StampRecord(record);
  }
  GStatus status = kStatusOk;
  if (uint32_t(record.GetGlyphCount()) + 256 > record.GetCapacity()) status = record.Release();
  uint32_t total = 0;
  for (int32_t i = 0; i < kBlocks && status == kStatusOk; ++i) {
    record.AddGlyphs(1);
    const uint16_t asked = encoding == GEncoding::kUnicode ? PsBitmapFontUnicode(uint8_t(i)) : uint16_t(i);
    GGlyphBitmapPlacement placement;
    GByteBuffer* buffer = nullptr;
    const uint32_t size = bitmapFont->GetGlyphBitmap(asked, 1, &placement, &buffer);
    std::unique_ptr<GByteBuffer> image(buffer);
    const int32_t width = GlyphImageWidth(image.get(), size, placement);
    const bool drawn = width > 0;
    const int32_t advance = std::max<int32_t>(placement.width, width);
    std::string text;
    if (!drawn) {
      text = PslibFormat("[%ld %ld %ld 0 %ld %ld %ld %ld 0] AddImgStd \r\n\r\n",
                         {number, i, advance, placement.x, -placement.y, 0, 0});
    } else {
      text = PslibFormat("[%ld %ld %ld 0 %ld %ld %ld %ld 0] AddImgStd\r\n",
                         {number, i, advance, placement.x, -placement.y, width, placement.rows});
      const uint32_t written = uint32_t(AppendGlyphRows(text, *image, size, placement, width));
      text += "\r\n";
      total += written;
    }
    PslibWriteStringObject(*writer_, RWCString(text));
  }
  record.AddBytes(total);
  return Answer(status);
}
