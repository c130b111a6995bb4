// The paint pens and brushes draw with: a persistent object (not an attribute) that hands
// itself to a generator as the pen's or the brush's paint.
#pragma once

#include "engine/core/persistent.h"
#include "engine/core/status.h"
#include "engine/graphics/paint_receiver.h"

constexpr RWClassID GPaintId = 151;

class GPaint : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GPaint);
  GPaint() = default;
  explicit GPaint(int32_t key) : MPersistentObject(key) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Calls the generator's setter for this paint's kind and answers its status unchanged.
  [[nodiscard]] virtual GStatus SendAsPenPaint(GPaintReceiver* generator) = 0;
  [[nodiscard]] virtual GStatus SendAsBrushPaint(GPaintReceiver* generator) = 0;
};
