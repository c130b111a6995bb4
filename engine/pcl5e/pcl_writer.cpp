// The PCL 5e and GL/2 writer.
#include "engine/pcl5e/pcl_writer.h"

#include <cstring>

// Every typed write ends in one buffered stream, either through the template interpreter or as raw
// bytes. The stream hands its buffers back to the private Flush callback, which passes them to the
// sink. Writes return no status, so a sink failure shows only once a buffer goes out: call Flush
// before TakeError to cover the last bytes.
GPclSink::~GPclSink() = default;

GPclWriter::GPclWriter(GPclSink* sink) : sink_(sink) { Reset(); }

GPclWriter::~GPclWriter() { PdlDestroyStream(stream_); }

void GPclWriter::NewStream() {
  PdlDestroyStream(stream_);
  stream_ = PdlCreateStream(kPdlStreamSize, this, nullptr);
  // The formatter writes through its own stream pointer, which would otherwise still name the
  // destroyed stream.
  formatter_.SetStream(stream_);
}

void GPclWriter::Reset() {
  NewStream();
  error_ = kStatusOk;
  writingEnabled_ = true;
}

void GPclWriter::RestoreState(GStatus error, bool writingEnabled) {
  // Assigned directly, not through Fail, so a stored kStatusOk can clear a latched error.
  error_ = error;
  writingEnabled_ = writingEnabled;
}

bool GPclWriter::Ready() {
  if (stream_) return true;
  Fail(kStatusNoStream);
  return false;
}

void GPclWriter::Fail(GStatus status) {
  // Template passes every result here, success included, which leaves the latch unchanged.
  if (error_ == kStatusOk) error_ = status;
}

GStatus GPclWriter::TakeError() {
  const GStatus error = error_;
  error_ = kStatusOk;
  return error;
}

void GPclWriter::Template(const char* text, std::initializer_list<int32_t> variables) {
  if (!Ready()) return;
  if (variables.size()) formatter_.SetVariables(variables);
  Fail(GStatus(formatter_.RunToStream(text)));
}

void GPclWriter::Decimal(int32_t value) {
  char text[kPclDecimalRoom];
  Raw(reinterpret_cast<const uint8_t*>(text), PclDecimalText(value, 0, text));
}

void GPclWriter::Escape(const char* text) {
  Byte(kPclEscape);
  Raw(reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)));
}

void GPclWriter::Command(const char* prefix, int32_t value, char final) {
  Escape(prefix);
  Decimal(value);
  Byte(uint8_t(final));
}

void GPclWriter::DataBlock(const char* prefix, const uint8_t* data, int32_t length, char final) {
  // A length of 0 still sends the command: prefix "*b" with final 'W' gives ESC*b0W and no data.
  Command(prefix, length, final);
  Raw(data, length);
}

void GPclWriter::Byte(uint8_t value) {
  if (Ready()) PdlPutByte(stream_, value);
}

void GPclWriter::BigEndian16(uint16_t value) {
  uint8_t field[2];
  byteorder::StoreBig16(field, value);
  Raw(field, 2);
}

void GPclWriter::Raw(const uint8_t* data, int32_t length) {
  // Length is tested first, so an empty write without a stream latches no error.
  if (length > 0 && Ready()) PdlWriteBytes(stream_, data, length);
}

void GPclWriter::Flush() {
  if (Ready()) PdlFlushStream(stream_);
}

// A sink that fails is not written to again; what is buffered later is dropped.
void GPclWriter::Flush(PdlStream*, void*, const uint8_t* data, int32_t length) {
  if (length <= 0 || !sink_ || !writingEnabled_) return;
  const GStatus status = sink_->Write(data, length);
  if (status == kStatusOk) return;
  writingEnabled_ = false;
  Fail(status);
}
