// The PCL XL generator's figures: rectangles, ellipses, arcs, chords and pies as path operators,
// paths, polygons, lines and Bezier curves as runs of relative points, scan lines, and the
// painting of what was drawn.
#include "engine/pclxl/tamsel.h"

#include "engine/core/real.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/polygon_graphic.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/shape.h"

#include <vector>

namespace {

constexpr uint8_t kPointTypeByte = 1;
constexpr uint8_t kPointTypeSInt16 = 3;
// Byte runs take differences within this distance on both axes.
constexpr int32_t kByteReach = 127;
// A 16-bit run is cut for a byte run when this many fitting points (line points) or segments
// (Bezier segments) follow one another.
constexpr uint32_t kLineCandidate = 6;
constexpr uint32_t kBezierCandidate = 2;

bool fits(const GPoint16& step) {
  return step.x >= -kByteReach && step.x <= kByteReach && step.y >= -kByteReach && step.y <= kByteReach;
}

GPoint16 difference(const GPoint16& to, const GPoint16& from) {
  return GPoint16{int16_t(to.x - from.x), int16_t(to.y - from.y)};
}

// NumberOfPoints is a 16-bit value: a longer run goes out as several runs of at most this many
// points (a multiple of 3, so a Bezier run never splits a segment).  Relative points carry on from
// wherever the previous run ended, so the pieces draw what one run would.
constexpr uint32_t kMostPointsInRun = 65535;

// One LineRelPath or BezierRelPath run and its embedded data.
void sendOneRun(GXLWriter& writer, bool bezier, const GPoint16* steps, uint32_t count, bool asBytes) {
  const uint8_t type = asBytes ? kPointTypeByte : kPointTypeSInt16;
  if (bezier)
    writer.BezierRelPathPoints(uint16_t(count), type);
  else
    writer.LineRelPathPoints(uint16_t(count), type);
  if (asBytes) {
    std::vector<uint8_t> data;
    data.reserve(size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
      data.push_back(uint8_t(int8_t(steps[i].x)));
      data.push_back(uint8_t(int8_t(steps[i].y)));
    }
    writer.EmbeddedData(uint32_t(data.size()));
    writer.RawBytes(data.data(), uint32_t(data.size()));
    return;
  }
  std::vector<uint16_t> values;
  values.reserve(size_t(count) * 2);
  for (uint32_t i = 0; i < count; ++i) {
    values.push_back(uint16_t(steps[i].x));
    values.push_back(uint16_t(steps[i].y));
  }
  writer.EmbeddedData(uint32_t(values.size()) * 2);
  writer.RawUInt16s(values.data(), uint32_t(values.size()));
}

void sendRun(GXLWriter& writer, bool bezier, const GPoint16* steps, uint32_t count, bool asBytes) {
  while (count > 0) {
    const uint32_t piece = count < kMostPointsInRun ? count : kMostPointsInRun;
    sendOneRun(writer, bezier, steps, piece, asBytes);
    steps += piece;
    count -= piece;
  }
}

// The runs of a list of steps in units of `unit` points (1 for lines, 3 for Bezier segments): a
// unit fits when all its points fit.  Linear in the number of points.
void sendRuns(GXLWriter& writer, bool bezier, const std::vector<GPoint16>& steps) {
  const uint32_t unit = bezier ? 3 : 1;
  const uint32_t units = uint32_t(steps.size()) / unit;
  const uint32_t candidateLength = bezier ? kBezierCandidate : kLineCandidate;
  auto unitFits = [&](uint32_t u) {
    for (uint32_t k = 0; k < unit; ++k) {
      if (!fits(steps[u * unit + k])) return false;
    }
    return true;
  };
  auto send = [&](uint32_t from, uint32_t to, bool asBytes) {
    sendRun(writer, bezier, steps.data() + from * unit, (to - from) * unit, asBytes);
  };
  bool wide = true;  // in a 16-bit run
  uint32_t runStart = 0;
  uint32_t candidateStart = 0;
  uint32_t candidate = 0;   // fitting units in a row inside the 16-bit run
  bool runHasWide = false;  // the 16-bit run holds a unit that does not fit
  for (uint32_t u = 0; u < units; ++u) {
    const bool small = unitFits(u);
    if (wide) {
      if (!small) {
        candidate = 0;
        runHasWide = true;
        continue;
      }
      if (candidate++ == 0) candidateStart = u;
      if (candidate == candidateLength) {
        send(runStart, candidateStart, false);
        runStart = candidateStart;
        wide = false;
        candidate = 0;
      }
    } else if (!small) {
      send(runStart, u, true);
      runStart = u;
      wide = true;
      runHasWide = true;
      candidate = 0;
    }
  }
  // A line run of fitting points alone goes as bytes; a lone fitting Bezier segment stays 16-bit.
  send(runStart, units, !wide || (!bezier && !runHasWide));
}

}  // namespace

