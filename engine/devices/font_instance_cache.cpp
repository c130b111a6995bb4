// The font-instance cache and its keyed maps.
#include "engine/fonts/font_instance_cache.h"

#include "engine/core/persistent.h"
#include "engine/devices/pdl_device.h"
#include "engine/fonts/font.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/pen.h"

#include <new>
#include <utility>

// Keeps a device's fonts and two further groups of objects by 32-bit key, in three keyed maps
// whose entries hold their objects through counted handles. A key picks a bucket, which is then
// searched in order. Storing and peeking share the search that adds an empty entry for an unknown
// key; the other lookups add nothing. The Find calls give out copies, the Peek calls the held
// object itself, and the Take calls the map's own hold. Moving to another cache copies two maps,
// swaps the fonts, gives them the new device and then clears the source.
GKeyedObjectMap::Entry& GKeyedObjectMap::EntryOf(uint32_t key) {
  Bucket& bucket = BucketOf(key);
  for (Entry& entry : bucket) {
    if (entry.key == key) return entry;
  }
  bucket.push_back(Entry{key, GCountedHandle()});
  ++count_;
  return bucket.back();
}

// Replacing the handle ends the map's hold on the old object. A null object still leaves an entry,
// which Contains reports as present.
void GKeyedObjectMap::Store(uint32_t key, MPersistentObject* object) {
  Entry& entry = EntryOf(key);
  if (entry.object.Get() == object) return;
  entry.object = GCountedHandle(object);
}

// An unknown key gains an empty entry here, so Contains answers 1 for it afterwards; Held looks
// without adding.
MPersistentObject* GKeyedObjectMap::Peek(uint32_t key) { return EntryOf(key).object.Get(); }

MPersistentObject* GKeyedObjectMap::Held(uint32_t key) const {
  for (const Entry& entry : BucketOf(key)) {
    if (entry.key == key) return entry.object.Get();
  }
  return nullptr;
}

GCountedHandle GKeyedObjectMap::Take(uint32_t key) {
  Bucket& bucket = BucketOf(key);
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->key != key) continue;
    // The local handle has the object before the entry goes, so the erase cannot end its last
    // hold.
    GCountedHandle object = std::move(it->object);
    bucket.erase(it);
    --count_;
    return object;
  }
  return GCountedHandle();
}

// An entry without an object is erased too, yet answers 0 like a missing key.
int GKeyedObjectMap::Remove(uint32_t key) { return Take(key).IsNull() ? 0 : 1; }

int GKeyedObjectMap::Contains(uint32_t key) const {
  for (const Entry& entry : BucketOf(key)) {
    if (entry.key == key) return 1;
  }
  return 0;
}

void GKeyedObjectMap::Clear() {
  // Released one bucket at a time: a font's destruction never sees a half-moved vector.
  for (Bucket& bucket : buckets_) {
    Bucket released;
    released.swap(bucket);
  }
  count_ = 0;
}

void GKeyedObjectMap::Swap(GKeyedObjectMap& other) {
  buckets_.swap(other.buckets_);
  std::swap(count_, other.count_);
}

GFontInstanceCache::GFontInstanceCache(GDevice* device) : device_(device) {}

GFontInstanceCache::~GFontInstanceCache() {
  objectsA_.Clear();
  fonts_.Clear();
  objectsC_.Clear();
  device_ = nullptr;
}

MPersistentObject* GFontInstanceCache::CopyOf(MPersistentObject* object) {
  if (!object) return nullptr;
  RWCollectable* copy = object->copy();
  MPersistentObject* engineObject = dynamic_cast<MPersistentObject*>(copy);
  // A copy that is no engine object is deleted here, because the caller gets only null and could
  // not free it.
  if (!engineObject) delete copy;
  return engineObject;
}

void GFontInstanceCache::AddObjectA(uint32_t& key, MPersistentObject* object) { objectsA_.Store(key, object); }

void GFontInstanceCache::AddFont(uint32_t& key, GFont* font) {
  if (font) font->SetFontNumber(0);
  fonts_.Store(key, font);
}

