// The code-page converter base and the driver's one instance.
#include "engine/services/unicode.h"

#include "engine/services/lock.h"
#include "engine/services/osfactry.h"

#include <atomic>

namespace {

// Read without the lock once set, so it is published with release and read with acquire.
std::atomic<GUnicodeConverter*> instance{nullptr};
// What the exit list deletes.
GUnicodeConverter* remembered = nullptr;
GLock* creationLock = nullptr;

}  // namespace

GUnicodeConverter::~GUnicodeConverter() = default;

GUnicodeConverter* GUnicodeConverter::GetInstance() {
  if (GUnicodeConverter* converter = instance.load(std::memory_order_acquire)) return converter;
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return nullptr;
  factory->CreateLockOnce(creationLock);
  GLockScope scope(creationLock, kUnicodeSource, kUnicodeAcquireLine, kUnicodeReleaseLine);
  if (!instance.load(std::memory_order_relaxed)) {
    GUnicodeConverter* converter = factory->CreateUnicodeConverter();
    delete remembered;
    remembered = converter;
    instance.store(converter, std::memory_order_release);
  }
  return instance.load(std::memory_order_relaxed);
}

void GUnicodeConverter::DestroyInstance() {
  instance.store(nullptr, std::memory_order_release);
  delete remembered;
  remembered = nullptr;
  delete creationLock;
  creationLock = nullptr;
}