void GTamsel::PaintPath() {
  const bool brushOpaque = brushSourceKind_ == kXLSourceColour || brushSourceKind_ == kXLSourceRaster;
  const bool penOpaque = penSourceKind_ == kXLSourceColour || penSourceKind_ == kXLSourceRaster;
  if (IsTransparencySwitched(brushOpaque || (brushSourceKind_ == kXLSourceNone && penOpaque))) {
    SetTransparencyModes(0);
    writer_.PaintPath();
    SetTransparencyModes(1);
    return;
  }
  writer_.PaintPath();
}

bool GTamsel::IsTransparencySwitched(bool opaqueSource) const { return transparency_ == 1 && opaqueSource; }

void GTamsel::SetTransparencyModes(uint8_t mode) {
  writer_.SetPatternTxMode(mode);
  writer_.SetSourceTxMode(mode);
}

void GTamsel::BeginFigure() {
  if (!IsBuildingPath()) writer_.NewPath();
}

void GTamsel::EndFigure() {
  if (!IsBuildingPath()) PaintPath();
}

GStatus GTamsel::DrawRectangle(GRectangleGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GRect box = command->GetBounds();
  BeginFigure();
  writer_.RectanglePathSInt16(box.left, box.top, box.right, box.bottom);
  EndFigure();
  SetCurrentPosition(GPoint16{box.left, box.top});
  return TakeWriteError();
}

GStatus GTamsel::DrawRoundRectangle(GShapeGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GRect box = command->GetBounds();
  const GPoint16 corner = *command->GetCornerSize();
  BeginFigure();
  writer_.RoundRectanglePathSInt16(box.left, box.top, box.right, box.bottom, uint16_t(corner.x), uint16_t(corner.y));
  EndFigure();
  SetCurrentPosition(GPoint16{box.left, box.top});
  return TakeWriteError();
}

GStatus GTamsel::DrawEllipse(GEllipseGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GRect box = command->GetBounds();
  BeginFigure();
  writer_.EllipsePathSInt16(box.left, box.top, box.right, box.bottom);
  EndFigure();
  SetCurrentPosition(GPoint16{box.left, box.top});
  return TakeWriteError();
}

GStatus GTamsel::DrawArc(GShapeGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GRect box = command->GetBounds();
  const GPoint16 start = *command->GetStartPoint();
  const GPoint16 end = *command->GetEndPoint();
  BeginFigure();
  writer_.ArcPathSInt16(box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y,
                        command->GetArcDirection() != 0 ? 1 : 0);
  EndFigure();
  SetCurrentPosition(ArcEndPosition(box, end));
  return TakeWriteError();
}

