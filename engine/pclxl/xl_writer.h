// The one writer of PCL XL bytes.  It owns the generator's 8192-byte stream and offers typed
// writes for every item the language has: operator tags, attribute ids, tagged values, embedded
// data blocks with their headers, raw little- and big-endian fields, comments, the pass-through
// frame and raw job bytes.  The operator functions of xl_operators.h write into the same stream
// (Stream()), so every byte of a job leaves through this writer's sink.
//
// Errors are latched: the first sink failure is kept until TakeError hands it back, once, and
// after it nothing more reaches the sink.  Faults of the stream library itself (an operator or
// attribute number outside the protocol) are kept in the stream, which then writes nothing more;
// they are not reported, as the library's callers never pass such numbers.
#pragma once

#include "engine/core/real.h"
#include "engine/core/status.h"
#include "engine/pclxl/xl_names.h"
#include "engine/pclxl/xl_stream.h"

#include <cstdint>

// Where the writer's bytes go.
class GXLSink {
 public:
  virtual ~GXLSink();
  [[nodiscard]] virtual GStatus Write(const uint8_t* data, int32_t length) = 0;
};

class GXLWriter : private XLFlushCallback {
 public:
  // The sink may be null: the bytes are then dropped.
  explicit GXLWriter(GXLSink* sink);
  GXLWriter(const GXLWriter&) = delete;
  GXLWriter& operator=(const GXLWriter&) = delete;
  ~GXLWriter() override;

  bool HasStream() const { return stream_ != nullptr; }
  // The stream the operator functions write into; null when it could not be made.
  XLStream* Stream() const { return stream_; }

  // ---- Structure
  // ") QX-PCL XL;<class>;<revision>;Comment<comment>" and a line feed.
  void StreamHeader(uint16_t protocolClass, uint16_t protocolRevision, const char* comment, uint16_t length);
  // The same with the comment "<notice> Version a.b.c.d" from the four parts of a version.
  void StreamHeader(uint16_t protocolClass, uint16_t protocolRevision, const char* notice, const uint16_t version[4]);
  void Operator(XLOperatorTag tag);
  // 0xF8 and the id.
  void Attribute(XLAttributeId id);
  // A Comment operator whose text, a ubyte array counted by a ubyte, is the given bytes.
  void Comment(const uint8_t* text, uint8_t length);

  // ---- Tagged values
  void UByte(uint8_t value);
  void UInt32(uint32_t value);
  void Real32XY(GReal x, GReal y);
  void UByteArray(const uint8_t* values, uint16_t count);

  // ---- Embedded data and raw fields
  // The header of an embedded block: 0xFB and one length byte below 256, else 0xFA and 32 bits.
  void EmbeddedData(uint32_t length);
  void RawBytes(const uint8_t* data, uint32_t length);
  // 16-bit values, low byte first.
  void RawUInt16s(const uint16_t* values, uint32_t count);
  // The PassThrough operator with the data as its embedded block (nothing for no data): the
  // interpreter hands the block to its PCL 5e personality.
  void PassThroughFrame(const uint8_t* data, uint16_t length);

  // Hands what is buffered to the sink.
  void Flush();

  // The first error since the last TakeError, which clears it; writing to the sink stays off
  // after a sink failure until Reset.
  [[nodiscard]] GStatus TakeError();
  GStatus PeekError() const { return error_; }
  bool IsWritingEnabled() const { return writingEnabled_; }
  // A new, empty stream, no error, writing on.
  void Reset();
  // A new, empty stream; the error and the writing flag stay.
  void NewStream();
  // The latch and the writing flag as the generator's stored form keeps them.
  void RestoreState(GStatus error, bool writingEnabled);

 private:
  void Flush(PdlStream* stream, void* argument, const uint8_t* data, int32_t length) override;

  GXLSink* sink_;
  XLStream* stream_ = nullptr;
  GStatus error_ = kStatusOk;
  bool writingEnabled_ = true;
};
