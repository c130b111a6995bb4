// The NT font registry: 64 buckets of font entries keyed by font-object key, each with the
// records of the devices that hold realisations of the font.
#include "winnt/font_registry_nt.h"

#include "engine/services/lock.h"
#include "engine/services/osfactry.h"
#include "winnt/device_nt.h"
#include "winnt/kernel_start.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

namespace {

// Lines reported with the lock failures of each operation.
constexpr int kCreateLines[2] = {560, 570};
constexpr int kRegisterLines[2] = {592, 601};
constexpr int kForgetFontLines[2] = {632, 656};
constexpr int kForgetOwnerLines[2] = {687, 691};
constexpr int kIsHeldLines[2] = {722, 733};
constexpr int kCollectFontsLines[2] = {761, 770};
constexpr int kCollectMissingLines[2] = {806, 810};
constexpr int kHoldLines[2] = {841, 870};
constexpr int kReleaseLines[2] = {901, 916};
constexpr int kClearLines[2] = {1068, 1079};

// The registry and its lock.  The lock is made once through the factory's CreateLockOnce, so
// that two devices made at the same time on two threads make one registry.
// Read without the lock by Instance(), so atomic: a device on another thread sees either no
// registry or a whole one.
std::atomic<GFontRegistryNT*> instance{nullptr};
GLock* registryLock = nullptr;
// The registries' generation (GFontRegistryNT::Generation): never 0, which a cache keeping no
// answers holds.
std::atomic<uint64_t> generation{1};

class Locked : public GLockScope {
 public:
  Locked(GLock* lock, const int (&lines)[2]) : GLockScope(lock, kFontRegistrySource, lines[0], lines[1]) {}
};

uint32_t Bit(uint32_t slot) { return uint32_t(1) << slot; }

}  // namespace

GFontRegistryNT* GFontRegistryNT::Instance() { return instance.load(); }

GFontRegistryNT* GFontRegistryNT::CreateInstance() {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return nullptr;
  factory->CreateLockOnce(registryLock);
  GFontRegistryNT* made = nullptr;
  GFontRegistryNT* registry = nullptr;
  {
    Locked hold(registryLock, kCreateLines);
    registry = instance.load();
    if (!registry) {
      made = registry = new (std::nothrow) GFontRegistryNT(registryLock);
      instance.store(made);
    }
  }
  // The exit list takes its own lock, and the runtime's exit holds that lock while its callbacks
  // take the engine's locks: registering under the registry's lock would close a cycle.
  if (made) kmrt::atexit(&GFontRegistryNT::DestroyInstance);
  return registry;
}

void GFontRegistryNT::DestroyInstance() {
  delete instance.exchange(nullptr);
  delete registryLock;
  registryLock = nullptr;
}

GFontRegistryNT::GFontRegistryNT(GLock* lock) : buckets_(kBuckets), lock_(lock) { Changing(); }

uint64_t GFontRegistryNT::Generation() { return generation.load(std::memory_order_acquire); }

void GFontRegistryNT::Changing() { generation.fetch_add(1, std::memory_order_acq_rel); }

GFontRegistryNT::~GFontRegistryNT() { ClearLocked(); }

GFontRegistryNT::FontEntry* GFontRegistryNT::FindEntry(uint32_t fontKey) {
  for (FontEntry& entry : BucketOf(fontKey)) {
    if (entry.fontKey == fontKey) return &entry;
  }
  return nullptr;
}

GFontRegistryNT::FontEntry& GFontRegistryNT::EntryOf(uint32_t fontKey) {
  if (FontEntry* entry = FindEntry(fontKey)) return *entry;
  Bucket& bucket = BucketOf(fontKey);
  bucket.push_back(FontEntry{fontKey, {}});
  ++fontCount_;
  return bucket.back();
}

GFontRegistryNT::OwnerRecord* GFontRegistryNT::FindRecord(FontEntry& entry, GDevice* owner) {
  for (OwnerRecord& record : entry.owners) {
    if (record.owner == owner) return &record;
  }
  return nullptr;
}

void GFontRegistryNT::RegisterFont(uint32_t fontKey) {
  Locked hold(lock_, kRegisterLines);
  (void)EntryOf(fontKey);
}

