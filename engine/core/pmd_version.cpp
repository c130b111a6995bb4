// The printer-model data's version record.
#include "engine/core/pmd_version.h"

#include <algorithm>

// Holds two packed version words, a flag, two values and a string list, and carries them through
// streams and files. The stream and file overloads of saveGuts and restoreGuts run the base class
// first and then share one template each, so both forms have the same layout. The size sum, the
// save order and the restore order describe that one layout and have to change together.
TRV_DEFINE_CLASS(GPMDVersionInfo, MPersistentObject);

GPMDVersionInfo::GPMDVersionInfo() { strings_.reserve(64); }

GPMDVersionInfo::GPMDVersionInfo(uint32_t firstVersion, uint32_t secondVersion, int16_t flag, int32_t key)
    : MPersistentObject(key), firstVersion_(firstVersion), secondVersion_(secondVersion), flag_(flag) {
  strings_.reserve(64);
}

// Answers the number before the step: 0x00010002 gives 2 and becomes 0x00010003. At 0xFFFF the
// word stays as it is, so the minor never carries into the major.
uint16_t GPMDVersionInfo::NextMinor(uint32_t& word) {
  uint16_t minor = static_cast<uint16_t>(word & 0xFFFF);
  if (minor != 0xFFFF) word = (word & 0xFFFF0000u) | static_cast<uint32_t>(minor + 1);
  return minor;
}

// The shift clears the low half: 0x00010005 gives 1 and becomes 0x00020000. At major 0xFFFF
// nothing changes, the minor included.
uint16_t GPMDVersionInfo::NextMajor(uint32_t& word) {
  uint16_t major = static_cast<uint16_t>(word >> 16);
  if (major != 0xFFFF) word = static_cast<uint32_t>(major + 1) << 16;
  return major;
}

int32_t GPMDVersionInfo::IndexOfString(const RWCString& s) const {
  auto it = std::find(strings_.begin(), strings_.end(), s);
  return it == strings_.end() ? -1 : static_cast<int32_t>(it - strings_.begin());
}

uint32_t GPMDVersionInfo::OccurrencesOfString(const RWCString& s) const {
  return static_cast<uint32_t>(std::count(strings_.begin(), strings_.end(), s));
}

int GPMDVersionInfo::RemoveString(const RWCString& s) {
  auto it = std::find(strings_.begin(), strings_.end(), s);
  if (it == strings_.end()) return 0;
  strings_.erase(it);
  return 1;
}

uint32_t GPMDVersionInfo::RemoveAllStrings(const RWCString& s) {
  size_t before = strings_.size();
  strings_.erase(std::remove(strings_.begin(), strings_.end(), s), strings_.end());
  return static_cast<uint32_t>(before - strings_.size());
}

RWspace GPMDVersionInfo::binaryStoreSize() const {
  // After the base part come the layout number, two version words, the 2-byte flag, two values and
  // the string count: 26 bytes.
  RWspace size = MPersistentObject::binaryStoreSize() + 4 + 4 + 4 + 2 + 4 + 4 + 4;
  for (const RWCString& s : strings_) size += s.binaryStoreSize();
  return size;
}

template <class Stream>
void GPMDVersionInfo::SaveFields(Stream& stream) const {
  // The second version goes out before the first, and RestoreFields reads them in that order.
  stream << int32_t(1) << secondVersion_ << firstVersion_ << flag_ << firstValue_ << secondValue_
         << static_cast<uint32_t>(strings_.size());
  for (const RWCString& s : strings_) stream << s;
}

template <class Stream>
void GPMDVersionInfo::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  strings_.clear();
  uint32_t count = 0;
  stream >> secondVersion_ >> firstVersion_ >> flag_ >> firstValue_ >> secondValue_ >> count;
  // The count comes from the stream, so a failed read ends the loop early; strings read before it
  // stay in the list.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    RWCString s;
    stream >> s;
    if (!rwFailed(stream)) strings_.push_back(s);
  }
}

void GPMDVersionInfo::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GPMDVersionInfo::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GPMDVersionInfo::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GPMDVersionInfo::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GPMDVersionInfo::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check comes before the cast below, which relies on it.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GPMDVersionInfo* info = static_cast<const GPMDVersionInfo*>(other);
  return info->firstVersion_ == firstVersion_ && info->secondVersion_ == secondVersion_ && info->flag_ == flag_ &&
         info->firstValue_ == firstValue_ && info->secondValue_ == secondValue_ && info->strings_ == strings_;
}
