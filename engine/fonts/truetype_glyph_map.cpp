// TrueType font files: character codes to glyphs through "cmap" (symbol fonts, Unicode and the
// East Asian code pages), vertical forms, preparing glyphs for download and preloading.
#include "engine/fonts/ttftfile.h"

#include "engine/fonts/big_endian.h"
#include "engine/fonts/glyph_cache.h"
#include "engine/fonts/glyph_node.h"
#include "engine/fonts/glyph_program.h"
#include "engine/fonts/table_cache.h"
#include "engine/services/unicode.h"

#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kGlyphIndexText = 1;
constexpr uint32_t kSymbolText = 3;
constexpr uint32_t kUnicodeText = 16;
constexpr uint32_t kShiftJisText = 17;

constexpr uint32_t kOs2FirstCharIndex = 64;
constexpr uint32_t kOs2LastCharIndex = 66;
constexpr uint32_t kMaxpComponentDepth = 30;
// Composites nest no deeper than this, whatever "maxp" claims.
constexpr uint32_t kMaxComponentDepth = composite_glyph::kMaxDepth;

constexpr uint32_t kPreloadedTables[] = {GTTTable::kCmap, GTTTable::kMaxp, GTTTable::kMort, GTTTable::kName,
                                         GTTTable::kOs2,  GTTTable::kCvt,  GTTTable::kHead, GTTTable::kFpgm,
                                         GTTTable::kHhea, GTTTable::kHmtx, GTTTable::kVhea, GTTTable::kVmtx,
                                         GTTTable::kGsub, GTTTable::kPrep};

typedef std::unique_ptr<GByteBuffer> BufferPtr;

// The text encoding whose code page a platform-3 encoding id names; 0 for none.
uint32_t FarEastTextOf(uint16_t encodingId) {
  switch (encodingId) {
    case 2:
      return 17;
    case 3:
      return 18;
    case 4:
      return 23;
    case 5:
      return 21;
    case 6:
      return 22;
    default:
      return 0;
  }
}

// The component glyphs of a composite program, read only inside the program; false when the
// records run past its end.
bool ComponentsOf(const GByteBuffer& program, std::vector<uint16_t>* components) {
  const ComponentRecords records = ReadComponentRecords(program.GetData(), program.GetSize());
  for (const GlyphComponent& component : records.components) components->push_back(component.glyph);
  return records.complete;
}

}  // namespace

void GTTFontFileImp::SelectCmapSubtable(const uint8_t* cmap, uint32_t length, uint32_t encoding, GCmapChoice* out) {
  cmaplookup::SelectSubtable(cmap, length, encoding, out);
}

uint16_t GTTFontFileImp::MapCodeToGlyph(GFontSource source, int32_t vertical, uint32_t code, uint32_t encoding) {
  if (encoding == kGlyphIndexText) {
    uint16_t glyphs = 0;
    if (!GetGlyphCount(source, &glyphs)) return static_cast<uint16_t>(code);
    if (code < glyphs) return static_cast<uint16_t>(code);
  }
  const uint16_t glyph = MapThroughCmap(source, code, encoding);
  return vertical ? VerticalForm(source, glyph) : glyph;
}

uint16_t GTTFontFileImp::MapThroughCmap(GFontSource source, uint32_t code, uint32_t encoding) {
  GByteBuffer* os2Buffer = nullptr;
  GByteBuffer* cmapBuffer = nullptr;
  (void)GetTable(source, GTTTable::kOs2, 1, &os2Buffer);
  BufferPtr os2(os2Buffer);
  if (!os2) return 0;
  (void)GetTable(source, GTTTable::kCmap, 1, &cmapBuffer);
  BufferPtr cmap(cmapBuffer);
  if (!cmap) return 0;
  GCmapChoice choice;
  SelectCmapSubtable(cmap->GetData(), cmap->GetSize(), encoding, &choice);
  if (!choice.found) return 0;

  // An "OS/2" too short to hold the character range counts as one without a range.
  uint32_t first = 0;
  uint32_t last = 0;
  if (os2->GetSize() >= kOs2LastCharIndex + 2) {
    first = ReadBigEndian16(os2->GetData() + kOs2FirstCharIndex) & 0xF000u;
    last = ReadBigEndian16(os2->GetData() + kOs2LastCharIndex);
  }
  GUnicodeConverter* converter = nullptr;
  auto toUnicode = [&](uint32_t value) -> uint32_t {
    if (!converter) converter = GUnicodeConverter::GetInstance();
    return converter ? converter->ToUnicode(value, encoding) : 0;
  };
  if (choice.platform == 3 && choice.encoding == 0) {
    if (first != 0) {
      if (code < 0x100) code |= first;
    } else if (last >= 0x100 && encoding != kUnicodeText) {
      code = toUnicode(code);
    }
  } else if (choice.platform == 3 && choice.encoding == 1) {
    if (encoding != kUnicodeText && encoding != kSymbolText) {
      if (first == 0xF000) {
        if (code < 0x100) code |= 0xF000;
      } else {
        code = toUnicode(code);
      }
    }
  } else if (encoding == kUnicodeText) {
    const uint32_t target = FarEastTextOf(choice.encoding);
    if (target == 0 || code > 0xFFFF) return 0;
    converter = GUnicodeConverter::GetInstance();
    if (!converter) return 0;
    code = converter->FromUnicode(static_cast<char16_t>(code), target);
  }
  return cmaplookup::LookUp(cmap->GetData(), cmap->GetSize(), choice.offset, code);
}

