// The UI-state keys through which constraints tell features how to show their controls, and
// the levels and messages they hold.
#pragma once

#include "engine/core/attribute_keys.h"
#include "ui/pages/framework/ui_state_ids.h"

#include <cstddef>
#include <cstdint>

// A UI-state key is this base plus a 16-bit id.
constexpr int32_t kUIStateKeyBase = 0x40000000;
constexpr int32_t UIStateKey(uint16_t id) { return kUIStateKeyBase + id; }

// Levels a constraint raises on its level id.
constexpr int16_t kLevelNone = 0;
constexpr int16_t kLevelDisabled = 1;  // shown disabled, with a tip
constexpr int16_t kLevelHidden = 2;    // the option is impossible: its control is hidden

// Notes, which the tip shows even at level 0.
constexpr int16_t kFirstNoteMessage = 5300;
constexpr int16_t kLastNoteMessage = 5399;

// The table from which the tab builders and constraints take their ids by position.
constexpr size_t kUIStateIdCount = 102;
extern const uint16_t kUIStateIds[kUIStateIdCount];
// The key of the id at the position; 0 for a position outside the table.
int32_t UIStateKeyAt(size_t position);
