// PCL text: a text string's record found on the printer, its glyphs downloaded, its font
// selected, and its characters sent with PCL cursor positioning, as one run of a fixed-pitch
// string that fits or character by character, with the glyphs the clip cuts and rotated text
// drawn as GL/2 labels (pcl_label.cpp).
#include "engine/core/attribute_composite.h"
#include "engine/fonts/bitmap_font.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/glyph_rows.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_escapements.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/soft_font_code_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The parsing commands that tell the printer how many bytes a character takes (after ESC); only
// printers with 16-bit soft fonts need them.
const char kOneByteParsing[] = "&t00P";
const char kTwoByteParsing[] = "&t38P";
// Transparent print of the one byte that follows (after ESC).
const char kTransparentByte[] = "&p1X";
// Symbol fonts whose own symbol set replaces the symbol encoding.
constexpr int32_t kSymbolFontSets[] = {53, 54, 55};

int16_t Clamp16(float value) {
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value > 32767.0f) return 32767;
  return int16_t(value);
}

bool IsEastAsian(int32_t encoding) { return encoding >= GEncoding::kShiftJis && encoding <= GEncoding::kBig5; }

// The pixel width of a glyph whose placement came without one: the glyph cache keeps an image
// with its offsets and rows but not its width, which its ink gives back.  0 without an image.
// The cache node keeps what it measured: a font reloaded from a held page answers every glyph
// this way, and the glyph is measured each time it is printed.
int16_t CachedImageWidth(GBitmapFont& font, uint16_t glyph) {
  const int16_t kept = font.GetCachedInkWidth(glyph);
  if (kept >= 0) return kept;
  GGlyphBitmapPlacement placement;
  GByteBuffer* buffer = nullptr;
  const uint32_t size = font.GetGlyphBitmap(glyph, 0, &placement, &buffer);
  const std::unique_ptr<GByteBuffer> image(buffer);
  if (!image || !image->GetData() || size == 0 || placement.rows <= 0 || placement.rowBits <= 0) return 0;
  const uint32_t held = std::min(size, image->GetSize());
  return int16_t(glyph_rows::SendWidth(image->GetData(), held, placement.rowBits, placement.rows, placement.width));
}

}  // namespace

GStatus GPcl5e::DrawTextString(GTextStringGraphic* command) {
  if (!command || !command->GetFont() || !command->GetText() || !command->GetEscapements()) return TakeWriteError();
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  const GClipToRectangle* clip =
      graphics ? DynCast<GClipToRectangle>(graphics->FindByKey(keys::bundle::kClip)) : nullptr;
  if (gl2_.clipMode != kClipWindowComplex || !clip || clip->Count() < 2) return DrawTextInClipBox(command);
  // The printer's window is the page, and its characters are never cut: the text is drawn once
  // per piece of the clip, each time as if that piece were the clip, so that the characters a
  // piece holds print whole, those its edge cuts go as labels in its window, and those outside
  // every piece print nowhere.
  GStatus status = kStatusOk;
  for (const GRect& piece : clip->GetRectangles()) {
    // An empty piece shows nothing; taken as the clip box it would stand for the whole page.
    if (piece.right <= piece.left || piece.bottom <= piece.top) continue;
    gl2_.clipMode = kClipWindowRectangle;
    gl2_.clip = piece;
    gl2_.gl2Pending |= kGL2PendingClipWindow;
    status = DrawTextInClipBox(command);
    if (status != kStatusOk) break;
  }
  gl2_.clipMode = kClipWindowComplex;
  gl2_.gl2Pending |= kGL2PendingClipWindow;
  return status;
}

