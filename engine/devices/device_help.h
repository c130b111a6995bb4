// Small walks and lookups the device base's source files share.
#pragma once

#include "engine/core/persistent.h"
#include "engine/core/value_attribute.h"

#include <functional>
#include <memory>

namespace deviceutil {

// Calls fn for each direct child until it answers false.
inline void ForEachChild(const MPersistentObject* parent, const std::function<bool(MPersistentObject*)>& fn) {
  if (!parent) return;
  std::unique_ptr<MPersistentIterator> it(parent->CreateIterator());
  if (!it) return;
  while (it->Next()) {
    if (!fn(it->Current())) return;
  }
}

inline int16_t ValueOf(const MPersistentObject* parent, int32_t key, int16_t fallback) {
  const GValueAttribute* value = parent ? DynCast<GValueAttribute>(parent->FindByKey(key)) : nullptr;
  return value ? value->GetValue() : fallback;
}

// Deletes an object that nobody holds; one that a composite holds goes with its holder.
inline void DeleteUnheld(MPersistentObject* object) {
  if (object && object->GetReferenceCount() < 0) delete object;
}

}  // namespace deviceutil
