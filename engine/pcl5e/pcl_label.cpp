// GL/2 label text: characters of rotated text and characters the clip cuts, which the printer
// can turn and clip as labels but not as PCL characters, and the fallback for fonts whose
// simulated style or codes the PCL soft fonts cannot carry: every glyph a bitmap character of
// an 8-bit sub-font, printed one by one.
#include "engine/core/byte_buffer.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl5e_downloaded_font_cache.h"
#include "engine/pcl5e/soft_font_code_map.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace {

// The label terminator.
constexpr uint8_t kEndOfText = 3;
// Codes up to the terminator would end their label before it prints.
constexpr uint16_t kLastLabelControl = 3;
// Bitmap characters are drawn upright whatever the label direction.
const char kUprightDirection[] = "DI1,0";
// Label origin 21: the character cell's left baseline point.
const char kLabelOrigin[] = "LO21";
// A sub-font's header: symbol set 9U (9 x 32 + 21) and typeface 254.
constexpr uint16_t kSubFontSymbolSet = 309;
constexpr uint8_t kSubFontTypeface = 254;
constexpr size_t kSymbolSetOffset = 14;
constexpr size_t kTypefaceOffset = 25;
// The printer memory a sub-font header frees first and what it is charged with besides its
// bytes, in bytes on top of the overhead's kilobytes.
constexpr uint32_t kSubFontHeaderReserve = 1682;
constexpr uint32_t kSubFontHeaderCharge = 1674;
constexpr uint32_t kKilobyte = 1024;
// The symbol-set value sub-fonts are selected with.
constexpr uint16_t kSubFontSelectSymbolSet = 2;

void SendBytes(GPclWriter& writer, const char* bytes) {
  writer.Raw(reinterpret_cast<const uint8_t*>(bytes), int32_t(std::char_traits<char>::length(bytes)));
}

void SendByte(GPclWriter& writer, uint8_t byte) { writer.Raw(&byte, 1); }

}  // namespace

void GPcl5e::DrawRotatedLabel(uint16_t code, bool wideCodes, int32_t x, int32_t y) {
  if (!wideCodes && code <= kLastLabelControl) return;
  EnterGL2(kGL2DrawingMask);
  SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
  // GL/2 positions are the device's: the frame is anchored at the printable area's corner.
  writer_.Template("PU%fA%A0,%fB%A0", {x, y});
  if (wideCodes && code > 255) {
    writer_.Template("LM1");
    writer_.Template("LB");
    writer_.BigEndian16(code);
    writer_.Byte(0);
    writer_.Byte(kEndOfText);
    writer_.Template("LM");
    return;
  }
  writer_.Template("LB");
  if (code > kLastLabelControl) SendByte(writer_, uint8_t(code));
  SendByte(writer_, kEndOfText);
}

void GPcl5e::DrawClippedLabel(GPcl5eDownloadedFontProxy& record, const GFont& font, int32_t encoding, uint16_t code,
                              bool wideCodes, int32_t x, int32_t y, bool* directionReset) {
  // An 8-bit code up to the terminator would end its label at once; it is left out as the
  // rotated labels leave it out.
  if (!wideCodes && code <= kLastLabelControl) return;
  characters_.Flush(writer_);
  EnterGL2(kGL2DrawingMask);
  const int32_t kind = record.GetKind();
  if (kind == GDownloadedFont::kBitmapSoftFont && labelAngle_ != GReal(0.0f) && !*directionReset) {
    SendBytes(writer_, kUprightDirection);
    labelAngle_ = GReal(0.0f);
    *directionReset = true;
  }
  SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
  SendBytes(writer_, kLabelOrigin);
  if (kind == GDownloadedFont::kDeviceFont) {
    if (const GDeviceFontDescription* description = record.GetDeviceFont()) {
      SelectDeviceFontForLabels(font, *description, DeviceSymbolSet(*description, font, &encoding));
    }
    EnterGL2(0);
  } else {
    writer_.Template("FI%fA%A0", {selectedFontId_});
    if (kind == GDownloadedFont::kTrueTypeSoftFont) {
      writer_.Template("SD4,%f25 2/A+25/i25*100/%F2", {HeightInCentipoints(font.GetHeight())});
      writer_.Template("SS");
    }
  }
  // GL/2 positions are the device's: the frame is anchored at the printable area's corner.
  writer_.Template("PU%fA%A0,%fB%A0", {x, y});
  if (!wideCodes) {
    writer_.Template("LB");
    const uint8_t bytes[] = {uint8_t(code), kEndOfText};
    writer_.Raw(bytes, 2);
    return;
  }
  if (code < 256) {
    writer_.Template("LM0");
    writer_.Template("LB");
    if (code > kLastLabelControl) SendByte(writer_, uint8_t(code));
    SendByte(writer_, kEndOfText);
    return;
  }
  writer_.Template("LM1");
  writer_.Template("LB");
  writer_.BigEndian16(code);
  writer_.Byte(0);
  writer_.Byte(kEndOfText);
  writer_.Template("LM0");
}

