// The built-in UI module that will show the pages of installed extensions.  Until it does, it
// is an empty module: no pages, nothing to destroy, no settings changed.
#pragma once

#include <cstdint>

struct GUIData;

class GExtensionUIManager {
 public:
  // The module's UI_INITIALIZE: the page count (none).
  int16_t Initialize(GUIData* data, uint32_t argument);
  uint16_t Destroy(GUIData* data);
  uint16_t ConfigToSettings(GUIData* data);
  uint16_t SettingsToConfig(GUIData* data);
};