GStatus GTamsel::DrawChord(GShapeGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GRect box = command->GetBounds();
  GPoint16 start = *command->GetStartPoint();
  GPoint16 end = *command->GetEndPoint();
  if (command->GetArcDirection() == 0) std::swap(start, end);
  BeginFigure();
  writer_.ChordPathSInt16(box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
  EndFigure();
  SetCurrentPosition(GPoint16{box.left, box.top});
  return TakeWriteError();
}

GStatus GTamsel::DrawPie(GShapeGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GRect box = command->GetBounds();
  GPoint16 start = *command->GetStartPoint();
  GPoint16 end = *command->GetEndPoint();
  if (command->GetArcDirection() == 0) std::swap(start, end);
  BeginFigure();
  writer_.PiePathSInt16(box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
  EndFigure();
  SetCurrentPosition(GPoint16{box.left, box.top});
  return TakeWriteError();
}

// The point of the ellipse in the direction of the end point, seen from the centre.
GPoint16 GTamsel::ArcEndPosition(const GRect& box, const GPoint16& end) {
  const int32_t halfWidth = (box.right - box.left) / 2;
  const int32_t halfHeight = (box.bottom - box.top) / 2;
  const int32_t cx = box.left + halfWidth;
  const int32_t cy = box.top + halfHeight;
  const int32_t dx = end.x - cx;
  const int32_t dy = end.y - cy;
  GReal degrees = 0;
  if (dx == 0) {
    degrees = dy > 0 ? 90 : -90;
  } else {
    degrees = ArcTan(GReal(dy) / GReal(dx)) * GReal(180) / GRealConst::kPi;
    if (end.x < cx) degrees = degrees + GReal(180);
  }
  const GReal radians = degrees * GRealConst::kPi / GReal(180);
  // The products are rounded to a 1/1024 step first, so that the float error of a quarter turn
  // (a cosine of -4e-8 rather than 0) does not truncate a whole unit away.
  auto offset = [](int32_t half, GReal factor) {
    const double product = double(half) * double(factor.ToFloat());
    return double(int64_t(product * 1024.0 + (product < 0 ? -0.5 : 0.5))) / 1024.0;
  };
  const double x = cx + offset(halfWidth, Cos(radians));
  const double y = cy + offset(halfHeight, Sin(radians));
  return GPoint16{int16_t(int32_t(x)), int16_t(int32_t(y))};
}

GStatus GTamsel::DrawPath(GPathGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  BeginFigure();
  RaisePathDepth();
  GStatus status = kStatusOk;
  for (uint32_t i = 0; status == kStatusOk && i < command->GetCount(); ++i) {
    GCommand* member = command->MemberAt(i);
    if (member) status = member->Execute(this);
  }
  LowerPathDepth();
  if (IsBuildingPath()) {
    if (command->IsClosed()) writer_.CloseSubPath();
  } else if (!IsDefiningClipPath()) {
    PaintPath();
  }
  GStatus error = TakeWriteError();
  return error != kStatusOk ? error : status;
}

void GTamsel::SendLineSteps(const GPoint16* points, uint32_t count, GPoint16 from) {
  std::vector<GPoint16> steps(count);
  for (uint32_t i = 0; i < count; ++i) {
    steps[i] = difference(points[i], from);
    from = points[i];
  }
  if (count) SetCurrentPosition(points[count - 1]);
  sendRuns(writer_, false, steps);
}

GStatus GTamsel::DrawPolygon(GPolygonGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GPointList& list = command->GetPointList();
  if (list.Count() == 0) return TakeWriteError();
  const GPoint16* points = list.Current();
  BeginFigure();
  writer_.SetCursorSInt16(points[0].x, points[0].y);
  SendLineSteps(points, list.Count(), points[0]);
  writer_.CloseSubPath();
  EndFigure();
  return TakeWriteError();
}

GStatus GTamsel::DrawPolyLine(GPolyLineGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GPoint16 start = *command->GetStartPoint();
  BeginFigure();
  writer_.SetCursorSInt16(start.x, start.y);
  SetCurrentPosition(start);
  SendLineSteps(command->GetPointList().Current(), command->GetPointCount(), start);
  EndFigure();
  return TakeWriteError();
}

GStatus GTamsel::DrawPolyLineTo(GPolyLineToGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  SendLineSteps(command->GetPointList().Current(), command->GetPointCount(), CurrentPosition());
  EndFigure();
  return TakeWriteError();
}

void GTamsel::SendBezierSteps(const GPoint16* points, uint32_t count, GPoint16 from) {
  const uint32_t whole = count / 3 * 3;
  std::vector<GPoint16> steps(whole);
  for (uint32_t i = 0; i < whole; i += 3) {
    for (uint32_t k = 0; k < 3; ++k) steps[i + k] = difference(points[i + k], from);
    from = points[i + 2];
  }
  sendRuns(writer_, true, steps);
  const uint32_t left = count - whole;
  if (left == 1) {
    writer_.LinePathSInt16(points[whole].x, points[whole].y);
  } else if (left == 2) {
    writer_.BezierPathSInt16(points[whole].x, points[whole].y, points[whole].x, points[whole].y, points[whole + 1].x,
                             points[whole + 1].y);
  }
  if (count) SetCurrentPosition(points[count - 1]);
}

GStatus GTamsel::DrawPolyBezier(GPolyBezierGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const GPoint16 start = *command->GetStartPoint();
  BeginFigure();
  writer_.SetCursorSInt16(start.x, start.y);
  SetCurrentPosition(start);
  SendBezierSteps(command->GetPointList().Current(), command->GetPointCount(), start);
  EndFigure();
  return TakeWriteError();
}

GStatus GTamsel::DrawPolyBezierTo(GPolyBezierToGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  SendBezierSteps(command->GetPointList().Current(), command->GetPointCount(), CurrentPosition());
  EndFigure();
  return TakeWriteError();
}

GStatus GTamsel::BeginScanLines(GShapeGraphic*) {
  if (!writer_.HasStream()) return TakeWriteError();
  const bool switched =
      IsTransparencySwitched(brushSourceKind_ == kXLSourceColour || brushSourceKind_ == kXLSourceRaster);
  if (switched) SetTransparencyModes(0);
  scanTransparencySwitched_ = switched;
  writer_.BeginScan();
  return TakeWriteError();
}

GStatus GTamsel::EndScanLines(GShapeGraphic*) {
  if (!writer_.HasStream()) return TakeWriteError();
  writer_.EndScan();
  if (scanTransparencySwitched_) SetTransparencyModes(1);
  scanTransparencySwitched_ = false;
  return TakeWriteError();
}

// A line of runs: the first point holds the line's y as its second value; every later point is
// a run (start, end), sent as the gap from the previous run's end and the run's length.
GStatus GTamsel::DrawScanLine(GShapeGraphic* command) {
  if (!writer_.HasStream() || !command) return TakeWriteError();
  const uint32_t count = command->GetPointCount();
  if (count < 2 || count - 1 > 0xFFFF) return TakeWriteError();
  const GPoint16* points = command->GetPointList().Current();
  writer_.ScanLineRelHeader(uint16_t(points[1].x), uint16_t(points[0].y), uint16_t(count - 1));
  std::vector<uint16_t> values;
  values.reserve(size_t(count - 1) * 2);
  int32_t previous = points[1].x;
  for (uint32_t i = 1; i < count; ++i) {
    values.push_back(uint16_t(points[i].x - previous));
    values.push_back(uint16_t(points[i].y - points[i].x));
    previous = points[i].y;
  }
  writer_.RawUInt16s(values.data(), uint32_t(values.size()));
  return TakeWriteError();
}