GStatus GPcl5e::DrawTextInClipBox(GTextStringGraphic* command) {
  GFont& font = *command->GetFont();
  const int32_t encoding = command->GetText()->GetEncoding();
  if (!HasCapability(capabilities::pcl5e::kWideSoftFonts)) {
    const bool wideWithoutResident =
        font.GetLastChar() > 255 && !(font.GetRenderFlags() & GFontInstanceSpec::kResidentFont);
    const bool simulatedBold = font.GetSpecWeight() > font.GetWeight();
    const bool simulatedItalic = font.GetSpecItalic() != 0 && !font.IsItalic();
    if (wideWithoutResident || simulatedBold || simulatedItalic) return DrawTextWithSubFonts(command);
  }
  GPcl5eDownloadedFontProxy* record = nullptr;
  GStatus status = FindFontRecord(&font, encoding, &record);
  if (status != kStatusOk) return status;
  if (!record) return kStatusPclTextNotPrintable;
  if (GSoftFontCodeMap* map = GetSoftFontCodeMap()) map->SetMode(HasCapability(capabilities::pcl5e::kWideSoftFonts));
  status = record->GetKind() == GDownloadedFont::kDeviceFont ? DrawDeviceFontText(*record, *command)
                                                             : DrawSoftFontText(*record, *command);
  if (status != kStatusOk) return status;
  return TakeWriteError();
}

int32_t GPcl5e::DeviceSymbolSet(const GDeviceFontDescription& description, const GFont& font, int32_t* encoding) {
  const std::vector<int32_t>& sets = description.GetSymbolSets();
  const int32_t first = description.GetSymbolSet();
  const bool listed = std::find(sets.begin(), sets.end(), *encoding) != sets.end();
  if (!listed && !(*encoding == GEncoding::kUnicode && first == GEncoding::kUnicode)) return font.GetEncoding();
  if (*encoding == GEncoding::kSymbol &&
      std::find(std::begin(kSymbolFontSets), std::end(kSymbolFontSets), first) != std::end(kSymbolFontSets)) {
    *encoding = first;
  }
  return *encoding;
}

GStatus GPcl5e::DrawDeviceFontText(GPcl5eDownloadedFontProxy& record, GTextStringGraphic& command) {
  GFont& font = *command.GetFont();
  const GTextString& text = *command.GetText();
  const GDeviceFontDescription* description = record.GetDeviceFont();
  if (!description) return kStatusOk;
  int32_t encoding = text.GetEncoding();
  const int32_t symbolSet = DeviceSymbolSet(*description, font, &encoding);
  SelectDeviceFont(font, *description, symbolSet);
  if (symbolSet == encoding) {
    DrawText(record, command.GetStartPoint(), text, text, *command.GetEscapements(), font.GetInfo(), 1, font);
    return kStatusOk;
  }
  const GTextString converted(text, symbolSet, GetSoftFontCodeMap());
  DrawText(record, command.GetStartPoint(), converted, text, *command.GetEscapements(), font.GetInfo(), 0, font);
  return kStatusOk;
}

GStatus GPcl5e::DrawSoftFontText(GPcl5eDownloadedFontProxy& record, GTextStringGraphic& command) {
  GFont& font = *command.GetFont();
  const GTextString& text = *command.GetText();
  const int32_t encoding = record.GetEncoding();
  std::unique_ptr<GTextString> converted;
  if (encoding != text.GetEncoding()) converted.reset(new GTextString(text, encoding, GetSoftFontCodeMap()));
  const GTextString& codes = converted ? *converted : text;
  const int32_t unchanged = converted ? 0 : 1;
  GStatus status = kStatusOk;
  if (record.GetKind() == GDownloadedFont::kTrueTypeSoftFont) {
    // A font without TrueType tables has no header on the printer and takes no glyphs; its
    // characters are still positioned and sent.
    if (GTTFont* trueType = DynCast<GTTFont>(&font)) status = DownloadTrueTypeGlyphs(*trueType, text, codes);
    if (status != kStatusOk) return status;
    SelectTrueTypeSoftFont(font, record, encoding);
  } else {
    const GRealPoint scale = GetPageScale();
    GScaledFont scaled(&font, scale.GetX(), scale.GetY());
    status = DownloadBitmapGlyphs(scaled, text, codes);
    if (status != kStatusOk) return status;
    SelectBitmapSoftFont(scaled, record, encoding);
  }
  DrawText(record, command.GetStartPoint(), codes, text, *command.GetEscapements(), font.GetInfo(), unchanged, font);
  StampRecord(record);
  return kStatusOk;
}

