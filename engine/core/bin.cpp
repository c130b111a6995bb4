// Output bins.
#include "engine/core/bin.h"

// Builds, compares and persists bin records. Both saveGuts and both restoreGuts let GAttribute
// handle its part of the stream first, then pass to one shared template, so the
// RWvostream/RWvistream and RWFile forms keep the same layout. That layout starts with a version
// number, which decides on restore whether a display string follows the fields.
TRV_DEFINE_CLASS(GBin, GAttribute);

GBin::GBin(const RWCString& name, int16_t binId, int32_t key) : GAttribute(key), name_(name), binId_(binId) {}

GBin::GBin(const RWCString& name, int16_t binId, int32_t firstAuxValue, int32_t secondAuxValue, int32_t capacity,
           int32_t level, int32_t outputFace, int32_t lastAuxValue, int32_t key)
    : GAttribute(key),
      name_(name),
      binId_(binId),
      firstAuxValue_(firstAuxValue),
      secondAuxValue_(secondAuxValue),
      capacity_(capacity),
      level_(level),
      outputFace_(outputFace),
      lastAuxValue_(lastAuxValue) {}

GBin::GBin(uint16_t displayId, const RWCString& name, int16_t binId, int32_t firstAuxValue, int32_t secondAuxValue,
           int32_t capacity, int32_t level, int32_t outputFace, int32_t lastAuxValue, const char* text,
           const char* module, int32_t key)
    : GBin(name, binId, firstAuxValue, secondAuxValue, capacity, level, outputFace, lastAuxValue, key) {
  // Assigned in the body because a delegating constructor can't initialize members itself.
  displayString_ = GDisplayString(displayId, text, module);
}

// The level is worked out against the current capacity_, so set the capacity first; SetCapacity
// doesn't recompute a level already stored.
int GBin::SetLevel(int32_t value, int asPercentage) {
  return ComputeSheetLevel(capacity_, value, asPercentage, level_) ? 1 : 0;
}

bool GBin::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The isA check must come before the cast below, which is valid only for another GBin.
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GBin* bin = static_cast<const GBin*>(other);
  return bin->name_ == name_ && bin->binId_ == binId_ && bin->firstAuxValue_ == firstAuxValue_ &&
         bin->secondAuxValue_ == secondAuxValue_ && bin->capacity_ == capacity_ && bin->level_ == level_ &&
         bin->outputFace_ == outputFace_ && bin->lastAuxValue_ == lastAuxValue_ &&
         bin->displayString_.IsEqualTo(&displayString_);
}

GStatus GBin::SendToHandler(GPeripheral*) { return kStatusNotHandled; }

RWspace GBin::binaryStoreSize() const {
  // Mirrors SaveFields: 4 bytes of version, the name, 2 for binId_, six int32_t fields and the
  // display string. The fixed part is 4 + 2 + 24 = 30 bytes; change both together.
  return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 2 + 6 * 4 + rwStoreSize(&displayString_);
}

template <class Stream>
void GBin::SaveFields(Stream& stream) const {
  stream << int32_t(2) << name_ << binId_ << firstAuxValue_ << secondAuxValue_ << capacity_ << level_ << outputFace_
         << lastAuxValue_;
  rwSaveObject(stream, &displayString_);
}

template <class Stream>
void GBin::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  // Any other version leaves the fields as they were.
  if (version != 1 && version != 2) return;
  stream >> name_ >> binId_ >> firstAuxValue_ >> secondAuxValue_ >> capacity_ >> level_ >> outputFace_ >> lastAuxValue_;
  // Version 1 data ends at lastAuxValue_, so displayString_ keeps its earlier value.
  if (version == 2) rwRestoreInto(stream, displayString_);
}

void GBin::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GBin::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GBin::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GBin::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
