// The bounded run-length decoder.  The data is a sequence of byte pairs: a count above zero
// repeats the second byte (RLE8) or alternates its two nibbles, high first (RLE4); a zero count
// escapes: 0 ends the line, 1 ends the bitmap, 2 moves right and up by the two bytes that
// follow, 3 and more give that many pixels literally, their bytes padded to an even count.
// Pixels past the right edge are dropped (lines do not wrap); a move past the top ends the
// image; data cut short ends it where it stops.
#include "os/win32k/eng_run_length.h"

#include <algorithm>

namespace engrast {

namespace {

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

}  // namespace

bool RunLengthImage::Decode(const SURFOBJ* pso, LONG top, LONG bottom) {
  if (pso == nullptr || !IsRunLengthFormat(pso->iBitmapFormat)) return false;
  if (pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) return false;
  paletteBits_ = pso->iBitmapFormat == BMF_4RLE ? 4 : 8;
  cx_ = pso->sizlBitmap.cx;
  cy_ = pso->sizlBitmap.cy;
  top_ = std::clamp<LONG>(top, 0, cy_);
  bottom_ = std::clamp<LONG>(bottom, top_, cy_);
  const size_t window = static_cast<size_t>(bottom_ - top_) * static_cast<size_t>(cx_);
  pixels_.assign(window, 0);
  written_.assign(window, 0);
  const BYTE* data = static_cast<const BYTE*>(pso->pvBits);
  const size_t size = data != nullptr ? pso->cjBits : 0;
  const bool nibbles = paletteBits_ == 4;

  // The position: x from the left, line counted from the bottom row.
  LONG x = 0;
  LONG line = 0;
  BYTE* pixelRow = nullptr;
  BYTE* writtenRow = nullptr;
  auto seekLine = [&] {
    LONG y = cy_ - 1 - line;
    bool inside = y >= top_ && y < bottom_;
    pixelRow = inside ? pixels_.data() + static_cast<size_t>(y - top_) * cx_ : nullptr;
    writtenRow = inside ? written_.data() + static_cast<size_t>(y - top_) * cx_ : nullptr;
  };
  // Rows below the window need walking but not storing; rows above it end the work.
  auto pastWindow = [&] { return cy_ - 1 - line < top_; };
  auto put = [&](BYTE value) {
    if (x >= cx_) return;
    if (pixelRow != nullptr) {
      pixelRow[x] = value;
      writtenRow[x] = 1;
    }
    ++x;
  };
  seekLine();
  size_t at = 0;
  while (at + 2 <= size && line < cy_ && !pastWindow()) {
    const BYTE count = data[at];
    const BYTE value = data[at + 1];
    at += 2;
    if (count != kEscape) {
      if (!nibbles) {
        LONG n = std::min<LONG>(count, cx_ - x);
        if (pixelRow != nullptr && n > 0) {
          std::fill_n(pixelRow + x, n, value);
          std::fill_n(writtenRow + x, n, BYTE{1});
        }
        x += std::max<LONG>(n, 0);
        continue;
      }
      for (int i = 0; i < count && x < cx_; ++i) put((i & 1) ? (value & 0x0F) : (value >> 4));
      continue;
    }
    if (value == kEndOfLine) {
      x = 0;
      ++line;
      seekLine();
      continue;
    }
    if (value == kEndOfBitmap) break;
    if (value == kDelta) {
      if (at + 2 > size) break;
      x = std::min<LONG>(x + data[at], cx_);
      line += data[at + 1];
      at += 2;
      seekLine();
      continue;
    }
    // Literal pixels, as many as the data still holds.
    const size_t bytes = nibbles ? (value + 1u) / 2 : value;
    const size_t available = std::min(bytes, size - at);
    const size_t literal = nibbles ? std::min<size_t>(value, available * 2) : available;
    for (size_t i = 0; i < literal && x < cx_; ++i) {
      BYTE b = data[at + (nibbles ? i / 2 : i)];
      put(nibbles ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
    }
    if (available < bytes) break;
    at += bytes + (bytes & 1);
  }
  return true;
}

}  // namespace engrast
