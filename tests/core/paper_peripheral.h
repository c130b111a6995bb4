// A stage that records the media and trays handed to its handlers, for the paper-model tests.
#pragma once

#include "tests/core/test_peripheral.h"

class PaperHandlerPeripheral : public RecordingPeripheral {
 public:
  GStatus SetMedia(GMedia* media) override {
    lastMedia = media;
    return Record("SetMedia");
  }
  GStatus SetTray(GTray* tray) override {
    lastTray = tray;
    return Record("SetTray");
  }
  GStatus SetEnumAttribute(GEnumAttribute*) override { return Record("SetEnumAttribute"); }
  GMedia* lastMedia = nullptr;
  GTray* lastTray = nullptr;
};
