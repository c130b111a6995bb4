// Rebuilds the pages of a PCL job from its raster graphics, as a monochrome printer would print
// them: the cursor position set before each raster start, the rows of every "ESC*b#W" decoded
// (unencoded, PackBits, delta row and adaptive blocks) and placed one under the other from
// there, the transfer ended by "ESC*rB" or "ESC*rC"; pages end at form feeds.  Only the raster
// is rebuilt: text and GL/2 leave no pixels; the tests find them in the page's plain bytes.
// Asked for glyphs instead, the reader prints the characters of bitmap soft fonts (the glyph
// images a font's character downloads carry, each placed by its offsets from the cursor) and
// leaves the raster out, so that the text of a page can be compared with another's.
// The job is read command by command, so that binary data (raster rows, soft fonts,
// transparent print data) is never taken for a form feed.
#pragma once

#include "tests/graphics/row_decode.h"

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
    long count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += Ink(x, y) ? 1 : 0;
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
};

namespace detail {

struct Parameter {
  char family = 0;  // the parameterised character: '*', '&', '(' ...
  char group = 0;   // the group character, lower case; 0 for none
  char letter = 0;  // the parameter character, upper case
  long value = 0;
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
      if (c == '\f') {
        EndTransfer();
        Current().bytes = job_.substr(pageStart_, at_ - pageStart_);
        ++at_;
        pageStart_ = at_;
        NewPage();
        continue;
      }
      if (c != '\x1b') {
        Current().plain += c;
        ++at_;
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
      // The printer's reset: no font selected, one-byte text, PCL.
      selectedFont_ = -1;
      twoByteParsing_ = false;
      leadByte_ = -1;
      inGl2_ = false;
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
  void Character(uint8_t byte, bool transparent = false) {
    if (!geometry_.glyphs) return;
    if (leadByte_ >= 0) {
      const long code = (long(leadByte_) << 8) | byte;
      leadByte_ = -1;
      Print(code);
      return;
    }
    if (twoByteParsing_ && byte >= 0x80) {
      leadByte_ = byte;
      return;
    }
    if (byte >= 0x20 || transparent) Print(byte);
  }

  // A character of the selected font at the cursor: its image's top left corner lies `left`
  // dots right of the cursor and `top` dots above it; the cursor then moves on by the
  // character's advance, in quarter dots.
  void Print(long code) {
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
        Current().Mark(cursorX_ + glyph.left + column + geometry_.originX,
                       cursorY_ - glyph.top + row + geometry_.originY);
      }
    }
    cursorX_ += glyph.advance / 4;
  }

  static int Signed16(const std::string& data, size_t at) {
    return int16_t(uint16_t(uint8_t(data[at]) << 8 | uint8_t(data[at + 1])));
  }

  // A soft font's header: a bitmap font (format 20, or format 16 naming the bitmap
  // technology) starts empty under the font ID; any other font is none the reader prints.
  void Header(const std::string& data) {
    fonts_.erase(fontId_);
    if (data.size() < 4) return;
    const uint8_t format = uint8_t(data[2]);
    if (format == 20 || (format == 16 && data.size() > 70 && uint8_t(data[70]) == 254)) fonts_[fontId_];
  }

  // A character download of a bitmap font: the descriptor (format 4, class 1) and its rows, or
  // a continuation block of the character before.
  bool CharacterData(const std::string& data) {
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
      if (p.letter == 'A' || p.letter == 'X') inGl2_ = false;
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
    if (p.family == '(') {
      // Selection by ID, or by attributes (a symbol set, a height, a style): then a font the
      // reader does not print.
      selectedFont_ = p.group == 0 && p.letter == 'X' ? p.value : -1;
      return true;
    }
    if (raster && p.group == 'p' && (p.letter == 'X' || p.letter == 'Y')) {
      int& cursor = p.letter == 'X' ? cursorX_ : cursorY_;
      cursor = p.signedValue ? cursor + int(p.value) : int(p.value);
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
      rowY_ += int(p.value);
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
    for (const std::vector<uint8_t>& r : rows) {
      // Read for glyphs, the rows are decoded (a delta row needs the one before) but not marked.
      for (size_t i = 0; i < r.size() && !geometry_.glyphs; ++i) {
        if (r[i] == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = int(i) * 8 + bit;
          if (x < width_ && ((r[i] >> (7 - bit)) & 1)) {
            Current().Mark(rowX_ + x + geometry_.originX, rowY_ + geometry_.originY);
          }
        }
      }
      ++rowY_;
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
};

}  // namespace detail

// The job's pages; false with a message naming the byte where the job stops making sense.
inline bool ReadPages(const std::string& job, const Geometry& geometry, std::vector<Page>* pages, std::string* error) {
  detail::Reader reader(job, geometry);
  return reader.Run(pages, error);
}

}  // namespace rasterpages
