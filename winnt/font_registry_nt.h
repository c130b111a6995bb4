// The driver-wide record of which device holds fonts realised from which GDI font object, and
// in which of the 20 realisation slots: when GDI destroys a font object, every device that
// holds a font made from it is told to drop it.  The NT font-instance caches keep it up to date.
#pragma once

#include <cstdint>
#include <vector>

class GDevice;
class GLock;

// The source name under which the registry reports its lock failures.
constexpr const char* kFontRegistrySource = ".\\winnt\\ntfntmtr";

// The key of a GDI font object in the registry and in the NT font-instance caches: its unique
// id times 32, so that key + slot names one realisation.  The product is 32 bits and wraps for
// ids of 0x8000000 and more; the host numbers font objects from small ids (fonts without an id
// of their own from 0x10001 up), far below that.
inline uint32_t FontObjectKey(uint32_t uniqueId) { return uniqueId * 32u; }

class GFontRegistryNT {
 public:
  static constexpr uint32_t kBuckets = 64;
  static constexpr uint32_t kSlots = 20;

  // One realisation a device holds.
  struct HeldSlot {
    uint32_t fontKey;
    uint32_t slot;
    bool operator==(const HeldSlot& other) const { return fontKey == other.fontKey && slot == other.slot; }
  };

  // The registry of the driver, or null while no NT font-instance cache has made it.
  static GFontRegistryNT* Instance();
  // Makes the registry when there is none (the runtime's exit list deletes it at unload) and
  // answers it; null when it cannot be made.
  static GFontRegistryNT* CreateInstance();
  static void DestroyInstance();

  GFontRegistryNT(const GFontRegistryNT&) = delete;
  GFontRegistryNT& operator=(const GFontRegistryNT&) = delete;

  // Every operation runs under the registry's lock; a lock failure is reported and the
  // operation goes on.  A slot outside 0-19 is held by nobody.

  // Adds an entry without owners for the font unless it has one.
  void RegisterFont(uint32_t fontKey);
  // Removes the font and tells every owner to drop each slot it held (GDeviceNT::
  // DropFontInstance), still under the lock; 1 when the font was known.
  int ForgetFont(uint32_t fontKey);
  // Removes the owner's record from every font.
  void ForgetOwner(GDevice* owner);
  int IsHeld(uint32_t fontKey, uint32_t slot, GDevice* owner);
  // The same, also giving the generation the answer holds for (see Generation).
  int IsHeld(uint32_t fontKey, uint32_t slot, GDevice* owner, uint64_t* generation);
  // Appends every font for which the owner has a record.
  void CollectFonts(GDevice* owner, std::vector<uint32_t>& fonts);
  // Appends, font by font in slot order, every slot that owner a holds and owner b does not.
  void CollectMissing(GDevice* a, GDevice* b, std::vector<HeldSlot>& missing);
  // Creates the font's entry and the owner's record when missing, then marks the slot.
  void Hold(uint32_t fontKey, uint32_t slot, GDevice* owner);
  // Unmarks the slot; 1 when the owner had a record for the font.
  int Release(uint32_t fontKey, uint32_t slot, GDevice* owner);
  // Deletes every entry and record.
  void Clear();
  uint32_t GetFontCount() const { return fontCount_; }
  // Raised, under the lock, by every change of a mark (a slot held or released, a font or an
  // owner forgotten, the registry cleared) and read without it: an IsHeld answer stays true
  // while the generation it came with is the registry's.  A device's cache keeps its answers so,
  // and a text line in a font it holds takes no lock every device shares.  The count goes on
  // from one registry to the next, so that no answer of a registry unloaded is taken for one
  // of the next.
  static uint64_t Generation();

 private:
  struct OwnerRecord {
    GDevice* owner;
    uint32_t marks;  // bit i set: the owner holds slot i
  };
  struct FontEntry {
    uint32_t fontKey;
    std::vector<OwnerRecord> owners;
  };
  typedef std::vector<FontEntry> Bucket;

  explicit GFontRegistryNT(GLock* lock);
  ~GFontRegistryNT();

  // Keys are multiples of 32: the bucket comes from the unique id above the slot bits.
  Bucket& BucketOf(uint32_t fontKey) { return buckets_[(fontKey >> 5) % kBuckets]; }
  FontEntry* FindEntry(uint32_t fontKey);
  FontEntry& EntryOf(uint32_t fontKey);
  static OwnerRecord* FindRecord(FontEntry& entry, GDevice* owner);
  void ClearLocked();
  // With the lock held, before a mark changes.
  static void Changing();

  std::vector<Bucket> buckets_;
  uint32_t fontCount_ = 0;
  GLock* lock_;
};
