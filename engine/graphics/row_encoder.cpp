// Row-encoder stages over the pure encoders of rowcodec.  The row is inverted once, into the
// stage's own buffer, before any comparison: the seed row is kept as the printer holds it,
// so an inverting delta or adaptive stage starts from the printer's zero seed.
//
// Row sizes: generators split their raster blocks by the announced row size, so the stages
// announce the sizes the printer's drivers always have.  Those undercount padded rows
// (PackBits of 127 bytes and two pad bytes needs 131 bytes, not 130), and such a row would
// overrun the consumer's buffer; it is encoded aside and handed over after a re-read instead.
#include "engine/graphics/row_encoder.h"

#include "engine/graphics/row_codec.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kAdaptiveHeaderBytes = 3;
constexpr size_t kAdaptiveDuplicateBytes = 3;
constexpr size_t kDeltaPrefixBytes = 2;
constexpr size_t kMaxBlockLength = 0xFFFF;

size_t CeilDivide(size_t value, size_t divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

GRasterEncoder::GRasterEncoder(uint16_t alignment, int32_t invert)
    : alignment_(alignment == 0 ? 1 : alignment), invert_(invert) {}

bool GRasterEncoder::SetUpRow() {
  if (upstream_ == nullptr) return false;
  GRect rect;
  upstream_->GetRectangle(rect);
  const int32_t width = std::max(0, rect.right - rect.left);
  rowLength_ = (static_cast<uint32_t>(upstream_->GetBitsPerPixel()) * width + 7) / 8;
  if (rowLength_ == 0) return false;
  const uint32_t remainder = rowLength_ % alignment_;
  padding_ = remainder == 0 ? 0 : alignment_ - remainder;
  row_.assign(std::max<size_t>(upstream_->GetRowBytes(), rowLength_ + padding_), 0);
  borrow_ = invert_ == 0 && padding_ == 0 && upstream_->GetLending() == kRowsLentAsIs;
  return true;
}

uint16_t GRasterEncoder::PullRow(uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount, uint8_t& rowStep) {
  uint16_t status = upstream_->ReadRow(row_.data(), rowIndex, length, repeatCount, rowStep);
  if (status == kRasterRowBufferTooSmall) {
    row_.resize(std::max<size_t>(upstream_->GetRowBytes(), row_.size()), 0);
    status = upstream_->ReadRow(row_.data(), rowIndex, length, repeatCount, rowStep);
  }
  if (status != 0 || length == 0) {
    length = 0;
    return status;
  }
  // A short row (it should not happen) is completed with zeros rather than stale bytes.
  if (length < rowLength_) std::memset(row_.data() + length, 0, rowLength_ - length);
  if (invert_ != 0) Invert(row_.data(), rowLength_);
  if (padding_ != 0) std::memset(row_.data() + rowLength_, 0, padding_);
  return 0;
}

uint16_t GRasterEncoder::NextRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) {
  if (borrow_) {
    const uint16_t status = upstream_->LendRow(row, rowIndex, length, repeatCount, rowStep);
    if (status != kRasterRowNotLent) {
      if (status != 0 || length == 0) {
        length = 0;
        return status;
      }
      if (length >= rowLength_) return 0;
      // A short lent row is completed with zeros in the row buffer, as a pulled one is.
      std::memcpy(row_.data(), row, length);
      std::memset(row_.data() + length, 0, rowLength_ - length);
      row = row_.data();
      return 0;
    }
  }
  row = row_.data();
  return PullRow(rowIndex, length, repeatCount, rowStep);
}

void GRasterEncoder::SetRowSizes(size_t announced, size_t worstCase) {
  rowBytes_ = static_cast<uint32_t>(announced);
  worstCase_ = static_cast<uint32_t>(worstCase);
  heldRow_ = HeldRow();
  if (announced >= worstCase) {
    spill_.clear();
    return;
  }
  spill_.assign(worstCase, 0);
}

uint16_t GRasterEncoder::DeliverSpilledRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                           uint8_t& rowStep) {
  if (length <= rowBytes_) {
    std::memcpy(buffer, spill_.data(), length);
    return 0;
  }
  heldRow_ = {true, rowIndex, length, repeatCount, rowStep};
  rowBytes_ = worstCase_;
  length = 0;
  return kRasterRowBufferTooSmall;
}

bool GRasterEncoder::GiveHeldRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) {
  std::memcpy(buffer, spill_.data(), heldRow_.length);
  rowIndex = heldRow_.rowIndex;
  length = heldRow_.length;
  repeatCount = heldRow_.repeatCount;
  rowStep = heldRow_.rowStep;
  heldRow_.held = false;
  spill_.clear();  // the announced size is now the worst case: encode in place from here on
  return true;
}

void GRasterEncoder::Invert(uint8_t* bytes, size_t count) const {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

int GRawRowEncoder::Init() {
  if (upstream_ == nullptr) return 0;
  return GRasterStage::Init();
}

uint32_t GRawRowEncoder::GetRowBytes() { return (upstream_ != nullptr ? upstream_->GetRowBytes() : 0) + alignment_; }

uint16_t GRawRowEncoder::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) {
  const uint16_t status = upstream_->ReadRow(buffer, rowIndex, length, repeatCount, rowStep);
  if (status != 0 || length == 0) {
    length = 0;
    return status;
  }
  if (invert_ != 0) Invert(buffer, length);
  const uint32_t remainder = length % alignment_;
  if (remainder != 0) {
    std::memset(buffer + length, 0, alignment_ - remainder);
    length += alignment_ - remainder;
  }
  return 0;
}

