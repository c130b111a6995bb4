// The PostScript writer: the one road of every byte of a PostScript job.  It formats numbers,
// strings, image data and procset operators into an 8192-byte buffer and hands each full
// buffer to its sink; the same record holds the job state that the document structure and
// the page-device features need.
#pragma once

#include "engine/core/real.h"
#include "engine/core/status.h"
#include "engine/postscript/ps_encode.h"
#include "os/kit/rwcstring.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

constexpr int32_t kPslibBufferSize = 8192;
constexpr uint16_t kPslibDefaultScreenFrequency = 1060;  // tenths of a line per inch
constexpr uint16_t kPslibDefaultScreenAngle = 450;       // tenths of a degree

// Raster operations whose 1-bit images are drawn as image masks in the brush colour.
constexpr uint16_t kPslibMaskRops[] = {34, 136, 184, 186, 226};

// Where full buffers go.  Write must take the bytes in order and answers 0 or the status of its
// failure, which the writer keeps (see PslibTakeError).
class PslibOutputSink {
 public:
  virtual ~PslibOutputSink();
  [[nodiscard]] virtual GStatus Write(const uint8_t* bytes, int32_t length) = 0;
};

// Each page-device feature waits with its own pending flag until the next set-up writes it.
struct PslibPageFeatures {
  bool deferredMediaPending = false;
  int32_t deferredMedia = 0;  // non-zero = true
  bool resolutionPending = false;
  uint16_t resolutionX = 0;
  uint16_t resolutionY = 0;
  bool preRenderingPending = false;
  uint16_t preRendering = 0;  // 1 off, 2 on
  bool pageSizePending = false;
  uint16_t pageWidth = 0;    // points, as declared to the printer
  uint16_t pageHeight = 0;   // points, as declared to the printer
  uint16_t paperAcross = 0;  // points, the paper's own sides as it lies upright
  uint16_t paperDown = 0;
  bool mediaTypePending = false;
  RWCString mediaType;  // empty = none
  bool manualFeedPending = false;
  int32_t manualFeed = 0;
  bool mediaPositionPending = false;
  uint16_t mediaPosition = 0;
  bool copiesPending = false;
  uint16_t copies = 0;
  bool collatePending = false;
  int32_t collate = 0;
  bool duplexPending = false;
  uint16_t duplex = 0;      // 1 or 2 duplex, other simplex
  bool tumbleFlip = false;  // the printer wants the opposite tumble sense
  bool postRenderingPending = false;
  uint16_t postRendering = 0;
  bool tonerSavingPending = false;
  uint16_t tonerSaving = 0;
  bool extendedPrintAreaPending = false;
  int32_t extendedPrintArea = 0;
  int32_t portraitFeed = 0;  // the printer takes this paper short edge first
};

// The writer's state record, one per generator.  Fields keep the order of the job state they
// describe; the operations below read and write them.
struct PslibWriter {
  explicit PslibWriter(PslibOutputSink* sink);
  ~PslibWriter();
  PslibWriter(const PslibWriter&) = delete;
  PslibWriter& operator=(const PslibWriter&) = delete;

  // Clears every mask, flag, counter and pending value, restores the screen defaults and the
  // empty title, and drops what the buffer holds; the buffer memory and the sink stay.
  void Reset();