std::vector<uint8_t> GPcl5e::BuildSubFontHeader(const GFontInfo& info, int32_t fontId) {
  std::vector<uint8_t> header = BuildBitmapHeader(info, fontId, 0);
  byteorder::StoreBig16(&header[kSymbolSetOffset], kSubFontSymbolSet);
  header[kTypefaceOffset] = kSubFontTypeface;
  return header;
}

GStatus GPcl5e::DownloadSubFontHeader(GFont* font, GPcl5eDownloadedFontProxy& record, int32_t subFontId) {
  const GRealPoint scale = GetPageScale();
  GScaledFont scaled(font, scale.GetX(), scale.GetY());
  const uint32_t overhead = uint32_t(GetPrinterMemory().GetOverheadKB()) * kKilobyte;
  GStatus status = FreeFontMemory(overhead + kSubFontHeaderReserve);
  if (status != kStatusOk) return status;
  GFontInfo info;
  scaled.GetInfo(info);
  const std::vector<uint8_t> header = BuildSubFontHeader(info, subFontId);
  LeaveGL2(0);
  writer_.Template("#1B*c%fA%A0D", {subFontId});
  writer_.Template("#1B)s%fA%A0W", {int32_t(header.size())});
  writer_.Raw(header.data(), int32_t(header.size()));
  // The reserve made free and the charge differ by 8 bytes less the header's 68.
  record.AddBytes(uint32_t(header.size()));
  record.AddBytes(overhead + kSubFontHeaderCharge);
  StampRecord(record);
  return kStatusOk;
}

void GPcl5e::DownloadSubFontGlyph(GScaledFont& font, GPcl5eDownloadedFontProxy& record, uint16_t glyph, uint16_t code,
                                  int32_t subFontId) {
  LeaveGL2(0);
  writer_.Template("#1B*c%fA%A0D", {subFontId});
  record.AddGlyphs(1);
  // A glyph without an image is counted but not sent: its character prints nothing.
  const uint32_t sent = SendGlyphImage(font, glyph, uint8_t(code));
  if (sent != 0) record.AddCode(code);
  record.AddBytes(sent);
}

void GPcl5e::SelectSubFont(const GScaledFont& font, int32_t subFontId) {
  UpdateSoftFontState(subFontId, GReal(float(font.GetHeight())), kSubFontSelectSymbolSet, currentDirection_);
  SelectFontById(subFontId);
}

void GPcl5e::PrintSubFontChar(uint8_t byte) {
  if (byte < 32) writer_.Command("&p", 1, 'X');
  SendByte(writer_, byte);
}

