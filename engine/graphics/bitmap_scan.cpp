// Reading one row span of a bitmap in the normalised form the raster pipeline and the
// generators expect: packed indices, colour bytes or grey bytes.
#include "engine/graphics/bitmap_implementation.h"

#include <cstring>

namespace {

// A component of k bits widened to 8 bits.  A component without bits (its mask has none set)
// reads as 0.
uint8_t Widen(uint32_t value, uint8_t bits) {
  if (bits == 0) return 0;
  if (bits == 8) return static_cast<uint8_t>(value);
  const uint64_t largest = (uint64_t(1) << bits) - 1;
  if (bits < 8) return static_cast<uint8_t>(value * (255 / largest));
  return static_cast<uint8_t>(value / (largest / 255));
}

uint8_t ComponentOfPixel(uint32_t pixel, const GPixelComponent& component) {
  return Widen((pixel & component.mask) >> (component.shift & 31), component.bits);
}

// Copies `bits` bits starting `shift` bits into source to the start of out, whole bytes.  The
// source byte after the span is never read.
void CopyBits(uint8_t* out, const uint8_t* source, uint32_t shift, uint64_t bits) {
  const uint64_t length = (bits + 7) / 8;
  const uint64_t lastSource = (shift + bits - 1) / 8;
  if (shift == 0) {
    std::memcpy(out, source, length);
    return;
  }
  for (uint64_t i = 0; i < length; ++i) {
    uint8_t value = static_cast<uint8_t>(source[i] << shift);
    if (i + 1 <= lastSource) value |= static_cast<uint8_t>(source[i + 1] >> (8 - shift));
    out[i] = value;
  }
}

// One nibble per pixel from three one-bit planes, high nibble first; an odd last pixel's low
// nibble is 7.
void ReadThreeBitPlanes(uint8_t* out, const uint8_t* line, uint32_t stride, uint32_t column, uint32_t n, bool swap) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = column + i;
    uint8_t bit[3];
    for (uint32_t p = 0; p < 3; ++p) bit[p] = (line[p * stride + c / 8] >> (7 - c % 8)) & 1;
    const uint8_t nibble = swap ? static_cast<uint8_t>(bit[2] * 4 + bit[1] * 2 + bit[0])
                                : static_cast<uint8_t>(bit[0] * 4 + bit[1] * 2 + bit[2]);
    if (i % 2 == 0) {
      out[i / 2] = static_cast<uint8_t>(nibble << 4);
    } else {
      out[i / 2] |= nibble;
    }
  }
  if (n % 2 != 0) out[n / 2] |= 0x07;
}

// Three bytes per pixel from three byte planes, in plane order or reversed.
void ReadThreeBytePlanes(uint8_t* out, const uint8_t* line, uint32_t stride, uint32_t column, uint32_t n, bool swap) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t first = line[column + i];
    const uint8_t second = line[stride + column + i];
    const uint8_t third = line[2 * stride + column + i];
    out[3 * i] = swap ? third : first;
    out[3 * i + 1] = second;
    out[3 * i + 2] = swap ? first : third;
  }
}

// Three stored bytes per pixel: copied (reversed when swapped), or one grey byte through the
// converter, red being the third stored byte unless redFirst.
void ReadByteTriples(uint8_t* out, const uint8_t* pixels, uint32_t n, bool swap, GGreyConverter toGrey, bool redFirst) {
  if (toGrey == GrayFromRGB) {
    // The usual converter inline: a call through the pointer for every pixel of a picture
    // cost more than the conversion.
    const uint32_t redAt = redFirst ? 0 : 2;
    const uint32_t blueAt = 2 - redAt;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* pixel = pixels + 3 * i;
      out[i] = StandardGrey(pixel[redAt], pixel[1], pixel[blueAt]);
    }
    return;
  }
  if (!toGrey && !swap) {
    std::memcpy(out, pixels, size_t(n) * 3);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* pixel = pixels + 3 * i;
    if (toGrey) {
      out[i] = redFirst ? toGrey(pixel[0], pixel[1], pixel[2]) : toGrey(pixel[2], pixel[1], pixel[0]);
      continue;
    }
    out[3 * i] = swap ? pixel[2] : pixel[0];
    out[3 * i + 1] = pixel[1];
    out[3 * i + 2] = swap ? pixel[0] : pixel[2];
  }
}

struct PixelMasks {
  const GPixelComponent& red;
  const GPixelComponent& green;
  const GPixelComponent& blue;
};

// Little-endian 16- or 32-bit pixels split by the masks: blue, green, red (red first when
// swapped), or one grey byte through the converter.
void ReadMaskedPixels(uint8_t* out, const uint8_t* pixels, uint32_t bytesPerPixel, uint32_t n, const PixelMasks& masks,
                      bool swap, GGreyConverter toGrey) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* at = pixels + bytesPerPixel * i;
    uint32_t pixel = 0;
    for (uint32_t b = 0; b < bytesPerPixel; ++b) pixel |= static_cast<uint32_t>(at[b]) << (8 * b);
    const uint8_t red = ComponentOfPixel(pixel, masks.red);
    const uint8_t green = ComponentOfPixel(pixel, masks.green);
    const uint8_t blue = ComponentOfPixel(pixel, masks.blue);
    if (toGrey) {
      out[i] = toGrey(red, green, blue);
      continue;
    }
    out[3 * i] = swap ? red : blue;
    out[3 * i + 1] = green;
    out[3 * i + 2] = swap ? blue : red;
  }
}

