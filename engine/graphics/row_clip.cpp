// Row clipping: rows above the clip are skipped, each row is moved left to the clip's left
// edge and cut at its right edge.
#include "engine/graphics/row_clip.h"

#include "engine/graphics/clip.h"
#include "engine/graphics/rect_operations.h"

#include <algorithm>
#include <cstring>

int GRasterClipStage::Init() {
  if (!upstream_ || !clip_) return 0;
  if (clip_->GetClipRegion() != kClipInside) return 0;
  GRect bounds;
  if (!clip_->GetBounds(bounds)) return 0;
  GRect rows;
  upstream_->GetRectangle(rows);
  IntersectRectangles(rows, clipped_, bounds);
  if (IsEmptyRect(clipped_) || SameRect(clipped_, rows)) return 0;
  const uint32_t bits = upstream_->GetBitsPerPixel();
  topOffset_ = static_cast<uint32_t>(clipped_.top - rows.top);
  const uint64_t leftBits = uint64_t(clipped_.left - rows.left) * bits;
  byteOffset_ = static_cast<uint32_t>(leftBits / 8);
  bitShift_ = static_cast<uint32_t>(leftBits % 8);
  const uint64_t widthBits = uint64_t(RectWidth(clipped_)) * bits;
  outputBytes_ = static_cast<uint32_t>((widthBits + 7) / 8);
  lastByteMask_ = widthBits % 8 ? static_cast<uint8_t>(0xFF << (8 - widthBits % 8)) : 0;
  rowBytes_ = upstream_->GetRowBytes() + 1;
  // The row is moved inside the caller's buffer, which must reach the clip's right edge.
  rowBytes_ = std::max(rowBytes_, byteOffset_ + outputBytes_ + 1);
  started_ = false;
  return GRasterStage::Init();
}

uint16_t GRasterClipStage::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                   uint8_t& rowStep) {
  length = 0;
  if (!upstream_) return 0;
  if (!started_) {
    started_ = true;
    if (topOffset_) upstream_->SkipRows(topOffset_);
  }
  uint16_t status = upstream_->ReadRow(buffer, rowIndex, length, repeatCount, rowStep);
  if (status != 0 || length == 0) return status;
  const int32_t index = int32_t(rowIndex) - int32_t(topOffset_);
  const int32_t height = RectHeight(clipped_);
  if (index < 0 || index >= height) {
    // Nothing of this row lies inside; consumers never ask for it.
    length = 0;
    return 0;
  }
  rowIndex = static_cast<uint16_t>(index);
  repeatCount = static_cast<uint8_t>(std::min<int32_t>(repeatCount, height - index));
  // Bytes the upstream did not write are zero, not stale.
  const uint32_t reach = byteOffset_ + outputBytes_ + 1;
  if (length < reach) std::memset(buffer + length, 0, reach - length);
  if (byteOffset_ != 0 || bitShift_ != 0) {
    if (bitShift_ == 0) {
      std::memmove(buffer, buffer + byteOffset_, outputBytes_);
    } else {
      const uint8_t* in = buffer + byteOffset_;
      for (uint32_t i = 0; i < outputBytes_; ++i) {
        buffer[i] = static_cast<uint8_t>(((uint32_t(in[i]) << 8) | in[i + 1]) >> (8 - bitShift_));
      }
    }
  }
  if (lastByteMask_) buffer[outputBytes_ - 1] &= lastByteMask_;
  length = outputBytes_;
  return 0;
}
