// The entries of the test UI modules: each passes its call to the test program, which answers
// as the test scripts the module.  A module that leaves out UI_SETTINGSTOCONFIG defines
// TRV_UI_MODULE_WITHOUT_SETTINGSTOCONFIG before including this.
#pragma once

#include "os/win32/modules.h"
#include "ui/core/ui_module_interface.h"

extern "C" uint32_t UiTestModuleCall(HMODULE module, int entry, GUIData* data, uint32_t argument);

namespace {
HMODULE self = nullptr;
}

extern "C" BOOL DllMain(HMODULE module, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = module;
  return TRUE;
}

extern "C" uint32_t UI_INTERFACEVERSION() { return UiTestModuleCall(self, 0, nullptr, 0); }

extern "C" int16_t UI_INITIALIZE(GUIData* data, uint32_t argument) {
  return static_cast<int16_t>(UiTestModuleCall(self, 1, data, argument));
}

extern "C" uint16_t UI_DESTROY(GUIData* data) { return static_cast<uint16_t>(UiTestModuleCall(self, 2, data, 0)); }

extern "C" uint16_t UI_CONFIGTOSETTINGS(GUIData* data) {
  return static_cast<uint16_t>(UiTestModuleCall(self, 3, data, 0));
}

#ifndef TRV_UI_MODULE_WITHOUT_SETTINGSTOCONFIG
extern "C" uint16_t UI_SETTINGSTOCONFIG(GUIData* data) {
  return static_cast<uint16_t>(UiTestModuleCall(self, 4, data, 0));
}
#endif
