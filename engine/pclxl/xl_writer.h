// The one writer of PCL XL bytes.  It owns the generator's 8192-byte stream, which nothing else
// sees, and offers typed writes for every item the language has: a member for each operator
// function of xl_operators.def (the same name without the prefix, the same arguments without the
// stream), operator tags, attribute ids, tagged values, embedded data blocks with their headers,
// raw little-endian fields, comments, the pass-through frame and raw job bytes.  Every byte of a
// job leaves through this writer's sink.  Without a stream (it could not be made) every put does
// nothing.
//
// Errors are latched: the first sink failure is kept until TakeError hands it back, once, and
// after it nothing more reaches the sink.  Faults of the stream library itself (an operator or
// attribute number outside the protocol) are kept in the stream, which then writes nothing more;
// they are not reported, as the library's callers never pass such numbers.
#pragma once

#include "engine/core/real.h"
#include "engine/core/status.h"
#include "engine/pclxl/xl_macros.h"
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

  // ---- Operators: one member per row of the operator table
#define XL_ROW(name, coordinate, tag, ...) XL_MEMBER_SIGNATURE(name, coordinate, __VA_ARGS__);
#define XL_BARE_ROW(name, tag) void name();
#include "engine/pclxl/xl_operators.def"
#undef XL_ROW
#undef XL_BARE_ROW
  // The ScanLineRel tag, its block header and the line header with 16-bit pairs; the caller puts
  // the 2 x count values with RawUInt16s.
  void ScanLineRelHeader(uint16_t first, uint16_t second, uint16_t count);

  // ---- Structure
  // ") QX-PCL XL;<class>;<revision>;Comment<comment>" and a line feed.
  void StreamHeader(uint16_t protocolClass, uint16_t protocolRevision, const char* comment, uint16_t length);
  // The same with the comment "<notice> Version a.b.c.d" from the four parts of a version.
  void StreamHeader(uint16_t protocolClass, uint16_t protocolRevision, const char* notice, const uint16_t version[4]);
  void Operator(XLOperatorTag tag);
  // 0xF8 and the id.
  void Attribute(XLAttributeId id);
  // A Comment operator whose text, a ubyte array counted by a ubyte, is the given bytes.
  void ByteCountedComment(const uint8_t* text, uint8_t length);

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
