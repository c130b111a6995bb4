// The device side of a UI driver instance: a device without a rendering part, whose job state
// is nothing to reset, and which can ask its printer's page-description generator about text.
#pragma once

#include "engine/devices/device.h"
#include "os/kit/rwcstring.h"

class GUIDevice : public virtual GDevice {
 public:
  ~GUIDevice() override;

  GPdlDevice* AsPdlDevice() override { return nullptr; }
  // The UI driver instance this device is part of.
  GUIInstance* AsUIInstance() override;
  void ResetJobState() override {}

  // Whether the text holds the control character of the printer's page-description
  // generator; 0 without a generator.
  int HasControlChar(const RWCString& text);
};
