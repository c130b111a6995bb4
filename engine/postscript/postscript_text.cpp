// PostScript text: a run's font found on the printer (a resident font re-encoded through a
// glyph-name array) or downloaded as Type 3 glyph images, selected with the procset's DF and
// shown with SH, XS, YS or XYS.  Downloaded fonts are cut into blocks of 256 codes, each a
// PostScript font of its own, so a run whose codes lie in several blocks is shown in one pass
// a block, its advances summed so that every character lands in place.
#include "engine/devices/pdl_device.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/glyph_rows.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/text_graphic.h"
#include "engine/postscript/postscript.h"
#include "engine/postscript/postscript_char_code_map.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/postscript/pslib_graphics.h"
#include "engine/postscript/pslib_procset.h"
#include "engine/services/unicode.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// A synthetic italic leans by this share of the size.
constexpr float kItalicShear = 0.31623f;
// A pseudo-bold run is shown again offset by this share of the height.
constexpr float kPseudoBoldShare = 0.03f;
constexpr uint16_t kBoldWeight = 600;
constexpr int32_t kBlocks = 256;
// The use stamp the cache never evicts.
constexpr uint32_t kNeverEvicted = 0xFFFFFFFF;
const char kTextPaint[] = "BRUSH_TYPE psisfill pop\r\n";

bool IsSymbolFontSet(int32_t encoding) { return encoding >= 53 && encoding <= 55; }

// The resident font's name as the procset selects it: its select string, else the first name of
// its list.
std::string ResidentName(const GDeviceFontDescription& description) {
  if (description.GetSelectString().length() != 0) return description.GetSelectString().std();
  const std::string& names = description.GetName().std();
  return names.substr(0, names.find(','));
}

// The glyph a font draws for the code of a text: the code itself, or for a TrueType font the
// glyph index its code maps to.
uint16_t GlyphOf(GFont& font, const GTextString& text, uint32_t i) {
  const uint16_t code = text.GetCode(i);
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType || text.GetEncoding() == GEncoding::kGlyphIndex) return code;
  return trueType->MapCodeToGlyph(code, uint32_t(text.GetEncoding()));
}

}  // namespace

size_t GPostScript::AppendGlyphRows(std::string& text, const GByteBuffer& image, uint32_t size,
                                    const GGlyphBitmapPlacement& placement, int32_t width) {
  const size_t rowBytes = size_t(placement.rowBits + 31) / 32 * 4;
  const size_t sentBytes = size_t(width + 7) / 8;
  const size_t held = std::min<size_t>(size, image.GetSize());
  std::string row(2 * sentBytes, '0');
  size_t written = 0;
  for (int32_t r = 0; r < placement.rows; ++r) {
    const size_t at = size_t(r) * rowBytes;
    // Rows the image does not wholly hold are blank.
    if (at + sentBytes <= held) {
      PsEncodeHex(image.GetData() + at, sentBytes, reinterpret_cast<uint8_t*>(&row[0]));
    } else {
      std::fill(row.begin(), row.end(), '0');
    }
    text += row;
    text += "\r\n";
    written += row.size() + 2;
  }
  return written;
}

int32_t GPostScript::GlyphImageWidth(const GByteBuffer* image, uint32_t size, const GGlyphBitmapPlacement& placement) {
  if (!image || !image->GetData() || size == 0 || placement.rows <= 0 || placement.rowBits <= 0) return 0;
  if (placement.width > 0) return std::min<int32_t>(placement.width, placement.rowBits);
  const uint32_t held = std::min<uint32_t>(size, image->GetSize());
  return glyph_rows::SendWidth(image->GetData(), held, placement.rowBits, placement.rows, 0);
}

void GPostScript::StampRecord(GPostScriptDownloadedFontProxy& record) {
  record.SetUseStamp(uint32_t(GetUseCounter()));
  SetUseCounter(int32_t(uint32_t(GetUseCounter()) + 1));
}

GStatus GPostScript::FreeFontMemory(uint32_t bytes, GPostScriptDownloadedFontProxy* keep) {
  GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache();
  const uint32_t stamp = keep ? keep->GetUseStamp() : 0;
  if (keep) keep->SetUseStamp(kNeverEvicted);
  GStatus status = kStatusOk;
  while (cache && GetPrinterMemory().GetAvailable() < bytes) {
    uint32_t freed = 0;
    status = cache->EvictOne(freed);
    if (status != kStatusOk || freed == 0) break;
  }
  if (keep) keep->SetUseStamp(stamp);
  return status;
}

