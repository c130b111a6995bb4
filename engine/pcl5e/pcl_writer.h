// The one writer of PCL 5e and GL/2 bytes.  It owns the generator's 8192-byte output stream and
// the command-template interpreter, and offers typed writes: a template with its variables, an
// escape command with a decimal value, a data block behind its "ESC ... #W" header, big-endian
// fields, single bytes and raw pass-through bytes.  Full buffers go to a sink (the job's output
// channel).
//
// Errors are latched: the first failure (a template fault, or a sink that could not write) is
// kept until TakeError hands it back, once; after a sink failure nothing more reaches the sink.
#pragma once

#include "engine/core/status.h"
#include "engine/graphics/pdl_stream.h"
#include "engine/pcl5e/pcl_formatter.h"
#include "os/kit/rwbyteorder.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The byte that opens every PCL escape sequence.
constexpr uint8_t kPclEscape = 0x1B;

// The fields of a block that is built before it goes out as one data block (soft-font headers,
// character descriptors), because its length or checksum comes first.
class GPclFieldBuffer {
 public:
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void BigEndian16(uint16_t value) { byteorder::AppendBig16(bytes_, value); }
  void BigEndian32(uint32_t value) { byteorder::AppendBig32(bytes_, value); }
  void Block(const uint8_t* data, size_t length) { bytes_.insert(bytes_.end(), data, data + length); }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Where the writer's bytes go.
class GPclSink {
 public:
  virtual ~GPclSink();
  [[nodiscard]] virtual GStatus Write(const uint8_t* data, int32_t length) = 0;
};

class GPclWriter : private PdlFlushCallback {
 public:
  // The sink may be null: the bytes are then dropped.
  explicit GPclWriter(GPclSink* sink);
  GPclWriter(const GPclWriter&) = delete;
  GPclWriter& operator=(const GPclWriter&) = delete;
  ~GPclWriter() override;

  // Whether the stream exists; without it every write fails with kStatusNoStream.
  bool HasStream() const { return stream_ != nullptr; }
  // The interpreter's variables A to H keep their values from one template to the next.
  GPclFormatter& Formatter() { return formatter_; }
  const GPclFormatter& Formatter() const { return formatter_; }

  // Runs a template with the variables A, B, ... set from the list (an empty list keeps them).
  void Template(const char* text, std::initializer_list<int32_t> variables = {});
  // ESC and the text: Escape("(s1S") is ESC(s1S.
  void Escape(const char* text);
  // ESC, the prefix, the decimal value, then the final byte: Command("*b", 12, 'W') is ESC*b12W.
  void Command(const char* prefix, int32_t value, char final);
  // The command with the block's length as its value, then the block.
  void DataBlock(const char* prefix, const uint8_t* data, int32_t length, char final);
  // The decimal digits of the value, a minus sign first when negative.
  void Decimal(int32_t value);
  void Byte(uint8_t value);
  // A 16-bit field, high byte first.
  void BigEndian16(uint16_t value);
  void Raw(const uint8_t* data, int32_t length);
  // Hands what is buffered to the sink.
  void Flush();

  // The first error since the last TakeError, which clears it; writing to the sink stays off
  // after a sink failure until Reset.
  [[nodiscard]] GStatus TakeError();
  GStatus PeekError() const { return error_; }
  bool Failed() const { return error_ != kStatusOk; }
  // Keeps the status unless an earlier error is kept.
  void Fail(GStatus status);
  // A new, empty stream; the error and the writing flag stay.
  void NewStream();
  // A new stream, no error, writing on (variables are kept).
  void Reset();
  // The latch and the writing flag as the generator's stored form keeps them.
  bool IsWritingEnabled() const { return writingEnabled_; }
  void RestoreState(GStatus error, bool writingEnabled);

 private:
  void Flush(PdlStream* stream, void* argument, const uint8_t* data, int32_t length) override;
  bool Ready();

  GPclSink* sink_;
  PdlStream* stream_ = nullptr;
  GPclFormatter formatter_;
  GStatus error_ = kStatusOk;
  bool writingEnabled_ = true;
};
