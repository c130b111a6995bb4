// The PostScript writer's record, its buffer, numbers, operators and fixed writes.
#include "engine/postscript/pslib_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Written in place of a number that cannot be formatted; the same for integers and reals.
constexpr char kFormatErrorLine[] = "\r\n%% PSLIB error in converting GReal to asc\r\n";

void WriteChars(PslibWriter& writer, const char* text, size_t length) {
  PslibWriteBytes(writer, reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(length));
}

// A formatted number, or the error line and status 6 when formatting gave nothing.  Answers
// whether the number was written, so that a combined form stops at its first failed operand.
bool WriteFormatted(PslibWriter& writer, const char* text, size_t length) {
  // Length 0 is the formatter's sign of failure, since a number always has at least one digit.
  if (length != 0) {
    WriteChars(writer, text, length);
    return true;
  }
  // The line brings its own CRLF on both sides, so to the interpreter it is a comment that
  // swallows neither the text before nor after it.
  PslibWriteString(writer, kFormatErrorLine);
  PslibFail(writer, kPslibFormatFailed);
  return false;
}

bool WriteRealOperand(PslibWriter& writer, GReal value) {
  char text[kPsRealMaxSize];
  return WriteFormatted(writer, text, PsFormatReal(value, text));
}

// The digits of the magnitude in the base, padded with zeros to the width, a minus sign first.
void AppendNumber(std::string& out, int64_t value, int base, size_t width) {
  // Enough for base 10 and 16: the largest 64-bit magnitude has 20 decimal digits. A much smaller
  // base would not fit.
  char digits[24];
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  // The sign is not counted in the width: -5 at width 3 becomes "-005".
  if (value < 0) out += '-';
  if (length < width) out.append(width - length, '0');
  // to_chars writes lower-case hex digits; PostScript hex here is upper case.
  for (const char* p = digits; p != end; ++p) out += *p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p;
}

}  // namespace

std::string PslibStringLiteral(const std::string& text) {
  // Sized for the longest possible encoding, then cut to the length really written. The text goes
  // in with its size, so a zero byte does not end it.
  std::string out(PsStringLiteralMaxSize(text.size()), '\0');
  const size_t length = PsEncodeStringLiteral(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                              reinterpret_cast<uint8_t*>(&out[0]));
  out.resize(length);
  return out;
}

// Walks the pattern once and takes values in order: "/F%03d%03d" with 7 and 12 gives "/F007012".
// Values left over are ignored.
std::string PslibFormat(const char* pattern, std::initializer_list<int64_t> values) {
  std::string out;
  const int64_t* next = values.begin();
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += *++p;
      continue;
    }
    // The leading 0 adds nothing to the width, so "%3d" pads with zeros just as "%03d" does.
    size_t width = 0;
    while (p[1] >= '0' && p[1] <= '9') width = width * 10 + static_cast<size_t>(*++p - '0');
    if (p[1] == 'l') ++p;
    const char conversion = *++p;
    // A pattern that ends inside a conversion stops here, before the loop could step past its NUL.
    if (conversion == '\0') break;
    const int64_t value = next != values.end() ? *next++ : 0;
    // Any letter but an upper-case X formats as decimal, a lower-case x included.
    AppendNumber(out, value, conversion == 'X' ? 16 : 10, width);
  }
  return out;
}

PslibOutputSink::~PslibOutputSink() = default;

// The memory is not cleared: just the first bufferLength bytes mean anything. Its size must match
// bufferCapacity, which the writes use as their limit.
PslibWriter::PslibWriter(PslibOutputSink* outputSink) : buffer(new uint8_t[kPslibBufferSize]), sink(outputSink) {}

PslibWriter::~PslibWriter() = default;

