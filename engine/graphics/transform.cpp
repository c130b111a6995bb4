// Transform attribute.
#include "engine/graphics/transform.h"

#include "engine/core/peripheral.h"

// Combines two page transforms into one, compares them, hands them to a peripheral and stores them
// as versioned records. Compose works on each axis through offsetOf and leaves its operands alone.
// Both stream kinds, RWvostream or RWvistream and RWFile, share the SaveFields and RestoreFields
// templates, which run after the base class has handled its own part, so the layout is written
// down once per direction.
TRV_DEFINE_CLASS(GTransformAttribute, GAttribute);

namespace {

int16_t offsetOf(int16_t firstOffset, GReal firstScale, int16_t secondOffset) {
  int32_t scaled = (firstScale * GReal(secondOffset)).ToLong();
  // Unsigned, so that a saturated product wraps like the 16-bit sum instead of overflowing.
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint32_t>(firstOffset) + static_cast<uint32_t>(scaled)));
}

}  // namespace

// Everything is computed into locals before the assignment, so result may be the same object as
// first or second. With first at offset 100 and scale 0.5 and second at offset 31, the offset is
// 100 + 15 = 115. Rotations are not reduced to a full turn: 270 and 180 give 450.
void GTransformAttribute::Compose(GTransformAttribute& result, const GTransformAttribute& first,
                                  const GTransformAttribute& second) {
  GPoint16 offset;
  offset.x = offsetOf(first.offset_.x, first.scale_.GetX(), second.offset_.x);
  offset.y = offsetOf(first.offset_.y, first.scale_.GetY(), second.offset_.y);
  GRealPoint scale(first.scale_.GetX() * second.scale_.GetX(), first.scale_.GetY() * second.scale_.GetY());
  int16_t rotation = static_cast<int16_t>(static_cast<uint16_t>(first.rotation_ + second.rotation_));
  result = GTransformAttribute(rotation, offset, scale);
}

bool GTransformAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class must match before the cast below is valid.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GTransformAttribute* transform = static_cast<const GTransformAttribute*>(other);
  return transform->rotation_ == rotation_ && transform->scale_.GetX().ToFloat() == scale_.GetX().ToFloat() &&
         transform->scale_.GetY().ToFloat() == scale_.GetY().ToFloat() && transform->offset_.x == offset_.x &&
         transform->offset_.y == offset_.y;
}

GStatus GTransformAttribute::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetTransform(this);
}

// 4 bytes of version, 2 of rotation, 4 of offset and 8 for the two scales; it must change along
// with SaveFields.
RWspace GTransformAttribute::binaryStoreSize() const { return GAttribute::binaryStoreSize() + 18; }

template <class Stream>
void GTransformAttribute::SaveFields(Stream& stream) const {
  stream << int32_t(1) << rotation_ << offset_.x << offset_.y << scale_.GetX() << scale_.GetY();
}

// Reads in the order SaveFields writes. The values go through locals, so a refused version or a
// failed read leaves the transform's own fields as they were.
template <class Stream>
void GTransformAttribute::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int16_t rotation = 0;
  GPoint16 offset;
  GReal scaleX;
  GReal scaleY;
  stream >> rotation >> offset.x >> offset.y >> scaleX >> scaleY;
  if (rwFailed(stream)) return;
  rotation_ = rotation;
  offset_ = offset;
  scale_ = GRealPoint(scaleX, scaleY);
}

void GTransformAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GTransformAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GTransformAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GTransformAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
