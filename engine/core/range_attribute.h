// A bounded 16-bit setting with a step, as spin controls and sliders show it.
#pragma once

#include "engine/core/attribute.h"

constexpr RWClassID GRangeAttributeId = 762;

class GRangeAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GRangeAttribute);
  // Minimum 0, maximum 0, step 1, value 0.
  GRangeAttribute() = default;
  // Raises the maximum to the minimum, brings the value within the bounds and turns a step
  // of 0 into 1.
  GRangeAttribute(int16_t minimum, int16_t maximum, int16_t step, int16_t value, int32_t key);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Derived classes are handled as ranges too.
  RWClassID GetAttributeType() const override { return GRangeAttributeId; }
  // Hands the attribute to the handler's SetRangeAttribute; the changed flag stays as it is.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int16_t GetMin() const { return minimum_; }
  int16_t GetMax() const { return maximum_; }
  int16_t GetStep() const { return step_; }
  int16_t GetValue() const { return value_; }
  // The bound setters keep minimum <= maximum but leave the value where it is until the next
  // SetValue, Increment or Decrement.
  void SetMin(int16_t v) { minimum_ = v > maximum_ ? maximum_ : v; }
  void SetMax(int16_t v) { maximum_ = v < minimum_ ? minimum_ : v; }
  // Any step is stored, 0 included.
  void SetStep(int16_t v) { step_ = v; }
  void SetValue(int16_t v) { value_ = Clamp(v); }
  // One step up or down (16-bit arithmetic), then brought within the bounds.
  void Increment() { value_ = Clamp(static_cast<int16_t>(value_ + step_)); }
  void Decrement() { value_ = Clamp(static_cast<int16_t>(value_ - step_)); }
  bool Contains(int16_t v) const { return minimum_ <= v && v <= maximum_; }

 private:
  int16_t Clamp(int16_t v) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int16_t minimum_ = 0;
  int16_t maximum_ = 0;
  int16_t step_ = 1;
  int16_t value_ = 0;
};
