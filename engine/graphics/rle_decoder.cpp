// Run-length decoding of 4-bit and 8-bit device-independent bitmap data.
#include "engine/graphics/rle_decoder.h"

namespace {

// Escape codes that follow a zero count.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
// Larger second bytes are no escapes but the pixel count of an absolute run, which therefore has
// at least 3 pixels.
constexpr uint8_t kDelta = 2;

class RunWriter {
 public:
  RunWriter(const GRleTarget& target, bool fourBit) : target_(target), fourBit_(fourBit) {}

  bool Full() const { return row_ >= target_.height; }

  void Put(uint8_t value) {
    if (Full()) return;
    // Two 4-bit pixels share a byte, the even column in the high half: column 5 is the low half of
    // the row's byte 2.
    size_t position = rowStart_ + (fourBit_ ? column_ / 2 : column_);
    // A pixel beyond the buffer is dropped, yet the column still advances, so the position stays
    // in step with the data.
    if (position < target_.size) {
      uint8_t* byte = target_.pixels + position;
      if (!fourBit_) {
        *byte = value;
      } else if (column_ % 2 == 0) {
        *byte = static_cast<uint8_t>((*byte & 0x0F) | (value << 4));
      } else {
        *byte = static_cast<uint8_t>((*byte & 0xF0) | (value & 0x0F));
      }
    }
    Advance(1);
  }

  // Moves over pixels without writing them, wrapping to the following rows.
  void Advance(uint32_t pixels) {
    while (pixels > 0 && !Full()) {
      // With width 10 and column 8, moving 5 pixels uses up the room of 2, wraps, and ends at
      // column 3 of the next row.
      uint32_t room = target_.width - column_;
      if (pixels < room) {
        column_ += pixels;
        return;
      }
      pixels -= room;
      NextRow(1);
    }
  }

  void EndOfLine() {
    if (column_ != 0) NextRow(1);
  }

  void Down(uint32_t rows) {
    if (rows == 0) return;
    // NextRow clears the column, but a delta moves straight down, so it is put back afterwards.
    uint32_t keepColumn = column_;
    NextRow(rows);
    column_ = keepColumn;
  }

 private:
  void NextRow(uint32_t rows) {
    column_ = 0;
    // The row stops at height, where Full() turns true; it never passes it, so this subtraction
    // cannot wrap around.
    uint32_t left = target_.height - row_;
    if (rows > left) rows = left;
    row_ += rows;
    rowStart_ += static_cast<size_t>(rows) * target_.stride;
  }

  const GRleTarget& target_;
  bool fourBit_;
  uint32_t column_ = 0;
  uint32_t row_ = 0;
  size_t rowStart_ = 0;
};

}  // namespace

void DecodeRunLength(int32_t kind, const uint8_t* data, size_t size, const GRleTarget& target) {
  if (kind != kBitmapRle4 && kind != kBitmapRle8) return;
  if (!data || !target.pixels || target.width == 0 || target.height == 0) return;
  const bool fourBit = kind == kBitmapRle4;
  RunWriter out(target, fourBit);
  size_t at = 0;
  while (at + 2 <= size && !out.Full()) {
    uint8_t count = data[at];
    uint8_t value = data[at + 1];
    at += 2;
    if (count != 0) {
      for (uint32_t i = 0; i < count && !out.Full(); ++i) {
        // A 4-bit run alternates the two halves of its value, high first: count 5 with 0x3A gives
        // 3, A, 3, A, 3.
        out.Put(fourBit ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      }
      continue;
    }
    if (value == kEndOfLine) {
      out.EndOfLine();
      continue;
    }
    if (value == kEndOfBitmap) return;
    if (value == kDelta) {
      if (at + 2 > size) return;
      uint8_t columns = data[at];
      uint8_t rows = data[at + 1];
      at += 2;
      out.Down(rows);
      out.Advance(columns);
      continue;
    }
    // An absolute run of `value` pixels; its bytes end on an even offset.
    const uint32_t pixels = value;
    const size_t bytes = fourBit ? (pixels + 1) / 2 : pixels;
    for (uint32_t i = 0; i < pixels && !out.Full(); ++i) {
      size_t source = at + (fourBit ? i / 2 : i);
      // Tested for each pixel, so a truncated run still yields the pixels whose bytes are present.
      if (source >= size) return;
      uint8_t byte = data[source];
      out.Put(fourBit ? static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
    }
    // Five 4-bit pixels fill 3 bytes and one pad byte follows, so the offset moves by 4.
    at += bytes + (bytes % 2);
  }
}
