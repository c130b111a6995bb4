// How a page filter has moved, scaled and turned a page's drawing.  Filters that impose or scale
// pages compose their own transform with the one a command carries.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/class_ids.h"
#include "engine/core/real.h"
#include "engine/graphics/rect.h"

// Not a graphic attribute: it derives from the attribute base directly.
class GTransformAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GTransformAttribute);
  // The identity: rotation 0, offset (0, 0), scale (1, 1).
  GTransformAttribute() = default;
  GTransformAttribute(int16_t rotation, GPoint16 offset, GRealPoint scale)
      : rotation_(rotation), offset_(offset), scale_(scale) {}
  GTransformAttribute(const GTransformAttribute& other) = default;
  GTransformAttribute& operator=(const GTransformAttribute& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same class, keys, rotations, offsets and the two scales as floats.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Hands itself to the handler's SetTransform.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  void SetScale(GRealPoint scale) { scale_ = scale; }
  void SetOffset(GPoint16 offset) { offset_ = offset; }
  // Degrees.
  void SetRotation(int16_t rotation) { rotation_ = rotation; }
  GRealPoint GetScale() const { return scale_; }
  GPoint16 GetOffset() const { return offset_; }
  int16_t GetRotation() const { return rotation_; }

  // Makes result the transform that applies second and then first: a point p goes to
  // first.scale x (second.scale x p + second.offset) + first.offset.  The scaled offset is
  // truncated toward zero, sums wrap to 16 bits, and rotations are added.  The result has key 0
  // and counts as changed.
  static void Compose(GTransformAttribute& result, const GTransformAttribute& first, const GTransformAttribute& second);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int16_t rotation_ = 0;
  GPoint16 offset_;
  GRealPoint scale_{1, 1};
};