bool GPostScript::UsesAlternateFonts(uint32_t appFlags) { return (appFlags & kPsAppFlagAlternateFonts) != 0; }

bool GPostScript::SendsAsOutline(const GFont& font, bool alternateFonts) {
  return (font.GetFontKind() & kOutlineKindBit) && !alternateFonts;
}

// Resident fonts draw no images, and a download is an outline font or Type 3 glyph images
// (CreateDownloadRecord, DrawLackingResident): the same choice, under the flags the device's
// document start will carry.
bool GPostScript::MayDrawGlyphImages(const GFont& font, const GPdlDevice& device) const {
  return !SendsAsOutline(font, UsesAlternateFonts(device.GetAppFlags()));
}

GPostScriptDownloadedFontProxy* GPostScript::CreateDownloadRecord(GFont* font, int32_t encoding, int32_t) {
  if (!font) return nullptr;
  const int16_t kindBits = font->GetFontKind();
  int32_t kind = 0;
  if (SendsAsOutline(*font, alternateFontMode_)) {
    kind = OutlineDownloadKind();
  } else if (kindBits & (kBitmapKindBit | kOutlineKindBit)) {
    kind = kPsType3Font;
  }
  // Outline kinds the generator cannot send go as glyph images when the font has them.
  if (kind != kPsType3Font && kind != kPsType1Font && kind != kPsType42Font) return nullptr;
  GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache();
  auto* proxy = new GPostScriptDownloadedFontProxy(this);
  if (!textStateFlag_) {
    (void)proxy->ResetIds();
    textStateFlag_ = 1;
  }
  // The font's own number names its fonts on the printer, as the device's face-name answer
  // does; a number another font of the job already uses is replaced by a free one.
  int32_t number = font->GetFontNumber();
  if (cache && cache->UsesFontNumber(number)) {
    number = cache->HighestFontNumber() + 1;
    (void)font->SetFontNumber(uint16_t(number));
  }
  proxy->SetKind(kind);
  proxy->SetName(RWCString(std::to_string(number) + (kind == kPsType3Font ? "BM" : "TT")) + font->GetFaceName());
  proxy->SetEncoding(encoding);
  font->SetDownloadRecord(proxy);
  // A font without an implementation destroys what it is given at once.
  if (font->GetDownloadRecord() != proxy) return nullptr;
  if (cache) cache->Add(font->GetInfo(), font->GetInstanceSpec(), proxy->Clone());
  (void)AllocateBlockTable();
  return proxy;
}

GPostScriptDownloadedFontProxy* GPostScript::FindFontRecord(GFont* font, int32_t textEncoding) {
  if (GFontDownloadRecord* attached = font->GetDownloadRecord()) {
    auto* proxy = dynamic_cast<GPostScriptDownloadedFontProxy*>(attached);
    if (proxy && proxy->IsValid()) return proxy;
    // Stale (its cache went) or not a PostScript record: the font gets a new one below.
    delete font->TakeDownloadRecord();
  }
  if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) {
    cache->SetOutlineKind(alternateFontMode_ ? kPsType3Font : OutlineDownloadKind());
    if (auto* cached = dynamic_cast<GPostScriptDownloadedFontProxy*>(cache->Find(font))) return cached;
  }
  if (textEncoding != GEncoding::kGlyphIndex) {
    if (GPostScriptDownloadedFontProxy* resident = FindResidentFont(font)) return resident;
  }
  GPostScriptDownloadedFontProxy* made = CreateDownloadRecord(font, DownloadKind(textEncoding), textEncoding);
  if (!made) return nullptr;
  made->SetFlags16(uint16_t(font->GetUserValue()));
  font->SetUserValue(int16_t(made->GetFlags16()));
  return made;
}

GStatus GPostScript::DrawTextString(GTextStringGraphic* command) {
  if (!command || !command->GetFont() || !command->GetText()) return TakeOutputStatus();
  GFont& font = *command->GetFont();
  SelectCoordinateSpace(kPsSpaceDriver);
  if (!IsBuildingPath()) PslibNewPath(*writer_);
  GPostScriptDownloadedFontProxy* record = FindFontRecord(&font, command->GetText()->GetEncoding());
  if (!record) return Answer(kStatusPsTextUnprintable);
  GStatus status = kStatusOk;
  switch (record->GetKind()) {
    case kPsResidentFont:
      status = DrawResidentText(font, *record, *command);
      // Characters the printer's font lacks: the font is downloaded for this text, as if no
      // resident font stood for it.
      if (status == kStatusPsTextUnprintable) status = DrawLackingResident(font, *command);
      break;
    case kPsType3Font:
    case kPsType1Font:
    case kPsType42Font:
      status = DrawDownloadedText(font, *record, *command);
      break;
    default:
      status = kStatusPsTextUnprintable;
      break;
  }
  return Answer(status);
}

