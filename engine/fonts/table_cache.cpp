// The table cache: puts, look-ups, taking entries over, equality and persistence.
#include "engine/fonts/table_cache.h"

#include "engine/core/byte_io.h"

#include <cstring>
#include <new>
#include <vector>

// Keeps a fixed array of table slots that Put, TakeFrom or a restore fills and that own their
// bytes. In each slot data and size are set or cleared together, and data is null whenever size is
// 0. A slot not present means the table is not known here, which must stay distinct from a present
// slot of size 0.
TRV_DEFINE_CLASS(GTTTableCache, MPersistentObject);

// Each cache frees its own bytes, so the copy gets new blocks rather than shared pointers.
GTTTableCache::GTTTableCache(const GTTTableCache& other) : MPersistentObject(other), count_(other.count_) {
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    const Entry& from = other.entries_[i];
    Entry& to = entries_[i];
    to.present = from.present;
    if (!from.data || from.size == 0) continue;
    to.data = new (std::nothrow) uint8_t[from.size];
    // Without memory the entry is left out rather than recorded as an absent table.
    if (!to.data) {
      to.present = 0;
      continue;
    }
    std::memcpy(to.data, from.data, from.size);
    to.size = from.size;
  }
}

GTTTableCache::~GTTTableCache() { Clear(); }

void GTTTableCache::Clear() {
  for (Entry& entry : entries_) {
    delete[] entry.data;
    // Resetting the slot drops the freed pointer, so a later Clear or the destructor does not
    // delete it again.
    entry = Entry();
  }
}

void GTTTableCache::Put(uint32_t index, GByteBuffer* buffer) {
  if (index >= kEntryCount) {
    delete buffer;
    return;
  }
  Entry& entry = entries_[index];
  delete[] entry.data;
  entry.size = buffer ? buffer->GetSize() : 0;
  // The bytes must be detached before the buffer is deleted below. A null or empty buffer ends up
  // as a present entry of size 0.
  entry.data = entry.size ? buffer->Detach() : nullptr;
  if (!entry.data) entry.size = 0;
  entry.present = 1;
  delete buffer;
  ++count_;
}

GByteBuffer* GTTTableCache::Get(uint32_t index) const {
  if (!IsPresent(index)) return nullptr;
  const Entry& entry = entries_[index];
  // Null can therefore also mean that no memory was left, not just that the entry is not present.
  if (entry.size == 0) return new (std::nothrow) GByteBuffer(nullptr, 0, 1);
  return new (std::nothrow) GByteBuffer(entry.data, entry.size, 0);
}

void GTTTableCache::TakeFrom(GTTTableCache& other) {
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    Entry& from = other.entries_[i];
    // Entries recorded as absent tables count as present on both sides: they are moved like
    // others, and one here is not replaced.
    if (from.present != 1 || entries_[i].present == 1) continue;
    delete[] entries_[i].data;
    entries_[i] = from;
    // Emptying the source slot leaves one owner; otherwise both destructors would delete the same
    // bytes.
    from = Entry();
  }
}

bool GTTTableCache::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class is compared before the cast below relies on it. The put count takes no part in the
  // comparison.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GTTTableCache& cache = *static_cast<const GTTTableCache*>(other);
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    const Entry& a = entries_[i];
    const Entry& b = cache.entries_[i];
    if (a.present != b.present || a.size != b.size) return false;
    if (a.size && std::memcmp(a.data, b.data, a.size) != 0) return false;
  }
  return true;
}

RWspace GTTTableCache::binaryStoreSize() const {
  // The 9 bytes are the version (4), the number of slots (1) and the put count (4). Each slot adds
  // 4 for its flag, and a present one 4 more for its size plus its bytes: 108 for a table of 100
  // bytes. Keep this in step with SaveFields.
  RWspace size = MPersistentObject::binaryStoreSize() + 9;
  for (const Entry& entry : entries_) size += 4 + (entry.present == 1 ? 4 + entry.size : 0);
  return size;
}

template <class Stream>
void GTTTableCache::SaveFields(Stream& stream) const {
  stream << kVersion << static_cast<uint8_t>(kEntryCount) << count_;
  for (const Entry& entry : entries_) {
    stream << int32_t(entry.present == 1 ? 1 : 0);
    if (entry.present != 1) continue;
    stream << entry.size;
    WriteByteRun(stream, entry.data, entry.size);
  }
}

template <class Stream>
void GTTTableCache::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  uint8_t stored = 0;
  uint32_t count = 0;
  stream >> stored >> count;
  // Until here the entries are untouched, so a failure in the version or the counts leaves the
  // cache as it was.
  if (rwFailed(stream)) return;
  // More entries than the table holds: refused before anything is read into it.
  if (stored > kEntryCount) {
    rwMarkFailed(stream);
    return;
  }
  Clear();
  count_ = count;
  // A stream with fewer entries than kEntryCount is accepted; the remaining slots stay empty after
  // Clear. A failure midway keeps the entries read so far.
  for (uint32_t i = 0; i < stored && !rwFailed(stream); ++i) {
    int32_t present = 0;
    stream >> present;
    if (present != 1 || rwFailed(stream)) continue;
    uint32_t size = 0;
    stream >> size;
    uint8_t* data = nullptr;
    // A damaged size fails at the stream's end.
    if (rwFailed(stream) || !ReadOwnedByteRun(stream, size, data)) return;
    Entry& entry = entries_[i];
    entry.present = 1;
    if (size == 0) continue;
    if (!data) {
      // The read succeeded but gave no bytes. Left present with size 0, the entry would claim that
      // the font lacks the table.
      entry.present = 0;
      continue;
    }
    entry.data = data;
    entry.size = size;
  }
}

void GTTTableCache::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GTTTableCache::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GTTTableCache::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GTTTableCache::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
