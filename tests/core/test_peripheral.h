// Test stages and commands for the peripheral tests: a stage that records every device
// operation and attribute handler it is given, and a command whose device operation answers a
// chosen status.
#pragma once

#include "engine/core/command.h"
#include "engine/core/peripheral.h"

#include <string>
#include <vector>

constexpr RWClassID RecordingPeripheralId = 30020;
constexpr RWClassID TestCommandId = 30021;
constexpr RWClassID TestHandledAttributeId = 30022;

class RecordingPeripheral : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(RecordingPeripheral);
  RecordingPeripheral() = default;
  explicit RecordingPeripheral(const std::string& label) : label(label) {}
  uint32_t GetPageFlags() override { return pageFlags; }

  GStatus Record(const std::string& operation);

  GStatus DrawArc(GShapeGraphic*) override { return Record("DrawArc"); }
  GStatus DrawChord(GShapeGraphic*) override { return Record("DrawChord"); }
  GStatus DrawEllipse(GEllipseGraphic*) override { return Record("DrawEllipse"); }
  GStatus EndScanLines(GShapeGraphic*) override { return Record("EndScanLines"); }
  GStatus DrawPath(GPathGraphic*) override { return Record("DrawPath"); }
  GStatus DrawPie(GShapeGraphic*) override { return Record("DrawPie"); }
  GStatus DrawPolyBezier(GPolyBezierGraphic*) override { return Record("DrawPolyBezier"); }
  GStatus DrawPolyBezierTo(GPolyBezierToGraphic*) override { return Record("DrawPolyBezierTo"); }
  GStatus DrawPolyLine(GPolyLineGraphic*) override { return Record("DrawPolyLine"); }
  GStatus DrawPolyLineTo(GPolyLineToGraphic*) override { return Record("DrawPolyLineTo"); }
  GStatus DrawPolygon(GPolygonGraphic*) override { return Record("DrawPolygon"); }
  GStatus DrawRectangle(GRectangleGraphic*) override { return Record("DrawRectangle"); }
  GStatus DrawRaster(GRasterGraphic*) override { return Record("DrawRaster"); }
  GStatus DrawRoundRectangle(GShapeGraphic*) override { return Record("DrawRoundRectangle"); }
  GStatus DrawScanLine(GShapeGraphic*) override { return Record("DrawScanLine"); }
  GStatus BeginScanLines(GShapeGraphic*) override { return Record("BeginScanLines"); }
  GStatus DrawTextString(GTextStringGraphic*) override { return Record("DrawTextString"); }
  GStatus DownloadFace(GDownloadFace*) override { return Record("DownloadFace"); }
  GStatus StartDocument(GDocumentStart* c) override;
  GStatus EndDocument(GDocumentEnd* c) override;
  GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf*) override { return Record("EndManualDuplexFirstHalf"); }
  GStatus StartPage(GPageStart* c) override;
  GStatus EndPage(GPageEnd* c) override;
  GStatus AbortJob(GJobAbort* c) override;
  GStatus HandleError(GErrorCommand*) override { return Record("HandleError"); }
  GStatus PassThrough(GPassThroughCommand*) override { return Record("PassThrough"); }
  GStatus DownloadHeader(GDownloadHeaderCommand*) override { return Record("DownloadHeader"); }
  GStatus DrawText(GTextGraphic*) override { return Record("DrawText"); }
  GStatus Reserved(GCommand*) override { return Record("Reserved"); }

  // Consumes commands of consumeClassId as a page filter does: a GNoCommand goes on instead.
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;

  std::string label;
  std::vector<std::string> operations;
  // Status answered by every recorded operation (0 = done).
  GStatus answer = kStatusOk;
  uint32_t pageFlags = 0;
  RWClassID consumeClassId = 0;
  // When non-zero, every executed command comes back as an error with this code that does not
  // hold the command.
  GStatus failWithoutCommand = 0;
  GRealPoint pageScale{GReal(1), GReal(1)};
  GRealPoint GetPageScale(GAttributeComposite*, GAttributeComposite*, uint32_t, int32_t&) override {
    operations.push_back("GetPageScale");
    return pageScale;
  }
  int queryPageFlag = 1;
  int QueryPageFlag() override { return queryPageFlag; }
  // When set, every operation is also appended here, prefixed with the label.
  std::vector<std::string>* journal = nullptr;
};

// A command of its own class: Execute calls Reserved and answers its status.
class TestCommand : public GCommand {
 public:
  TRV_DECLARE_CLASS(TestCommand);
  explicit TestCommand(int32_t key = 0, MPersistentObject* attributes = nullptr) : GCommand(attributes, key) {}
  static int destroyed;
  ~TestCommand() override { ++destroyed; }
  GStatus Execute(GPeripheral* peripheral) override { return peripheral->Reserved(this); }
};

// An attribute whose handler is recorded by name; its type and key are chosen.
class TestHandledAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(TestHandledAttribute);
  TestHandledAttribute() = default;
  TestHandledAttribute(RWClassID type, int32_t key, int32_t value) : GAttribute(key), type(type), value(value) {}
  RWClassID GetAttributeType() const override { return type; }
  bool IsEqualTo(const MPersistentObject* other) const override;
  GStatus SendToHandler(GPeripheral* handler) override;
  RWClassID type = 1;
  int32_t value = 0;
  // When non-zero, what the handler answers in place of the stage's answer.
  GStatus handlerAnswer = kStatusOk;
};

// The class id the transform attribute answers; a test attribute of this class stands in for it.
constexpr RWClassID TestTransformId = 103;
class TestTransform : public TestHandledAttribute {
 public:
  explicit TestTransform(int32_t value) : TestHandledAttribute(TestTransformId, 0, value) {}
  RWClassID isA() const override { return TestTransformId; }
  RWCollectable* copy() const override { return new TestTransform(*this); }
};
