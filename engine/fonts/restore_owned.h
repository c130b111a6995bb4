// Restores an object that its restorer alone will own.  A back-reference to an object already
// restored in the same stream would make two owners of it, so it fails the stream like an
// object of the wrong class; nil answers null and leaves the stream good.
#pragma once

#include "engine/core/persistent.h"

template <class T, class Stream>
T* RestoreOwnedObject(Stream& stream) {
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  if (!object) return nullptr;
  MPersistentObject* engineObject = created ? EngineObjectOf(object) : nullptr;
  if (engineObject && engineObject->IsKindOf(T::kClassId)) return static_cast<T*>(engineObject);
  if (created) delete object;
  rwMarkFailed(stream);
  return nullptr;
}
