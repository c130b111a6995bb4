// Number settings.
#include "engine/core/value_attribute.h"

#include "engine/core/peripheral.h"

// Stores, restores and compares settings that hold one number, 16 or 32 bits wide, and reads such
// numbers out of a settings object by key. A stored attribute is the base's part, then a version
// of 1, then the value, and restoring follows the same order. NumberSettingOr builds on
// NumberSetting, which finds the member and leaves NumberOfValueAttribute to accept either width.
TRV_DEFINE_CLASS(GValueAttribute, GAttribute);
TRV_DEFINE_CLASS(GValue32Attribute, GAttribute);

namespace {

// Reads one value of a class level whose version is 1; a short stream leaves it unchanged.
template <class T, class Stream>
void restoreValue(Stream& stream, T& value) {
  if (!ReadVersion(stream, 1)) return;
  // The value is read into a local first, so a failed extraction cannot spoil the number the
  // attribute already holds.
  T read = 0;
  stream >> read;
  if (!rwFailed(stream)) value = read;
}

}  // namespace

// Counts 4 for the version and 2 for the 16-bit value after the base's part; keep it in step with
// saveGuts.
RWspace GValueAttribute::binaryStoreSize() const { return GAttribute::binaryStoreSize() + 4 + 2; }

void GValueAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1) << value_;
}

void GValueAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1) << value_;
}

void GValueAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  restoreValue(stream, value_);
}

void GValueAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  restoreValue(file, value_);
}

bool GValueAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check comes first because it makes the cast below valid; equal numbers under
  // different keys are not equal settings.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  return static_cast<const GValueAttribute*>(other)->value_ == value_;
}

GStatus GValueAttribute::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetValueAttribute(this);
}

RWspace GValue32Attribute::binaryStoreSize() const { return GAttribute::binaryStoreSize() + 4 + 4; }

void GValue32Attribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1) << value_;
}

void GValue32Attribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1) << value_;
}

void GValue32Attribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  restoreValue(stream, value_);
}

void GValue32Attribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  restoreValue(file, value_);
}

bool GValue32Attribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  return static_cast<const GValue32Attribute*>(other)->value_ == value_;
}

GStatus GValue32Attribute::SendToHandler(GPeripheral*) { return kStatusOk; }

// The result is written only on a match. A 16-bit value widens with its sign, so -1 stays -1.
bool NumberOfValueAttribute(const MPersistentObject* object, int32_t* value) {
  if (const GValueAttribute* small = DynCast<GValueAttribute>(object)) {
    *value = small->GetValue();
    return true;
  }
  if (const GValue32Attribute* large = DynCast<GValue32Attribute>(object)) {
    *value = large->GetValue();
    return true;
  }
  return false;
}

bool NumberSetting(const MPersistentObject* settings, int32_t key, int32_t* value) {
  return settings && NumberOfValueAttribute(settings->FindByKey(key), value);
}

// A stored 0 is an answer, not a gap: with fallback 5 it gives 0, while a missing key, a null
// settings object or a member of another class gives 5.
int32_t NumberSettingOr(const MPersistentObject* settings, int32_t key, int32_t fallback) {
  int32_t value = fallback;
  return NumberSetting(settings, key, &value) ? value : fallback;
}
