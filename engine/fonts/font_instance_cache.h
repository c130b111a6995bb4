// A device's cache of the fonts it realised, keyed by the platform font and the kind of
// realisation, with two further keyed maps of persistent objects and the counter that numbers
// the device's fonts.  Look-ups are hashed into 64 buckets, as the text path asks on every call.
#pragma once

#include "engine/core/counted.h"

#include <cstdint>
#include <vector>

class GDevice;
class GFont;
class MPersistentObject;

// Counted persistent objects under 32-bit keys: 64 buckets, the hash being the key shifted
// right by 3.  Looking up an absent key leaves an empty entry behind.
class GKeyedObjectMap {
 public:
  static constexpr uint32_t kBuckets = 64;

  GKeyedObjectMap() : buckets_(kBuckets) {}

  // Holds the object (null empties the entry); the object held before is released.
  void Store(uint32_t key, MPersistentObject* object);
  // The held object, or null; an absent key gets an empty entry.
  MPersistentObject* Peek(uint32_t key);
  // The held object, or null; nothing is added.
  MPersistentObject* Held(uint32_t key) const;
  // Removes the entry and hands over its reference.
  GCountedHandle Take(uint32_t key);
  // 1 when an entry existed (and is removed).
  int Remove(uint32_t key);
  int Contains(uint32_t key) const;
  void Clear();
  uint32_t GetCount() const { return count_; }
  // Calls back for every entry that holds an object.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Bucket& bucket : buckets_) {
      for (const Entry& entry : bucket) {
        if (!entry.object.IsNull()) visit(entry.key, entry.object.Get());
      }
    }
  }
  void Swap(GKeyedObjectMap& other);

 private:
  struct Entry {
    uint32_t key;
    GCountedHandle object;
  };
  typedef std::vector<Entry> Bucket;

  Bucket& BucketOf(uint32_t key) { return buckets_[(key >> 3) % buckets_.size()]; }
  const Bucket& BucketOf(uint32_t key) const { return buckets_[(key >> 3) % buckets_.size()]; }
  Entry& EntryOf(uint32_t key);

  std::vector<Bucket> buckets_;
  uint32_t count_ = 0;
};

class GFontInstanceCache {
 public:
  explicit GFontInstanceCache(GDevice* device);
  GFontInstanceCache(const GFontInstanceCache&) = delete;
  GFontInstanceCache& operator=(const GFontInstanceCache&) = delete;
  virtual ~GFontInstanceCache();

  virtual void AddObjectA(uint32_t& key, MPersistentObject* object);
  // The font is numbered anew: its number becomes 0.
  virtual void AddFont(uint32_t& key, GFont* font);
  virtual void AddObjectC(uint32_t& key, MPersistentObject* object);
  virtual int RemoveObjectA(uint32_t& key);
  // Clears the font's source before letting it go; 1 when a font was held.
  virtual int RemoveFont(uint32_t& key);
  virtual int RemoveObjectC(uint32_t& key);
  // The entry's object with the entry's reference, which the caller now holds.
  virtual GCountedHandle TakeObjectA(uint32_t& key);
  virtual GCountedHandle TakeFont(uint32_t& key);
  virtual GCountedHandle TakeObjectC(uint32_t& key);
  // A copy the caller owns (a font's copy is a new handle on the same implementation), or null.
  virtual MPersistentObject* FindObjectA(uint32_t& key);
  virtual GFont* FindFont(uint32_t& key);
  virtual MPersistentObject* FindObjectC(uint32_t& key);
  virtual MPersistentObject* PeekObjectC(uint32_t& key);
  virtual MPersistentObject* PeekObjectA(uint32_t& key);
  virtual MPersistentObject* CreateEmptyBrush();
  virtual MPersistentObject* CreateEmptyPen();
  virtual void Clear();
  virtual int ContainsFont(uint32_t& key);
  virtual int ContainsObjectA(uint32_t& key);
  virtual int ContainsObjectC(uint32_t& key);
  // Copies maps C and A, moves the fonts, then empties this cache.
  virtual void MoveAllTo(GFontInstanceCache* other);
  virtual uint16_t GetNextFontNumber() const { return fontNumber_; }
  virtual void AdvanceFontNumber() { ++fontNumber_; }
  virtual void ResetFontNumber() { fontNumber_ = 1; }
  virtual void CopyObjectsATo(GFontInstanceCache* other);
  // Exchanges the font maps; the fonts the other cache now holds belong to its device.
  virtual void MoveFontsTo(GFontInstanceCache* other);
  virtual void CopyObjectsCTo(GFontInstanceCache* other);

  GDevice* GetDevice() const { return device_; }

 protected:
  GKeyedObjectMap& FontMap() { return fonts_; }
  // Clears the held font's source and takes its entry; the caller holds the font until it lets
  // the handle go.  Empty when no font was held.
  GCountedHandle DetachFont(uint32_t key);

 private:
  static MPersistentObject* CopyOf(MPersistentObject* object);

  GKeyedObjectMap objectsA_;
  GKeyedObjectMap fonts_;
  GKeyedObjectMap objectsC_;
  GDevice* device_;
  uint16_t fontNumber_ = 1;
};
