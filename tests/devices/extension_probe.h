// What the test extension module records and answers, kept in the test program so that it
// survives the module being unloaded.
#pragma once

#include <cstdint>

struct ExtensionProbe {
  int initializes = 0;
  int terminates = 0;
  int getDataCalls = 0;
  int frees = 0;
  uint32_t lastEvent = 0;
  // Answers the module gives.
  uint16_t queryAnswer = 0;
  uint16_t initializeAnswer = 0;
  uint32_t mask = 32;
  // What the module saw of the driver in Initialize: its own settings through
  // QXDrv_GetExtSettings, and the PDL through QXDrv_GetValue item 10.
  uint16_t settingsAnswer = 0xFFFF;
  char settings[64] = {};
  uint16_t languageAnswer = 0xFFFF;
  uint16_t language = 0;
  void* handle = nullptr;
};

extern "C" ExtensionProbe* TrvTestExtensionProbe();
