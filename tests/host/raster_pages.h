// Rebuilds the pages of a PCL job from its raster graphics, as a monochrome printer would print
// them: the cursor position set before each raster start, the rows of every "ESC*b#W" decoded
// (unencoded, PackBits, delta row and adaptive blocks) and placed one under the other from
// there, the transfer ended by "ESC*rB" or "ESC*rC"; pages end at form feeds.  Text leaves no
// pixels; the tests find it in the page's plain bytes.  GL/2 is drawn when asked for (see
// gl2_pages.h), in the picture frame the job anchors, with the user patterns it downloads.
// Asked for glyphs instead, the reader prints the characters of bitmap soft fonts (the glyph
// images a font's character downloads carry, each placed by its offsets from the cursor) and
// leaves the raster out, so that the text of a page can be compared with another's.  Asked for
// vectors, it prints everything: raster, GL/2, and the characters of bitmap and TrueType soft
// fonts in the current pattern, through the logical operation and transparencies in force
// (resident fonts print nothing).
// The job is read command by command, so that binary data (raster rows, soft fonts,
// transparent print data) is never taken for a form feed.
#pragma once

#include "tests/graphics/row_decode.h"
#include "tests/host/gl2_pages.h"
#include "tests/host/soft_font_outlines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rasterpages {

// One raster transfer: where it started (PCL dots of the logical page), its width in pixels,
// the rows it delivered, its compression method at the first row, and where it starts in the
// page's bytes and in its plain bytes.
struct Transfer {
  int x = 0;
  int y = 0;
  int width = 0;
  int rows = 0;
  int method = 0;
  size_t offset = 0;
  size_t plainOffset = 0;
};

