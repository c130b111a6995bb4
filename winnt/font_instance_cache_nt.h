// The NT device's font-instance cache: fonts are kept under the GDI font object's key plus the
// realisation slot, and every change is mirrored in the NT font registry, through which a font
// object that GDI destroys is dropped from every device.
#pragma once

#include "engine/fonts/font_instance_cache.h"

#include <cstdint>
#include <unordered_map>

class GFontRegistryNT;
class GLock;

// The source name under which the cache reports the failures of its lock.
constexpr const char* kFontInstanceCacheSource = "fontinstcachent";

// DrvDestroyFont may come on any thread while the device uses its cache on its own, so the font
// map has a lock of its own.  It is never held while the registry is called: a registry drop
// takes the registry's lock and then this one, and no cache operation takes them the other way.
// The registry's answers for this device are kept beside the map until the registry changes,
// so that the text lines of jobs printing side by side do not queue on the registry's lock.
class GFontInstanceCacheNT : public GFontInstanceCache {
 public:
  // Makes the registry when there is none.
  explicit GFontInstanceCacheNT(GDevice* device);
  // The registry forgets the device before the fonts go.
  ~GFontInstanceCacheNT() override;

  // The single-key operations of the base are hidden: a font of this cache is always named by
  // its font object's key and the slot.
  virtual void AddFont(uint32_t& fontKey, GFont* font, uint32_t slot);
  virtual int RemoveFont(uint32_t& fontKey, uint32_t slot);
  virtual GCountedHandle TakeFont(uint32_t& fontKey, uint32_t slot);
  // Null unless the registry lists the slot for this device, even when the map has the font.
  virtual GFont* FindFont(uint32_t& fontKey, uint32_t slot);
  virtual int ContainsFont(uint32_t& fontKey, uint32_t slot);
  void Clear() override;
  // Moves the fonts the other device does not hold yet (the other cache must be an NT cache),
  // then empties this cache's font map.
  void MoveFontsTo(GFontInstanceCache* other) override;

  // Removes the font kept under the key and slot without telling the registry, which calls it
  // while it forgets the font object; 1 when there was one.
  int DropInstance(uint32_t& fontKey, uint32_t slot);

 private:
  // The base's single-key operations, kept out of reach here (see above).
  using GFontInstanceCache::AddFont;
  using GFontInstanceCache::ContainsFont;
  using GFontInstanceCache::FindFont;
  using GFontInstanceCache::RemoveFont;
  using GFontInstanceCache::TakeFont;

  // Whether the registry lists the slot of the font for this device: the kept answer while the
  // registry has not changed since it was given, else the registry's, which is then kept.
  int IsHeldHere(GFontRegistryNT& registry, uint32_t fontKey, uint32_t slot);

  GLock* lock_ = nullptr;
  // Under lock_: the registry's answers (key + slot) as they stood at its generation
  // answersGeneration_ (0: none kept).
  std::unordered_map<uint32_t, bool> heldAnswers_;
  uint64_t answersGeneration_ = 0;
};

// Forgets the GDI font object of the key in the registry, dropping its fonts from every device
// (DrvDestroyFont).
void ReleaseFontObjectNT(uint32_t fontKey);