GStatus GPostScript::DrawLackingResident(GFont& font, const GTextStringGraphic& command) {
  const int32_t textEncoding = command.GetText()->GetEncoding();
  if (!(font.GetFontKind() & (kBitmapKindBit | kOutlineKindBit))) return kStatusPsTextUnprintable;
  // The resident record goes back on the font afterwards: the text it can show stays resident.
  std::unique_ptr<GFontDownloadRecord> resident(font.TakeDownloadRecord());
  GPostScriptDownloadedFontProxy* record = nullptr;
  if (GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache()) {
    const int32_t kind = alternateFontMode_ ? kPsType3Font : OutlineDownloadKind();
    record = dynamic_cast<GPostScriptDownloadedFontProxy*>(cache->FindKind(&font, kind));
  }
  if (!record) {
    record = CreateDownloadRecord(&font, DownloadKind(textEncoding), textEncoding);
    if (record) {
      record->SetFlags16(uint16_t(font.GetUserValue()));
      font.SetUserValue(int16_t(record->GetFlags16()));
    }
  }
  GStatus status = kStatusPsTextUnprintable;
  if (record && record->GetKind() != kPsResidentFont) status = DrawDownloadedText(font, *record, command);
  font.SetDownloadRecord(resident.release());
  return status;
}

GStatus GPostScript::DrawResidentText(GFont& font, GPostScriptDownloadedFontProxy& record,
                                      const GTextStringGraphic& command) {
  const GDeviceFontDescription* resident = record.GetDeviceFont();
  const GTextString& text = *command.GetText();
  if (!resident) return kStatusPsTextUnprintable;
  int32_t encoding = text.GetEncoding();
  if (encoding == GEncoding::kSymbol && IsSymbolFontSet(resident->GetSymbolSet())) encoding = resident->GetSymbolSet();
  std::unique_ptr<GTextString> singleByte;
  // Unicode text is made single-byte even when its codes fit in bytes: its codes 128 to 159
  // are not those of any code page.
  if (text.GetKind() != GTextString::kByteCodes || encoding == GEncoding::kUnicode) {
    singleByte = MakeSingleByteText(text, encoding, resident->GetSymbolSets());
    if (!singleByte) return kStatusPsTextUnprintable;
    encoding = singleByte->GetEncoding();
  }
  if (encoding != textStateValue_) {
    SendMapping(encoding);
    textStateValue_ = encoding;
  }
  return ShowText(font, kPsResidentFont, record, encoding, singleByte ? *singleByte : text, command.GetStartPoint(),
                  command.GetEscapements());
}

GStatus GPostScript::DrawDownloadedText(GFont& font, GPostScriptDownloadedFontProxy& record,
                                        const GTextStringGraphic& command) {
  const GTextString& text = *command.GetText();
  std::unique_ptr<GTextString> converted;
  if (record.GetEncoding() != text.GetEncoding()) {
    converted.reset(new GTextString(text, record.GetEncoding(), GetCharCodeMap()));
    // A code the map found no place for cannot be shown.
    for (uint32_t i = 0; i < text.GetLength(); ++i) {
      if (text.GetKind() == GTextString::kWordCodes && record.GetEncoding() == GEncoding::kDownloadedFont &&
          text.GetCode(i) >= GCharCodeMap::kFirstFreeCode && converted->GetCode(i) == GPostScriptCharCodeMap::kNoCode) {
        return kStatusPsTextUnprintable;
      }
    }
  }
  const GTextString& codes = converted ? *converted : text;
  GStatus status = kStatusOk;
  switch (record.GetKind()) {
    case kPsType3Font:
      status = AddType3Glyphs(font, record, text, codes, command.GetEscapements());
      break;
    case kPsType1Font:
      status = AddType1Glyphs(font, record, text, codes);
      break;
    default:
      status = AddType42Glyphs(font, record, text, codes);
      break;
  }
  if (status == kStatusOk) {
    status = ShowText(font, record.GetKind(), record, record.GetEncoding(), codes, command.GetStartPoint(),
                      command.GetEscapements());
  }
  StampRecord(record);
  return status;
}