uint16_t GTTFontFileImp::VerticalForm(GFontSource source, uint16_t glyph) {
  GByteBuffer* buffer = nullptr;
  (void)GetTable(source, GTTTable::kMort, 1, &buffer);
  BufferPtr mort(buffer);
  if (mort && mort->GetSize()) return cmaplookup::VerticalFromMort(mort->GetData(), mort->GetSize(), glyph);
  (void)GetTable(source, GTTTable::kGsub, 1, &buffer);
  BufferPtr gsub(buffer);
  if (gsub && gsub->GetSize()) return cmaplookup::VerticalFromGsub(gsub->GetData(), gsub->GetSize(), glyph);
  return glyph;
}

uint32_t GTTFontFileImp::ComponentDepthLimit(GFontSource source) {
  uint16_t depth = 0;
  if (!ReadTable16(source, GTTTable::kMaxp, kMaxpComponentDepth, 1, &depth) || depth > kMaxComponentDepth) {
    return kMaxComponentDepth;
  }
  // A font that claims no nesting still has its composites' own components prepared.
  return depth ? depth : 1;
}

int GTTFontFileImp::PrepareGlyph(const GGlyphPrepareRequest& request) {
  if (IsPrepared(request)) return 1;
  uint16_t ancestors[kMaxComponentDepth + 1];
  // The nesting limit is read from the font only when a composite is met.
  return PrepareGlyphAt(request, ancestors, 0, 0);
}

bool GTTFontFileImp::IsPrepared(const GGlyphPrepareRequest& request) const {
  // Text is prepared again each time a page holding it is written to a page file: a simple
  // glyph whose program (and the outline asked for) the cache already holds needs nothing more,
  // and is answered without a buffer.  Composites take the full walk, which checks their parts.
  const GGlyphCacheNode* node = glyphCache_ ? glyphCache_->Get(request.glyph) : nullptr;
  if (!node) return false;
  const uint32_t size = node->GetGlyphDataSize();
  const uint8_t* program = node->GetGlyphBytes();
  if (size == 0 || !program) return false;
  if (size >= 2 && static_cast<int16_t>(ReadBigEndian16(program)) < 0) return false;
  if (request.component || !request.outline) return true;
  const GGlyphCacheNode* outline = glyphCache_->Get(OutlineKeyOf(request));
  return outline && outline->GetOutlineSize() != 0;
}

uint16_t GTTFontFileImp::OutlineKeyOf(const GGlyphPrepareRequest& request) {
  // Outlines of glyph-indexed and Unicode or East Asian text are kept by glyph, others by code.
  const bool indexed =
      request.encoding == kGlyphIndexText || (request.encoding >= kUnicodeText && request.encoding <= 23);
  return indexed ? request.glyph : request.code;
}

bool GTTFontFileImp::WithinCompositeRule(const GGlyphPrepareRequest& request) {
  const GlyphSource glyphs = [&](uint16_t glyph, std::vector<uint16_t>* components, uint32_t* points) {
    GByteBuffer* buffer = nullptr;
    (void)GetGlyphData(request.source, 1, glyph, &buffer);
    BufferPtr program(buffer);
    if (program && program->GetSize() >= 2 && static_cast<int16_t>(ReadBigEndian16(program->GetData())) < 0) {
      (void)ComponentsOf(*program, components);
    } else if (program) {
      *points = SimpleGlyphPointCount(program->GetData(), program->GetSize());
    }
  };
  return ComponentsNestWithinLimit(request.glyph, glyphs);
}