bool IsReadableLayout(uint8_t bitsPerPlane, uint8_t planes) {
  switch (bitsPerPlane) {
    case 1:
    case 8:
      return planes == 1 || planes == 3;
    case 4:
    case 16:
    case 24:
    case 32:
      return planes == 1;
    default:
      return false;
  }
}

}  // namespace

uint32_t GBitmapImp::GetScanLine(uint8_t* buffer, int32_t left, int32_t right, int32_t row, int32_t kind) const {
  if (!buffer || compression_ != kBitmapUncompressed || !IsReadableLayout(bitsPerPlane_, planes_)) return 0;
  if (left < bounds_.left || right > bounds_.right || left >= right) return 0;
  if (row < bounds_.top || row >= bounds_.bottom) return 0;
  const int32_t storedRow = bottomUp_ ? bounds_.bottom - 1 - row : row - bounds_.top;
  const uint8_t* line = RowAddress(storedRow);
  return line ? ReadSpan(line, buffer, left, right, kind) : 0;
}

uint32_t GBitmapImp::ReadSpan(const uint8_t* line, uint8_t* buffer, int32_t left, int32_t right, int32_t kind) const {
  if (!line || !buffer || !IsReadableLayout(bitsPerPlane_, planes_)) return 0;
  if (left < bounds_.left || right > bounds_.right || left >= right) return 0;
  const uint32_t column = static_cast<uint32_t>(left - bounds_.left);
  const uint32_t n = static_cast<uint32_t>(right - left);
  const uint32_t effective = GetBitsPerPixel();
  const bool grey =
      effective == 24 && (kind == kRowKindGrey || kind == kRowKindGreyNegative || kind == kRowKindGreyInverted);
  const bool swap = (componentOrder_ == 1) != (kind == kRowKindColorSwapped);
  const GGreyConverter toGrey = greyConverter_ ? greyConverter_ : GrayFromRGB;
  uint32_t length = static_cast<uint32_t>((static_cast<uint64_t>(effective) * n + 7) / 8);
  if (grey && bitsPerPlane_ >= 16) length /= 3;

  switch (bitsPerPlane_) {
    case 1:
      if (planes_ == 1) {
        CopyBits(buffer, line + column / 8, column % 8, n);
        return length;
      }
      ReadThreeBitPlanes(buffer, line, stride_, column, n, swap);
      return length;
    case 4:
      CopyBits(buffer, line + column / 2, (column % 2) * 4, uint64_t(4) * n);
      return length;
    case 8:
      if (planes_ == 1) {
        std::memcpy(buffer, line + column, n);
        return length;
      }
      ReadThreeBytePlanes(buffer, line, stride_, column, n, swap);
      return length;
    case 24:
      ReadByteTriples(buffer, line + 3 * column, n, swap, grey ? toGrey : nullptr, componentOrder_ == 1);
      return length;
    case 16:
    case 32:
      ReadMaskedPixels(buffer, line + bitsPerPlane_ / 8 * column, bitsPerPlane_ / 8, n, PixelMasks{red_, green_, blue_},
                       swap, grey ? toGrey : nullptr);
      return length;
    default:
      return 0;
  }
}

const uint8_t* GBitmapImp::ScanLineInPlace(int32_t left, int32_t right, int32_t row, uint32_t& length) const {
  length = 0;
  if (compression_ != kBitmapUncompressed || planes_ != 1) return nullptr;
  if (left < bounds_.left || right > bounds_.right || left >= right) return nullptr;
  if (row < bounds_.top || row >= bounds_.bottom) return nullptr;
  return SpanInPlace(RowAddress(bottomUp_ ? bounds_.bottom - 1 - row : row - bounds_.top), left, right, length);
}

const uint8_t* GBitmapImp::SpanInPlace(const uint8_t* line, int32_t left, int32_t right, uint32_t& length) const {
  length = 0;
  if (!line || planes_ != 1) return nullptr;
  if (left < bounds_.left || right > bounds_.right || left >= right) return nullptr;
  const uint32_t column = static_cast<uint32_t>(left - bounds_.left);
  const uint32_t n = static_cast<uint32_t>(right - left);
  uint32_t byte = 0;
  switch (bitsPerPlane_) {
    case 1:
      if (column % 8 != 0) return nullptr;
      byte = column / 8;
      break;
    case 4:
      if (column % 2 != 0) return nullptr;
      byte = column / 2;
      break;
    case 8:
      byte = column;
      break;
    default:
      return nullptr;
  }
  length = static_cast<uint32_t>((static_cast<uint64_t>(bitsPerPlane_) * n + 7) / 8);
  return line + byte;
}

const uint8_t* GBitmapImp::StoredSpan(int32_t left, int32_t right, int32_t row) const {
  if (compression_ != kBitmapUncompressed || planes_ != 1 || bitsPerPlane_ % 8 != 0 || bitsPerPlane_ == 0) {
    return nullptr;
  }
  if (left < bounds_.left || right > bounds_.right || left >= right) return nullptr;
  if (row < bounds_.top || row >= bounds_.bottom) return nullptr;
  const uint8_t* line = RowAddress(bottomUp_ ? bounds_.bottom - 1 - row : row - bounds_.top);
  if (!line) return nullptr;
  return line + size_t(bitsPerPlane_ / 8) * size_t(left - bounds_.left);
}
