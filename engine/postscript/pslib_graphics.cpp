// The procset's vector operators as the writer writes them.
#include "engine/postscript/pslib_graphics.h"

#include <initializer_list>

namespace {

// The operands, each with its blank, then the operator and CRLF.
GStatus Step(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) {
    GStatus status = PslibWriteInt(writer, value);
    if (status != kStatusOk) return status;
  }
  return PslibEndOperator(writer, PsPackOperator(op));
}

// Operands followed by an operator and a blank, within a line.
GStatus Operands(PslibWriter& writer, std::initializer_list<int32_t> operands, const char* op) {
  for (int32_t value : operands) {
    GStatus status = PslibWriteInt(writer, value);
    if (status != kStatusOk) return status;
  }
  return PslibOperator(writer, PsPackOperator(op));
}

GStatus Points(PslibWriter& writer, const GPoint16* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    GStatus status = PslibWriteInt(writer, points[i].x);
    if (status == kStatusOk) status = PslibWriteInt(writer, points[i].y);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// The bounding box the shape operators read: L T R B b.
GStatus Box(PslibWriter& writer, const GRect& box) {
  return Operands(writer, {box.left, box.top, box.right, box.bottom}, "b");
}

GStatus ArcShape(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box, const char* op) {
  GStatus status = Operands(writer, {from.x, from.y, to.x, to.y}, "");
  if (status == kStatusOk) status = Box(writer, box);
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator(op));
}

void KeepColor(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue) {
  writer.lastColor[0] = red;
  writer.lastColor[1] = green;
  writer.lastColor[2] = blue;
}

}  // namespace

GStatus PslibNewPath(PslibWriter& writer) { return Step(writer, {}, "O"); }
GStatus PslibPaintPath(PslibWriter& writer) { return Step(writer, {}, "P"); }
GStatus PslibClosePath(PslibWriter& writer) { return Step(writer, {}, "N"); }

GStatus PslibMoveOrLine(PslibWriter& writer, int32_t x, int32_t y) { return Step(writer, {x, y}, "Q"); }

GStatus PslibRectangle(PslibWriter& writer, int32_t width, int32_t height, int32_t x, int32_t y, bool paint) {
  return Step(writer, {width, height, x, y}, paint ? "B" : "BP");
}

// The multi-point operators take their points from the file; the data length is set as for
// image data although nothing reads it for them.
GStatus PslibPolyline(PslibWriter& writer, const GPoint16* points, uint32_t count) {
  writer.imageDataLength = int32_t(count * 4);
  GStatus status = Operands(writer, {int32_t(count)}, "c");
  if (status == kStatusOk) status = PslibEndOperator(writer, PsPackOperator("M"));
  if (status != kStatusOk) return status;
  return Points(writer, points, count);
}

GStatus PslibBezier(PslibWriter& writer, const GPoint16* points, uint32_t segments) {
  writer.imageDataLength = int32_t(segments * 12);
  GStatus status = Operands(writer, {int32_t(segments * 3)}, "c");
  if (status == kStatusOk) status = PslibEndOperator(writer, PsPackOperator("BZ"));
  if (status != kStatusOk) return status;
  return Points(writer, points, segments * 3);
}

GStatus PslibArc(PslibWriter& writer, int32_t direction, GPoint16 from, GPoint16 to, const GRect& box) {
  GStatus status = Operands(writer, {direction != 0 ? 1 : 0}, "a");
  if (status != kStatusOk) return status;
  return ArcShape(writer, from, to, box, "A");
}

GStatus PslibChord(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box) {
  return ArcShape(writer, from, to, box, "C");
}

GStatus PslibPie(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box) {
  return ArcShape(writer, from, to, box, "AA");
}

GStatus PslibEllipse(PslibWriter& writer, const GRect& box) {
  GStatus status = Box(writer, box);
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("D"));
}

GStatus PslibRoundRect(PslibWriter& writer, const GRect& box, GPoint16 corner) {
  GStatus status = Box(writer, box);
  if (status == kStatusOk) status = Operands(writer, {corner.x, corner.y}, "d");
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("AB"));
}

GStatus PslibScanlines(PslibWriter& writer, const GPoint16* points, uint32_t count) {
  if (count < 2) return kStatusOk;
  writer.imageDataLength = int32_t(count * 4);
  GStatus status = Step(writer, {}, "S");
  if (status == kStatusOk) status = Operands(writer, {points[1].x, points[0].y, int32_t(count - 1)}, "");
  int32_t previousEnd = points[1].x;
  for (uint32_t i = 1; status == kStatusOk && i < count; ++i) {
    status = Operands(writer, {points[i].x - previousEnd, points[i].y - points[i].x}, "");
    previousEnd = points[i].y;
  }
  return status;
}

GStatus PslibBrushNull(PslibWriter& writer) { return Step(writer, {}, "E"); }

GStatus PslibBrushGray(PslibWriter& writer, uint8_t gray) {
  KeepColor(writer, gray, gray, gray);
  return Step(writer, {gray}, "F");
}

GStatus PslibBrushRgb(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue) {
  KeepColor(writer, red, green, blue);
  return Step(writer, {red, green, blue}, "H");
}

GStatus PslibPenNull(PslibWriter& writer) { return Step(writer, {}, "I"); }

GStatus PslibPenGray(PslibWriter& writer, uint8_t gray) {
  KeepColor(writer, gray, gray, gray);
  return Step(writer, {gray}, "J");
}

GStatus PslibPenRgb(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue) {
  KeepColor(writer, red, green, blue);
  return Step(writer, {red, green, blue}, "L");
}

GStatus PslibLineWidth(PslibWriter& writer, int32_t width) { return Step(writer, {width}, "V"); }

GStatus PslibSolidLine(PslibWriter& writer) { return PslibDash(writer, nullptr, 0); }

GStatus PslibDash(PslibWriter& writer, const int16_t* dashes, int32_t count) {
  GStatus status = PslibWriteString(writer, "[");
  for (int32_t i = 0; status == kStatusOk && i < count; ++i) status = PslibWriteInt(writer, dashes[i]);
  if (status == kStatusOk) status = PslibWriteString(writer, "]");
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("W"));
}

GStatus PslibLineCap(PslibWriter& writer, int32_t cap) { return Step(writer, {cap}, "AH"); }
GStatus PslibLineJoin(PslibWriter& writer, int32_t join) { return Step(writer, {join}, "AI"); }
GStatus PslibMiterLimit(PslibWriter& writer, int32_t limit) { return Step(writer, {limit}, "AJ"); }
GStatus PslibFillMode(PslibWriter& writer, int32_t evenOdd) { return Step(writer, {evenOdd}, "T"); }
GStatus PslibClipMode(PslibWriter& writer, int32_t mode) { return Step(writer, {mode}, "U"); }
GStatus PslibColorSpace(PslibWriter& writer, int32_t space) { return Step(writer, {space}, "AK"); }

GStatus PslibInitClip(PslibWriter& writer) { return Step(writer, {}, "Y"); }

GStatus PslibClipRect(PslibWriter& writer, int32_t region, int32_t width, int32_t height, int32_t x, int32_t y) {
  GStatus status = Operands(writer, {region}, "e");
  if (status != kStatusOk) return status;
  return Step(writer, {width, height, x, y}, "CB");
}

GStatus PslibClipPath(PslibWriter& writer, int32_t region) {
  GStatus status = Operands(writer, {region}, "e");
  if (status != kStatusOk) return status;
  return PslibEndOperator(writer, PsPackOperator("AG"));
}
