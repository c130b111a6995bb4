// The device side of a UI driver instance.
#include "ui/core/ui_device.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/pdl_generator.h"
#include "ui/core/ui_instance.h"

// Reaches the driver instance and the generator by run-time cast, answering null or 0 without one.
GUIDevice::~GUIDevice() = default;

// A sideways cast: GUIInstance is no base of GUIDevice, so the complete object must derive from
// both, as GUIDriverInstance does.
GUIInstance* GUIDevice::AsUIInstance() { return dynamic_cast<GUIInstance*>(this); }

int GUIDevice::HasControlChar(const RWCString& text) {
  GPdlGenerator* generator = DynCast<GPdlGenerator>(FindPdlGenerator());
  return generator ? generator->ContainsControlChar(text) : 0;
}