int GFontRegistryNT::ForgetFont(uint32_t fontKey) {
  Locked hold(lock_, kForgetFontLines);
  Bucket& bucket = BucketOf(fontKey);
  auto found = std::find_if(bucket.begin(), bucket.end(),
                            [fontKey](const FontEntry& entry) { return entry.fontKey == fontKey; });
  if (found == bucket.end()) return 0;
  Changing();
  FontEntry forgotten = std::move(*found);
  bucket.erase(found);
  --fontCount_;
  // The drops run under the lock: a device whose cache is being destroyed forgets itself here
  // first, so no drop reaches a device that is going away.
  for (const OwnerRecord& record : forgotten.owners) {
    GDeviceNT* device = dynamic_cast<GDeviceNT*>(record.owner);
    if (!device) continue;
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      if (record.marks & Bit(slot)) (void)device->DropFontInstance(fontKey, slot);
    }
  }
  return 1;
}

void GFontRegistryNT::ForgetOwner(GDevice* owner) {
  Locked hold(lock_, kForgetOwnerLines);
  Changing();
  for (Bucket& bucket : buckets_) {
    for (FontEntry& entry : bucket) {
      auto& owners = entry.owners;
      owners.erase(std::remove_if(owners.begin(), owners.end(),
                                  [owner](const OwnerRecord& record) { return record.owner == owner; }),
                   owners.end());
    }
  }
}

int GFontRegistryNT::IsHeld(uint32_t fontKey, uint32_t slot, GDevice* owner) {
  uint64_t generation = 0;
  return IsHeld(fontKey, slot, owner, &generation);
}

int GFontRegistryNT::IsHeld(uint32_t fontKey, uint32_t slot, GDevice* owner, uint64_t* generation) {
  Locked hold(lock_, kIsHeldLines);
  *generation = Generation();
  if (slot >= kSlots) return 0;
  FontEntry* entry = FindEntry(fontKey);
  OwnerRecord* record = entry ? FindRecord(*entry, owner) : nullptr;
  return record && (record->marks & Bit(slot)) ? 1 : 0;
}

void GFontRegistryNT::CollectFonts(GDevice* owner, std::vector<uint32_t>& fonts) {
  Locked hold(lock_, kCollectFontsLines);
  for (Bucket& bucket : buckets_) {
    for (FontEntry& entry : bucket) {
      if (FindRecord(entry, owner)) fonts.push_back(entry.fontKey);
    }
  }
}

void GFontRegistryNT::CollectMissing(GDevice* a, GDevice* b, std::vector<HeldSlot>& missing) {
  Locked hold(lock_, kCollectMissingLines);
  for (Bucket& bucket : buckets_) {
    for (FontEntry& entry : bucket) {
      OwnerRecord* recordA = FindRecord(entry, a);
      if (!recordA) continue;
      OwnerRecord* recordB = FindRecord(entry, b);
      uint32_t onlyA = recordA->marks & ~(recordB ? recordB->marks : 0);
      for (uint32_t slot = 0; slot < kSlots; ++slot) {
        if (onlyA & Bit(slot)) missing.push_back(HeldSlot{entry.fontKey, slot});
      }
    }
  }
}

void GFontRegistryNT::Hold(uint32_t fontKey, uint32_t slot, GDevice* owner) {
  Locked hold(lock_, kHoldLines);
  if (slot >= kSlots) return;
  FontEntry& entry = EntryOf(fontKey);
  OwnerRecord* record = FindRecord(entry, owner);
  if (!record) {
    entry.owners.push_back(OwnerRecord{owner, 0});
    record = &entry.owners.back();
  }
  if (record->marks & Bit(slot)) return;
  Changing();
  record->marks |= Bit(slot);
}

int GFontRegistryNT::Release(uint32_t fontKey, uint32_t slot, GDevice* owner) {
  Locked hold(lock_, kReleaseLines);
  FontEntry* entry = FindEntry(fontKey);
  OwnerRecord* record = entry ? FindRecord(*entry, owner) : nullptr;
  if (!record) return 0;
  if (slot < kSlots && (record->marks & Bit(slot))) {
    Changing();
    record->marks &= ~Bit(slot);
  }
  return 1;
}

void GFontRegistryNT::Clear() {
  Locked hold(lock_, kClearLines);
  ClearLocked();
}

void GFontRegistryNT::ClearLocked() {
  Changing();
  for (Bucket& bucket : buckets_) Bucket().swap(bucket);
  fontCount_ = 0;
}