// Resets field by field, so a field added to the record needs a line here or its value carries
// over into the next job.
void PslibWriter::Reset() {
  procSetsSent = 0;
  procSetsOpen = 0;
  std::fill(std::begin(openStack), std::end(openStack), 0);
  openDepth = 0;
  imageDataLength = 0;
  std::fill(std::begin(lastColor), std::end(lastColor), 0);
  halftonePending = false;
  screenFrequency = kPslibDefaultScreenFrequency;
  screenAngle = kPslibDefaultScreenAngle;
  halftoneEnabled = false;
  mirror = false;
  negative = false;
  eightBitMode = false;
  ascii85Mode = false;
  pageSnippetsPending = false;
  for (RWCString& snippet : pageSnippets) snippet = RWCString();
  setupString1Pending = false;
  setupString1 = RWCString();
  setupString2Pending = false;
  setupString2 = RWCString();
  cmyk = false;
  // Bytes not yet flushed are lost here; flush first if the sink should have them.
  bufferLength = 0;
  pageCount = 0;
  hexColumn = 0;
  title = RWCString();
  orientation = 0;
  pageDevicePending = false;
  features = PslibPageFeatures();
  levelCheckPending = false;
  errorHandler = false;
  ropCode = 0;
  transparency = 0;
  inData = false;
  ascii85 = PsAscii85Group();
  passThroughLineOpen = false;
  widestPage = 0;
  tallestPage = 0;
  error = kStatusOk;
  writingEnabled = true;
}

void PslibFail(PslibWriter& writer, GStatus status) {
  if (writer.error == kStatusOk) writer.error = status;
}

void PslibFlush(PslibWriter& writer) {
  if (writer.sink == nullptr) {
    PslibFail(writer, kPslibNoSink);
    return;
  }
  const int32_t length = writer.bufferLength;
  // Emptied before the write, so the buffer has room again even when the sink fails or writing is
  // off.
  writer.bufferLength = 0;
  if (!writer.writingEnabled) return;
  const GStatus status = writer.sink->Write(writer.buffer.get(), length);
  if (status != kStatusOk) {
    // From here on flushes drop their bytes and report nothing new. Once PslibTakeError has handed
    // over the status, later calls read as kStatusOk although the output has stopped.
    writer.writingEnabled = false;
    PslibFail(writer, status);
  }
}

GStatus PslibTakeError(PslibWriter& writer) {
  const GStatus error = writer.error;
  writer.error = kStatusOk;
  return error;
}

void PslibEndPassThroughLine(PslibWriter& writer) {
  if (!writer.passThroughLineOpen) return;
  // Cleared before the write: PslibWriteBytes calls this function again, which would otherwise
  // recurse without end.
  writer.passThroughLineOpen = false;
  static const uint8_t kLineEnd[] = {'\r', '\n'};
  PslibWriteBytes(writer, kLineEnd, 2);
}

void PslibWriteBytes(PslibWriter& writer, const uint8_t* bytes, int32_t count) {
  // An empty write leaves the line open, so the CRLF comes with the first real byte.
  if (count > 0) PslibEndPassThroughLine(writer);
  while (count > 0) {
    // A full buffer is flushed when the next byte needs room, not when it fills. With 8190 bytes
    // held, a write of 5 stores 2, flushes, then stores 3.
    if (writer.bufferLength == writer.bufferCapacity) {
      PslibFlush(writer);
      // Without a sink the buffer stays full: what needed the room is not stored.
      if (writer.bufferLength == writer.bufferCapacity) return;
    }
    int32_t piece = std::min(count, writer.bufferCapacity - writer.bufferLength);
    std::memcpy(writer.buffer.get() + writer.bufferLength, bytes, static_cast<size_t>(piece));
    writer.bufferLength += piece;
    bytes += piece;
    count -= piece;
  }
}

void PslibWriteString(PslibWriter& writer, const char* text) {
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  // Text that does not fit in the room left flushes first, so a token starts in the fresh buffer:
  // with 8190 held, 5 characters go whole into the next one. An exact fit does not flush.
  if (length > static_cast<size_t>(writer.bufferCapacity - writer.bufferLength)) {
    PslibFlush(writer);
    if (writer.sink == nullptr) return;
  }
  // A text longer than the whole buffer (a document title from the application) goes through
  // in pieces instead of overrunning it; the bytes are the same.
  WriteChars(writer, text, length);
}

void PslibWriteStringObject(PslibWriter& writer, RWCString text) { PslibWriteString(writer, text.data()); }

void PslibWriteInt(PslibWriter& writer, int32_t value) {
  char text[kPsIntMaxSize];
  WriteChars(writer, text, PsFormatInt(value, text));
}

void PslibWriteShortText(PslibWriter& writer, int16_t value) { PslibWriteInt(writer, value); }