GStatus GPcl5e::DrawTextWithSubFonts(GTextStringGraphic* command) {
  GFont* font = command->GetFont();
  const GTextString& text = *command->GetText();
  const GTextEscapements& escapements = *command->GetEscapements();
  GSoftFontCodeMap* map = GetSoftFontCodeMap();
  if (map) map->SetMode(HasCapability(capabilities::pcl5e::kWideSoftFonts));
  const GTextString converted(text, GEncoding::kDownloadedFont, map);

  GPcl5eDownloadedFontProxy* record = nullptr;
  if (GFontDownloadRecord* attached = font->GetDownloadRecord()) {
    record = dynamic_cast<GPcl5eDownloadedFontProxy*>(attached);
    if (!record || !record->IsValid()) {
      delete font->TakeDownloadRecord();
      record = nullptr;
    }
  }
  if (!record) {
    record = new GPcl5eDownloadedFontProxy(this);
    record->SetKind(GDownloadedFont::kBitmapSoftFont);
    record->SetEncoding(GEncoding::kDownloadedFont);
    record->SetHeaderSent();
    font->SetDownloadRecord(record);
    // A font without an implementation destroys what it is given at once.
    if (font->GetDownloadRecord() != record) return TakeWriteError();
    if (GPcl5eDownloadedFontCache* cache = GetDownloadedFontCache()) {
      if (GDownloadedFontProxy* clone = record->Clone()) cache->Add(font->GetInfo(), font->GetInstanceSpec(), clone);
    }
  }
  const GRealPoint scale = GetPageScale();
  GScaledFont scaled(font, scale.GetX(), scale.GetY());
  const uint32_t length = std::min(text.GetLength(), converted.GetLength());
  uint32_t missing = 0;
  GStatus status = record->CountMissingCodes(converted, length, &missing);
  if (status != kStatusOk) return status;

  LeaveGL2(kPclPendingRasterOperation);
  SetSourceTransparency(1);
  SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
  const int64_t height = std::max<int64_t>(scaled.GetHeight(), 0);
  const int64_t need = int64_t(missing) * (height / 8) * height;
  status = FreeFontMemory(uint32_t(std::min<int64_t>(need, std::numeric_limits<uint32_t>::max())));
  if (status != kStatusOk) return status;

  const GRect box = GetTextClipBox();
  const GFontInfo& info = font->GetInfo();
  // On a logical page of the whole sheet the page transform already holds the printable origin.
  const int32_t printableOffset = logicalPage_ || !currentMedia_ ? 0 : currentMedia_->GetPrintableOrigin().x;
  int32_t x = command->GetStartPoint().x;
  int32_t y = command->GetStartPoint().y;
  for (uint32_t i = 0; i < length; x += escapements.GetXAdvance(i), y += escapements.GetYAdvance(i), ++i) {
    const uint16_t code = converted.GetCode(i);
    // The font knows its glyphs by the text's codes (a TrueType face by their glyph indices),
    // not by the soft-font codes.
    const uint16_t glyph = GlyphOf(text, i, *font);
    const int32_t subFontId = record->GetSubFontId(code);
    const int32_t glyphClass = ClassifyGlyph(glyph, *font, info, box, x, y);
    if (glyphClass == 2) continue;
    if (!record->ContainsCode(code)) {
      if (!record->IsSubFontSent(code)) {
        status = DownloadSubFontHeader(font, *record, subFontId);
        if (status != kStatusOk) return status;
        record->SetSubFontSent(code);
      }
      DownloadSubFontGlyph(scaled, *record, glyph, code, subFontId);
    }
    const uint8_t low = uint8_t(code);
    if (glyphClass == 1) {
      // A low byte up to the terminator would end the label before it prints.
      if (low <= kLastLabelControl) continue;
      EnterGL2(kGL2DrawingMask);
      SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
      writer_.Template("DI;");
      labelAngle_ = GReal(0.0f);
      SendBytes(writer_, "PU");
      writer_.Decimal(x);
      writer_.Byte(',');
      writer_.Decimal(y);
      SendBytes(writer_, ";LO21;");
      const int32_t rotation = gl2_.rotationSent;
      if (rotation != 0) {
        SendBytes(writer_, "RO;");
        gl2_.rotationSent = 0;
      }
      SendBytes(writer_, "SB1FI");
      writer_.Decimal(subFontId);
      writer_.Byte(';');
      const uint8_t label[] = {'L', 'B', low, kEndOfText, ';'};
      writer_.Raw(label, int32_t(sizeof label));
      // A rotation the printer was never told stays at the default the label left.
      if (rotation != kGL2Unknown) SetGL2Rotation(rotation);
      SendBytes(writer_, "SB;");
      LeaveGL2(kPclPendingRasterOperation);
      SetSourceTransparency(1);
      SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
      continue;
    }
    const GPoint16 position = ToPclPosition(x, y, printableOffset);
    if (position.x < 0 || position.y < 0) continue;
    SetCursor(position.x, position.y, 1, 1);
    SelectSubFont(scaled, subFontId);
    PrintSubFontChar(low);
  }
  StampRecord(*record);
  return TakeWriteError();
}
