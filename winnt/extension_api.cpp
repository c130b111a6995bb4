// The rendering library's exports for extension modules.  Modules hand back the table they were
// initialised with as an opaque handle; a handle that names no live table is refused.  The UI
// library exports a QXDrv_QueryInterface of its own (ui/core/extension_ui_manager.h), so this
// unit is built with the rendering library's layer only.
#include "engine/core/extension_table.h"
#include "engine/core/job_value.h"

#include <algorithm>
#include <cstring>

extern "C" {

uint16_t QXDrv_QueryInterface(uint16_t interfaceId, void** functions) {
  if (interfaceId != kExtensionApiInterfaceId) return kExtensionUnsupported;
  if (!functions) return kExtensionBadArgument;
  functions[0] = reinterpret_cast<void*>(&QXDrv_GetValue);
  functions[1] = reinterpret_cast<void*>(&QXDrv_GetExtSettings);
  functions[2] = reinterpret_cast<void*>(&QXDrv_SetExtSettings);
  return kExtensionOk;
}

uint16_t QXDrv_GetValue(uint16_t item, uint16_t* result, void* handle) {
  if (!result) return kJobValueNotFound;
  return GetJobValue(item, result, nullptr, GExtensionTable::FromHandle(handle));
}

uint16_t QXDrv_GetExtSettings(char* buffer, uint16_t size, const char* name, void* handle) {
  GExtensionTable* table = GExtensionTable::FromHandle(handle);
  if (!table || !name || (!buffer && size > 0)) return kExtensionBadArgument;
  const GJobValueContext* context = table->GetContext();
  const RWCString* found = nullptr;
  for (int slot = 0; slot < kExtensionSlots; ++slot) {
    const GExtensionEntry* entry = context->entries[slot];
    if (entry && std::strcmp(entry->name, name) == 0) found = &context->settingsStrings[slot];
  }
  if (!found || found->length() == 0) return kExtensionNotFound;
  size_t length = found->length();
  std::memcpy(buffer, found->data(), std::min<size_t>(length, size));
  if (length > size) return kExtensionTruncated;
  if (length < size) return kExtensionShort;
  return kExtensionOk;
}

uint16_t QXDrv_SetExtSettings(void*, void*, void*, void*) { return kExtensionUnsupported; }

}  // extern "C"
