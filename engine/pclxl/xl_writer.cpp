// The PCL XL writer.
#include "engine/pclxl/xl_writer.h"

#include "engine/graphics/pdl_stream.h"
#include "engine/pclxl/xl_operators.h"

#include <cstdio>

GXLSink::~GXLSink() = default;

// stream_ is still null from its initializer when Reset first runs, so construction and a later
// reset share one path.
GXLWriter::GXLWriter(GXLSink* sink) : sink_(sink) { Reset(); }

// Only the stream is destroyed; the sink stays the caller's. Nothing here calls Flush, so a caller
// that wants the buffered bytes sent does so first.
GXLWriter::~GXLWriter() { XLDestroyStream(stream_); }

// The stream is given this object as its flush callback, which ties it to this address; copying is
// therefore deleted. A failed creation leaves stream_ null, which the put members test for.
void GXLWriter::NewStream() {
  XLDestroyStream(stream_);
  stream_ = XLCreateStream(kPdlStreamSize, this, nullptr);
}

// The latch is cleared after the old stream is gone, so nothing latched during its destruction
// survives.
void GXLWriter::Reset() {
  NewStream();
  error_ = kStatusOk;
  writingEnabled_ = true;
}

void GXLWriter::RestoreState(GStatus error, bool writingEnabled) {
  error_ = error;
  writingEnabled_ = writingEnabled;
}

// Only the error is cleared. After a sink failure a second call answers kStatusOk although output
// is still being dropped; IsWritingEnabled tells the two cases apart.
GStatus GXLWriter::TakeError() {
  const GStatus error = error_;
  error_ = kStatusOk;
  return error;
}

void GXLWriter::StreamHeader(uint16_t protocolClass, uint16_t protocolRevision, const char* comment, uint16_t length) {
  if (stream_) XLWriteStreamHeader(stream_, protocolClass, protocolRevision, comment, length);
}

void GXLWriter::StreamHeader(uint16_t protocolClass, uint16_t protocolRevision, const char* notice,
                             const uint16_t version[4]) {
  char comment[128];
  std::snprintf(comment, sizeof comment, "%s Version %u.%u.%u.%u", notice, unsigned(version[0]), unsigned(version[1]),
                unsigned(version[2]), unsigned(version[3]));
  StreamHeader(protocolClass, protocolRevision, comment, XLStringLength(comment));
}

void GXLWriter::Operator(XLOperatorTag tag) {
  if (stream_) XLWriteOperator(stream_, tag);
}

void GXLWriter::Attribute(XLAttributeId id) {
  if (stream_) XLWriteAttribute(stream_, id);
}

// The text's count goes out as a ubyte rather than the usual tagged uint16.
void GXLWriter::ByteCountedComment(const uint8_t* text, uint8_t length) {
  if (!stream_) return;
  // The array tag is written by hand because the count that follows it must be a tagged ubyte;
  // this limits the text to 255 bytes.
  XLWriteRawUByte(stream_, kXLUByteArray);
  XLWriteUByte(stream_, length);
  XLWriteRawBytes(stream_, text, length);
  XLWriteAttribute(stream_, kXLCommentData);
  XLWriteOperator(stream_, kXLComment);
}

// Each table row expands to a member that forwards to the library function of the same name. The
// header declares its members from the same table, so a new row needs no edit in either place.
#define XL_ROW(name, coordinate, tag, ...)                               \
  XL_MEMBER_SIGNATURE(GXLWriter::name, coordinate, __VA_ARGS__) {        \
    if (stream_) XL_MEMBER_CALL(stream_, name, coordinate, __VA_ARGS__); \
  }
#define XL_BARE_ROW(name, tag)      \
  void GXLWriter::name() {          \
    if (stream_) XL##name(stream_); \
  }
#include "engine/pclxl/xl_operators.def"
#undef XL_ROW
#undef XL_BARE_ROW

void GXLWriter::ScanLineRelHeader(uint16_t first, uint16_t second, uint16_t count) {
  if (stream_) XLScanLineRelHeader(stream_, first, second, count);
}

void GXLWriter::UByte(uint8_t value) {
  if (stream_) XLWriteUByte(stream_, value);
}

void GXLWriter::UInt32(uint32_t value) {
  if (stream_) XLWriteUInt32(stream_, value);
}

void GXLWriter::Real32XY(GReal x, GReal y) {
  if (stream_) XLWriteReal32XY(stream_, x, y);
}

void GXLWriter::UByteArray(const uint8_t* values, uint16_t count) {
  if (stream_) XLWriteUByteArray(stream_, values, count);
}

void GXLWriter::EmbeddedData(uint32_t length) {
  if (stream_) XLWriteEmbeddedData(stream_, length);
}

void GXLWriter::RawBytes(const uint8_t* data, uint32_t length) {
  // With a length of 0 the pointer is never used, so it may be null.
  if (stream_ && length > 0) XLWriteRawBytes(stream_, data, length);
}

void GXLWriter::RawUInt16s(const uint16_t* values, uint32_t count) {
  if (stream_ && count > 0) XLWriteRawUInt16s(stream_, values, count);
}

void GXLWriter::PassThroughFrame(const uint8_t* data, uint16_t length) {
  // Empty data must stop here, or the operator would go out with an empty block. The length is 16
  // bits, so a caller splits anything above 65535 bytes into several frames.
  if (!stream_ || length == 0) return;
  Operator(kXLPassThrough);
  EmbeddedData(length);
  RawBytes(data, length);
}

void GXLWriter::Flush() {
  if (stream_) XLFlushStream(stream_);
}

// A sink that fails is not written to again; what is buffered later is dropped.
void GXLWriter::Flush(PdlStream*, void*, const uint8_t* data, int32_t length) {
  if (length <= 0 || !sink_ || !writingEnabled_) return;
  const GStatus status = sink_->Write(data, length);
  if (status == kStatusOk) return;
  writingEnabled_ = false;
  // RestoreState can bring back an error with writing still on; that earlier error is kept over
  // the new one.
  if (error_ == kStatusOk) error_ = status;
}
