// Outline fonts sent as Type 1 fonts: each block of 256 codes a font DDLnnnbbb defined once with
// an empty CharStrings, then glyphs added as they are first drawn, built from the font's
// outlines into charstrings and carried in eexec sections of at most 32,000 bytes.  A glyph that
// cannot be built (its outline unreadable, missing where the font has a glyph program, or too big
// for the work buffer) makes the run fail rather than print without it.
#include "engine/fonts/font.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/fonts/ttftfile.h"
#include "engine/postscript/postscript.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/postscript/procset_text.h"
#include "engine/postscript/pslib_procset.h"
#include "engine/postscript/pslib_type1.h"
#include "os/kit/rwbyteorder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlocks = 256;
// Free printer memory a new font needs beyond its Private shell.
constexpr uint32_t kFontOverheadBytes = 768;
// Where the head table holds the units per em.
constexpr uint32_t kHeadUnitsPerEm = 18;

// The glyph a TrueType font draws for a code of the text; the code itself for other fonts.
uint16_t GlyphOfCode(GFont& font, const GTextString& text, uint32_t i) {
  const uint16_t code = text.GetCode(i);
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType || text.GetEncoding() == GEncoding::kGlyphIndex) return code;
  return trueType->MapCodeToGlyph(code, uint32_t(text.GetEncoding()));
}

// The outline units per em: the font's own value, else its head table's; 0 when unknown.
int32_t UnitsPerEm(GFont& font) {
  if (font.GetUserValue() > 0) return font.GetUserValue();
  GTTFont* trueType = DynCast<GTTFont>(&font);
  uint8_t bytes[2] = {0, 0};
  if (!trueType || trueType->ReadTableBytes(GTTTable::kHead, kHeadUnitsPerEm, 0, bytes, 2) != 2) return 0;
  return byteorder::LoadBig16(bytes);
}

// A glyph the printer lacks: its place in the run and its code.
struct PendingGlyph {
  uint32_t index;
  uint16_t code;
};

}  // namespace

int32_t GPostScript::OutlineDownloadKind() const {
  // Bitmap-font mode 8 asks for Type 42 fonts.
  return bitmapFontMode_ == 8 ? kPsType42Font : kPsType1Font;
}

void GPostScript::WriteType1Procedures() {
  if (fontProcedureFlags_[0]) return;
  fontProcedureFlags_[0] = 1;
  const RWCString name = PslibProcSetEntry(kPslibStandardProcSet).name;
  PslibWriteStringObject(*writer_, RWCString("\r\n") + name + RWCString(" begin\r\n"));
  WriteText(kPsType1ProcSetText);
  PslibWriteString(*writer_, "\r\n end\r\n");
}

GStatus GPostScript::DefineType1Font(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block) {
  WriteType1Procedures();
  const int32_t number = FontNumberOfRecord(record.GetName());
  if (IsBlockDefined(number, block)) return kStatusOk;
  // Without the em the outlines cannot be scaled: no font rather than one of the wrong size.
  const int32_t units = UnitsPerEm(font);
  if (units <= 0) return kStatusPsTextUnprintable;
  MarkBlockDefined(number, block);
  const std::string shell = PslibBuildPrivateShell();
  const GStatus status = FreeFontMemory(uint32_t(shell.size()) + kFontOverheadBytes, &record);
  if (status != kStatusOk) return status;
  const std::string define = PslibFormat("\r\n\r\n%d %d %d DefineNewType1Font\r\n", {units, block, number});
  const std::string rename = PslibFormat("/F%03d%03d /DDL%03d%03d t1mF \r\n", {number, block, number, block});
  PslibWriteStringObject(*writer_, RWCString(define));
  PslibWriteEexecHex(*writer_, shell);
  PslibWriteStringObject(*writer_, RWCString(rename));
  // The hex lines and the zeros after them.
  const size_t hexBytes = shell.size() + (shell.size() + 63) / 64 * 2 + 8 * 66 + 13;
  record.AddBytes(uint32_t(define.size() + hexBytes + rename.size()));
  // A new font holds none of the glyphs sent to an earlier one of the same name.
  for (int32_t code = 0; code < kBlocks; ++code) record.RemoveCode(uint32_t(block * kBlocks + code));
  StampRecord(record);
  return kStatusOk;
}

