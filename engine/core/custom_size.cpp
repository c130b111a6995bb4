// Custom paper sizes.
#include "engine/core/custom_size.h"

// Keeps a paper size as a width and height together with the unit they are expressed in. The unit
// and the size form a pair: SetUnit converts the size along with the unit, while SetUnitAndSize
// replaces both as given. Scaling to dots and comparing sizes held in different units work on
// converted copies and leave the stored pair alone. In the stored form the base class's data comes
// first, then a version and the fields.
TRV_DEFINE_CLASS(GCustomMediaSize, GAttribute);

namespace {

// Hundredths of an inch of a fraction of inches; a zero denominator would divide by zero.
uint32_t hundredthsOf(uint32_t numerator, uint32_t denominator) {
  if (denominator == 0) return 0;
  // The product is formed in 64 bits so that a large numerator cannot wrap; the division
  // truncates: 17/2 gives 850, 1/3 gives 33.
  return static_cast<uint32_t>(static_cast<uint64_t>(numerator) * 100 / denominator);
}

uint32_t dotsOf(uint32_t tenThousandths, uint32_t resolution) {
  // 85000 at 600 dots per inch gives 5100.
  return static_cast<uint32_t>(static_cast<uint64_t>(tenThousandths) * resolution / 10000);
}

}  // namespace

GCustomMediaSize::GCustomMediaSize(int16_t id, const RWCString& name, int32_t unit, uint32_t width, uint32_t height,
                                   int32_t key)
    : GAttribute(key), id_(id), name_(name), unit_(unit), size_{width, height} {}

GCustomMediaSize::GCustomMediaSize(int16_t id, const RWCString& name, uint32_t denominatorX, uint32_t denominatorY,
                                   int32_t unit, uint32_t numeratorX, uint32_t numeratorY, int32_t key)
    : GAttribute(key),
      id_(id),
      name_(name),
      unit_(kMediaUnitHundredthInch),
      size_{hundredthsOf(numeratorX, denominatorX), hundredthsOf(numeratorY, denominatorY)} {
  // The initialisers hold hundredths of an inch, so unit_ must say so before this call converts to
  // the requested unit.
  SetUnit(unit);
}

void GCustomMediaSize::SetUnitAndSize(int32_t unit, uint32_t width, uint32_t height) {
  unit_ = unit;
  size_ = GUnitSize{width, height};
}

void GCustomMediaSize::SetUnitAndSize(int32_t unit, GUnitSize size) {
  unit_ = unit;
  size_ = size;
}

void GCustomMediaSize::SetUnit(int32_t unit) {
  // Must run before unit_ changes, since it converts from the old unit.
  size_ = ConvertMediaUnits(unit_, unit, size_);
  unit_ = unit;
}

GUnitSize GCustomMediaSize::GetSizeInUnit(int32_t unit) const { return ConvertMediaUnits(unit_, unit, size_); }

GUnitSize GCustomMediaSize::GetScaledSize(uint32_t resolutionX, uint32_t resolutionY) const {
  GUnitSize size = GetSizeInUnit(kMediaUnitTenThousandthInch);
  return GUnitSize{dotsOf(size.width, resolutionX), dotsOf(size.height, resolutionY)};
}

bool GCustomMediaSize::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GCustomMediaSize* size = static_cast<const GCustomMediaSize*>(other);
  if (size->id_ != id_ || size->name_ != name_) return false;
  if (size->unit_ == unit_) return size->size_ == size_;
  // Sizes in different units are equal when their micrometre values match; with one common unit
  // the stored numbers decide.
  return size->GetSizeInUnit(kMediaUnitMicrometre) == GetSizeInUnit(kMediaUnitMicrometre);
}

GStatus GCustomMediaSize::SendToHandler(GPeripheral*) { return 0; }

RWspace GCustomMediaSize::binaryStoreSize() const {
  // Version, id, name, unit, width and height, in step with SaveFields.
  return GAttribute::binaryStoreSize() + 4 + 2 + name_.binaryStoreSize() + 4 + 4 + 4;
}

template <class Stream>
void GCustomMediaSize::SaveFields(Stream& stream) const {
  stream << int32_t(1) << id_ << name_ << unit_ << size_.width << size_.height;
}

template <class Stream>
void GCustomMediaSize::RestoreFields(Stream& stream) {
  // When the version is not accepted, the fields keep their earlier values.
  if (!ReadVersion(stream, 1)) return;
  stream >> id_ >> name_ >> unit_ >> size_.width >> size_.height;
}

void GCustomMediaSize::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GCustomMediaSize::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GCustomMediaSize::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GCustomMediaSize::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
