// The UI library's QXDrv_QueryInterface: interface 50 hands an extension the UI's settings
// calls.  The rendering library's export of the same name is part of the engine that the test
// programs link, so this unit goes into the UI libraries themselves only; protected, so that the
// library's own table finds this one even where the rendering library's is loaded beside it.
#include "ui/core/extension_ui_manager.h"

#include <cstdint>

extern "C" __attribute__((visibility("protected"))) uint16_t QXDrv_QueryInterface(uint16_t interfaceId,
                                                                                  void** functions) {
  return GExtensionUIManager::QueryInterface(interfaceId, functions);
}
