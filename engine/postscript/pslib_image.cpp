// The procset's image and pattern operators as the writer writes them.
#include "engine/postscript/pslib_image.h"

#include <initializer_list>

namespace {

// Writes the procset calls that surround image and pattern data, but not the data itself. A block
// runs from begin, through one data call before each run of rows, to end; a finished pattern can
// then be chosen as brush or pen. The data calls take the encoding and the byte length from the
// writer, so both must be settled before them.
constexpr int32_t kDecoderEightBit = 0;
constexpr int32_t kDecoderHex = 1;
constexpr int32_t kDecoderAscii85 = 2;
constexpr int32_t kPenPatternKind = 2;

// m h d i, then (for patterns) t m, then w j h k dw dh g.
void Header(PslibWriter& writer, const PslibImageHeader& header, const int32_t* transparent) {
  PslibWriteOperands(writer, {header.mapping}, "h");
  PslibWriteOperands(writer, {header.depth}, "i");
  // The pointer tells "no flag" from a flag of 0: a pattern with 0 still writes 0 m, an image
  // writes no m at all.
  if (transparent) PslibWriteOperands(writer, {*transparent}, "m");
  PslibWriteOperands(writer, {header.width}, "j");
  PslibWriteOperands(writer, {header.height}, "k");
  PslibWriteOperands(writer, {header.destinationWidth, header.destinationHeight}, "g");
}

}  // namespace

int32_t PslibDataDecoder(const PslibWriter& writer) {
  // 8-bit mode wins when both mode flags are set.
  if (writer.eightBitMode) return kDecoderEightBit;
  return writer.ascii85Mode ? kDecoderAscii85 : kDecoderHex;
}

void PslibPalette(PslibWriter& writer, int32_t kind, const uint8_t* palette, int32_t count) {
  PslibWriteOperands(writer, {kind, 8}, "");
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
  PslibWriteStep(writer, {start, rows, compression, PslibDataDecoder(writer)}, "AQ");
  // This is whatever length was stored last. Polylines, curves and scan lines store theirs in the
  // same field, so set it after any of them.
  PslibWriteInt(writer, writer.imageDataLength);
  PslibWriteOperator(writer, PsPackOperator("l"), writer.eightBitMode);
}

void PslibPatternData(PslibWriter& writer, int32_t start, int32_t rows, int32_t compression) {
  PslibWriteStep(writer, {start, rows, compression, PslibDataDecoder(writer)}, "AN");
  // Unlike the image call, this ignores 8-bit mode when ending l.
  PslibWriteOperands(writer, {writer.imageDataLength}, "l");
}

void PslibImageEnd(PslibWriter& writer) { PslibWriteStep(writer, {}, "AR"); }
void PslibPatternEnd(PslibWriter& writer) { PslibWriteStep(writer, {}, "AO"); }
void PslibBrushPattern(PslibWriter& writer) { PslibWriteStep(writer, {}, "G"); }
// K takes a kind operand where the brush's G takes none.
void PslibPenPattern(PslibWriter& writer) { PslibWriteStep(writer, {kPenPatternKind}, "K"); }