void GPostScript::SendMapping(int32_t encoding) {
  GPostScriptDownloadedFontCache* cache = GetDownloadedFontCache();
  const int32_t mapping = MappingOfEncoding(encoding);
  if (!cache || cache->Contains(mapping)) return;
  cache->Insert(mapping);
  if (applicationMode_) return;
  PslibWriteString(*writer_, "\r\n");
  WriteText(fontProcedures_->mappings[mapping]);
}

std::unique_ptr<GTextString> GPostScript::MakeSingleByteText(const GTextString& text, int32_t encoding,
                                                             const std::vector<int32_t>& symbolSets) {
  const uint32_t length = text.GetLength();
  auto make = [length](int32_t target, auto code) -> std::unique_ptr<GTextString> {
    GValueBuffer* buffer = GValueBuffer::CreateOwned(length, 1);
    if (!buffer) return nullptr;
    for (uint32_t i = 0; i < length; ++i) buffer->Bytes()[i] = code(i);
    return std::unique_ptr<GTextString>(new GTextString(buffer, uint16_t(length), GTextString::kByteCodes, target));
  };
  if (encoding == GEncoding::kSymbol || IsSymbolFontSet(encoding)) {
    return make(encoding, [&text](uint32_t i) { return uint8_t(text.GetCode(i) & 0xFF); });
  }
  if (encoding != GEncoding::kUnicode || symbolSets.empty()) return nullptr;
  GUnicodeConverter* converter = GUnicodeConverter::GetInstance();
  if (!converter) return nullptr;
  // From the encoding selected last, once round the list.
  const size_t count = symbolSets.size();
  const auto current = std::find(symbolSets.begin(), symbolSets.end(), textStateValue_);
  const size_t first = current == symbolSets.end() ? 0 : size_t(current - symbolSets.begin());
  std::vector<uint8_t> bytes(length);
  for (size_t k = 0; k < count; ++k) {
    const int32_t candidate = symbolSets[(first + k) % count];
    if (!IsReencodable(candidate)) continue;
    bool all = true;
    for (uint32_t i = 0; all && i < length; ++i) {
      const uint16_t code = text.GetCode(i);
      const uint32_t byte = code < 128 ? code : converter->FromUnicode(char16_t(code), uint32_t(candidate));
      all = code < 128 || (byte >= 128 && byte <= 255);
      bytes[i] = uint8_t(byte);
    }
    if (all) return make(candidate, [&bytes](uint32_t i) { return bytes[i]; });
  }
  return nullptr;
}

GStatus GPostScript::SelectFont(GFont& font, int32_t textEncoding, int32_t kind, int32_t block,
                                const GPostScriptDownloadedFontProxy& record) {
  std::string name;
  if (kind == kPsResidentFont) {
    const GDeviceFontDescription* resident = record.GetDeviceFont();
    if (!resident) return kStatusPsTextUnprintable;
    // The font list's name is text from outside the driver (a user's font list): it goes out
    // as a string whatever bytes it holds.
    name = PslibStringLiteral(ResidentName(*resident) + PslibFormat("%03d", {MappingOfEncoding(textEncoding)}));
  } else {
    name = PslibFormat("/F%03d%03d", {FontNumberOfRecord(record.GetName()), block});
  }
  const GReal tiny(0.01f);
  GReal size = GReal(float(font.GetHeight()));
  if (!(size > GReal(0.0f))) size = tiny;
  GReal scaleX(1.0f);
  GReal scaleY(1.0f);
  GReal shear(0.0f);
  GReal angle(0.0f);
  if (kind != kPsType3Font) {
    scaleX = font.GetScaleX() == GReal(0.0f) ? tiny : font.GetScaleX();
    scaleY = font.GetScaleY() == GReal(0.0f) ? tiny : font.GetScaleY();
    angle = font.GetEscapement().GetDegrees();
    if (kind == kPsType1Font && (font.GetRenderFlags() == GFontInstanceSpec::kResidentFont)) angle = GReal(0.0f);
    if (!font.IsItalic() && font.GetSpecItalic() && !(font.GetRenderFlags() & GFontInstanceSpec::kSelectionHint)) {
      shear = GReal(kItalicShear);
    }
  }
  PslibWriter& writer = *writer_;
  PslibWriteString(writer, "[ ");
  PslibWriteRealNumber(writer, size * scaleX);
  PslibWriteRealNumber(writer, GReal(0.0f));
  PslibWriteRealNumber(writer, shear * size * scaleX);
  PslibWriteRealNumber(writer, GReal(0.0f) - size * scaleY);
  PslibWriteString(writer, " 0 0 ] ");
  PslibWriteRealNumber(writer, GReal(0.0f) - angle);
  PslibWriteStringObject(writer, RWCString(" " + name + " DF "));
  currentFontName_ = RWCString(name);
  currentFontState_[0] = size;
  currentFontState_[1] = scaleX;
  currentFontState_[2] = scaleY;
  currentFontState_[3] = shear;
  currentFontState_[4] = angle;
  currentFontSizes_[0] = int16_t(kind);
  currentFontSizes_[1] = int16_t(block);
  return kStatusOk;
}

