// Dithering rows to one bit: pixels are looked up where they sit in their byte (masked, not
// shifted) in a 256-entry grey table, and compared with the matrix row of their device row.
#include "engine/graphics/row_grey.h"

#include "engine/graphics/dither.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/rect_operations.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

GGrayRowStage::GGrayRowStage(const GRect& destination, const GDitherMatrix* matrix, GGreyConverter converter)
    : destination_(destination), matrix_(matrix), converter_(converter ? converter : GrayFromRGB) {}

GGrayRowStage::~GGrayRowStage() = default;

GPaletteTable* GGrayRowStage::GetPalette() { return palette_.get(); }

// Without a palette the pixel values are grey levels; values of fewer than eight bits are
// spread over 0..255 so that the largest is white.
void GGrayRowStage::BuildGreyTable(GPaletteTable* palette) {
  const uint32_t bits = bitsPerPixel_;
  const uint32_t levels = 1u << bits;
  const uint32_t perByte = 8 / bits;
  std::memset(greyTable_, 0, sizeof greyTable_);
  uint32_t count = levels;
  if (palette) count = std::min<uint32_t>(levels, static_cast<uint32_t>(palette->Count()));
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t grey = 0;
    if (palette) {
      const GRGBColor* colour = DynCast<GRGBColor>(palette->At(i));
      if (colour) grey = converter_(colour->GetRed(), colour->GetGreen(), colour->GetBlue());
    } else {
      grey = static_cast<uint8_t>(i * 255 / (levels - 1));
    }
    for (uint32_t j = 0; j < perByte; ++j) greyTable_[(i << (bits * j)) & 0xFF] = grey;
  }
}

int GGrayRowStage::Init() {
  if (!upstream_ || !matrix_ || matrix_->IsEmpty() || matrix_->GetWidth() > kWidestDitherMatrix) return 0;
  bitsPerPixel_ = upstream_->GetBitsPerPixel();
  if (bitsPerPixel_ != 1 && bitsPerPixel_ != 4 && bitsPerPixel_ != 8) return 0;
  GRect rows;
  upstream_->GetRectangle(rows);
  width_ = static_cast<uint32_t>(std::max(RectWidth(rows), 0));
  rowLength_ = (width_ * bitsPerPixel_ + 7) / 8;
  row_.assign(std::max<uint32_t>(upstream_->GetRowBytes(), rowLength_) + 1, 0);
  BuildGreyTable(upstream_->GetPalette());
  greyIsValue_ = true;
  for (uint32_t i = 0; i < 256; ++i) {
    invertedGreyTable_[i] = greyTable_[255 - i];
    greyIsValue_ = greyIsValue_ && greyTable_[i] == i;
  }
  // Eight-bit rows are read through a table, so an inverted row is read through the inverted
  // table; rows of fewer bits are read through masks and are lent only as they are.
  lending_ = upstream_->GetLending();
  if (lending_ == kRowsLentInverted && bitsPerPixel_ != 8) lending_ = kRowsNotLent;
  in_ = row_.data();
  grey_ = greyTable_;
  RWTPtrOrderedVector<GColor> colours;
  palette_.reset(new (std::nothrow) GPaletteTable(colours));
  if (!palette_) return 0;
  palette_->Append(new GRGBColor(0, 0, 0, 255));
  palette_->Append(new GRGBColor(255, 255, 255, 255));
  const int32_t matrixWidth = matrix_->GetWidth();
  const int32_t matrixHeight = matrix_->GetHeight();
  columnPhase_ = ((rows.left % matrixWidth) + matrixWidth) % matrixWidth;
  rowPhase_ = ((rows.top % matrixHeight) + matrixHeight) % matrixHeight;
  rowBytes_ = (width_ + 7) / 8;
  pendingRepeats_ = 0;
  return GRasterStage::Init();
}