// Widened to int32_t first, so 65535 stays positive.
void PslibWriteUShortText(PslibWriter& writer, uint16_t value) { PslibWriteInt(writer, value); }

void PslibWriteRealNumber(PslibWriter& writer, GReal value) {
  char text[kPsRealMaxSize];
  WriteFormatted(writer, text, PsFormatRealNumber(value, text));
}

void PslibWriteReal(PslibWriter& writer, GReal value) { WriteRealOperand(writer, value); }

// Two values 1 and 2 give "[1 2 ]"; a count of 0 gives "[]".
void PslibWriteIntArray(PslibWriter& writer, const int32_t* values, int32_t count) {
  PslibWriteString(writer, "[");
  for (int32_t i = 0; i < count; ++i) PslibWriteInt(writer, values[i]);
  PslibWriteString(writer, "]");
}

void PslibWriteOperator(PslibWriter& writer, uint32_t op, bool endOfLine) {
  // Two bytes beyond the operator's own maximum, for the CRLF. Text and ending go out in one
  // write.
  char text[kPsOperatorMaxSize + 2];
  size_t length = PsFormatOperator(op, text);
  if (endOfLine) {
    text[length++] = '\r';
    text[length++] = '\n';
  } else {
    text[length++] = ' ';
  }
  WriteChars(writer, text, length);
}

void PslibEndOperator(PslibWriter& writer, uint32_t op) { PslibWriteOperator(writer, op, true); }

void PslibOperator(PslibWriter& writer, uint32_t op) {
  if (op == 0) return;
  PslibWriteOperator(writer, op, false);
}

void PslibIntOp(PslibWriter& writer, int32_t value, uint32_t op) {
  PslibWriteInt(writer, value);
  PslibOperator(writer, op);
}

void PslibRealOp(PslibWriter& writer, GReal value, uint32_t op) {
  // After a failed operand the operator is left out, so it does not run with one operand too few
  // and take another from the stack.
  if (WriteRealOperand(writer, value)) PslibOperator(writer, op);
}

void PslibIntIntOp(PslibWriter& writer, int32_t a, int32_t b, uint32_t op) {
  PslibWriteInt(writer, a);
  PslibWriteInt(writer, b);
  PslibOperator(writer, op);
}

void PslibRealRealOp(PslibWriter& writer, GReal a, GReal b, uint32_t op) {
  // The && fixes the order, a before b, and skips b when a has failed.
  if (WriteRealOperand(writer, a) && WriteRealOperand(writer, b)) PslibOperator(writer, op);
}

void PslibRectOp(PslibWriter& writer, int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op) {
  // Operands go out in parameter order, as the interpreter will find them on its stack, d on top.
  for (int32_t value : {a, b, c, d}) PslibWriteInt(writer, value);
  PslibOperator(writer, op);
}

// Writes the operator alone: pageCount is not changed and nothing is flushed here.
void PslibShowPage(PslibWriter& writer) { PslibEndOperator(writer, PsPackOperator("AS")); }

// gsave and grestore end with a carriage return alone.
void PslibGsave(PslibWriter& writer) { PslibWriteString(writer, "gsave\r"); }

void PslibGrestore(PslibWriter& writer) { PslibWriteString(writer, "grestore\r"); }

void PslibSetTransparency(PslibWriter& writer, int32_t value) {
  // Kept in step with what is sent, so other code can ask the record for the interpreter's present
  // setting.
  writer.transparency = value;
  PslibWriteInt(writer, value);
  PslibEndOperator(writer, PsPackOperator("Z"));
}

void PslibSetRop(PslibWriter& writer, uint16_t code) {
  // Stored for PslibRopNeedsMask, which judges by the last code set here; writing the operator by
  // another road would leave the two apart.
  writer.ropCode = code;
  PslibWriteInt(writer, code);
  PslibEndOperator(writer, PsPackOperator("R3"));
}

bool PslibRopNeedsMask(const PslibWriter& writer) {
  // Compares the whole code with the list: 184 answers true, and the 0 that Reset leaves answers
  // false.
  return std::find(std::begin(kPslibMaskRops), std::end(kPslibMaskRops), writer.ropCode) != std::end(kPslibMaskRops);
}