GRect GPcl5e::GetTextClipBox() {
  const GPcl5ePageTransform transform = GetPageTransform();
  const float sx = transform.scale.GetX().ToFloat();
  const float sy = transform.scale.GetY().ToFloat();
  const GPoint16 origin = currentMedia_ ? currentMedia_->GetPrintableOrigin() : GPoint16{};
  const GPoint16 size = currentMedia_ ? currentMedia_->GetPrintableSize() : GPoint16{32767, 32767};
  // The printable area's corners where the printer's coordinates have them: a turned page's
  // print direction turns them with it, so that a page on its side sees the paper's long edge
  // across (taken unturned, the area would end at the short edge and cut the page's lower part).
  const GPoint16 first = TurnedPagePoint(transform.rotation, origin);
  const GPoint16 last =
      TurnedPagePoint(transform.rotation, GPoint16{int16_t(origin.x + size.x), int16_t(origin.y + size.y)});
  const float left = float(std::min(first.x, last.x));
  const float top = float(std::min(first.y, last.y));
  const float right = float(std::max(first.x, last.x));
  const float bottom = float(std::max(first.y, last.y));
  // The printable area in the coordinates of the text, which the page transform maps onto it.
  GRect box{Clamp16((left - transform.offset.x) / sx), Clamp16((top - transform.offset.y) / sy),
            Clamp16((right - transform.offset.x) / sx), Clamp16((bottom - transform.offset.y) / sy)};
  if (box.right < box.left) std::swap(box.left, box.right);
  if (box.bottom < box.top) std::swap(box.top, box.bottom);
  const GRect& clip = gl2_.clip;
  if (gl2_.clipMode != kClipWindowRectangle || clip.right <= clip.left || clip.bottom <= clip.top) return box;
  return GRect{std::clamp(clip.left, box.left, box.right), std::clamp(clip.top, box.top, box.bottom),
               std::clamp(clip.right, box.left, box.right), std::clamp(clip.bottom, box.top, box.bottom)};
}

uint16_t GPcl5e::GlyphOf(const GTextString& text, uint32_t i, GFont& font) {
  const uint16_t code = text.GetCode(i);
  GTTFont* trueType = DynCast<GTTFont>(&font);
  if (!trueType || text.GetEncoding() == GEncoding::kGlyphIndex) return code;
  return trueType->MapCodeToGlyph(code, uint32_t(text.GetEncoding()));
}

// Whatever the font goes as (resident, TrueType or bitmap soft font, sub-fonts), DrawText places
// and clips every character by its glyph image's box (ClassifyGlyph), and a face whose header no
// command can carry, a simulated style or codes past a font of 256 go as bitmap soft fonts: any
// font's images may be asked for.
bool GPcl5e::MayDrawGlyphImages(const GFont&, const GPdlDevice&) const { return true; }

int32_t GPcl5e::ClassifyGlyph(uint16_t code, GFont& font, const GFontInfo& info, const GRect& box, int32_t x,
                              int32_t y) {
  GGlyphBitmapPlacement placement;
  GBitmapFont* bitmapFont = DynCast<GBitmapFont>(&font);
  const bool placed =
      bitmapFont && bitmapFont->GetGlyphPlacement(code, &placement) && (placement.width != 0 || placement.rows != 0);
  // A glyph the cache answers for has rows but no width: measured as nothing wide, a glyph
  // reaching in from beyond the page's edge would be taken for one wholly outside it.
  if (placed && placement.width == 0 && placement.rows > 0) placement.width = CachedImageWidth(*bitmapFont, code);
  int32_t left = x;
  int32_t right = x + info.maxWidth;
  int32_t top = y - info.ascent;
  int32_t bottom = y - info.ascent + info.height;
  if (placed) {
    left = x + placement.x;
    right = left + (IsEastAsian(info.encoding) ? info.maxWidth : placement.width);
    top = y - placement.y;
    bottom = top + placement.rows;
  }
  const int32_t lastColumn = right - 1;
  const int32_t lastRow = bottom - 1;
  if (box.left < lastColumn && box.right >= left && box.top < lastRow && box.bottom >= top) {
    return left >= box.left && lastColumn < box.right && top >= box.top && lastRow < box.bottom ? 0 : 1;
  }
  return x < box.left || x >= box.right || y < box.top || y >= box.bottom ? 2 : 1;
}

