// A test add-on image: a generic add-on peripheral that counts and passes every command.
#include "engine/core/peripheral.h"
#include "tests/devices/addon_counters.h"

namespace {

// Passes each command through unchanged while shared counters record enabling, creation, commands,
// destruction and disabling, so a test can check the add-on's life cycle from outside.
class EchoAddon : public GPeripheral {
 public:
  GCommand* ProcessCommand(GCommand* command) override {
    ++TrvTestAddonCounters()->commands;
    return command;
  }
  uint32_t GetPageFlags() override { return 0; }
};

}  // namespace

extern "C" {

uint32_t EnableAddon(uint32_t) {
  ++TrvTestAddonCounters()->enables;
  return TrvTestAddonCounters()->enableAnswer;
}

void DisableAddon(uint32_t) { ++TrvTestAddonCounters()->disables; }

uintptr_t _C_GENERIC_ADDON(const void* arguments) {
  const uint32_t* zeros = static_cast<const uint32_t*>(arguments);
  // Two zero words are required; anything else yields 0 and leaves the creation count alone.
  if (zeros[0] != 0 || zeros[1] != 0) return 0;
  ++TrvTestAddonCounters()->creates;
  return reinterpret_cast<uintptr_t>(new EchoAddon);
}

uintptr_t _D_GENERIC_ADDON(const void* arguments) {
  // The argument points to a slot holding the object pointer, hence the extra dereference.
  GPeripheral* object = *static_cast<GPeripheral* const*>(arguments);
  ++TrvTestAddonCounters()->destroys;
  delete object;
  return 1;
}

uint32_t Sum(uint32_t a, uint32_t b) { return a + b; }
}
