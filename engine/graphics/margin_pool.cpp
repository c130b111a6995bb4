// The margin pool: persistence and set access.
#include "engine/graphics/margin_pool.h"

#include <algorithm>

TRV_DEFINE_CLASS(GMarginPool, MPersistentObject);

int32_t GMarginPool::AddMarginSet(const int32_t* set) {
  if (!set) return -1;
  std::array<int32_t, kMarginSetValues> values;
  std::copy(set, set + kMarginSetValues, values.begin());
  sets_.push_back(values);
  return static_cast<int32_t>(sets_.size() - 1);
}

const int32_t* GMarginPool::GetMarginSet(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= sets_.size()) return nullptr;
  return sets_[static_cast<size_t>(index)].data();
}

RWspace GMarginPool::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 8 + 64 * static_cast<RWspace>(sets_.size());
}

template <class Stream>
void GMarginPool::SaveFields(Stream& stream) const {
  stream << int32_t(1) << static_cast<int32_t>(sets_.size());
  for (const auto& set : sets_) {
    for (int32_t value : set) stream << value;
  }
}

// The count comes from the file: sets are read one by one, so a count larger than the data
// ends at the stream's end instead of reserving memory for sets that are not there.  A cut
// set fails the stream and leaves the pool empty.
template <class Stream>
void GMarginPool::RestoreFields(Stream& stream) {
  sets_.clear();
  if (!ReadVersion(stream, 1)) return;
  int32_t count = 0;
  stream >> count;
  if (rwFailed(stream)) return;
  if (count < 0) {
    rwMarkFailed(stream);
    return;
  }
  std::vector<std::array<int32_t, kMarginSetValues>> sets;
  for (int32_t index = 0; index < count; ++index) {
    std::array<int32_t, kMarginSetValues> set{};
    for (int32_t& value : set) stream >> value;
    if (rwFailed(stream)) return;
    sets.push_back(set);
  }
  sets_.swap(sets);
}

void GMarginPool::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GMarginPool::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GMarginPool::restoreGuts(RWvistream& stream) {
  sets_.clear();
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GMarginPool::restoreGuts(RWFile& file) {
  sets_.clear();
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