int32_t GPcl5e::NeedsTransparentRun(const GTextString& codes, int32_t fixedPitch, int32_t firstClass) const {
  if (labelAngle_ != GReal(0.0f) || !fixedPitch || firstClass != 0) return 0;
  for (uint32_t i = 0; i < codes.GetLength(); ++i) {
    if (codes.GetCode(i) < 32) return 1;
  }
  return 0;
}

GPoint16 GPcl5e::ToPclPosition(int32_t x, int32_t y, int32_t printableOffset) {
  const GPcl5ePageTransform transform = GetPageTransform();
  const float px = float(x) * transform.scale.GetX().ToFloat() + float(transform.offset.x) - float(printableOffset);
  const float py = float(y) * transform.scale.GetY().ToFloat() + float(transform.offset.y);
  // Positions the cursor cannot take come back negative: nothing is sent for them.
  auto toDots = [](float value) -> int16_t { return value >= 0.0f && value <= 32767.0f ? int16_t(value) : -1; };
  return GPoint16{toDots(px), toDots(py)};
}

void GPcl5e::DrawText(GPcl5eDownloadedFontProxy& record, GPoint16 start, const GTextString& codes,
                      const GTextString& text, const GTextEscapements& escapements, const GFontInfo& info,
                      int32_t codesUnchanged, GFont& font) {
  const uint32_t count = std::min(codes.GetLength(), text.GetLength());
  if (count == 0) return;
  const int32_t kind = record.GetKind();
  const bool wideCodes = codes.GetKind() == GTextString::kWordCodes;
  const GRect box = GetTextClipBox();
  const uint16_t firstGlyph = GlyphOf(text, 0, font);
  const int32_t firstClass = ClassifyGlyph(firstGlyph, font, info, box, start.x, start.y);
  const int32_t fixedPitch = font.IsFixedPitch();
  const int32_t transparentRun = NeedsTransparentRun(codes, fixedPitch, firstClass);

  const GPclFontAdvances* advances = PrinterAdvancesFor(record, font);
  // A fixed-pitch string that fits goes as one run only where the printer spaces it by the pitch
  // it was selected at: in a printer-resident font, or in the font the printer picks by the
  // selection's attributes when a TrueType soft font's header never reached it.  A header that did
  // calls the face proportional: the printer moves by its widths at the quarter point it was
  // selected at, which miss GDI's advances at any other height, so its characters go one by one,
  // moved where the printer's advance would leave them off their dots.
  const bool spacedByPitch =
      kind == GDownloadedFont::kDeviceFont || (kind == GDownloadedFont::kTrueTypeSoftFont && record.GetCapacity() == 0);
  bool positioned = true;
  if (fixedPitch && spacedByPitch && firstClass == 0 && font.IsVertical() != 1 && escapements.GetXAdvances()) {
    int32_t sumX = 0;
    bool moves = false;
    for (uint32_t i = 0; i < escapements.GetCharacterCount(); ++i) {
      sumX += escapements.GetXAdvance(i);
      moves = moves || escapements.GetYAdvance(i) != 0;
    }
    positioned = moves || start.x + sumX > box.right;
  }
  // A resident fixed-pitch font moves by the pitch it was selected at, which is the quarter-point
  // height's pitch to two decimals: off the quarter point its advance misses GDI's, and the
  // characters go one by one, moved where that advance would leave them off their dots.
  const double pitchAdvance = kind == GDownloadedFont::kDeviceFont && fixedPitch ? DevicePitchAdvance(font) : 0.0;
  if (!positioned && kind == GDownloadedFont::kDeviceFont && !PitchAdvanceMatches(pitchAdvance, start, escapements))
    positioned = true;

  bool twoByteParsing = false;
  if (HasCapability(capabilities::pcl5e::kWideSoftFonts)) {
    LeaveGL2(0);
    const bool oneByte = !wideCodes || kind == GDownloadedFont::kDeviceFont || codesUnchanged;
    writer_.Escape(oneByte ? kOneByteParsing : kTwoByteParsing);
    twoByteParsing = !oneByte;
  }

  const int32_t printableOffset = logicalPage_ || !currentMedia_ ? 0 : currentMedia_->GetPrintableOrigin().x;
  const bool rotatedLabels = kind != GDownloadedFont::kBitmapSoftFont;
  // The point size the printer scales to, and dots per font unit there.
  const int32_t printerCentipoints = advances ? QuarterPointCentipoints(HeightInCentipoints(font.GetHeight())) : 0;
  const double dotsPerUnit = advances ? advances->Scale(printerCentipoints, resolutionY_) : 0.0;
  // Where the printer's cursor stands after the last character, in PCL units, while it is known:
  // kept to a fraction of a dot, and fitted to whole dots a character.
  double printerX = 0.0;
  int32_t wholeDotX = 0;
  bool printerXKnown = false;
  bool pclSetUpNeeded = true;
  bool directionReset = false;
  int32_t x = start.x;
  int32_t y = start.y;
  for (uint32_t i = 0; i < count; x += escapements.GetXAdvance(i), y += escapements.GetYAdvance(i), ++i) {
    const uint16_t code = codes.GetCode(i);
    // Anything but a character sent in PCL leaves the printer's cursor where this loop cannot follow.
    const bool followed = printerXKnown;
    printerXKnown = false;
    const uint16_t glyph = i == 0 ? firstGlyph : GlyphOf(text, i, font);
    const int32_t glyphClass = i == 0 ? firstClass : ClassifyGlyph(glyph, font, info, box, x, y);
    if (labelAngle_ != GReal(0.0f) && rotatedLabels) {
      if (glyphClass == 2) continue;
      characters_.Flush(writer_);
      DrawRotatedLabel(code, wideCodes, x, y);
      pclSetUpNeeded = true;
      continue;
    }
    if (glyphClass == 2) continue;
    if (glyphClass == 1) {
      DrawClippedLabel(record, font, text.GetEncoding(), code, wideCodes, x, y, &directionReset);
      pclSetUpNeeded = true;
      continue;
    }
    const GPoint16 position = ToPclPosition(x, y, printableOffset);
    if (position.x < 0 || position.y < 0) continue;
    characters_.Flush(writer_);
    if (pclSetUpNeeded) {
      LeaveGL2(kPclPendingRasterOperation);
      SetSourceTransparency(1);
      SelectPaint(gl2_.brushPaintKind, kPaintRoleBrush);
      pclSetUpNeeded = false;
    }
    // The printer's own advance brings the cursor onto the dot the character is placed at: no
    // move.  Its position is followed as a printer that fits each advance to whole dots leaves
    // it, which must land on the dot, and to a fraction of a dot, which must stand less than a
    // dot from it: such a printer draws the character within a dot of its place and never
    // drifts further, as the fraction is carried on.  Holding it to half a dot instead would
    // send a move for most characters of text scaled off the grid (on a sheet of pages), where
    // GDI's advances are whole dots and the fractions wander.
    const bool landed = followed && textPath_ == 0 && std::fabs(printerX - double(position.x)) < 1.0 &&
                        wholeDotX == int32_t(position.x);
    if (landed) {
      cursorXUnknown_ = 0;
      cursorX_ = position.x;
    }
    SetCursor(position.x, position.y, 0, 0);
    // A code of two bytes read one byte at a time is two characters to the printer: not followed.
    if (advances && textPath_ == 0 && (code < 256 || twoByteParsing)) {
      printerX = (landed ? printerX : double(position.x)) + double(advances->Width(glyph)) * dotsPerUnit;
      wholeDotX = int32_t(position.x) + advances->WholeDotAdvance(glyph, printerCentipoints, resolutionY_);
      printerXKnown = true;
    } else if (pitchAdvance > 0.0 && textPath_ == 0 && code < 256) {
      printerX = (landed ? printerX : double(position.x)) + pitchAdvance;
      wholeDotX = int32_t(position.x) + int32_t(std::lround(pitchAdvance));
      printerXKnown = true;
    }
    // The printer moves the cursor along the text path: the next move must say where to go.
    if (textPath_ == 0) {
      cursorXUnknown_ = 1;
    } else {
      cursorYUnknown_ = 1;
    }
    if (!directionReset && labelAngle_ == GReal(0.0f) && !positioned) {
      if (!wideCodes) {
        if (transparentRun) writer_.Command("&p", int32_t(count - i), 'X');
        for (uint32_t j = i; j < count; ++j) characters_.Put(writer_, uint8_t(codes.GetCode(j)));
        characters_.Flush(writer_);
        return;
      }
      for (uint32_t j = i; j < count; ++j) {
        const uint16_t runCode = codes.GetCode(j);
        if (runCode > 255)
          characters_.PutBigEndian16(writer_, runCode);
        else
          characters_.Put(writer_, uint8_t(runCode));
        if (characters_.Length() < GPclCharacterBuffer::kRunBlock) continue;
        if (transparentRun) {
          characters_.FlushTransparent(writer_);
        } else {
          characters_.Flush(writer_);
        }
      }
      if (transparentRun) characters_.FlushTransparent(writer_);
      characters_.Flush(writer_);
      return;
    }
    // A code below 32 goes out as one byte whichever the parsing: it is a character only when
    // sent as transparent data (a glyph-index string's low glyphs), never a control code.
    if (code < 32) {
      characters_.Put(writer_, kPclEscape);
      characters_.Put(writer_, kTransparentByte, sizeof kTransparentByte - 1);
    }
    if (wideCodes && code > 255)
      characters_.PutBigEndian16(writer_, code);
    else
      characters_.Put(writer_, uint8_t(code));
    if (characters_.Length() >= GPclCharacterBuffer::kCharacterFlush) characters_.Flush(writer_);
  }
  characters_.Flush(writer_);
}