GStatus GPostScript::AddType1Glyphs(GFont& font, GPostScriptDownloadedFontProxy& record, const GTextString& glyphs,
                                    const GTextString& codes) {
  const uint32_t length = std::min(glyphs.GetLength(), codes.GetLength());
  // The glyphs the printer lacks, each once, in the order of their codes and so block by block.
  std::vector<PendingGlyph> pending;
  for (uint32_t i = 0; i < length; ++i) {
    if (!record.ContainsCode(codes.GetCode(i))) pending.push_back({i, codes.GetCode(i)});
  }
  if (pending.empty()) return kStatusOk;
  std::stable_sort(pending.begin(), pending.end(),
                   [](const PendingGlyph& a, const PendingGlyph& b) { return a.code < b.code; });
  pending.erase(std::unique(pending.begin(), pending.end(),
                            [](const PendingGlyph& a, const PendingGlyph& b) { return a.code == b.code; }),
                pending.end());
  GStatus status = kStatusOk;
  if (uint32_t(record.GetGlyphCount()) + pending.size() > record.GetCapacity()) status = record.Release();
  if (status != kStatusOk) return status;

  GTTFont* trueType = DynCast<GTTFont>(&font);
  const int32_t number = FontNumberOfRecord(record.GetName());
  std::string section;
  size_t inSection = 0;
  uint32_t written = 0;
  auto flush = [&]() {
    if (inSection == 0) return;
    PslibWriteEexecSection(*writer_, section);
    written += uint32_t(section.size());
    section.clear();
    inSection = 0;
  };
  int32_t block = -1;
  std::vector<uint8_t> charstring;
  for (const PendingGlyph& glyph : pending) {
    if ((glyph.code >> 8) != block) {
      flush();
      block = glyph.code >> 8;
      status = DefineType1Font(font, record, block);
      if (status != kStatusOk) break;
    }
    const uint16_t glyphIndex = GlyphOfCode(font, glyphs, glyph.index);
    const std::vector<uint8_t> outline = GetGlyphOutline(font, glyphIndex, glyph.code, glyphs.GetEncoding());
    uint16_t advance = 0;
    int16_t bearing = 0;
    const int32_t width = trueType && trueType->GetHorizontalMetrics(glyphIndex, &advance, &bearing) ? advance : -1;
    const PslibOutlineResult built = PslibBuildCharstring(outline.data(), outline.size(), width, charstring);
    if (built == PslibOutlineResult::kNoOutline) {
      // A glyph without ink (the space) needs nothing: the run's advances move past it.  One
      // with a glyph program but no outline would print as nothing.
      if (!trueType || !CopyGlyphData(font, glyphIndex).empty()) {
        status = kStatusPsTextUnprintable;
        break;
      }
      record.AddCode(glyph.code);
      continue;
    }
    if (built != PslibOutlineResult::kBuilt) {
      status = kStatusPsTextUnprintable;
      break;
    }
    const std::string entry = PslibCharstringEntry(uint8_t(glyph.code & 0xFF), charstring);
    if (entry.size() > kPslibGlyphWorkBytes) {
      status = kStatusPsTextUnprintable;
      break;
    }
    if (inSection > 0 && section.size() + entry.size() + sizeof kPslibSectionTail - 1 > kPslibSectionMaxBytes) flush();
    if (inSection == 0) {
      section.assign(reinterpret_cast<const char*>(kPslibLeadBytes), 4);
      section += PslibFormat("/DDL%03d%03d findfont dup /Private get begin /CharStrings get begin ", {number, block});
    }
    section += entry;
    ++inSection;
    record.AddCode(glyph.code);
    record.AddGlyphs(1);
    if (section.size() > kPslibSectionFlushBytes) flush();
  }
  // The glyphs gathered before a failure still go: they are marked sent.
  flush();
  record.AddBytes(written);
  return status;
}
