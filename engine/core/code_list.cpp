// Code lists of the printer model.
#include "engine/core/code_list.h"

// Stores, compares and looks up a short list of 16-bit codes with its selector and auxiliary
// value. The stream and file overloads share one pair of templates, so both forms have the same
// layout after the attribute's own part. SaveFields, RestoreFields and binaryStoreSize must
// therefore change together.
TRV_DEFINE_CLASS(GOptMediaComposite, GCodeListAttribute);
TRV_DEFINE_CLASS(GBookletComposite, GCodeListAttribute);

int16_t GCodeListAttribute::GetEntry(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return -1;
  return entries_[static_cast<size_t>(index)];
}

uint32_t GCodeListAttribute::GetCount() const {
  // With 70000 codes the answer is 65535; the codes beyond that can still be read through
  // GetEntry.
  return entries_.size() > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(entries_.size());
}

bool GCodeListAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check comes first because the cast below relies on it.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GCodeListAttribute* list = static_cast<const GCodeListAttribute*>(other);
  return list->selector_ == selector_ && list->entries_ == entries_;
}

GStatus GCodeListAttribute::SendToHandler(GPeripheral*) { return kStatusNotHandled; }

RWspace GCodeListAttribute::binaryStoreSize() const {
  // Version 4 bytes, selector 2, auxiliary value 2, count 4, then 2 for each code: three codes add
  // 18 bytes to the attribute's part.
  return GAttribute::binaryStoreSize() + 4 + 2 + 2 + 4 + 2 * static_cast<RWspace>(entries_.size());
}

template <class Stream>
void GCodeListAttribute::SaveFields(Stream& stream) const {
  stream << kVersion << selector_ << auxiliary_ << static_cast<uint32_t>(entries_.size());
  for (int16_t code : entries_) stream << code;
}

// Unlike the other classes a later version still carries the selector and auxiliary value.
template <class Stream>
void GCodeListAttribute::RestoreFields(Stream& stream) {
  int32_t version = 0;
  int16_t selector = 0;
  int16_t auxiliary = 0;
  stream >> version >> selector >> auxiliary;
  // Nothing has been assigned yet, so a failed read here leaves all the fields as they were.
  if (rwFailed(stream)) return;
  selector_ = selector;
  auxiliary_ = auxiliary;
  if (version > kVersion) return;
  // Cleared before the count is read: a stream that fails from here on leaves only the codes that
  // arrived, not the old ones.
  entries_.clear();
  uint32_t count = 0;
  stream >> count;
  // The count comes from outside: the list grows only as codes really arrive.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    int16_t code = 0;
    stream >> code;
    if (!rwFailed(stream)) entries_.push_back(code);
  }
}

void GCodeListAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GCodeListAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GCodeListAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GCodeListAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