  uint32_t procSetsSent = 0;         // bit n: procset n written in this job
  uint32_t procSetsOpen = 0;         // bit n: procset n is a current dictionary
  int32_t openStack[3] = {0, 0, 0};  // innermost last
  int32_t openDepth = 0;
  int32_t imageDataLength = 0;  // written before image and pattern data
  uint8_t lastColor[3] = {0, 0, 0};
  bool halftonePending = false;
  uint16_t screenFrequency = kPslibDefaultScreenFrequency;
  uint16_t screenAngle = kPslibDefaultScreenAngle;
  bool halftoneEnabled = false;
  bool mirror = false;
  bool negative = false;
  bool eightBitMode = false;  // 8-bit data with protocol quoting
  bool ascii85Mode = false;   // ASCII85 data when 8-bit mode is off; hex otherwise
  bool pageSnippetsPending = false;
  RWCString pageSnippets[6];
  bool setupString1Pending = false;
  RWCString setupString1;
  bool setupString2Pending = false;
  RWCString setupString2;
  bool cmyk = false;
  int32_t bufferCapacity = kPslibBufferSize;
  int32_t bufferLength = 0;
  std::unique_ptr<uint8_t[]> buffer;
  PslibOutputSink* sink = nullptr;  // not owned
  // The first output error (a sink that failed, no sink, a number that could not be formatted),
  // kept until PslibTakeError hands it over; after a sink failure the sink gets nothing more and
  // buffers are dropped.  Reset clears both.
  GStatus error = kStatusOk;
  bool writingEnabled = true;
  int32_t pageCount = 0;
  int32_t hexColumn = 0;
  RWCString title;  // empty means "Untitled Document"
  uint8_t orientation = 0;
  bool pageDevicePending = false;
  PslibPageFeatures features;
  bool levelCheckPending = false;
  bool errorHandler = false;
  uint16_t ropCode = 0;
  // The background transparency last sent (Z): a pattern made while it is set is see-through.
  int32_t transparency = 0;
  bool inData = false;
  PsAscii85Group ascii85;
  // Pass-through data ended inside a line: the writer's next own bytes start a new line, so
  // that they are neither glued onto the data's last token nor swallowed by its comment.
  bool passThroughLineOpen = false;
  // The largest page of the job so far, in points: the trailer's bounding box.
  uint16_t widestPage = 0;
  uint16_t tallestPage = 0;
};

// Every write below is a void put: an output error is kept in the writer (the first one wins)
// and handed back by PslibTakeError, which the generator reads at the end of each of its calls,
// pages and documents among them.  Writes after an error go on; a failed sink gets none of them.

// Buffer.  Flush hands the buffered bytes to the sink (even none) while writing is enabled and
// empties the buffer; without a sink the bytes stay and kPslibNoSink is kept.
void PslibFlush(PslibWriter& writer);
// The kept output error, which is cleared; writing stays off after a sink failure until Reset.
[[nodiscard]] GStatus PslibTakeError(PslibWriter& writer);
// Keeps the status unless an earlier error is kept.
void PslibFail(PslibWriter& writer, GStatus status);
inline bool PslibFailed(const PslibWriter& writer) { return writer.error != kStatusOk; }
void PslibWriteBytes(PslibWriter& writer, const uint8_t* bytes, int32_t count);
// The text without its NUL, never split across a flush unless it is longer than the buffer.
void PslibWriteString(PslibWriter& writer, const char* text);
// The same for a string object, which the writer takes and releases.
void PslibWriteStringObject(PslibWriter& writer, RWCString text);

// Numbers, each followed by a blank.  A real that cannot be formatted (not finite, beyond 32
// bits) is written as the format error line and keeps kPslibFormatFailed.
void PslibWriteInt(PslibWriter& writer, int32_t value);
void PslibWriteShortText(PslibWriter& writer, int16_t value);
void PslibWriteUShortText(PslibWriter& writer, uint16_t value);
void PslibWriteRealNumber(PslibWriter& writer, GReal value);
void PslibWriteReal(PslibWriter& writer, GReal value);
// "[", each value with its blank, "]".
void PslibWriteIntArray(PslibWriter& writer, const int32_t* values, int32_t count);

// The one place numbers inside a text are formatted: the pattern with each conversion replaced by
// the next value, in decimal for %d, %ld and %u, zero-padded to N digits for %0Nd, in upper-case
// hex zero-padded to N digits for %0NX; %% is a percent sign.  A conversion without a value left
// formats 0.  Font names ("/F%03d%03d"), glyph entries ("/G%02X") and the numbers of the font
// and halftone texts are written this way.
std::string PslibFormat(const char* pattern, std::initializer_list<int64_t> values);