bool GPcl5e::PitchAdvanceMatches(double advance, GPoint16 start, const GTextEscapements& escapements) {
  if (advance <= 0.0 || !escapements.GetXAdvances()) return true;
  const int32_t whole = int32_t(std::lround(advance));
  if (std::fabs(advance - double(whole)) > 1e-9) return false;
  const int32_t printableOffset = logicalPage_ || !currentMedia_ ? 0 : currentMedia_->GetPrintableOrigin().x;
  const int32_t first = ToPclPosition(start.x, start.y, printableOffset).x;
  int32_t x = start.x;
  for (uint32_t i = 0; i < escapements.GetCharacterCount(); ++i) {
    if (ToPclPosition(x, start.y, printableOffset).x != first + int32_t(i) * whole) return false;
    x += escapements.GetXAdvance(i);
  }
  return true;
}

const GPclFontAdvances* GPcl5e::PrinterAdvancesFor(GPcl5eDownloadedFontProxy& record, GFont& font) {
  // Only a TrueType soft font whose header reached the printer moves by its own widths, and only
  // along a horizontal path and without the simulated styles.  A fixed-pitch face too: its header
  // calls it proportional, so the pitch it is selected with does not space it.
  if (record.GetKind() != GDownloadedFont::kTrueTypeSoftFont || record.GetCapacity() == 0) return nullptr;
  if (textPath_ != 0 || font.IsVertical() == 1 || simulatedBold_ || simulatedItalic_ || labelAngle_ != GReal(0.0f) ||
      resolutionY_ == 0)
    return nullptr;
  GTTFont* trueType = DynCast<GTTFont>(&font);
  return trueType ? printerAdvances_.Find(record.GetFontId(), *trueType) : nullptr;
}
