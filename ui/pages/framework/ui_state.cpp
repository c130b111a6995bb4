// The table of UI-state ids.
#include "ui/pages/framework/ui_state.h"

// Turns table positions into UI-state keys; the ids ascend but skip numbers, so inserting or
// removing one shifts every later position and what positional callers get.
const uint16_t kUIStateIds[kUIStateIdCount] = {
    23,  24,  25,  26,  28,  29,  31,  32,  34,  35,  37,  38,  40,  41,  43,  44,  46,  47,  49,  50,  52,
    53,  55,  56,  58,  59,  61,  62,  64,  65,  67,  68,  70,  71,  73,  74,  76,  77,  79,  80,  82,  83,
    84,  85,  86,  87,  88,  90,  92,  94,  95,  97,  98,  99,  100, 101, 102, 103, 104, 106, 107, 109, 110,
    113, 115, 116, 117, 118, 119, 120, 122, 123, 125, 126, 128, 129, 131, 132, 134, 135, 137, 138, 140, 141,
    143, 144, 146, 147, 149, 150, 152, 153, 155, 157, 158, 160, 161, 163, 164, 166, 167, 169};

int32_t UIStateKeyAt(size_t position) {
  if (position >= kUIStateIdCount) return 0;
  // Position 2 holds id 25, which gives key 0x40000019.
  return UIStateKey(kUIStateIds[position]);
}
