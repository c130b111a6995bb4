// The procset's vector operators as the writer writes them.
#include "engine/postscript/pslib_graphics.h"

#include <initializer_list>

namespace {

// Turns drawing calls into procset text: operands go out first, then the short operator name that
// takes them, and no path or shape is kept on this side. Simple operators are written whole by one
// step call, while the others are pieced together from operand groups. Polylines, curves and scan
// lines send their points after the operator, because the procset reads them from the file. Those
// three also overwrite the writer's data length, and the gray and RGB calls overwrite its last
// colour, so later calls see what the latest one left.
void Points(PslibWriter& writer, const GPoint16* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    PslibWriteInt(writer, points[i].x);
    PslibWriteInt(writer, points[i].y);
  }
}

// The bounding box the shape operators read: L T R B b.
void Box(PslibWriter& writer, const GRect& box) {
  PslibWriteOperands(writer, {box.left, box.top, box.right, box.bottom}, "b");
}

// Shared tail of arc, chord and pie, which differ only in the operator. Anything an operator needs
// below the two points, such as the arc's direction, has to be written before this call.
void ArcShape(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box, const char* op) {
  PslibWriteOperands(writer, {from.x, from.y, to.x, to.y}, "");
  Box(writer, box);
  PslibEndOperator(writer, PsPackOperator(op));
}

// Pens and brushes share this one record, so it holds whichever colour was sent last; the null pen
// and brush leave it as it was.
void KeepColor(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue) {
  writer.lastColor[0] = red;
  writer.lastColor[1] = green;
  writer.lastColor[2] = blue;
}

}  // namespace

void PslibNewPath(PslibWriter& writer) { PslibWriteStep(writer, {}, "O"); }
void PslibPaintPath(PslibWriter& writer) { PslibWriteStep(writer, {}, "P"); }
void PslibClosePath(PslibWriter& writer) { PslibWriteStep(writer, {}, "N"); }

void PslibMoveOrLine(PslibWriter& writer, int32_t x, int32_t y) { PslibWriteStep(writer, {x, y}, "Q"); }

// The size comes before the position, as the operator takes it. All four are plain integers, so
// the compiler won't notice a caller that swaps the pairs.
void PslibRectangle(PslibWriter& writer, int32_t width, int32_t height, int32_t x, int32_t y, bool paint) {
  PslibWriteStep(writer, {width, height, x, y}, paint ? "B" : "BP");
}

// The multi-point operators take their points from the file; the data length is set as for
// image data although nothing reads it for them.
void PslibPolyline(PslibWriter& writer, const GPoint16* points, uint32_t count) {
  // Four per point: 3 points give 12.
  writer.imageDataLength = int32_t(count * 4);
  PslibWriteOperands(writer, {int32_t(count)}, "c");
  PslibEndOperator(writer, PsPackOperator("M"));
  Points(writer, points, count);
}

void PslibBezier(PslibWriter& writer, const GPoint16* points, uint32_t segments) {
  // Twelve per segment, as each brings three points: 2 segments give 24, and 6 points are read
  // from the array. The curve's start is not among them, so it has to be the current point
  // already.
  writer.imageDataLength = int32_t(segments * 12);
  PslibWriteOperands(writer, {int32_t(segments * 3)}, "c");
  PslibEndOperator(writer, PsPackOperator("BZ"));
  Points(writer, points, segments * 3);
}

void PslibArc(PslibWriter& writer, int32_t direction, GPoint16 from, GPoint16 to, const GRect& box) {
  PslibWriteOperands(writer, {direction != 0 ? 1 : 0}, "a");
  ArcShape(writer, from, to, box, "A");
}

void PslibChord(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box) {
  ArcShape(writer, from, to, box, "C");
}

void PslibPie(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box) {
  ArcShape(writer, from, to, box, "AA");
}

void PslibEllipse(PslibWriter& writer, const GRect& box) {
  Box(writer, box);
  PslibEndOperator(writer, PsPackOperator("D"));
}

void PslibRoundRect(PslibWriter& writer, const GRect& box, GPoint16 corner) {
  Box(writer, box);
  PslibWriteOperands(writer, {corner.x, corner.y}, "d");
  PslibEndOperator(writer, PsPackOperator("AB"));
}

