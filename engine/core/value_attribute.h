// Settings that carry one number: a 16-bit value or flag, and a 32-bit value.
#pragma once

#include "engine/core/attribute.h"

constexpr RWClassID GValueAttributeId = 763;
constexpr RWClassID GValue32AttributeId = 789;

class GValueAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GValueAttribute);
  GValueAttribute() = default;
  GValueAttribute(int16_t value, int32_t key) : GAttribute(key), value_(value) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Derived classes are handled as plain values too.
  RWClassID GetAttributeType() const override { return GValueAttributeId; }
  // Hands the attribute to the handler's SetValueAttribute; the changed flag stays as it is.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int16_t GetValue() const { return value_; }
  void SetValue(int16_t value) { value_ = value; }
  // Stores 1 for any non-zero flag.
  void SetBool(int flag) { value_ = flag ? 1 : 0; }
  bool IsTrue() const { return value_ != 0; }
  bool IsFalse() const { return value_ == 0; }

 private:
  int16_t value_ = 0;
};

// A 32-bit value read by its owner; it never reaches a peripheral.
class GValue32Attribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GValue32Attribute);
  GValue32Attribute() = default;
  GValue32Attribute(int32_t value, int32_t key) : GAttribute(key), value_(value) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWClassID GetAttributeType() const override { return GValue32AttributeId; }
  // Answers 0 without calling the handler.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

 private:
  int32_t value_ = 0;
};

// The number a 16- or 32-bit value attribute holds; false for any other object or none.
bool NumberOfValueAttribute(const MPersistentObject* object, int32_t* value);
// The number stored under the key in a settings object; false when it is missing or not a value.
bool NumberSetting(const MPersistentObject* settings, int32_t key, int32_t* value);
int32_t NumberSettingOr(const MPersistentObject* settings, int32_t key, int32_t fallback);