GStatus GPostScript::ShowText(GFont& font, int32_t kind, const GPostScriptDownloadedFontProxy& record,
                              int32_t textEncoding, const GTextString& text, GPoint16 start,
                              const GTextEscapements* advances) {
  const uint32_t length = text.GetLength();
  if (length == 0) return kStatusOk;
  uint16_t bold = 0;
  if ((kind == kPsType1Font || kind == kPsType42Font) && font.GetWeight() < font.GetSpecWeight() &&
      font.GetSpecWeight() >= kBoldWeight) {
    bold = uint16_t(std::max(0.0f, float(font.GetHeight()) * kPseudoBoldShare));
  }
  PslibWriter& writer = *writer_;
  PslibWriteString(writer, kTextPaint);
  // The advances of every character; which directions the text moves in.
  std::vector<int32_t> dx(length), dy(length);
  bool anyX = false;
  bool anyY = false;
  for (uint32_t i = 0; i < length; ++i) {
    dx[i] = advances ? advances->GetXAdvance(i) : 0;
    dy[i] = advances ? advances->GetYAdvance(i) : 0;
    anyX = anyX || dx[i] != 0;
    anyY = anyY || dy[i] != 0;
  }
  if (!anyX && !anyY) anyX = advances != nullptr;
  auto clamp16 = [](int64_t v) {
    return int16_t(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
  };
  auto show = [&](int32_t block, const std::vector<uint32_t>& members) {
    std::vector<uint8_t> codes;
    std::vector<int16_t> xs, ys;
    for (size_t k = 0; k < members.size(); ++k) {
      const uint32_t from = members[k];
      // Up to the next character of the pass: the ones between belong to other blocks.
      const uint32_t to = k + 1 < members.size() ? members[k + 1] : from + 1;
      int64_t sumX = 0, sumY = 0;
      for (uint32_t j = from; j < to; ++j) {
        sumX += dx[j];
        sumY += dy[j];
      }
      codes.push_back(uint8_t(text.GetCode(from) & 0xFF));
      xs.push_back(clamp16(sumX));
      ys.push_back(clamp16(sumY));
    }
    const GStatus selected = SelectFont(font, textEncoding, kind, block, record);
    if (selected != kStatusOk) return selected;
    PslibWriteHexString(writer, codes.data(), int32_t(codes.size()), anyX ? xs.data() : nullptr,
                        anyY ? ys.data() : nullptr, bold);
    return kStatusOk;
  };
  // One pass a block, in the order the blocks first appear; each starts at its first character.
  std::vector<std::vector<uint32_t>> passes;
  std::vector<int32_t> passOfBlock(kBlocks, -1);
  const bool wide = text.GetKind() == GTextString::kWordCodes && kind != kPsResidentFont;
  for (uint32_t i = 0; i < length; ++i) {
    const int32_t block = wide ? text.GetCode(i) >> 8 : 0;
    if (passOfBlock[size_t(block)] < 0) {
      passOfBlock[size_t(block)] = int32_t(passes.size());
      passes.emplace_back();
    }
    passes[size_t(passOfBlock[size_t(block)])].push_back(i);
  }
  // Where each character starts: the start point moved by the advances before it.
  std::vector<int64_t> xAt(length), yAt(length);
  int64_t x = start.x;
  int64_t y = start.y;
  for (uint32_t i = 0; i < length; ++i) {
    xAt[i] = x;
    yAt[i] = y;
    x += dx[i];
    y += dy[i];
  }
  for (const std::vector<uint32_t>& members : passes) {
    const uint32_t first = members.front();
    PslibMoveOrLine(writer, clamp16(xAt[first]), clamp16(yAt[first]));
    const GStatus status = show(wide ? text.GetCode(first) >> 8 : 0, members);
    if (status != kStatusOk) return status;
  }
  currentX_ = start.x;
  currentY_ = start.y;
  return kStatusOk;
}

void GPostScript::WriteType3Procedures() {
  if (fontProcedureFlags_[1]) return;
  fontProcedureFlags_[1] = 1;
  const RWCString name = PslibProcSetEntry(kPslibStandardProcSet).name;
  PslibWriteStringObject(*writer_, RWCString("\r\n") + name + RWCString(" begin\r\n"));
  WriteText(fontProcedures_->type3);
  PslibWriteString(*writer_, "\r\n end\r\n");
}

void GPostScript::DefineType3Font(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block) {
  WriteType3Procedures();
  const int32_t number = FontNumberOfRecord(record.GetName());
  if (IsBlockDefined(number, block)) return;
  MarkBlockDefined(number, block);
  // The glyph procedures divide by the size: a font without height is drawn a pixel high.
  const int32_t height = std::max<int32_t>(font.GetHeight(), 1);
  const std::string text = PslibFormat("%d %d %d %d DefineNewFont /F%03d%03d /DDL%03d%03d t3mF \r\n\r\n",
                                       {number, block, height, height, number, block, number, block});
  PslibWriteStringObject(*writer_, RWCString(text));
  record.AddBytes(uint32_t(text.size()));
  // A new font holds none of the glyphs sent to an earlier one of the same name.
  for (int32_t code = 0; code < kBlocks; ++code) record.RemoveCode(uint32_t(block * kBlocks + code));
  StampRecord(record);
}

GStatus GPostScript::AddType3Glyphs(GFont& font, GPostScriptDownloadedFontProxy& record, const GTextString& glyphs,
                                    const GTextString& codes, const GTextEscapements* advances) {
  // Glyph images come from a bitmap font only: another font would send blank glyphs.
  GBitmapFont* bitmapFont = DynCast<GBitmapFont>(&font);
  if (!bitmapFont) return kStatusPsTextUnprintable;
  const uint32_t length = std::min(glyphs.GetLength(), codes.GetLength());
  uint32_t missing = 0;
  for (uint32_t i = 0; i < length; ++i) missing += record.ContainsCode(codes.GetCode(i)) ? 0 : 1;
  if (missing == 0) return kStatusOk;
  GStatus status = kStatusOk;
  if (uint32_t(record.GetGlyphCount()) + missing > record.GetCapacity()) status = record.Release();
  const int64_t height = std::max<int64_t>(font.GetHeight(), 0);
  const int64_t need = height * (height / 8) * int64_t(missing);
  if (status == kStatusOk) status = FreeFontMemory(uint32_t(std::min<int64_t>(need, UINT32_MAX)), &record);
  if (status != kStatusOk) return status;
  const int32_t number = FontNumberOfRecord(record.GetName());
  std::vector<bool> definedHere(kBlocks, false);
  uint32_t total = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = codes.GetCode(i);
    const int32_t block = code >> 8;
    // Once a call: a block that counts as never defined would otherwise start afresh for
    // every glyph and lose the ones before.
    if (!definedHere[size_t(block)]) {
      definedHere[size_t(block)] = true;
      DefineType3Font(font, record, block);
    }
    if (record.ContainsCode(code)) continue;
    record.AddCode(code);
    record.AddGlyphs(1);
    GGlyphBitmapPlacement placement;
    GByteBuffer* buffer = nullptr;
    const uint32_t size = bitmapFont ? bitmapFont->GetGlyphBitmap(GlyphOf(font, glyphs, i), 1, &placement, &buffer) : 0;
    std::unique_ptr<GByteBuffer> image(buffer);
    const int32_t width = GlyphImageWidth(image.get(), size, placement);
    const int32_t advance = advances ? advances->GetXAdvance(i) : width;
    const bool drawn = width > 0;
    std::string text =
        PslibFormat("[%d %d %d 0 %d %d %d %d %d] AddImg", {number, code & 0xFF, advance, placement.x, -placement.y,
                                                           drawn ? width : 0, drawn ? placement.rows : 0, block});
    if (!drawn) {
      text += " \r\n\r\n";
    } else {
      text += "\r\n";
      AppendGlyphRows(text, *image, size, placement, width);
      text += "\r\n";
    }
    PslibWriteStringObject(*writer_, RWCString(text));
    total += uint32_t(text.size());
  }
  record.AddBytes(total);
  return kStatusOk;
}
