// The keyed object cache: ordered pairs, release by the callback's leave, and the stored form
// of a count followed by key and object pairs.
#include "engine/fonts/keyed_cache.h"

int GKeyedCache::Insert(uint32_t key, MPersistentObject* object) {
  return objects_.emplace(key, object).second ? 1 : 0;
}

MPersistentObject* GKeyedCache::Find(uint32_t key) const {
  auto found = objects_.find(key);
  return found == objects_.end() ? nullptr : found->second;
}

MPersistentObject* GKeyedCache::Remove(uint32_t key) {
  auto found = objects_.find(key);
  if (found == objects_.end()) return nullptr;
  MPersistentObject* object = found->second;
  objects_.erase(found);
  return object;
}

std::vector<uint32_t> GKeyedCache::GetKeys() const {
  std::vector<uint32_t> keys;
  keys.reserve(objects_.size());
  for (const auto& pair : objects_) keys.push_back(pair.first);
  return keys;
}

std::vector<MPersistentObject*> GKeyedCache::RemoveAll() {
  std::vector<MPersistentObject*> objects;
  objects.reserve(objects_.size());
  for (const auto& pair : objects_) objects.push_back(pair.second);
  objects_.clear();
  return objects;
}

void GKeyedCache::ReleaseAll() {
  if (!callback_) return;
  // The callback is asked about every pair before any goes, so its answers see the cache whole.
  std::vector<uint32_t> released;
  for (const auto& pair : objects_) {
    if (callback_(nullptr, pair.second, kRelease) == 1) released.push_back(pair.first);
  }
  for (uint32_t key : released) delete Remove(key);
}

namespace {

void WriteObject(RWvostream& stream, MPersistentObject* object, GKeyedCache::ObjectWriter, void*) {
  rwSaveObject(stream, object);
}

void WriteObject(RWFile& file, MPersistentObject* object, GKeyedCache::ObjectWriter writer, void* userData) {
  if (writer) {
    writer(file, object, userData);
  } else {
    rwSaveObject(file, object);
  }
}

}  // namespace

template <class Stream>
int GKeyedCache::SaveTo(Stream& stream, SaveFilter filter, void* userData, ObjectWriter writer) {
  uint32_t count = 0;
  for (const auto& pair : objects_) {
    if (!filter || filter(pair.second, kCount, userData) == 1) ++count;
  }
  if (!rwFailed(stream)) stream << count;
  if (count == 0) return rwFailed(stream) ? 0 : 1;
  for (const auto& pair : objects_) {
    if (rwFailed(stream)) break;
    if (filter && filter(pair.second, kRelease, userData) != 1) continue;
    stream << pair.first;
    WriteObject(stream, pair.second, writer, userData);
    // The filter's answer to "written" carries nothing.
    if (filter) (void)filter(pair.second, kWritten, userData);
  }
  return rwFailed(stream) ? 0 : 1;
}

int GKeyedCache::Save(RWvostream& stream, SaveFilter filter, void* userData) {
  return SaveTo(stream, filter, userData, nullptr);
}

int GKeyedCache::Save(RWFile& file, SaveFilter filter, void* userData, ObjectWriter writer) {
  return SaveTo(file, filter, userData, writer);
}

void GKeyedCache::Merge(uint32_t key, MPersistentObject* restored) {
  auto found = objects_.find(key);
  if (found == objects_.end()) {
    objects_.emplace(key, restored);
    // The callback's answer to "inserted" carries nothing.
    if (callback_) (void)callback_(restored, restored, kInserted);
    return;
  }
  MPersistentObject* existing = found->second;
  if (!callback_ || callback_(restored, existing, kRestoredBeside) == 1) {
    found->second = restored;
    delete existing;
    return;
  }
  delete restored;
}

template <class Stream>
int GKeyedCache::RestoreFrom(Stream& stream) {
  uint32_t count = 0;
  stream >> count;
  // The count is outside input: each entry is read before it is believed, so a count larger
  // than the data ends at the first short read.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    uint32_t key = 0;
    stream >> key;
    if (rwFailed(stream)) break;
    bool created = false;
    RWCollectable* object = rwRestoreObject(stream, created);
    MPersistentObject* restored = created ? dynamic_cast<MPersistentObject*>(object) : nullptr;
    if (!restored || !restored->IsKindOf(kind_)) {
      // Nil, a back-reference (which would make a second owner) or an object of another kind.
      if (created) delete object;
      rwMarkFailed(stream);
      break;
    }
    Merge(key, restored);
  }
  return rwFailed(stream) ? 0 : 1;
}

int GKeyedCache::Restore(RWvistream& stream) { return RestoreFrom(stream); }

int GKeyedCache::Restore(RWFile& file) { return RestoreFrom(file); }
