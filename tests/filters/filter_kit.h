// Test kit of the page filters: a PDL device that turns media by a small table of its own, a
// stage that records every command it is given, a chain of a filter before that stage, and a
// builder of the command stream a device sends (document start, pages, document end).
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/transform.h"
#include "tests/support/pdl_test_device.h"

#include <memory>
#include <vector>

namespace filterkit {

// Media at 600 dpi with 100-dot margins on every side, as the shipped model has them.
inline GMedia Medium(int16_t paperId, int16_t width, int16_t height, int32_t orientation, int32_t key = 259) {
  return GMedia(RWCString("paper"), GPoint16{width, height}, GPoint16{int16_t(width - 200), int16_t(height - 200)},
                GPoint16{100, 100}, orientation, paperId, 600, 600, key);
}
inline GMedia Letter(int32_t orientation = 0) {
  return orientation % 180 ? Medium(1, 6600, 5100, orientation) : Medium(1, 5100, 6600, orientation);
}

// A device whose media are the Letter sizes above at any orientation; other papers it lacks.
class MediaDevice : public TestPdlDevice {
 public:
  GMedia* GetPrintableArea(int16_t id, uint16_t, uint16_t, int32_t orientation) override {
    if (id != 1) return nullptr;
    return new GMedia(Letter(orientation));
  }
};

// Records what reaches it, one command at a time (composites arrive unfolded).
class RecordingStage : public GPeripheral {
 public:
  RecordingStage() : GPeripheral(RWCString("recorder"), nullptr, nullptr, 0) {}
  uint32_t GetPageFlags() override { return 0; }
  void ApplyAttributes(GAttributeComposite*) override {}
  GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  GCountedHandle ExecuteCommand(GCountedHandle& handle) override {
    received.push_back(handle);
    return handle;
  }
  std::vector<GCountedHandle> received;
};

// The filter (first) and a recording stage in one tree, as the model puts filters before the
// printer.  The tree owns both.
struct Chain {
  explicit Chain(GPeripheral* filter) : filter(filter), recorder(new RecordingStage) {
    tree.reset(new GPeripheralComposite(RWCString("chain"), nullptr, nullptr, 353));
    tree->AddChild(filter);
    tree->AddChild(recorder);
  }
  // Sends a command the caller made; answers the tree's answer.
  GCountedHandle Send(GCommand* command) {
    GCountedHandle held(command);
    return GCountedHandle(tree->ProcessCommand(command));
  }
  std::vector<RWClassID> Classes() const {
    std::vector<RWClassID> ids;
    for (const GCountedHandle& command : recorder->received) ids.push_back(command.Get()->isA());
    return ids;
  }
  std::unique_ptr<GPeripheralComposite> tree;
  GPeripheral* filter;
  RecordingStage* recorder;
};

// The settings of one document: orientation, medium, two-sided printing and the pages-per-sheet
// group (left out without withGroup).
struct DocumentSettings {
  bool withGroup = true;
  int16_t pagesPerSheet = 1;
  int16_t borders = 0;
  int16_t order = 0;
  int16_t orientation = 0;
  int16_t duplex = 0;
  GMedia medium = Letter();
};

inline GState* MakeDocumentState(const DocumentSettings& d) {
  GState* state = new GState(keys::peripheral::kDocumentState);
  state->AddChild(new GValueAttribute(d.orientation, keys::document::kOrientation));
  state->AddChild(new GValueAttribute(d.duplex, keys::document::kDuplex));
  state->AddChild(new GMedia(d.medium));
  if (d.withGroup) {
    GAttributeComposite* group = new GAttributeComposite(keys::document::kPagesPerSheetGroup);
    group->AddChild(new GValueAttribute(d.pagesPerSheet, keys::document::kPagesPerSheet));
    group->AddChild(new GValueAttribute(d.borders, keys::document::kPageBorders));
    group->AddChild(new GValueAttribute(d.order, keys::document::kPageOrder));
    state->AddChild(group);
  }
  return state;
}

inline GDocumentStart* MakeDocumentStart(const DocumentSettings& d, GPdlDevice* device) {
  return new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), device, MakeDocumentState(d));
}

// A page start as the device makes it: orientation, medium, and the transform that moves the
// drawing by the printable origin.
inline GPageStart* MakePageStart(int16_t orientation, const GMedia& medium) {
  GState* state = new GState(keys::peripheral::kPageState);
  state->AddChild(new GValueAttribute(orientation, keys::document::kOrientation));
  state->AddChild(new GMedia(medium));
  state->AddChild(new GTransformAttribute(0, medium.GetPrintableOrigin(), GRealPoint(GReal(1), GReal(1))));
  return new GPageStart(state, 0);
}

inline GPageEnd* MakePageEnd() {
  GState* state = new GState(keys::peripheral::kPageState);
  state->AddChild(new GValueAttribute(1, keys::page::kCopies));
  return new GPageEnd(state, 0);
}

// Document start, `pages` pages of the document's orientation and medium, document end.
inline void SendJob(Chain& chain, const DocumentSettings& d, int pages, GPdlDevice* device) {
  chain.Send(MakeDocumentStart(d, device));
  for (int i = 0; i < pages; ++i) {
    chain.Send(MakePageStart(d.orientation, d.medium));
    chain.Send(MakePageEnd());
  }
  chain.Send(new GDocumentEnd);
}

}  // namespace filterkit
