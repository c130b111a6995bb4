// A stage that records which attribute handler each attribute reached, with the attribute,
// and answers a chosen status.
#pragma once

#include "engine/core/peripheral.h"

#include <string>
#include <vector>

// Passes the name and argument of every overridden handler to Record, which keeps the two in step
// and returns the preset answer. A test sets answer before sending attributes through the stage,
// then reads the two lists in the order the calls came. Nothing here clears the lists, so a
// recorder used again adds to its earlier calls.
class HandlerRecorder : public GPeripheral {
 public:
  uint32_t GetPageFlags() override { return 0; }

  GStatus SetBrush(GBrush* a) override { return Record("SetBrush", a); }
  GStatus SetCap(GCap* a) override { return Record("SetCap", a); }
  GStatus SetClipToPage(GClipToPage* a) override { return Record("SetClipToPage", a); }
  GStatus SetClipToPath(GClipToPath* a) override { return Record("SetClipToPath", a); }
  GStatus SetClipToRectangle(GClipToRectangle* a) override { return Record("SetClipToRectangle", a); }
  GStatus SetClipToSingleRectangle(GClipToSingleRectangle* a) override { return Record("SetClipToSingleRectangle", a); }
  GStatus SetColorMap(GColorMap* a) override { return Record("SetColorMap", a); }
  GStatus SetDashedPen(GDashedPen* a) override { return Record("SetDashedPen", a); }
  GStatus SetFillMode(GFillMode* a) override { return Record("SetFillMode", a); }
  GStatus SetHalftone(GHalftone* a) override { return Record("SetHalftone", a); }
  GStatus SetJoint(GJoint* a) override { return Record("SetJoint", a); }
  GStatus SetMiterJoint(GMiterJoint* a) override { return Record("SetMiterJoint", a); }
  GStatus SetNoBrush(GNoBrush* a) override { return Record("SetNoBrush", a); }
  GStatus SetNoPen(GNoPen* a) override { return Record("SetNoPen", a); }
  GStatus SetPen(GPen* a) override { return Record("SetPen", a); }
  GStatus SetRasterOperation(GRasterOperation* a) override { return Record("SetRasterOperation", a); }
  GStatus SetTransform(GTransformAttribute* a) override { return Record("SetTransform", a); }

  // The handlers take the concrete classes, which this header need not know: record the
  // address only.
  GStatus Record(const std::string& handler, const void* attribute) {
    // Both lists grow by one entry a call, so handlers[i] and attributes[i] belong to the same
    // call.
    handlers.push_back(handler);
    attributes.push_back(attribute);
    // Recording comes first, so a call answered with a failure is in the lists too.
    return answer;
  }

  std::vector<std::string> handlers;
  // Not owned: an address serves to tell which object arrived, not to reach it later.
  std::vector<const void*> attributes;
  GStatus answer = kStatusOk;
};
