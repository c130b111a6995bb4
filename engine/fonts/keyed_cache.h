// A cache of persistent objects keyed by unsigned 32-bit values, in ascending key order, whose
// policy (which objects may go, what a restored object does beside a live one) is left to an
// event callback fixed at construction.  The TrueType font-file pool keeps its files in one,
// the downloaded-font database its font records in another.
#pragma once

#include "engine/core/persistent.h"

#include <cstdint>
#include <map>
#include <vector>

class GKeyedCache {
 public:
  // What the event callback is told or asked.
  enum Event : int32_t {
    kCount = 0,          // save filter: is the object to be written? (counting pass)
    kRelease = 1,        // callback: may the existing object be released?  filter: write it now?
    kWritten = 2,        // save filter: the object has been written
    kInserted = 3,       // callback: a restored object was inserted
    kRestoredBeside = 5  // callback: an object was restored under a key already present;
                         // 1 replaces the existing pair, anything else drops the restored one
  };
  // (restored or new object, existing object, event) -> answer.
  using EventCallback = int32_t (*)(MPersistentObject* created, MPersistentObject* existing, int32_t event);
  // (object, event, user data) -> answer; see Save.
  using SaveFilter = int32_t (*)(MPersistentObject* object, int32_t event, void* userData);
  // Writes one object of a save into a kit file in the kit's object form, as a save of its own
  // (rwSaveObject at the top level) writes it; for objects that can give that form more cheaply
  // than a new save makes it.  It is given the save's user data.
  using ObjectWriter = void (*)(RWFile& file, MPersistentObject* object, void* userData);

  // Restored objects must be of `kind`; anything else fails the restore.
  explicit GKeyedCache(EventCallback callback, RWClassID kind = MPersistentObjectId)
      : callback_(callback), kind_(kind) {}
  GKeyedCache(const GKeyedCache&) = delete;
  GKeyedCache& operator=(const GKeyedCache&) = delete;
  // The objects are not the cache's: whoever the callback's answers made responsible deletes
  // them (see RemoveAll).
  ~GKeyedCache() = default;

  // 1 when the pair was added, 0 (and no change) when the key is present; no event.
  int Insert(uint32_t key, MPersistentObject* object);
  MPersistentObject* Find(uint32_t key) const;
  // Removes the key and answers its object, which is not deleted; null when absent.
  MPersistentObject* Remove(uint32_t key);
  bool Contains(uint32_t key) const { return objects_.count(key) != 0; }
  uint32_t GetCount() const { return static_cast<uint32_t>(objects_.size()); }
  // The keys in ascending order.
  std::vector<uint32_t> GetKeys() const;
  // Empties the cache and hands back its objects in key order, for the owner to dispose of.
  std::vector<MPersistentObject*> RemoveAll();

  // Asks the callback about every object (event 1) and deletes those it lets go.
  void ReleaseAll();

  // Writes the count of objects the filter accepts at event 0, then, in key order, each pair it
  // accepts at event 1 (key, then the object in the kit's object form, a save of its own),
  // telling it event 2 after each.  Without a filter every pair is written.  1 unless the
  // stream or file failed.  Into a kit file, a writer writes the objects in place of the kit's
  // object save.
  int Save(RWvostream& stream, SaveFilter filter, void* userData);
  int Save(RWFile& file, SaveFilter filter, void* userData, ObjectWriter writer = nullptr);
  // Reads what Save wrote: a new key is inserted (event 3), a present one asks the callback
  // (event 5).  A read failure, or an object that is not a new object of the cache's kind, ends
  // the restore; what was restored stays.  1 unless the stream or file failed.
  int Restore(RWvistream& stream);
  int Restore(RWFile& file);

 private:
  template <class Stream>
  int SaveTo(Stream& stream, SaveFilter filter, void* userData, ObjectWriter writer);
  template <class Stream>
  int RestoreFrom(Stream& stream);
  // Puts a restored pair in: inserted, replacing the present one, or dropped.
  void Merge(uint32_t key, MPersistentObject* restored);

  EventCallback callback_;
  RWClassID kind_;
  std::map<uint32_t, MPersistentObject*> objects_;
};
