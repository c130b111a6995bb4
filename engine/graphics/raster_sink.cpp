// Pass-through chunk sinks.
#include "engine/graphics/raster_sink.h"

#include <algorithm>
#include <cstring>

GRasterSink::~GRasterSink() = default;

void GRasterSink::SetTarget(void* owner, GRasterSinkTarget* target) {
  owner_ = owner;
  target_ = target;
}

uint16_t GRasterSink::Flush() { return 0; }

uint16_t GRasterSink::Write(const uint8_t*, uint32_t, uint16_t, uint32_t) { return kRasterSinkNotSupported; }

// An empty buffer counts as success even when no target is set.
uint16_t GBufferedRasterSink::Flush() {
  if (fill_ == 0) return 0;
  if (!target_) return kRasterSinkNotSupported;
  uint16_t status = target_->WriteChunk(buffer_, static_cast<uint16_t>(fill_), tag16_, tag32_, 1, 0);
  // The buffer is emptied whatever the target answered, so bytes of a failed write are not sent
  // again.
  fill_ = 0;
  return status;
}

uint16_t GBufferedRasterSink::Write(const uint8_t* bytes, uint32_t length, uint16_t tag16, uint32_t tag32) {
  if (length == 0) return 0;
  if (!bytes || !target_) return kRasterSinkNotSupported;
  // One write carries one pair of tags, so waiting bytes with other tags go out first.
  if (fill_ > 0 && (tag16 != tag16_ || tag32 != tag32_)) {
    uint16_t status = Flush();
    if (status != 0) return status;
  }
  if (fill_ == 0) {
    tag16_ = tag16;
    tag32_ = tag32;
  }
  if (length >= kRasterSinkDirectChunk) {
    // Waiting bytes go out before the direct ones, which keeps the order of the data.
    uint16_t status = Flush();
    if (status != 0) return status;
    while (length > 0) {
      // A length of 70000 goes out as 65535 and then 4465 bytes.
      uint32_t piece = std::min<uint32_t>(length, 0xFFFF);
      status = target_->WriteChunk(bytes, static_cast<uint16_t>(piece), tag16, tag32, 1, 0);
      if (status != 0) return status;
      bytes += piece;
      length -= piece;
    }
    return 0;
  }
  // With 6000 bytes waiting, 5300 more would make 11300, over 11264, so the 6000 go first. The new
  // chunk is below 5632 here and fits the emptied buffer.
  if (fill_ + length > kRasterSinkBufferSize) {
    uint16_t status = Flush();
    if (status != 0) return status;
    tag16_ = tag16;
    tag32_ = tag32;
  }
  std::memcpy(buffer_ + fill_, bytes, length);
  fill_ += length;
  return 0;
}