void GGrayRowStage::Dither(uint8_t* out, uint16_t rowIndex) {
  const uint32_t matrixWidth = static_cast<uint32_t>(matrix_->GetWidth());
  const int32_t matrixRow = static_cast<int32_t>((uint32_t(rowPhase_) + rowIndex) % uint32_t(matrix_->GetHeight()));
  matrix_->CopyRow(thresholds_, 0, columnPhase_, matrixRow);
  if (bitsPerPixel_ == 1) {
    DitherOneBit(out, matrixWidth);
    return;
  }
  if (bitsPerPixel_ == 8) {
    DitherEightBits(out, matrixWidth);
    return;
  }
  std::memset(out, 0, rowBytes_);
  const uint8_t* in = in_;
  uint32_t t = 0;
  for (uint32_t x = 0; x < width_; ++x) {
    uint8_t value;
    if (bitsPerPixel_ == 4) {
      value = in[x >> 1] & ((x & 1) ? 0x0F : 0xF0);
    } else {
      value = in[x >> 3] & static_cast<uint8_t>(0x80 >> (x & 7));
    }
    if (grey_[value] >= thresholds_[t]) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    if (++t == matrixWidth) t = 0;
  }
}

// One-bit rows have two greys only, so each output byte is the input byte choosing, bit by
// bit, between two masks: where the grey of a 1 pixel and where the grey of a 0 pixel reach
// the threshold.  The masks repeat every lcm(8, matrix width) pixels, at most 64 bytes, and
// cost less to make per row than a lookup per pixel.
void GGrayRowStage::DitherOneBit(uint8_t* out, uint32_t matrixWidth) {
  const uint8_t zeroGrey = grey_[0];
  const uint8_t oneGrey = grey_[0x80];
  uint32_t period = matrixWidth;
  while (period % 8 != 0) period += matrixWidth;
  const uint32_t periodBytes = period / 8;
  uint8_t zeroMask[kWidestDitherMatrix];
  uint8_t oneMask[kWidestDitherMatrix];
  for (uint32_t k = 0; k < periodBytes; ++k) {
    uint8_t zeros = 0;
    uint8_t ones = 0;
    for (uint32_t j = 0; j < 8; ++j) {
      uint8_t threshold = thresholds_[(8 * k + j) % matrixWidth];
      uint8_t bit = static_cast<uint8_t>(0x80 >> j);
      if (zeroGrey >= threshold) zeros |= bit;
      if (oneGrey >= threshold) ones |= bit;
    }
    zeroMask[k] = zeros;
    oneMask[k] = ones;
  }
  const uint8_t* in = in_;
  uint32_t k = 0;
  for (uint32_t i = 0; i < rowBytes_; ++i) {
    out[i] = static_cast<uint8_t>((in[i] & oneMask[k]) | (~in[i] & zeroMask[k]));
    if (++k == periodBytes) k = 0;
  }
  if (width_ % 8) out[rowBytes_ - 1] &= static_cast<uint8_t>(0xFF << (8 - width_ % 8));
}

namespace {

#if defined(__SSE2__)
constexpr std::array<uint8_t, 256> BitsReversed() {
  std::array<uint8_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reversed = 0;
    for (uint32_t j = 0; j < 8; ++j) reversed |= ((i >> j) & 1u) << (7 - j);
    table[i] = static_cast<uint8_t>(reversed);
  }
  return table;
}
// A compare's byte mask has the first pixel in its lowest bit; the row has it in the highest.
constexpr std::array<uint8_t, 256> kBitsReversed = BitsReversed();
#endif

}  // namespace

