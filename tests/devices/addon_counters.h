// Counters that the test add-on images update in the test program, so that they survive the
// images being unloaded.
#pragma once

#include <cstdint>

struct AddonCounters {
  int enables = 0;
  int disables = 0;
  int creates = 0;
  int destroys = 0;
  int commands = 0;
  uint32_t enableAnswer = 7;
};

extern "C" AddonCounters* TrvTestAddonCounters();
