// module file: QXSELF.DLL
// A driver extension that answers on its own, as a shipped one would: it describes itself, gives
// a default settings string and notes nothing else, so that an installation through the
// UI library's export can run in any test program.
#include "ui/core/extension_interface.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kDefaults[] = "mode=self";

uint16_t Describe(GExtensionRecord* record, uint16_t) {
  std::strcpy(record->name, "Self-contained extension");
  std::strcpy(record->identifier, "QXSELF");
  std::strcpy(record->version, "2.1");
  std::strcpy(record->uiModuleName, "QXSELF.DLL");
  std::strcpy(record->support, "Tallowmere support");
  std::strcpy(record->note, "Installed through the export");
  record->flags = 0;
  return 0;
}

uint16_t GetDefaults(const char** data, const void**, uint16_t* length) {
  *data = kDefaults;
  *length = sizeof kDefaults - 1;
  return 0;
}

}  // namespace

extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, void* block) {
  if (interfaceId != kExtensionInstallInterfaceId) return 1;
  GExtensionInstallInterface calls{};
  calls.describe = &Describe;
  calls.getDefaults = &GetDefaults;
  std::memcpy(block, &calls, sizeof calls);
  return 0;
}
