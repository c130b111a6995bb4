// A stage that records every device operation it is given, with the command, next to the
// attribute handlers that HandlerRecorder records; each answers a chosen status.
#pragma once

#include "tests/graphics/handler_recorder.h"

// Turns each device operation of a stage into an entry of a log that tests can compare. Each
// override hands its operation's name and the command pointer to Record and returns the status
// Record gives, so the inherited `answer` decides whether an operation seems to succeed or fail.
// The names land in `handlers` and the command addresses in `attributes`, in call order and mixed
// with the attribute handlers' own entries. The strings must match the operation names in the
// dispatch table exactly. An operation left without an override here would fall back to the
// stage's default, which records nothing and answers 0.
class DeviceRecorder : public HandlerRecorder {
 public:
  GStatus DrawArc(GShapeGraphic* c) override { return Record("DrawArc", c); }
  GStatus DrawChord(GShapeGraphic* c) override { return Record("DrawChord", c); }
  GStatus DrawEllipse(GEllipseGraphic* c) override { return Record("DrawEllipse", c); }
  GStatus EndScanLines(GShapeGraphic* c) override { return Record("EndScanLines", c); }
  GStatus DrawPath(GPathGraphic* c) override { return Record("DrawPath", c); }
  GStatus DrawPie(GShapeGraphic* c) override { return Record("DrawPie", c); }
  GStatus DrawPolyBezier(GPolyBezierGraphic* c) override { return Record("DrawPolyBezier", c); }
  GStatus DrawPolyBezierTo(GPolyBezierToGraphic* c) override { return Record("DrawPolyBezierTo", c); }
  GStatus DrawPolyLine(GPolyLineGraphic* c) override { return Record("DrawPolyLine", c); }
  GStatus DrawPolyLineTo(GPolyLineToGraphic* c) override { return Record("DrawPolyLineTo", c); }
  GStatus DrawPolygon(GPolygonGraphic* c) override { return Record("DrawPolygon", c); }
  GStatus DrawRectangle(GRectangleGraphic* c) override { return Record("DrawRectangle", c); }
  // Two rows of the dispatch table end here, ids 604 and 609, so the name alone does not tell the
  // two classes apart.
  GStatus DrawRaster(GRasterGraphic* c) override { return Record("DrawRaster", c); }
  GStatus DrawRoundRectangle(GShapeGraphic* c) override { return Record("DrawRoundRectangle", c); }
  GStatus DrawScanLine(GShapeGraphic* c) override { return Record("DrawScanLine", c); }
  GStatus BeginScanLines(GShapeGraphic* c) override { return Record("BeginScanLines", c); }
  GStatus DrawTextString(GTextStringGraphic* c) override { return Record("DrawTextString", c); }
  GStatus DownloadFace(GDownloadFace* c) override { return Record("DownloadFace", c); }
  GStatus StartDocument(GDocumentStart* c) override { return Record("StartDocument", c); }
  GStatus EndDocument(GDocumentEnd* c) override { return Record("EndDocument", c); }
  GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* c) override { return Record("EndManualDuplexFirstHalf", c); }
  GStatus StartPage(GPageStart* c) override { return Record("StartPage", c); }
  GStatus EndPage(GPageEnd* c) override { return Record("EndPage", c); }
  GStatus AbortJob(GJobAbort* c) override { return Record("AbortJob", c); }
  GStatus HandleError(GErrorCommand* c) override { return Record("HandleError", c); }
  GStatus PassThrough(GPassThroughCommand* c) override { return Record("PassThrough", c); }
  GStatus DownloadHeader(GDownloadHeaderCommand* c) override { return Record("DownloadHeader", c); }
  GStatus DrawText(GTextGraphic* c) override { return Record("DrawText", c); }
  // Takes the plain GCommand, so the recorded entry says nothing about the concrete class.
  GStatus Reserved(GCommand* c) override { return Record("Reserved", c); }
};