void GFontInstanceCache::AddObjectC(uint32_t& key, MPersistentObject* object) { objectsC_.Store(key, object); }

int GFontInstanceCache::RemoveObjectA(uint32_t& key) { return objectsA_.Remove(key); }

GCountedHandle GFontInstanceCache::DetachFont(uint32_t key) {
  // Held rather than Peek, so that asking for an unknown key adds no entry.
  GFont* held = static_cast<GFont*>(fonts_.Held(key));
  if (!held) return GCountedHandle();
  // Other holders may keep the font alive after it leaves the map, so its source is cleared first;
  // TakeFont leaves the source set.
  held->SetFontSource(nullptr);
  return fonts_.Take(key);
}

int GFontInstanceCache::RemoveFont(uint32_t& key) { return DetachFont(key).IsNull() ? 0 : 1; }

int GFontInstanceCache::RemoveObjectC(uint32_t& key) { return objectsC_.Remove(key); }

GCountedHandle GFontInstanceCache::TakeObjectA(uint32_t& key) { return objectsA_.Take(key); }
GCountedHandle GFontInstanceCache::TakeFont(uint32_t& key) { return fonts_.Take(key); }
GCountedHandle GFontInstanceCache::TakeObjectC(uint32_t& key) { return objectsC_.Take(key); }

MPersistentObject* GFontInstanceCache::FindObjectA(uint32_t& key) { return CopyOf(objectsA_.Peek(key)); }

GFont* GFontInstanceCache::FindFont(uint32_t& key) {
  // Only fonts are stored in the font map.
  return static_cast<GFont*>(CopyOf(fonts_.Peek(key)));
}

MPersistentObject* GFontInstanceCache::FindObjectC(uint32_t& key) { return CopyOf(objectsC_.Peek(key)); }
MPersistentObject* GFontInstanceCache::PeekObjectC(uint32_t& key) { return objectsC_.Peek(key); }
MPersistentObject* GFontInstanceCache::PeekObjectA(uint32_t& key) { return objectsA_.Peek(key); }

MPersistentObject* GFontInstanceCache::CreateEmptyBrush() { return new (std::nothrow) GNoBrush; }
MPersistentObject* GFontInstanceCache::CreateEmptyPen() { return new (std::nothrow) GNoPen; }

void GFontInstanceCache::Clear() {
  objectsA_.Clear();
  fonts_.Clear();
  objectsC_.Clear();
}

int GFontInstanceCache::ContainsFont(uint32_t& key) { return fonts_.Contains(key); }
int GFontInstanceCache::ContainsObjectA(uint32_t& key) { return objectsA_.Contains(key); }
int GFontInstanceCache::ContainsObjectC(uint32_t& key) { return objectsC_.Contains(key); }

// Objects under the same key in the other cache are replaced and its remaining ones stay, but its
// fonts are all given up. A move to itself must stop here, or the final Clear would empty the
// cache.
void GFontInstanceCache::MoveAllTo(GFontInstanceCache* other) {
  if (!other || other == this) return;
  CopyObjectsCTo(other);
  CopyObjectsATo(other);
  MoveFontsTo(other);
  // After the swap this cache holds the other's former fonts: with 2 fonts here and 3 there, the
  // other ends with 2 and the 3 are let go now.
  Clear();
}

void GFontInstanceCache::CopyObjectsATo(GFontInstanceCache* other) {
  objectsA_.ForEach([other](uint32_t key, MPersistentObject* object) { other->objectsA_.Store(key, object); });
}

void GFontInstanceCache::CopyObjectsCTo(GFontInstanceCache* other) {
  objectsC_.ForEach([other](uint32_t key, MPersistentObject* object) { other->objectsC_.Store(key, object); });
}

void GFontInstanceCache::MoveFontsTo(GFontInstanceCache* other) {
  fonts_.Swap(other->fonts_);
  // Null when the other cache's device is not a GPdlDevice, and the moved fonts are then set to no
  // device.
  GPdlDevice* device = dynamic_cast<GPdlDevice*>(other->device_);
  other->fonts_.ForEach([device](uint32_t, MPersistentObject* font) { static_cast<GFont*>(font)->SetDevice(device); });
}
