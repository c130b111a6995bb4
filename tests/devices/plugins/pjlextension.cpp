// A test extension module.  At document start it hands back "@PJL SET " followed by its own
// settings string; for other events "EVENT <code>".
#include "engine/core/extension_table.h"
#include "tests/devices/extension_probe.h"

#include <cstring>
#include <string>

namespace {

// Plays the module side of an extension exchange and records each call in a shared probe, which
// also supplies the answers to give. The host first queries the function table, then initializes,
// which fetches the settings string that later data requests reuse.
typedef uint16_t (*GetValueFunction)(uint16_t item, uint16_t* result, void* handle);
typedef uint16_t (*GetExtSettingsFunction)(char* buffer, uint16_t size, const char* name, void* handle);

std::string settings;

uint16_t Initialize(GExtensionQueryFunction query, uint32_t* mask, void* handle) {
  ExtensionProbe* probe = TrvTestExtensionProbe();
  ++probe->initializes;
  probe->handle = handle;
  // Slot 0 is used as the value getter and slot 1 as the settings getter; a failed query ends
  // initialization with 1 before either is called.
  void* functions[3] = {};
  if (query(kExtensionApiInterfaceId, functions) != 0) return 1;
  GetExtSettingsFunction getSettings = reinterpret_cast<GetExtSettingsFunction>(functions[1]);
  // The buffer starts zeroed and its size is passed less one, so the last byte stays zero and the
  // text ends there at the latest.
  char buffer[sizeof probe->settings] = {};
  probe->settingsAnswer = getSettings(buffer, sizeof buffer - 1, "PjlExt", handle);
  std::memcpy(probe->settings, buffer, sizeof buffer);
  settings = buffer;
  GetValueFunction getValue = reinterpret_cast<GetValueFunction>(functions[0]);
  probe->languageAnswer = getValue(10, &probe->language, handle);
  *mask = probe->mask;
  return probe->initializeAnswer;
}

void Terminate(void*) { ++TrvTestExtensionProbe()->terminates; }

uint16_t GetData(uint32_t event, const uint8_t** data, uint16_t* length, void*) {
  ExtensionProbe* probe = TrvTestExtensionProbe();
  ++probe->getDataCalls;
  probe->lastEvent = event;
  std::string text = event == 32 ? "@PJL SET " + settings : "EVENT " + std::to_string(event);
  // The bytes carry no terminating zero, so the reader depends on the length. Event 7 gives "EVENT
  // 7", length 7.
  char* bytes = new char[text.size()];
  std::memcpy(bytes, text.data(), text.size());
  *data = reinterpret_cast<const uint8_t*>(bytes);
  *length = static_cast<uint16_t>(text.size());
  return 0;
}

void FreeData(const uint8_t* data, void*) {
  ++TrvTestExtensionProbe()->frees;
  // Matches the array new in GetData, so the module frees its own allocation.
  delete[] reinterpret_cast<const char*>(data);
}

}  // namespace

extern "C" {

uint32_t EnableAddon(uint32_t) { return 1; }

void DisableAddon(uint32_t) {}

uint16_t QXExt_QueryInterface(uint16_t interfaceId, GExtensionInterface* table) {
  if (interfaceId != kExtensionModuleInterfaceId) return 5;
  uint16_t answer = TrvTestExtensionProbe()->queryAnswer;
  // A nonzero probe answer is returned with the table left unfilled.
  if (answer != 0) return answer;
  table->initialize = &Initialize;
  table->terminate = &Terminate;
  table->getData = &GetData;
  table->freeData = &FreeData;
  return 0;
}
}