// Grey rows: eight pixels make each output byte, without a test of the depth each.  Bands and
// pictures are mostly white (or black) stretches, and eight pixels of one such value dither to
// that grey's mask of the matrix row, which repeats every lcm(8, matrix width) pixels: those
// bytes are taken from the masks, the others are dithered pixel by pixel.
void GGrayRowStage::DitherEightBits(uint8_t* out, uint32_t matrixWidth) {
  uint32_t period = matrixWidth;
  while (period % 8 != 0) period += matrixWidth;
  const uint32_t periodBytes = period / 8;
  // The matrix row over one period, and on past it for a period's last sixteen pixels.
  uint8_t thresholds[8 * kWidestDitherMatrix + 16];
  uint8_t whiteMask[kWidestDitherMatrix];
  uint8_t blackMask[kWidestDitherMatrix];
  const uint8_t whiteGrey = grey_[0xFF];
  const uint8_t blackGrey = grey_[0x00];
  for (uint32_t k = 0; k < periodBytes; ++k) {
    uint8_t white = 0;
    uint8_t black = 0;
    for (uint32_t j = 0; j < 8; ++j) {
      const uint8_t threshold = thresholds_[(8 * k + j) % matrixWidth];
      thresholds[8 * k + j] = threshold;
      white = static_cast<uint8_t>(white | (whiteGrey >= threshold) << (7 - j));
      black = static_cast<uint8_t>(black | (blackGrey >= threshold) << (7 - j));
    }
    whiteMask[k] = white;
    blackMask[k] = black;
  }
  for (uint32_t j = 0; j < 16; ++j) thresholds[period + j] = thresholds[j % period];
  constexpr uint64_t kAllWhite = ~uint64_t{0};
  const uint8_t* in = in_;
  const uint32_t wholeBytes = width_ / 8;
  // Where the masks repeat within eight bytes, sixty-four pixels of one value make eight
  // output bytes that depend only on where the period stands: a band of text is white for most
  // of its width, and is dithered eight bytes at a time there.
  const bool blocks = 8 % periodBytes == 0;
  uint64_t whiteBlocks[8] = {};
  uint64_t blackBlocks[8] = {};
  for (uint32_t k = 0; blocks && k < periodBytes; ++k) {
    for (uint32_t b = 0; b < 8; ++b) {
      whiteBlocks[k] |= uint64_t{whiteMask[(k + b) % periodBytes]} << (8 * b);
      blackBlocks[k] |= uint64_t{blackMask[(k + b) % periodBytes]} << (8 * b);
    }
  }
  // Dithers the eight pixels of output byte i, the period at k.
  const auto ditherByte = [&](uint32_t i, uint32_t k) {
    const uint8_t* pixels = in + 8 * i;
    uint64_t eight;
    std::memcpy(&eight, pixels, sizeof eight);
    if (eight == kAllWhite) return whiteMask[k];
    if (eight == 0) return blackMask[k];
    uint8_t bits = 0;
    const uint8_t* threshold = thresholds + 8 * k;
    for (uint32_t j = 0; j < 8; ++j) bits = static_cast<uint8_t>(bits | (grey_[pixels[j]] >= threshold[j]) << (7 - j));
    return bits;
  };
  // Dithers output bytes i and i + 1, the period at k, and moves the period on: where each
  // pixel is its grey (or its grey inverted), sixteen pixels are compared with their thresholds
  // at once.  A photograph's pixels are seldom all white, and one by one they cost ten
  // instructions each.
#if defined(__SSE2__)
  const bool compareWhole = greyIsValue_ && (grey_ == greyTable_ || grey_ == invertedGreyTable_);
  const __m128i flip = _mm_set1_epi8(static_cast<char>(grey_ == greyTable_ ? 0 : 0xFF));
#else
  const bool compareWhole = false;
#endif
  // Two bytes on, the period moves on by this much (k stays below the period).
  const uint32_t stepOfTwo = 2 % periodBytes;
  const auto ditherTwoBytes = [&](uint32_t i, uint32_t& k) {
#if defined(__SSE2__)
    if (compareWhole) {
      const __m128i grey = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * i)), flip);
      const __m128i threshold = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + 8 * k));
      const __m128i reached = _mm_cmpeq_epi8(_mm_max_epu8(grey, threshold), grey);
      const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(reached));
      out[i] = kBitsReversed[mask & 0xFF];
      out[i + 1] = kBitsReversed[mask >> 8];
      k += stepOfTwo;
      if (k >= periodBytes) k -= periodBytes;
      return;
    }
#endif
    for (uint32_t b = 0; b < 2; ++b) {
      out[i + b] = ditherByte(i + b, k);
      if (++k == periodBytes) k = 0;
    }
  };
  uint32_t i = 0;
  uint32_t k = 0;
#if defined(__SSE2__)
  if (blocks && compareWhole) {
    // Every eight bytes the period stands where it started, so the thresholds of each pair of
    // bytes of a block are the same throughout the row; a white or black stretch compares to
    // its mask as it stands, with no test of its own.
    __m128i threshold[4];
    for (uint32_t b = 0; b < 4; ++b) {
      threshold[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + 8 * ((2 * b) % periodBytes)));
    }
    for (; i + 8 <= wholeBytes; i += 8) {
      for (uint32_t b = 0; b < 4; ++b) {
        const __m128i grey =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * (i + 2 * b))), flip);
        const __m128i reached = _mm_cmpeq_epi8(_mm_max_epu8(grey, threshold[b]), grey);
        const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(reached));
        out[i + 2 * b] = kBitsReversed[mask & 0xFF];
        out[i + 2 * b + 1] = kBitsReversed[mask >> 8];
      }
    }
  }
