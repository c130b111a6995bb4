// The NT font-instance cache over the base's font map, kept in step with the NT font registry.
#include "winnt/font_instance_cache_nt.h"

#include "engine/devices/pdl_device.h"
#include "engine/fonts/font.h"
#include "engine/services/lock.h"
#include "engine/services/osfactry.h"
#include "winnt/font_registry_nt.h"

#include <vector>

namespace {

// Holds the cache's lock, reporting failures at the line that took it.
class Locked : public GLockScope {
 public:
  Locked(GLock* lock, int line) : GLockScope(lock, kFontInstanceCacheSource, line, line) {}
};

}  // namespace

GFontInstanceCacheNT::GFontInstanceCacheNT(GDevice* device) : GFontInstanceCache(device) {
  (void)GFontRegistryNT::CreateInstance();  // null only without memory: the cache then works alone
  if (GOSFactory* factory = GOSFactory::Instance()) lock_ = factory->CreateLock();
}

GFontInstanceCacheNT::~GFontInstanceCacheNT() {
  if (GFontRegistryNT* registry = GFontRegistryNT::Instance()) registry->ForgetOwner(GetDevice());
  delete lock_;
  lock_ = nullptr;
}

void GFontInstanceCacheNT::AddFont(uint32_t& fontKey, GFont* font, uint32_t slot) {
  uint32_t key = fontKey + slot;
  {
    Locked hold(lock_, __LINE__);
    GFontInstanceCache::AddFont(key, font);
  }
  if (GFontRegistryNT* registry = GFontRegistryNT::Instance()) registry->Hold(fontKey, slot, GetDevice());
}

int GFontInstanceCacheNT::RemoveFont(uint32_t& fontKey, uint32_t slot) {
  GCountedHandle removed;
  {
    Locked hold(lock_, __LINE__);
    removed = DetachFont(fontKey + slot);
  }
  if (GFontRegistryNT* registry = GFontRegistryNT::Instance()) (void)registry->Release(fontKey, slot, GetDevice());
  return removed.IsNull() ? 0 : 1;
}

GCountedHandle GFontInstanceCacheNT::TakeFont(uint32_t& fontKey, uint32_t slot) {
  uint32_t key = fontKey + slot;
  GCountedHandle taken;
  {
    Locked hold(lock_, __LINE__);
    taken = GFontInstanceCache::TakeFont(key);
  }
  if (GFontRegistryNT* registry = GFontRegistryNT::Instance()) (void)registry->Release(fontKey, slot, GetDevice());
  return taken;
}

int GFontInstanceCacheNT::IsHeldHere(GFontRegistryNT& registry, uint32_t fontKey, uint32_t slot) {
  // Outside the slots the registry holds nothing; the kept answers' keys (key + slot) stay apart
  // only inside them.
  if (slot >= GFontRegistryNT::kSlots) return 0;
  const uint32_t key = fontKey + slot;
  const uint64_t now = registry.Generation();
  {
    Locked hold(lock_, __LINE__);
    if (answersGeneration_ == now) {
      auto known = heldAnswers_.find(key);
      if (known != heldAnswers_.end()) return known->second ? 1 : 0;
    }
  }
  uint64_t asked = 0;
  const int held = registry.IsHeld(fontKey, slot, GetDevice(), &asked);
  Locked hold(lock_, __LINE__);
  // An answer older than those kept (the registry changed while it was asked) is not kept.
  if (asked > answersGeneration_) {
    heldAnswers_.clear();
    answersGeneration_ = asked;
  }
  if (asked == answersGeneration_) heldAnswers_[key] = held != 0;
  return held;
}

GFont* GFontInstanceCacheNT::FindFont(uint32_t& fontKey, uint32_t slot) {
  GFontRegistryNT* registry = GFontRegistryNT::Instance();
  if (!registry || !IsHeldHere(*registry, fontKey, slot)) return nullptr;
  uint32_t key = fontKey + slot;
  Locked hold(lock_, __LINE__);
  return GFontInstanceCache::FindFont(key);
}

int GFontInstanceCacheNT::ContainsFont(uint32_t& fontKey, uint32_t slot) {
  GFontRegistryNT* registry = GFontRegistryNT::Instance();
  if (!registry || !IsHeldHere(*registry, fontKey, slot)) return 0;
  uint32_t key = fontKey + slot;
  Locked hold(lock_, __LINE__);
  return GFontInstanceCache::ContainsFont(key);
}

void GFontInstanceCacheNT::Clear() {
  // The fonts are let go after the lock: a font's destruction may take the font-file locks.
  GKeyedObjectMap released;
  {
    Locked hold(lock_, __LINE__);
    FontMap().Swap(released);
    GFontInstanceCache::Clear();
  }
  released.Clear();
  if (GFontRegistryNT* registry = GFontRegistryNT::Instance()) registry->ForgetOwner(GetDevice());
}

void GFontInstanceCacheNT::MoveFontsTo(GFontInstanceCache* other) {
  GFontInstanceCacheNT* target = dynamic_cast<GFontInstanceCacheNT*>(other);
  GFontRegistryNT* registry = GFontRegistryNT::Instance();
  if (target && target != this && registry) {
    std::vector<GFontRegistryNT::HeldSlot> missing;
    registry->CollectMissing(GetDevice(), target->GetDevice(), missing);
    GPdlDevice* targetDevice = dynamic_cast<GPdlDevice*>(target->GetDevice());
    for (GFontRegistryNT::HeldSlot& held : missing) {
      GCountedHandle font = TakeFont(held.fontKey, held.slot);
      if (font.IsNull()) continue;
      // The font now belongs to the other device.
      static_cast<GFont*>(font.Get())->SetDevice(targetDevice);
      target->AddFont(held.fontKey, static_cast<GFont*>(font.Get()), held.slot);
    }
  }
  GKeyedObjectMap released;
  {
    Locked hold(lock_, __LINE__);
    FontMap().Swap(released);
  }
  released.Clear();
  if (registry) registry->ForgetOwner(GetDevice());
}

int GFontInstanceCacheNT::DropInstance(uint32_t& fontKey, uint32_t slot) {
  GCountedHandle dropped;
  {
    Locked hold(lock_, __LINE__);
    dropped = DetachFont(fontKey + slot);
  }
  return dropped.IsNull() ? 0 : 1;
}

void ReleaseFontObjectNT(uint32_t fontKey) {
  if (GFontRegistryNT* registry = GFontRegistryNT::Instance()) (void)registry->ForgetFont(fontKey);
}
