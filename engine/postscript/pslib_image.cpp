// The procset's image and pattern operators as the writer writes them.
#include "engine/postscript/pslib_image.h"

#include <initializer_list>

namespace {

constexpr int32_t kDecoderEightBit = 0;
constexpr int32_t kDecoderHex = 1;
constexpr int32_t kDecoderAscii85 = 2;
constexpr int32_t kPenPatternKind = 2;

void Operands(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) PslibWriteInt(writer, value);
  PslibOperator(writer, PsPackOperator(op));
}

void Step(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) PslibWriteInt(writer, value);
  PslibEndOperator(writer, PsPackOperator(op));
}

// m h d i, then (for patterns) t m, then w j h k dw dh g.
void Header(PslibWriter& writer, const PslibImageHeader& header, const int32_t* transparent) {
  Operands(writer, {header.mapping}, "h");
  Operands(writer, {header.depth}, "i");
  if (transparent) Operands(writer, {*transparent}, "m");
  Operands(writer, {header.width}, "j");
  Operands(writer, {header.height}, "k");
  Operands(writer, {header.destinationWidth, header.destinationHeight}, "g");
}

}  // namespace

int32_t PslibDataDecoder(const PslibWriter& writer) {
  if (writer.eightBitMode) return kDecoderEightBit;
  return writer.ascii85Mode ? kDecoderAscii85 : kDecoderHex;
}

void PslibPalette(PslibWriter& writer, int32_t kind, const uint8_t* palette, int32_t count) {
  Operands(writer, {kind, 8}, "");
  PslibWriteHexLiteral(writer, palette, count);
  PslibEndOperator(writer, PsPackOperator("AL"));
}

void PslibImageBegin(PslibWriter& writer, const PslibImageHeader& header) {
  Header(writer, header, nullptr);
  PslibEndOperator(writer, PsPackOperator("AP"));
}

void PslibPatternBegin(PslibWriter& writer, const PslibImageHeader& header, int32_t transparent) {
  Header(writer, header, &transparent);
  PslibEndOperator(writer, PsPackOperator("AM"));
}

// 8-bit data starts on the line after l; the other modes start their data with CRLF.
void PslibImageData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression) {
  Step(writer, {start, rows, compression, PslibDataDecoder(writer)}, "AQ");
  PslibWriteInt(writer, writer.imageDataLength);
  PslibWriteOperator(writer, PsPackOperator("l"), writer.eightBitMode);
}

void PslibPatternData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression) {
  Step(writer, {start, rows, compression, PslibDataDecoder(writer)}, "AN");
  Operands(writer, {writer.imageDataLength}, "l");
}

void PslibImageEnd(PslibWriter& writer) { Step(writer, {}, "AR"); }
void PslibPatternEnd(PslibWriter& writer) { Step(writer, {}, "AO"); }
void PslibBrushPattern(PslibWriter& writer) { Step(writer, {}, "G"); }
void PslibPenPattern(PslibWriter& writer) { Step(writer, {kPenPatternKind}, "K"); }