// A text the job does not make itself (the paper type's name, a resident font's name) as a
// PostScript string object, "(" and ")" included: data to the interpreter whatever its bytes
// (PsEncodeStringLiteral).
std::string PslibStringLiteral(const std::string& text);

// Hex: digits only; "<" digits ">"; digits that continue the writer's hex line.
void PslibWriteHexBytes(PslibWriter& writer, const uint8_t* bytes, int32_t count);
void PslibWriteHexLiteral(PslibWriter& writer, const uint8_t* bytes, int32_t count);
void PslibWriteHexRun(PslibWriter& writer, const uint8_t* bytes, int32_t count);

// Inline data blocks in the writer's data mode (8-bit, ASCII85 or hex).  End kind 1 marks
// run-length compressed data, whose end-of-data byte 8-bit mode writes.
constexpr int32_t kPslibRunLengthData = 1;
void PslibBeginData(PslibWriter& writer, bool delimiter);
void PslibWriteData(PslibWriter& writer, const uint8_t* bytes, int32_t count);
void PslibEndData(PslibWriter& writer, int32_t kind, bool delimiter);
void PslibWriteAscii85(PslibWriter& writer, const uint8_t* bytes, int32_t count, bool final);
void PslibWriteQuotedBinary(PslibWriter& writer, const uint8_t* bytes, int32_t count);
// Pass-through bytes: quoted in 8-bit mode, as they are otherwise.
void PslibWriteBinary(PslibWriter& writer, const uint8_t* bytes, int32_t count);
// CRLF when pass-through data left a line open; every write of the writer's own bytes starts so.
void PslibEndPassThroughLine(PslibWriter& writer);
// One chunk of pass-through data (PslibWriteBinary when quoted, the bytes as they are otherwise).
// Chunks follow each other unchanged; when the data so far does not end with a line end, the
// writer's next own output begins with CRLF.
void PslibWritePassThrough(PslibWriter& writer, const uint8_t* bytes, int32_t count, bool quoted);

// Operators, packed by PsPackOperator.  WriteOperator ends with CRLF or a blank; EndOperator
// with CRLF; Operator with a blank, and writes nothing for 0 so that the combined forms can
// write operands alone.  The combined forms stop at their first failed operand.
void PslibWriteOperator(PslibWriter& writer, uint32_t op, bool endOfLine);
void PslibEndOperator(PslibWriter& writer, uint32_t op);
void PslibOperator(PslibWriter& writer, uint32_t op);
void PslibIntOp(PslibWriter& writer, int32_t value, uint32_t op);
void PslibRealOp(PslibWriter& writer, GReal value, uint32_t op);
void PslibIntIntOp(PslibWriter& writer, int32_t a, int32_t b, uint32_t op);
void PslibRealRealOp(PslibWriter& writer, GReal a, GReal b, uint32_t op);
void PslibRectOp(PslibWriter& writer, int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op);

// A text run: the codes as a hex string, then the advances that are given and the show
// operator (SH, XS, YS or XYS) with the pseudo-bold offset (0 = none).
void PslibWriteHexString(PslibWriter& writer, const uint8_t* codes, int32_t count, const int16_t* xAdvances,
                         const int16_t* yAdvances, uint16_t pseudoBold);

// Small fixed writes.
void PslibShowPage(PslibWriter& writer);
void PslibGsave(PslibWriter& writer);
void PslibGrestore(PslibWriter& writer);
void PslibSetTransparency(PslibWriter& writer, int32_t value);
void PslibSetRop(PslibWriter& writer, uint16_t code);
bool PslibRopNeedsMask(const PslibWriter& writer);

// The operands, each with its blank, then the operator and CRLF: one step of a path or a setting.
inline void PslibWriteStep(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) PslibWriteInt(writer, value);
  PslibEndOperator(writer, PsPackOperator(op));
}

// Operands followed by an operator and a blank, within a line.
inline void PslibWriteOperands(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) PslibWriteInt(writer, value);
  PslibOperator(writer, PsPackOperator(op));
}
