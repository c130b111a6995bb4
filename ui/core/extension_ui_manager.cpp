// The built-in extension pages' module, empty for now.
#include "ui/core/extension_ui_manager.h"

int16_t GExtensionUIManager::Initialize(GUIData*, uint32_t) { return 0; }

uint16_t GExtensionUIManager::Destroy(GUIData*) { return 0; }

uint16_t GExtensionUIManager::ConfigToSettings(GUIData*) { return 0; }

uint16_t GExtensionUIManager::SettingsToConfig(GUIData*) { return 0; }