// A page of ink: one bit a dot, set where a raster row printed black.
class Page {
 public:
  Page(int width, int height) : width_(width), height_(height), rowBytes_((width + 7) / 8) {
    bits_.assign(size_t(rowBytes_) * size_t(height), 0);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Ink(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return (bits_[size_t(y) * rowBytes_ + size_t(x / 8)] >> (7 - x % 8)) & 1;
  }
  void Mark(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
      ++outside;
      return;
    }
    bits_[size_t(y) * rowBytes_ + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  // Inks the dot or takes its ink away: a white mark over ink, or a logical operation.
  void Set(int x, int y, bool ink) {
    if (ink) return Mark(x, y);
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[size_t(y) * rowBytes_ + size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
  }
  // Every inked dot of the page.
  long TotalInk() const {
    long count = 0;
    for (const uint8_t byte : bits_) count += __builtin_popcount(byte);
    return count;
  }
  // The same dots inked as on `other`.
  bool SameInk(const Page& other) const {
    return width_ == other.width_ && height_ == other.height_ && bits_ == other.bits_;
  }
  // Inked dots within [left, right) x [top, bottom).
  long CountInk(int left, int top, int right, int bottom) const {
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, width_), bottom = std::min(bottom, height_);
    long count = 0;
    for (int y = top; y < bottom; ++y) {
      // Whole bytes at a time: the table tests count boxes of millions of dots.
      const uint8_t* row = bits_.data() + size_t(y) * rowBytes_;
      int x = left;
      for (; x < right && x % 8; ++x) count += Ink(x, y) ? 1 : 0;
      for (; x + 8 <= right; x += 8) count += __builtin_popcount(row[x / 8]);
      for (; x < right; ++x) count += Ink(x, y) ? 1 : 0;
    }
    return count;
  }

  std::string bytes;  // the page's bytes up to its form feed
  // The bytes outside escape sequences and their data: printed characters (a string sent as
  // text reads as it was written, its cursor moves taken out), GL/2 instructions, PJL.
  std::string plain;
  std::vector<Transfer> transfers;  // in the order they came
  long outside = 0;                 // inked dots that fell outside the page
  // Read for glyphs: the characters printed in a bitmap soft font, and the codes of those the
  // font has no image for, which print nothing (a space whose blank image was not sent, or a
  // character lost).
  long glyphs = 0;
  std::set<long> missing;

 private:
  int width_;
  int height_;
  size_t rowBytes_;
  std::vector<uint8_t> bits_;
};

// Where the logical page's PCL dot (0, 0) lies on the rebuilt page, and the page's size.
struct Geometry {
  int width = 0;
  int height = 0;
  int originX = 0;
  int originY = 0;
  // Marks the characters of bitmap soft fonts, not the raster.
  bool glyphs = false;
  // Draws the GL/2 passages too (with the raster), at the job's resolution in dots an inch.
  bool vectors = false;
  int resolution = 600;
  // TrueType soft fonts advance as a printer that fits each character to the dot grid moves
  // them, a whole number of dots a character, rather than by their widths in fractions of a dot.
  bool wholeDotAdvances = false;
};

namespace detail {

struct Parameter {
  char family = 0;  // the parameterised character: '*', '&', '(' ...
  char group = 0;   // the group character, lower case; 0 for none
  char letter = 0;  // the parameter character, upper case
  long value = 0;
  double real = 0;           // the value with its fraction: point sizes
  bool signedValue = false;  // written with + or -: a relative move
};

class Reader {
 public:
  Reader(const std::string& job, const Geometry& geometry) : job_(job), geometry_(geometry) {}

  bool Run(std::vector<Page>* pages, std::string* error) {
    pages_ = pages;
    pages_->clear();
    NewPage();
    while (at_ < job_.size()) {
      const char c = job_[at_];
      // A form feed ends the page, unless it is the second byte of a two-byte character.
      if (c == '\f' && !(leadByte_ >= 0 && !inGl2_)) {
        EndTransfer();
        if (!Plot()) {
          *error = error_ + " at byte " + std::to_string(at_);
          return false;
        }
        Current().bytes = job_.substr(pageStart_, at_ - pageStart_);
        ++at_;
        pageStart_ = at_;
        NewPage();
        continue;
      }
      if (c != '\x1b') {
        Current().plain += c;
        ++at_;
        if (inGl2_ && geometry_.vectors) gl2Text_ += c;
        if (!inGl2_) Character(uint8_t(c));
        continue;
      }
      if (!Escape()) {
        *error = error_ + " at byte " + std::to_string(at_);
        return false;
      }
    }
    // What follows the last form feed (the job's end) is no page.
    pages_->pop_back();
    return true;
  }

 private:
  Page& Current() { return pages_->back(); }
  void NewPage() {
    pages_->emplace_back(geometry_.width, geometry_.height);
    cursorX_ = cursorY_ = 0;
    textX_ = 0;
  }
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  // One escape sequence with all its combined parameters.
  bool Escape() {
    ++at_;
    if (at_ >= job_.size()) return Fail("an escape at the end of the job");
    const char family = job_[at_++];
    if (family == 'E') {
      // The printer's reset: no font selected, one-byte text, PCL; GL/2 and patterns anew.
      if (!Plot()) return false;
      selectedFont_ = -1;
      twoByteParsing_ = false;
      leadByte_ = -1;
      inGl2_ = false;
      plotter_ = gl2pages::Plotter<Page>();
      patterns_.clear();
      pclMix_ = gl2pages::Mix();
      textPattern_ = 0;
    }
    if (family < '!' || family > '/') return true;  // a two-character escape
    Parameter p;
    p.family = family;
    if (at_ < job_.size() && job_[at_] >= '`' && job_[at_] <= '~') p.group = job_[at_++];
    for (;;) {
      const size_t start = at_;
      p.signedValue = at_ < job_.size() && (job_[at_] == '+' || job_[at_] == '-');
      if (p.signedValue) ++at_;
      while (at_ < job_.size() && ((job_[at_] >= '0' && job_[at_] <= '9') || job_[at_] == '.')) ++at_;
      if (at_ - start > 12) return Fail("a parameter value too long");
      p.value = std::strtol(job_.substr(start, at_ - start).c_str(), nullptr, 10);
      p.real = std::strtod(job_.substr(start, at_ - start).c_str(), nullptr);
      if (at_ >= job_.size()) return Fail("an unterminated escape sequence");
      const char letter = job_[at_++];
      const bool last = letter >= '@' && letter <= '^';
      if (!last && !(letter >= '`' && letter <= '~')) return Fail("a bad parameter character");
      p.letter = last ? letter : char(letter - 32);
      if (!Apply(p)) return false;
      if (last) return true;
    }
  }

  // One byte of text: a character, or the first or second byte of one under two-byte parsing
  // (a first byte from 0x80 on).  Control codes print nothing but as transparent data.
  // The bytes are paired whatever is drawn: a second byte may be a form feed's.
  void Character(uint8_t byte, bool transparent = false) {
    const bool drawn = geometry_.glyphs || geometry_.vectors;
    if (leadByte_ >= 0) {
      const long code = (long(leadByte_) << 8) | byte;
      leadByte_ = -1;
      if (drawn) Print(code);
      return;
    }
    if (twoByteParsing_ && byte >= 0x80) {
      leadByte_ = byte;
      return;
    }
    if (drawn && (byte >= 0x20 || transparent)) Print(byte);
  }

  // A character of the selected font at the cursor: its image's top left corner lies `left`
  // dots right of the cursor and `top` dots above it; the cursor then moves on by the
  // character's advance, in quarter dots.
  void Print(long code) {
    if (geometry_.vectors && PrintOutline(code)) return;
    if (geometry_.vectors && selectedFont_ < 0 && pitch_ > 0) return PrintResident(code);
    const auto font = fonts_.find(selectedFont_);
    if (font == fonts_.end()) return;
    ++Current().glyphs;
    const auto found = font->second.find(code);
    if (found == font->second.end()) {
      Current().missing.insert(code);
      return;
    }
    const Glyph& glyph = found->second;
    const size_t rowBytes = size_t((glyph.width + 7) / 8);
    for (int row = 0; row < glyph.height; ++row) {
      for (int column = 0; column < glyph.width; ++column) {
        const size_t at = size_t(row) * rowBytes + size_t(column / 8);
        if (at >= glyph.rows.size() || !((uint8_t(glyph.rows[at]) >> (7 - column % 8)) & 1)) continue;
        PaintText(cursorX_ + glyph.left + column + geometry_.originX, cursorY_ - glyph.top + row + geometry_.originY);
      }
    }
    cursorX_ += glyph.advance / 4;
    textX_ = cursorX_;
  }

  // A character of a resident fixed-pitch font: the cursor moves on by the pitch (to a fraction
  // of a dot, or to whole dots as a printer fitting the grid does).  The reader has no resident
  // glyphs; a "|" is drawn as a stem an eleventh of the em wide and half the em high, standing on
  // the baseline in the middle of its cell, as a fixed-pitch face centres it.
  void PrintResident(long code) {
    const double advance = geometry_.resolution / pitch_;
    if (code == '|') {
      const double em = pointSize_ * geometry_.resolution / 72.0;
      const double middle = textX_ + advance / 2 + geometry_.originX;
      const int half = std::max(1, int(em / 22));
      for (int y = cursorY_ + geometry_.originY - int(em / 2); y < cursorY_ + geometry_.originY; ++y) {
        for (int x = int(std::lround(middle)) - half; x < int(std::lround(middle)) + half; ++x) PaintText(x, y);
      }
    }
    textX_ = geometry_.wholeDotAdvances ? double(cursorX_ + int(std::lround(advance))) : textX_ + advance;
    cursorX_ = int(std::lround(textX_));
  }

  // A character of the selected TrueType soft font, its em the point size asked for; false when
  // the font selected is none.
  bool PrintOutline(long code) {
    const auto font = trueTypeFonts_.find(selectedFont_);
    if (font == trueTypeFonts_.end()) return false;
    ++Current().glyphs;
    if (!font->second.Has(code)) {
      Current().missing.insert(code);
      return true;
    }
    std::vector<gl2pages::Outline> outlines;
    const double em = pointSize_ * geometry_.resolution / 72.0;
    const double advance =
        font->second.Outlines(code, textX_ + geometry_.originX, cursorY_ + geometry_.originY, em, &outlines);
    gl2pages::FillOutlines(outlines, true, 0, 0, Current().Width(), Current().Height(),
                           [this](int x, int y) { PaintText(x, y); });
    // The cursor moves in whole dots; the escapement adds up in fractions, or in whole dots on a
    // printer that fits its characters to the grid.
    if (geometry_.wholeDotAdvances) {
      cursorX_ = int(std::lround(textX_)) + int(font->second.WholeDotAdvance(code, em));
      textX_ = cursorX_;
      return true;
    }
    textX_ += advance;
    cursorX_ = int(std::lround(textX_));
    return true;
  }

  // Selection by a symbol set: the printer's best match among the TrueType soft fonts of that
  // set is the one whose attributes are current (the one selected by ID last, unless a typeface
  // was asked for since, as a resident font's select string asks), else, the attributes matching
  // none of them better than another, the one of the lowest ID.  Where characters went last
  // selects nothing.
  void SymbolSet(long set) {
    long chosen = -1;
    const auto current = trueTypeFonts_.find(lastTrueTypeId_);
    if (current != trueTypeFonts_.end() && current->second.SymbolSet() == set) chosen = lastTrueTypeId_;
    for (const auto& font : trueTypeFonts_) {
      if (chosen < 0 && font.second.SymbolSet() == set) chosen = font.first;
    }
    if (chosen >= 0) selectedFont_ = chosen;
  }

  // A dot of a character: drawn in the current pattern, or as ink when only glyphs are read.
  void PaintText(int x, int y) {
    if (!geometry_.vectors) return Current().Mark(x, y);
    gl2pages::Texture texture;
    texture.pageResolution = geometry_.resolution;
    texture.anchorX = patternAnchorX_ + geometry_.originX;
    texture.anchorY = patternAnchorY_ + geometry_.originY;
    const auto pattern = patterns_.find(textPatternId_);
    switch (textPattern_) {
      case 1:
        texture.kind = gl2pages::Texture::kWhite;
        break;
      case 2:
        texture.kind = gl2pages::Texture::kShading;
        texture.level = int(textPatternId_);
        break;
      case 4:
        texture.kind = pattern == patterns_.end() ? gl2pages::Texture::kBlack : gl2pages::Texture::kPattern;
        texture.pattern = pattern == patterns_.end() ? nullptr : &pattern->second;
        break;
      default:
        break;
    }
    const int result = gl2pages::Combine(Current().Ink(x, y), false, texture.White(x, y), pclMix_);
    if (result >= 0) Current().Set(x, y, result == 1);
  }

  static int Signed16(const std::string& data, size_t at) {
    return int16_t(uint16_t(uint8_t(data[at]) << 8 | uint8_t(data[at + 1])));
  }

  // A soft font's header: a bitmap font (format 20, or format 16 naming the bitmap
  // technology) starts empty under the font ID; any other font is none the reader prints.
  void Header(const std::string& data) {
    fonts_.erase(fontId_);
    trueTypeFonts_.erase(fontId_);
    if (data.size() < 4) return;
    softfont::TrueTypeFont outlines;
    if (geometry_.vectors && outlines.ReadHeader(data)) trueTypeFonts_[fontId_] = outlines;
    const uint8_t format = uint8_t(data[2]);
    if (format == 20 || (format == 16 && data.size() > 70 && uint8_t(data[70]) == 254)) fonts_[fontId_];
  }

  // A character download of a bitmap font: the descriptor (format 4, class 1) and its rows, or
  // a continuation block of the character before.
  bool CharacterData(const std::string& data) {
    const auto outlines = trueTypeFonts_.find(fontId_);
    if (outlines != trueTypeFonts_.end()) {
      if (!outlines->second.ReadCharacter(characterCode_, data)) return Fail("a TrueType character of an unknown form");
      return true;
    }
    const auto font = fonts_.find(fontId_);
    if (font == fonts_.end() || data.size() < 2 || data[0] != 4) return true;
    if (data[1] != 0) {
      const auto last = font->second.find(characterCode_);
      if (last != font->second.end()) last->second.rows += data.substr(2);
      return true;
    }
    if (data.size() < 16 || data[2] != 14 || data[3] != 1) return Fail("a bitmap character of an unknown form");
    Glyph glyph;
    glyph.left = Signed16(data, 6);
    glyph.top = Signed16(data, 8);
    glyph.width = uint16_t(Signed16(data, 10));
    glyph.height = uint16_t(Signed16(data, 12));
    glyph.advance = Signed16(data, 14);
    glyph.rows = data.substr(16);
    font->second[characterCode_] = glyph;
    return true;
  }

  // The binary data that a parameter announces, taken from the job.
  bool Data(const Parameter& p, std::string* data) {
    if (p.value < 0 || size_t(p.value) > job_.size() - at_) return Fail("data beyond the end of the job");
    *data = job_.substr(at_, size_t(p.value));
    at_ += size_t(p.value);
    return true;
  }

  bool Apply(const Parameter& p) {
    std::string data;
    const bool raster = p.family == '*';
    if (p.family == '%') {
      // GL/2 from "ESC%#B" to "ESC%#A": its bytes are instructions, not text.
      if (p.letter == 'B') inGl2_ = true;
      if (p.letter == 'A' || p.letter == 'X') {
        inGl2_ = false;
        return Plot();
      }
      return true;
    }
    if (raster && p.group == 'c' && (p.letter == 'X' || p.letter == 'Y')) {
      // The picture frame's size, in decipoints.
      (p.letter == 'X' ? frameWidth_ : frameHeight_) = double(p.value) * geometry_.resolution / 720.0;
      return true;
    }
    if (raster && p.group == 'c' && p.letter == 'T') {
      frameX_ = cursorX_;
      frameY_ = cursorY_;
      return true;
    }
    if (raster && p.group == 'c' && p.letter == 'G') {
      patternId_ = p.value;
      return true;
    }
    if (raster && p.group == 'c' && p.letter == 'W') {
      if (!Data(p, &data)) return false;
      return UserPattern(data);
    }
    if (raster && p.group == 'c' && p.letter == 'Q') {
      // Pattern control: 0 and 1 delete every pattern, 2 the current one.
      if (p.value == 0 || p.value == 1) patterns_.clear();
      if (p.value == 2) patterns_.erase(patternId_);
      return true;
    }
    if (p.family == '&' && p.group == 'p' && p.letter == 'X') {
      // Transparent print data: characters, control codes too.
      if (!Data(p, &data)) return false;
      for (const char byte : data) Character(uint8_t(byte), true);
      return true;
    }
    if (p.family == '&' && p.group == 't' && p.letter == 'P') {
      twoByteParsing_ = p.value == 38;
      return true;
    }
    if (raster && p.group == 'c' && p.letter == 'D') {
      fontId_ = p.value;
      return true;
    }
    if (raster && p.group == 'c' && p.letter == 'E') {
      characterCode_ = p.value;
      return true;
    }
    if (raster && p.group == 'c' && p.letter == 'F') {
      // Soft-font control: 0 and 1 delete every font, 2 the font of the font ID.
      if (p.value == 0 || p.value == 1) fonts_.clear();
      if (p.value == 2) fonts_.erase(fontId_);
      return true;
    }
    if (p.family == ')' && p.group == 's' && p.letter == 'W') {
      if (!Data(p, &data)) return false;
      Header(data);
      return true;
    }
    if (p.family == '(' && p.group == 's' && p.letter == 'W') {
      if (!Data(p, &data)) return false;
      return CharacterData(data);
    }
    if (p.family == '(' && p.group == 's' && p.letter == 'V') pointSize_ = p.real;
    if (p.family == '(' && geometry_.vectors) {
      // A scalable soft font selected by ID stays selected through the height and symbol set
      // that go with it; a typeface or another ID selects another font.
      if (p.group == 's' && p.letter == 'H') pitch_ = p.real;
      if (p.group == 0 && p.letter == 'X') selectedFont_ = lastTrueTypeId_ = p.value;
      if (p.group == 's' && p.letter == 'T') lastTrueTypeId_ = -1;
      if ((p.group == 's' && p.letter == 'T') || (p.group == 0 && p.letter == 'U') ||
          !trueTypeFonts_.count(selectedFont_))
        selectedFont_ = p.group == 0 && p.letter == 'X' ? p.value : -1;
      if (p.group == 0 && p.letter >= 'A' && p.letter <= 'V' && p.letter != 'U')
        SymbolSet(p.value * 32 + p.letter - 64);
      return true;
    }
    if (p.family == '(') {
      // Selection by ID, or by attributes (a symbol set, a height, a style): then a font the
      // reader does not print.
      selectedFont_ = p.group == 0 && p.letter == 'X' ? p.value : -1;
      return true;
    }
    if (raster && p.group == 'v' && p.letter == 'T') {
      textPattern_ = int(p.value);
      textPatternId_ = patternId_;
      return true;
    }
    if (raster && p.group == 'v' && (p.letter == 'O' || p.letter == 'N')) {
      (p.letter == 'O' ? pclMix_.patternTransparent : pclMix_.sourceTransparent) = p.value == 0;
      return true;
    }
    if (raster && p.group == 'l' && p.letter == 'O') {
      pclMix_.rop = int(p.value);
      return true;
    }
    if (raster && p.group == 'p' && p.letter == 'R') {
      patternAnchorX_ = cursorX_;
      patternAnchorY_ = cursorY_;
      return true;
    }
    if (raster && p.group == 'p' && (p.letter == 'X' || p.letter == 'Y')) {
      int& cursor = p.letter == 'X' ? cursorX_ : cursorY_;
      cursor = p.signedValue ? cursor + int(p.value) : int(p.value);
      textX_ = cursorX_;
      return true;
    }
    if (raster && p.group == 't' && p.letter == 'R') {
      rasterResolution_ = int(p.value);
      return true;
    }
    if (raster && p.group == 'r' && p.letter == 'S') {
      width_ = int(p.value);
      return true;
    }
    if (raster && p.group == 'r' && p.letter == 'A') return StartTransfer(p.value);
    if (raster && p.group == 'r' && (p.letter == 'B' || p.letter == 'C')) {
      EndTransfer();
      return true;
    }
    if (raster && p.group == 'b' && p.letter == 'M') {
      method_ = int(p.value);
      return true;
    }
    if (raster && p.group == 'b' && p.letter == 'Y') {
      if (!inTransfer_) return Fail("a raster offset outside a transfer");
      if (p.value < 0) return Fail("a negative raster offset");
      rowY_ += int(p.value) * RasterScale();
      seed_.assign(seed_.size(), 0);
      return true;
    }
    if (raster && p.group == 'b' && p.letter == 'W') {
      if (!Data(p, &data)) return false;
      if (!inTransfer_) return Fail("raster data outside a transfer");
      return Rows(data);
    }
    // Every other command that ends in W carries data: soft fonts, patterns, palettes.
    if (p.letter == 'W') return Data(p, &data);
    return true;
  }

  // A user pattern: format 0 or 20 (with its resolution), one bit a pixel.
  bool UserPattern(const std::string& data) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    if (data.size() < 8 || (bytes[0] != 0 && bytes[0] != 20) || bytes[2] != 1)
      return Fail("a user pattern of an unknown form");
    gl2pages::Pattern pattern;
    pattern.height = bytes[4] << 8 | bytes[5];
    pattern.width = bytes[6] << 8 | bytes[7];
    size_t header = 8;
    if (bytes[0] == 20) {
      if (data.size() < 12) return Fail("a user pattern without its resolution");
      pattern.resolution = bytes[8] << 8 | bytes[9];
      header = 12;
    }
    pattern.bits.assign(bytes + header, bytes + data.size());
    if (pattern.bits.size() < size_t((pattern.width + 7) / 8) * size_t(pattern.height))
      return Fail("a user pattern shorter than its size");
    patterns_[patternId_] = pattern;
    return true;
  }

  // Draws the GL/2 instructions gathered since the last passage.
  bool Plot() {
    if (gl2Text_.empty()) return true;
    plotter_.resolution = geometry_.resolution;
    plotter_.frameX = frameX_ + geometry_.originX;
    plotter_.frameY = frameY_ + geometry_.originY;
    plotter_.frameWidth = frameWidth_;
    plotter_.frameHeight = frameHeight_;
    plotter_.patterns = &patterns_;
    std::string why;
    const bool drawn = plotter_.Run(gl2Text_, &Current(), &why);
    gl2Text_.clear();
    return drawn ? true : Fail(why);
  }

  // Page dots a raster dot covers: a job at a resolution above the raster's (1200 dpi with
  // 600-dpi raster) has each raster dot printed as a square of them.  Only when drawing vectors,
  // where the page is at the job's resolution.
  int RasterScale() const {
    if (!geometry_.vectors || rasterResolution_ <= 0 || geometry_.resolution <= rasterResolution_) return 1;
    return geometry_.resolution / rasterResolution_;
  }

  bool StartTransfer(long mode) {
    EndTransfer();
    if (mode < 0 || mode > 3) return Fail("a raster start of an unknown mode");
    inTransfer_ = true;
    Transfer transfer;
    transfer.x = (mode == 1 || mode == 3) ? cursorX_ : 0;
    transfer.y = cursorY_;
    transfer.width = width_;
    transfer.method = -1;
    transfer.offset = at_ - pageStart_;
    transfer.plainOffset = Current().plain.size();
    Current().transfers.push_back(transfer);
    rowX_ = transfer.x;
    rowY_ = transfer.y;
    seed_.assign(size_t((width_ + 7) / 8), 0);
    return true;
  }

  void EndTransfer() {
    if (!inTransfer_) return;
    inTransfer_ = false;
    cursorY_ = rowY_;
  }

  bool Rows(const std::string& data) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    Transfer& transfer = Current().transfers.back();
    if (transfer.method < 0) transfer.method = method_;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> row;
    switch (method_) {
      case 0:
        row.assign(bytes, bytes + data.size());
        break;
      case 2:
        if (!rowdecode::PackBits(bytes, data.size(), row)) return Fail("a bad PackBits row");
        break;
      case 3:
        row = seed_;
        if (!rowdecode::DeltaRow(bytes, data.size(), row)) return Fail("a bad delta row");
        break;
      case 5:
        if (!rowdecode::Adaptive(bytes, data.size(), seed_.size(), rows, seed_)) return Fail("a bad adaptive block");
        break;
      default:
        return Fail("raster method " + std::to_string(method_) + " is not read");
    }
    if (method_ != 5) {
      row.resize(seed_.size(), 0);
      seed_ = row;
      rows.push_back(row);
    }
    // Read for everything, an opaque source's white dots go through the logical operation
    // too (with a black pattern): copied, they take the ink beneath away.
    const bool opaque = geometry_.vectors && !pclMix_.sourceTransparent;
    for (const std::vector<uint8_t>& r : rows) {
      if (opaque) {
        const int scale = RasterScale();
        for (int x = 0; x < width_ && size_t(x / 8) < r.size(); ++x) {
          const bool white = ((r[size_t(x / 8)] >> (7 - x % 8)) & 1) == 0;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
              const int px = rowX_ + x * scale + dx + geometry_.originX, py = rowY_ + dy + geometry_.originY;
              const int result = gl2pages::Combine(Current().Ink(px, py), white, false, pclMix_);
              if (result >= 0) Current().Set(px, py, result == 1);
            }
          }
        }
        rowY_ += RasterScale();
        ++transfer.rows;
        continue;
      }
      // Read for glyphs, the rows are decoded (a delta row needs the one before) but not marked.
      for (size_t i = 0; i < r.size() && !geometry_.glyphs; ++i) {
        if (r[i] == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = int(i) * 8 + bit;
          if (x < width_ && ((r[i] >> (7 - bit)) & 1)) {
            const int scale = RasterScale();
            for (int dy = 0; dy < scale; ++dy) {
              for (int dx = 0; dx < scale; ++dx)
                Current().Mark(rowX_ + x * scale + dx + geometry_.originX, rowY_ + dy + geometry_.originY);
            }
          }
        }
      }
      rowY_ += RasterScale();
      ++transfer.rows;
    }
    return true;
  }

  const std::string& job_;
  Geometry geometry_;
  std::vector<Page>* pages_ = nullptr;
  size_t at_ = 0;
  size_t pageStart_ = 0;
  std::string error_;
  int cursorX_ = 0;
  int cursorY_ = 0;
  int width_ = 0;
  int method_ = 0;
  bool inTransfer_ = false;
  int rasterResolution_ = 0;
  int rowX_ = 0;
  int rowY_ = 0;
  std::vector<uint8_t> seed_;
  // The bitmap soft fonts by ID, their characters by code.
  struct Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    std::string rows;
  };
  std::map<long, std::map<long, Glyph>> fonts_;
  long fontId_ = 0;
  long characterCode_ = 0;
  long selectedFont_ = -1;
  bool twoByteParsing_ = false;
  int leadByte_ = -1;
  bool inGl2_ = false;
  // The GL/2 side: the instructions of the passage being read, the plotter with its state, the
  // picture frame (PCL dots) and the user patterns by id.
  std::string gl2Text_;
  gl2pages::Plotter<Page> plotter_;
  double frameX_ = 0, frameY_ = 0, frameWidth_ = 0, frameHeight_ = 0;
  long patternId_ = 0;
  std::map<long, gl2pages::Pattern> patterns_;
  // The PCL side's text: the TrueType soft fonts by ID, the point size asked for, the cursor's
  // fractional position along the line, the pattern (ESC*v#T and the ESC*c#G it took), its
  // reference point, and the logical operation and transparencies.
  std::map<long, softfont::TrueTypeFont> trueTypeFonts_;
  double pointSize_ = 12;
  // The pitch of the last font selection, in characters an inch: a resident font's spacing.
  double pitch_ = 0;
  long lastTrueTypeId_ = -1;
  double textX_ = 0;
  int textPattern_ = 0;
  long textPatternId_ = 0;
  int patternAnchorX_ = 0, patternAnchorY_ = 0;
  gl2pages::Mix pclMix_;
};

}  // namespace detail

// The job's pages; false with a message naming the byte where the job stops making sense.
inline bool ReadPages(const std::string& job, const Geometry& geometry, std::vector<Page>* pages, std::string* error) {
  detail::Reader reader(job, geometry);
  return reader.Run(pages, error);
}

}  // namespace rasterpages
