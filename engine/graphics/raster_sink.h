// Chunk sinks for pass-through data: the base that refuses writes, and the buffered sink that
// gathers small chunks into one write of up to 11264 bytes.
#pragma once

#include "engine/core/class_ids.h"
#include "engine/core/persistent.h"

#include <cstdint>

// Status of an operation a sink does not support, and of a write without a target.
constexpr uint16_t kRasterSinkNotSupported = 501;
constexpr uint32_t kRasterSinkBufferSize = 11264;
// Chunks of this size and more bypass the buffer.
constexpr uint32_t kRasterSinkDirectChunk = 5632;

// Where a sink's bytes go: the device layer, which makes a pass-through command of each write.
// The length is 16-bit, as the command keeps it.
class GRasterSinkTarget {
 public:
  virtual ~GRasterSinkTarget() = default;
  [[nodiscard]] virtual uint16_t WriteChunk(const uint8_t* bytes, uint16_t length, uint16_t generatorClassId,
                                            uint32_t ownBundle, int32_t flag, int32_t reserved) = 0;
};

class GRasterSink {
 public:
  virtual ~GRasterSink();
  // Neither is owned.
  virtual void SetTarget(void* owner, GRasterSinkTarget* target);
  [[nodiscard]] virtual uint16_t Flush();
  [[nodiscard]] virtual uint16_t Reserved() { return kRasterSinkNotSupported; }
  // tag16 names the generator the bytes are meant for, tag32 whether the resulting command
  // gets a graphics bundle of its own; the sink only compares and passes them on.
  [[nodiscard]] virtual uint16_t Write(const uint8_t* bytes, uint32_t length, uint16_t tag16, uint32_t tag32);
  virtual bool IsKind(RWClassID id) const { return id == GPassThroughCommandId; }
  virtual bool HasPending() const { return false; }

  void* GetOwner() const { return owner_; }
  GRasterSinkTarget* GetTarget() const { return target_; }

 protected:
  void* owner_ = nullptr;
  GRasterSinkTarget* target_ = nullptr;
};

class GBufferedRasterSink : public GRasterSink {
 public:
  [[nodiscard]] uint16_t Flush() override;
  // A chunk longer than the 16-bit length of one write goes out in several writes.
  [[nodiscard]] uint16_t Write(const uint8_t* bytes, uint32_t length, uint16_t tag16, uint32_t tag32) override;
  bool HasPending() const override { return fill_ > 0; }
  uint32_t GetFill() const { return fill_; }
  // Empties the buffer without sending it.
  void Discard() { fill_ = 0; }

 private:
  uint8_t buffer_[kRasterSinkBufferSize];
  uint32_t fill_ = 0;
  uint16_t tag16_ = 0;
  uint32_t tag32_ = 0;
};
