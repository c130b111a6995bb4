// Numeric settings by key.
#include "engine/devices/devmode_attribute.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/range_attribute.h"
#include "engine/core/value_attribute.h"

namespace devmode {

// Finds, reads and writes numeric settings in a nested attribute tree. Reading and writing both
// start from the same depth-first search, which checks a child before its descendants and stops at
// the first match. An enumeration can match by its own key but is never searched inside, so a
// choice's key cannot be mistaken for a setting.
GAttribute* FindSetting(const GAttributeComposite* tree, int32_t key) {
  if (!tree) return nullptr;
  const GChildVector& children = tree->Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    GAttribute* child = DynCast<GAttribute>(children.ObjectAt(i));
    if (!child) continue;
    if (child->GetKey() == key) return child;
    if (IsA<GEnumAttribute>(child)) continue;  // its choices are not settings
    if (GAttributeComposite* inner = DynCast<GAttributeComposite>(child)) {
      if (GAttribute* found = FindSetting(inner, key)) return found;
    }
  }
  return nullptr;
}

// On false the value is left as it was, so a caller's preset survives.
bool NumberOf(const MPersistentObject* object, int16_t& value) {
  if (const GValueAttribute* plain = DynCast<GValueAttribute>(object)) {
    value = plain->GetValue();
    return true;
  }
  if (const GRangeAttribute* range = DynCast<GRangeAttribute>(object)) {
    value = range->GetValue();
    return true;
  }
  return false;
}

bool GetSetting(const GAttributeComposite* tree, int32_t key, int16_t& value) {
  GAttribute* found = FindSetting(tree, key);
  // An enumeration holds no number itself; the number of its current choice stands for it.
  if (const GEnumAttribute* choices = DynCast<GEnumAttribute>(found)) return NumberOf(choices->GetCurrent(), value);
  return NumberOf(found, value);
}

bool SetSetting(GAttributeComposite* tree, int32_t key, int16_t value, bool create) {
  GAttribute* found = FindSetting(tree, key);
  if (!found) {
    if (!create || !tree) return false;
    // The new value goes directly under the given root, not into a nested composite.
    tree->AddChild(new GValueAttribute(value, key));
    return true;
  }
  if (GValueAttribute* plain = DynCast<GValueAttribute>(found)) {
    plain->SetValue(value);
    return true;
  }
  if (GRangeAttribute* range = DynCast<GRangeAttribute>(found)) {
    range->SetValue(value);
    return true;
  }
  if (GEnumAttribute* choices = DynCast<GEnumAttribute>(found)) {
    const GChildVector& options = choices->Children();
    for (uint32_t i = 0; i < options.Count(); ++i) {
      int16_t option = 0;
      // The choice is found by its number, not its position, and the enumeration then points at
      // that child. If no choice has the number, the current one stays and the result is false.
      if (NumberOf(options.ObjectAt(i), option) && option == value) {
        choices->SetCurrent(options.ObjectAt(i));
        return true;
      }
    }
  }
  return false;
}

}  // namespace devmode
