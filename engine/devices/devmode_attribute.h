// Reading and setting the numeric settings a DEVMODE field maps to, wherever they sit in a
// settings tree: plain values, ranges and enumerations (by their current choice).
#pragma once

#include <cstdint>

class GAttribute;
class GAttributeComposite;
class MPersistentObject;

namespace devmode {

// The first attribute with the key, depth first; null when none.
GAttribute* FindSetting(const GAttributeComposite* tree, int32_t key);
// The number of a plain value or a range; false for any other object (null included).
bool NumberOf(const MPersistentObject* object, int16_t& value);
// The numeric value of the setting; false when it is missing or not numeric.
bool GetSetting(const GAttributeComposite* tree, int32_t key, int16_t& value);
// Gives the setting the value; false when it is missing, not numeric, or an enumeration
// without that choice.  With `create`, a missing setting is added to the tree as a value.
bool SetSetting(GAttributeComposite* tree, int32_t key, int16_t value, bool create = false);

}  // namespace devmode
