// The procset's image and pattern operators as the writer writes them.
#include "engine/postscript/pslib_image.h"

#include <initializer_list>

namespace {

constexpr int32_t kDecoderEightBit = 0;
constexpr int32_t kDecoderHex = 1;
constexpr int32_t kDecoderAscii85 = 2;
constexpr int32_t kPenPatternKind = 2;

GStatus Operands(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) {
    GStatus status = PslibWriteInt(writer, value);
    if (status != kStatusOk) return status;
  }
  return PslibOperator(writer, PsPackOperator(op));
}

GStatus Step(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) {
    GStatus status = PslibWriteInt(writer, value);
    if (status != kStatusOk) return status;
  }
  return PslibEndOperator(writer, PsPackOperator(op));
}

// m h d i, then (for patterns) t m, then w j h k dw dh g.
GStatus Header(PslibWriter& writer, const PslibImageHeader& header, const int32_t* transparent) {
  GStatus status = Operands(writer, {header.mapping}, "h");
  if (status == kStatusOk) status = Operands(writer, {header.depth}, "i");
  if (status == kStatusOk && transparent) status = Operands(writer, {*transparent}, "m");
  if (status == kStatusOk) status = Operands(writer, {header.width}, "j");
  if (status == kStatusOk) status = Operands(writer, {header.height}, "k");
  if (status != kStatusOk) return status;
  return Operands(writer, {header.destinationWidth, header.destinationHeight}, "g");
}

}  // namespace

int32_t PslibDataDecoder(const PslibWriter& writer) {
  if (writer.eightBitMode) return kDecoderEightBit;
  return writer.ascii85Mode ? kDecoderAscii85 : kDecoderHex;
}

GStatus PslibPalette(PslibWriter& writer, int32_t kind, const uint8_t* palette, int32_t count) {
  GStatus status = Operands(writer, {kind, 8}, "");
  if (status == kStatusOk) status = PslibWriteHexLiteral(writer, palette, count);
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("AL"));
}

GStatus PslibImageBegin(PslibWriter& writer, const PslibImageHeader& header) {
  GStatus status = Header(writer, header, nullptr);
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("AP"));
}

GStatus PslibPatternBegin(PslibWriter& writer, const PslibImageHeader& header, int32_t transparent) {
  GStatus status = Header(writer, header, &transparent);
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("AM"));
}

// 8-bit data starts on the line after l; the other modes start their data with CRLF.
GStatus PslibImageData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression) {
  GStatus status = Step(writer, {start, rows, compression, PslibDataDecoder(writer)}, "AQ");
  if (status == kStatusOk) status = PslibWriteInt(writer, writer.imageDataLength);
  if (status != kStatusOk) return status;
  return PslibWriteOperator(writer, PsPackOperator("l"), writer.eightBitMode);
}

GStatus PslibPatternData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression) {
  GStatus status = Step(writer, {start, rows, compression, PslibDataDecoder(writer)}, "AN");
  if (status != kStatusOk) return status;
  return Operands(writer, {writer.imageDataLength}, "l");
}

GStatus PslibImageEnd(PslibWriter& writer) { return Step(writer, {}, "AR"); }
GStatus PslibPatternEnd(PslibWriter& writer) { return Step(writer, {}, "AO"); }
GStatus PslibBrushPattern(PslibWriter& writer) { return Step(writer, {}, "G"); }
GStatus PslibPenPattern(PslibWriter& writer) { return Step(writer, {kPenPatternKind}, "K"); }
