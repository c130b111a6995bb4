// Palette building and row compression for trvhost's run-length bitmaps.
#include "tools/trvhost/run_length.h"

#include <map>

namespace trvhost {

namespace {

constexpr BYTE kEscape = 0;
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr size_t kLongestRun = 255;

LONG Distance(ULONG a, ULONG b) {
  LONG dr = LONG((a >> 16) & 0xFF) - LONG((b >> 16) & 0xFF);
  LONG dg = LONG((a >> 8) & 0xFF) - LONG((b >> 8) & 0xFF);
  LONG db = LONG(a & 0xFF) - LONG(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The palette of an image: its own colours when they fit, else the fixed one, each colour's
// index found once.
class Palette {
 public:
  Palette(const SURFOBJ* bgr, size_t capacity, std::vector<ULONG>* colours) : colours_(colours) {
    ForEachPixel(bgr, [&](ULONG rgb) {
      if (colours_->size() > capacity || indices_.count(rgb)) return;
      indices_.emplace(rgb, BYTE(colours_->size()));
      colours_->push_back(rgb);
    });
    if (colours_->size() <= capacity) return;
    indices_.clear();
    colours_->clear();
    if (capacity == 16) {
      for (ULONG i = 0; i < 16; ++i) colours_->push_back(i * 0x111111);
      greys_ = true;
      return;
    }
    for (ULONG r = 0; r < 6; ++r) {
      for (ULONG g = 0; g < 7; ++g) {
        for (ULONG b = 0; b < 6; ++b) colours_->push_back(((r * 255 / 5) << 16) | ((g * 255 / 6) << 8) | (b * 255 / 5));
      }
    }
  }
  BYTE IndexOf(ULONG rgb) {
    auto found = indices_.find(rgb);
    if (found != indices_.end()) return found->second;
    BYTE index = 0;
    if (greys_) {
      // The grey of the pixel's luminance, as the device's grey bands take colours.
      ULONG luminance = (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
      index = BYTE((luminance + 8) / 17);
      indices_.emplace(rgb, index);
      return index;
    }
    for (size_t i = 1; i < colours_->size(); ++i) {
      if (Distance((*colours_)[i], rgb) < Distance((*colours_)[index], rgb)) index = BYTE(i);
    }
    indices_.emplace(rgb, index);
    return index;
  }
  // Calls visit(0xRRGGBB) for each pixel, bottom row first.
  template <class Visit>
  static void ForEachPixel(const SURFOBJ* bgr, Visit&& visit) {
    for (LONG y = bgr->sizlBitmap.cy - 1; y >= 0; --y) {
      const BYTE* row = static_cast<const BYTE*>(bgr->pvScan0) + ptrdiff_t(bgr->lDelta) * y;
      for (LONG x = 0; x < bgr->sizlBitmap.cx; ++x) {
        const BYTE* p = row + 3 * x;
        visit((ULONG(p[2]) << 16) | (ULONG(p[1]) << 8) | p[0]);
      }
    }
  }

 private:
  std::vector<ULONG>* colours_;
  std::map<ULONG, BYTE> indices_;
  bool greys_ = false;
};

// Literal indices packed as the depth wants: a byte each, or two to a byte, high nibble first;
// padded to an even count of bytes.
void PutLiteral(const std::vector<BYTE>& row, size_t from, size_t count, bool nibbles, std::vector<BYTE>* out) {
  out->push_back(kEscape);
  out->push_back(BYTE(count));
  size_t bytes = 0;
  for (size_t i = 0; i < count; i += nibbles ? 2 : 1, ++bytes) {
    if (!nibbles) {
      out->push_back(row[from + i]);
      continue;
    }
    BYTE low = i + 1 < count ? row[from + i + 1] : 0;
    out->push_back(BYTE((row[from + i] << 4) | low));
  }
  if (bytes & 1) out->push_back(0);
}

void PutRun(BYTE index, size_t count, bool nibbles, std::vector<BYTE>* out) {
  out->push_back(BYTE(count));
  out->push_back(nibbles ? BYTE((index << 4) | index) : index);
}

void EncodeRow(const std::vector<BYTE>& row, bool nibbles, std::vector<BYTE>* out) {
  size_t x = 0;
  const size_t width = row.size();
  while (x < width) {
    size_t run = 1;
    while (x + run < width && run < kLongestRun && row[x + run] == row[x]) ++run;
    if (run >= 2) {
      PutRun(row[x], run, nibbles, out);
      x += run;
      continue;
    }
    // Differing pixels up to the next pair of equal ones.
    size_t end = x + 1;
    while (end < width && end - x < kLongestRun && !(end + 1 < width && row[end] == row[end + 1])) ++end;
    if (end - x >= 3) {
      PutLiteral(row, x, end - x, nibbles, out);
    } else {
      for (size_t i = x; i < end; ++i) PutRun(row[i], 1, nibbles, out);
    }
    x = end;
  }
  out->push_back(kEscape);
  out->push_back(kEndOfLine);
}

}  // namespace

RunLengthDib EncodeRunLength(const SURFOBJ* bgr, ULONG bitsPerIndex) {
  RunLengthDib dib;
  const bool nibbles = bitsPerIndex == 4;
  Palette palette(bgr, nibbles ? 16 : 256, &dib.colours);
  const size_t width = size_t(bgr->sizlBitmap.cx > 0 ? bgr->sizlBitmap.cx : 0);
  std::vector<BYTE> row;
  row.reserve(width);
  Palette::ForEachPixel(bgr, [&](ULONG rgb) {
    row.push_back(palette.IndexOf(rgb));
    if (row.size() < width) return;
    EncodeRow(row, nibbles, &dib.data);
    row.clear();
  });
  // The last end of line stands for the end of the bitmap.
  if (!dib.data.empty()) dib.data.back() = kEndOfBitmap;
  return dib;
}

}  // namespace trvhost
