// Restoring an object that its holder owns outright (a paint's colour, a palette's entries):
// only a newly created object of the expected kind can be taken over.
#pragma once

#include "engine/core/persistent.h"

// The restored object as a new T owned by the caller, or null for a nil record.  A
// back-reference names an object owned elsewhere, which would be destroyed twice, and an object
// of another kind cannot be held: both fail the stream and answer null.
template <class T, class Stream>
T* RestoreOwnedAs(Stream& stream) {
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  if (!object) return nullptr;
  if (created) {
    MPersistentObject* engineObject = EngineObjectOf(object);
    if (engineObject && engineObject->IsKindOf(T::kClassId)) return static_cast<T*>(engineObject);
    delete object;
  }
  rwMarkFailed(stream);
  return nullptr;
}