#endif
  if (blocks) {
    for (; i + 8 <= wholeBytes; i += 8) {
      uint64_t all = kAllWhite;
      uint64_t any = 0;
      for (uint32_t b = 0; b < 8; ++b) {
        uint64_t eight;
        std::memcpy(&eight, in + 8 * (i + b), sizeof eight);
        all &= eight;
        any |= eight;
      }
      if (all == kAllWhite || any == 0) {
        const uint64_t block = all == kAllWhite ? whiteBlocks[k] : blackBlocks[k];
        std::memcpy(out + i, &block, sizeof block);
        continue;  // eight bytes on, the period stands where it stood
      }
      for (uint32_t b = 0; b < 8; b += 2) ditherTwoBytes(i + b, k);
    }
  }
  for (; i + 2 <= wholeBytes; i += 2) ditherTwoBytes(i, k);
  for (; i < wholeBytes; ++i) {
    out[i] = ditherByte(i, k);
    if (++k == periodBytes) k = 0;
  }
  if (width_ % 8 == 0) return;
  uint8_t bits = 0;
  for (uint32_t j = 0; j < width_ % 8; ++j) {
    bits = static_cast<uint8_t>(bits | (grey_[in[8 * wholeBytes + j]] >= thresholds[8 * k + j]) << (7 - j));
  }
  out[wholeBytes] = bits;
}

uint16_t GGrayRowStage::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                uint8_t& rowStep) {
  repeatCount = 1;
  rowStep = 1;
  length = 0;
  if (!upstream_) return 0;
  if (pendingRepeats_ > 0) {
    --pendingRepeats_;
    rowIndex = ++nextIndex_;
  } else {
    uint32_t upstreamLength = 0;
    uint8_t repeat = 1;
    uint8_t step = 1;
    const uint16_t status = NextUpstreamRow(rowIndex, upstreamLength, repeat, step);
    if (status != 0 || upstreamLength == 0) return status;
    pendingRepeats_ = repeat > 1 ? repeat - 1u : 0u;
    nextIndex_ = rowIndex;
  }
  Dither(buffer, rowIndex);
  length = rowBytes_;
  return 0;
}

uint16_t GGrayRowStage::NextUpstreamRow(uint16_t& rowIndex, uint32_t& length, uint8_t& repeat, uint8_t& step) {
  if (lending_ != kRowsNotLent) {
    const uint8_t* lent = nullptr;
    const uint16_t status = upstream_->LendRow(lent, rowIndex, length, repeat, step);
    // The dithering reads whole rows: a short lent row is read from the row buffer, completed.
    if (status == 0 && length != 0 && length >= rowLength_) {
      in_ = lent;
      grey_ = lending_ == kRowsLentInverted ? invertedGreyTable_ : greyTable_;
      return 0;
    }
    if (status != kRasterRowNotLent) {
      if (status != 0 || length == 0) return status;
      for (uint32_t i = 0; i < length; ++i) {
        row_[i] = lending_ == kRowsLentInverted ? static_cast<uint8_t>(~lent[i]) : lent[i];
      }
      CompleteRow(length);
      return 0;
    }
  }
  const uint16_t status = upstream_->ReadRow(row_.data(), rowIndex, length, repeat, step);
  if (status != 0 || length == 0) return status;
  CompleteRow(length);
  return 0;
}

void GGrayRowStage::CompleteRow(uint32_t length) {
  if (length < row_.size()) std::memset(row_.data() + length, 0, row_.size() - length);
  in_ = row_.data();
  grey_ = greyTable_;
}

void GGrayRowStage::SkipRows(uint32_t count) {
  uint32_t fromHeld = std::min(count, pendingRepeats_);
  pendingRepeats_ -= fromHeld;
  nextIndex_ = static_cast<uint16_t>(nextIndex_ + fromHeld);
  if (count > fromHeld && upstream_) upstream_->SkipRows(count - fromHeld);
}
