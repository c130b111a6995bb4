// Bounded settings.
#include "engine/core/range_attribute.h"

#include "engine/core/peripheral.h"

// Keeps a 16-bit value within bounds and stores it with its step. The constructor corrects its
// arguments and Clamp serves the later value changes, while restoring takes the stored fields
// unchecked. Both stream kinds share RestoreFields, which has to match the order saveGuts writes.
TRV_DEFINE_CLASS(GRangeAttribute, GAttribute);

GRangeAttribute::GRangeAttribute(int16_t minimum, int16_t maximum, int16_t step, int16_t value, int32_t key)
    : GAttribute(key), minimum_(minimum), maximum_(maximum), step_(step), value_(value) {
  // The maximum is settled before the value is tested against it: minimum 5, maximum 3, value 9
  // ends as 5, 5, 5.
  if (maximum_ < minimum_) maximum_ = minimum_;
  if (value < minimum_) value_ = minimum_;
  if (value > maximum_) value_ = maximum_;
  if (step_ == 0) step_ = 1;
}

// Increment wraps before it gets here: 32767 plus 1 arrives as -32768 and comes out as the
// minimum.
int16_t GRangeAttribute::Clamp(int16_t v) const {
  if (v < minimum_) v = minimum_;
  if (v > maximum_) v = maximum_;
  return v;
}

// 4 bytes of layout number and four 16-bit fields.
RWspace GRangeAttribute::binaryStoreSize() const { return GAttribute::binaryStoreSize() + 4 + 8; }

void GRangeAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1) << minimum_ << maximum_ << step_ << value_;
}

void GRangeAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1) << minimum_ << maximum_ << step_ << value_;
}

// The stored fields come back as they were written, without the constructor's corrections:
// a range saved after SetMax below its value restores the same.
template <class Stream>
void GRangeAttribute::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Read into locals first, so a failed read leaves the range's own fields untouched.
  int16_t minimum = 0, maximum = 0, step = 0, value = 0;
  stream >> minimum >> maximum >> step >> value;
  if (rwFailed(stream)) return;
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = step;
  value_ = value;
}

void GRangeAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GRangeAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GRangeAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GRangeAttribute* range = static_cast<const GRangeAttribute*>(other);
  return range->maximum_ == maximum_ && range->minimum_ == minimum_ && range->step_ == step_ && range->value_ == value_;
}

GStatus GRangeAttribute::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetRangeAttribute(this);
}