void PslibScanlines(PslibWriter& writer, const GPoint16* points, uint32_t count) {
  // Point 1 is read below and count - 1 is unsigned, so a line without spans leaves here, before
  // the data length changes.
  if (count < 2) return;
  writer.imageDataLength = int32_t(count * 4);
  PslibWriteStep(writer, {}, "S");
  PslibWriteOperands(writer, {points[1].x, points[0].y, int32_t(count - 1)}, "");
  // Starting at the first span's own start makes the first gap 0. With y 50 and spans 10 to 30 and
  // 40 to 45, the numbers are 10 50 2, then 0 20 and 10 5.
  int32_t previousEnd = points[1].x;
  for (uint32_t i = 1; i < count; ++i) {
    PslibWriteOperands(writer, {points[i].x - previousEnd, points[i].y - points[i].x}, "");
    previousEnd = points[i].y;
  }
}

void PslibBrushNull(PslibWriter& writer) { PslibWriteStep(writer, {}, "E"); }

void PslibBrushGray(PslibWriter& writer, uint8_t gray) {
  // A gray is kept as three equal parts, so 128 is remembered just as RGB 128 128 128 would be.
  KeepColor(writer, gray, gray, gray);
  PslibWriteStep(writer, {gray}, "F");
}

void PslibBrushRgb(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue) {
  KeepColor(writer, red, green, blue);
  PslibWriteStep(writer, {red, green, blue}, "H");
}

void PslibPenNull(PslibWriter& writer) { PslibWriteStep(writer, {}, "I"); }

void PslibPenGray(PslibWriter& writer, uint8_t gray) {
  KeepColor(writer, gray, gray, gray);
  PslibWriteStep(writer, {gray}, "J");
}

void PslibPenRgb(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue) {
  KeepColor(writer, red, green, blue);
  PslibWriteStep(writer, {red, green, blue}, "L");
}

void PslibLineWidth(PslibWriter& writer, int32_t width) { PslibWriteStep(writer, {width}, "V"); }

// With a count of 0 the loop in PslibDash never runs, so the null pointer is not read and an empty
// array goes out.
void PslibSolidLine(PslibWriter& writer) { PslibDash(writer, nullptr, 0); }

void PslibDash(PslibWriter& writer, const int16_t* dashes, int32_t count) {
  PslibWriteString(writer, "[");
  for (int32_t i = 0; i < count; ++i) PslibWriteInt(writer, dashes[i]);
  PslibWriteString(writer, "]");
  PslibEndOperator(writer, PsPackOperator("W"));
}

void PslibLineCap(PslibWriter& writer, int32_t cap) { PslibWriteStep(writer, {cap}, "AH"); }
void PslibLineJoin(PslibWriter& writer, int32_t join) { PslibWriteStep(writer, {join}, "AI"); }
void PslibMiterLimit(PslibWriter& writer, int32_t limit) { PslibWriteStep(writer, {limit}, "AJ"); }
void PslibFillMode(PslibWriter& writer, int32_t evenOdd) { PslibWriteStep(writer, {evenOdd}, "T"); }
// The codes run opposite to the fill mode's: even-odd is 1 there and 0 here, so a value can't be
// passed from one to the other.
void PslibClipMode(PslibWriter& writer, int32_t mode) { PslibWriteStep(writer, {mode}, "U"); }
void PslibColorSpace(PslibWriter& writer, int32_t space) { PslibWriteStep(writer, {space}, "AK"); }

void PslibInitClip(PslibWriter& writer) { PslibWriteStep(writer, {}, "Y"); }

void PslibClipRect(PslibWriter& writer, int32_t region, int32_t width, int32_t height, int32_t x, int32_t y) {
  PslibWriteOperands(writer, {region}, "e");
  PslibWriteStep(writer, {width, height, x, y}, "CB");
}

// The path must be built beforehand, for example by PslibRectangle with `paint` false.
void PslibClipPath(PslibWriter& writer, int32_t region) {
  PslibWriteOperands(writer, {region}, "e");
  PslibEndOperator(writer, PsPackOperator("AG"));
}