int GPackBitsRowEncoder::Init() {
  if (!SetUpRow()) return 0;
  const size_t announced = rowLength_ + CeilDivide(rowLength_, 127) + (padding_ != 0 ? 2 : 0);
  SetRowSizes(announced, PackBitsBound(rowLength_ + padding_));
  return GRasterStage::Init();
}

uint16_t GPackBitsRowEncoder::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                      uint8_t& rowStep) {
  if (TakeHeldRow(buffer, rowIndex, length, repeatCount, rowStep)) return 0;
  const uint8_t* row = nullptr;
  const uint16_t status = NextRow(row, rowIndex, length, repeatCount, rowStep);
  if (status != 0 || length == 0) return status;
  length = static_cast<uint32_t>(PackBitsEncode(row, rowLength_ + padding_, EncodeTarget(buffer)));
  return DeliverRow(buffer, rowIndex, length, repeatCount, rowStep);
}

int GDeltaRowEncoder::Init() {
  if (!SetUpRow()) return 0;
  seed_.assign(rowLength_, 0);
  const size_t size = DeltaRowBound(rowLength_) + (lengthPrefix_ != 0 ? kDeltaPrefixBytes : 0);
  SetRowSizes(size, size);
  return GRasterStage::Init();
}

uint16_t GDeltaRowEncoder::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                   uint8_t& rowStep) {
  const uint8_t* row = nullptr;
  const uint16_t status = NextRow(row, rowIndex, length, repeatCount, rowStep);
  if (status != 0 || length == 0) return status;
  if (lengthPrefix_ == 0) {
    length = static_cast<uint32_t>(DeltaRowEncode(row, seed_.data(), rowLength_, buffer));
    return 0;
  }
  const size_t encoded = DeltaRowEncode(row, seed_.data(), rowLength_, buffer + kDeltaPrefixBytes);
  if (encoded > kMaxBlockLength) {
    length = 0;
    return kRasterRowTooLong;
  }
  buffer[0] = static_cast<uint8_t>(encoded);
  buffer[1] = static_cast<uint8_t>(encoded >> 8);
  length = static_cast<uint32_t>(encoded + kDeltaPrefixBytes);
  return 0;
}

int GAdaptiveRowEncoder::Init() {
  if (!SetUpRow()) return 0;
  seed_.assign(rowLength_, 0);
  firstRow_ = true;
  threshold_ = rowLength_ / 3;
  const size_t announced =
      rowLength_ + 6 + std::max(CeilDivide(rowLength_, 8), CeilDivide(rowLength_, 127) + (padding_ != 0 ? 2 : 0));
  // Unencoded rows carry their padding too, which with a wide alignment can outgrow the
  // PackBits and delta bounds.
  const size_t data = std::max(
      {static_cast<size_t>(rowLength_ + padding_), PackBitsBound(rowLength_ + padding_), DeltaRowBound(rowLength_)});
  SetRowSizes(announced, kAdaptiveHeaderBytes + data + kAdaptiveDuplicateBytes);
  return GRasterStage::Init();
}

void GAdaptiveRowEncoder::ResetSeedRow() {
  std::fill(seed_.begin(), seed_.end(), 0);
  firstRow_ = true;
}

uint16_t GAdaptiveRowEncoder::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                      uint8_t& rowStep) {
  if (TakeHeldRow(buffer, rowIndex, length, repeatCount, rowStep)) return 0;
  const uint8_t* row = nullptr;
  const uint16_t status = NextRow(row, rowIndex, length, repeatCount, rowStep);
  if (status != 0 || length == 0) return status;
  uint8_t* out = EncodeTarget(buffer);
  // The seed is zeros before the first row, but the first row is not compared with it.
  GRowLikeness likeness = CountLikeness(row, seed_.data(), rowLength_);
  if (firstRow_) likeness.equalToSeed = 0;
  const GAdaptiveMethod method = ChooseAdaptiveMethod(likeness.equalToSeed, likeness.equalToPrevious, threshold_);
  firstRow_ = false;

  uint8_t* data = out + kAdaptiveHeaderBytes;
  size_t encoded = 0;
  switch (method) {
    case kAdaptiveUnencoded:
      encoded = rowLength_ + padding_;
      std::memcpy(data, row, encoded);
      std::memcpy(seed_.data(), row, rowLength_);
      break;
    case kAdaptivePackBits:
      encoded = PackBitsEncode(row, rowLength_ + padding_, data);
      std::memcpy(seed_.data(), row, rowLength_);
      break;
    case kAdaptiveDeltaRow:
      // A row that repeats the seed (a blank row after a blank row) has no delta to look for.
      encoded = likeness.equalToSeed == rowLength_ ? 0 : DeltaRowEncode(row, seed_.data(), rowLength_, data);
      break;
  }
  if (encoded > kMaxBlockLength) {
    length = 0;
    return kRasterRowTooLong;
  }
  out[0] = method;
  out[1] = static_cast<uint8_t>(encoded >> 8);
  out[2] = static_cast<uint8_t>(encoded);
  length = static_cast<uint32_t>(kAdaptiveHeaderBytes + encoded);
  if (repeatCount > 1 && rowStep == 1) {
    uint8_t* duplicate = out + length;
    duplicate[0] = kAdaptiveDuplicateRows;
    duplicate[1] = 0;
    duplicate[2] = static_cast<uint8_t>(repeatCount - 1);
    length += kAdaptiveDuplicateBytes;
    rowStep = repeatCount;
    repeatCount = 1;
  }
  return DeliverRow(buffer, rowIndex, length, repeatCount, rowStep);
}