int GTTFontFileImp::PrepareGlyphAt(const GGlyphPrepareRequest& request, uint16_t* ancestors, uint32_t depth,
                                   uint32_t depthLimit) {
  GByteBuffer* buffer = nullptr;
  (void)GetGlyphData(request.source, 1, request.glyph, &buffer);
  BufferPtr program(buffer);
  if (!program) return 0;
  if (program->GetSize() == 0) return 1;
  if (program->GetSize() >= 2 && static_cast<int16_t>(ReadBigEndian16(program->GetData())) < 0) {
    // A composite: a glyph that contains itself, or nests deeper than the limit, is refused
    // rather than followed without end.
    for (uint32_t i = 0; i < depth; ++i) {
      if (ancestors[i] == request.glyph) return 0;
    }
    if (depthLimit == 0) depthLimit = ComponentDepthLimit(request.source);
    if (depth >= depthLimit) return 0;
    // The composite rule first, on a walk that reads each distinct glyph once: a composite
    // that names the same parts over and over is refused before they are followed, so the walk
    // below reads at most composite_rule::kMostInstances programs.
    if (depth == 0 && !WithinCompositeRule(request)) return 0;
    std::vector<uint16_t> components;
    if (!ComponentsOf(*program, &components)) return 0;
    program.reset();
    ancestors[depth] = request.glyph;
    for (uint16_t component : components) {
      GGlyphPrepareRequest part = request;
      part.glyph = component;
      part.component = 1;
      part.outline = 0;
      if (!PrepareGlyphAt(part, ancestors, depth + 1, depthLimit)) return 0;
    }
  }
  if (request.component || !request.outline) return 1;

  GGlyphOutlineRequest outline;
  outline.source = request.source;
  outline.cache = 1;
  outline.glyph = OutlineKeyOf(request);
  outline.code = request.code;
  outline.fontInfo = request.fontInfo;
  GByteBuffer* cached = nullptr;
  if (GetCachedGlyphOutline(outline.glyph, &cached)) {
    delete cached;
    return 1;
  }
  GByteBuffer* produced = nullptr;
  outline.outline = &produced;
  (void)GetGlyphOutline(outline);
  if (!produced) return 0;
  // The request asks for caching: the glyph cache keeps the outline.
  if (produced->GetSize() && produced->MakeOwned()) {
    CacheGlyph(outline.glyph, nullptr, produced);
  } else {
    delete produced;
  }
  return 1;
}

void GTTFontFileImp::HoldTable(GFontSource source, uint32_t index) {
  if (tableCache_ && tableCache_->IsPresent(index)) return;
  const uint32_t size = GetTableLength(source, TableTagOf(index));
  GByteBuffer* table = nullptr;
  if (size == 0) {
    table = new (std::nothrow) GByteBuffer(nullptr, 0, 1);
  } else if (ReadTable(source, TableTagOf(index), &table, size) != size || !table || table->GetSize() != size ||
             !table->MakeOwned()) {
    delete table;
    return;
  }
  CacheTable(index, table);
}

void GTTFontFileImp::RememberGlyfSummary(GFontSource source) {
  if (glyfLength_.known) return;
  uint32_t size = 0;
  uint32_t checksum = 0;
  if (!SumTable(source, GTTTable::kGlyf, &size, &checksum)) return;
  glyfLength_ = {1, size};
  glyfChecksum_ = {1, checksum};
  NoteChange();
}

void GTTFontFileImp::HoldType42Tables(GFontSource source, int32_t wholeFont) {
  HoldTable(source, GTTTable::kLoca);
  // Held first, "glyf" is summed from the cache rather than read from the font a second time.
  if (wholeFont) HoldTable(source, GTTTable::kGlyf);
  RememberGlyfSummary(source);
  if (!tableCache_ || !tableCache_->IsPresent(GTTTable::kLoca) || !glyfLength_.known) return;
  type42Held_.store(tableCache_->IsPresent(GTTTable::kGlyf) ? kType42WholeFont : kType42Definition,
                    std::memory_order_release);
}

int GTTFontFileImp::Preload(GFontSource source, uint32_t encoding) {
  if (preloaded_) return 1;
  for (uint32_t index : kPreloadedTables) HoldTable(source, index);
  GGlyphPrepareRequest request;
  request.source = source;
  request.encoding = encoding;
  (void)PrepareGlyph(request);
  if (encoding == kShiftJisText) {
    request.code = 0xA5;
    request.glyph = MapCodeToGlyph(source, 0, 0xA5, kShiftJisText);
    (void)PrepareGlyph(request);
  }
  preloaded_ = 1;
  return 1;
}

uint16_t GTTFontFile::MapCodeToGlyph(GFontSource source, int32_t vertical, uint32_t code, uint32_t encoding) {
  if (!file_) return 0;
  file_->Lock();
  const uint16_t glyph = file_->MapCodeToGlyph(source, vertical, code, encoding);
  file_->Unlock();
  return glyph;
}

int GTTFontFile::PrepareGlyph(const GGlyphPrepareRequest& request) {
  if (!file_) return 0;
  file_->Lock();
  const int result = file_->PrepareGlyph(request);
  file_->Unlock();
  return result;
}

void GTTFontFile::HoldType42Tables(GFontSource source, int32_t wholeFont) {
  // Asked at every PostScript text line: once held, the tables stay, and the lines of jobs
  // printing side by side in one font do not queue on its file's lock.
  if (!file_ || file_->HoldsType42Tables(wholeFont)) return;
  file_->Lock();
  file_->HoldType42Tables(source, wholeFont);
  file_->Unlock();
}

int GTTFontFile::Preload(GFontSource source, uint32_t encoding) {
  if (!file_) return 0;
  file_->Lock();
  const int result = file_->Preload(source, encoding);
  file_->Unlock();
  return result;
}
