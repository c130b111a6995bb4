// Attribute bases: every setting and every graphics-state value is an attribute with a
// changed flag that can take over another's value and hand itself to a handler.
#pragma once

#include "engine/core/persistent.h"
#include "engine/core/status.h"

class GPeripheral;

constexpr RWClassID GAttributeId = 753;
constexpr RWClassID GGraphicAttributeId = 754;

class GAttribute : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GAttribute);
  GAttribute() = default;
  explicit GAttribute(int32_t key) : MPersistentObject(key) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Takes over the other's key, serial and changed flag when they differ (IsNotEqualTo);
  // answers non-zero when it did.
  virtual int AssignFrom(GAttribute* other);
  // Calls the handler's operation for the attribute's type and answers its status.
  [[nodiscard]] virtual GStatus SendToHandler(GPeripheral* handler) = 0;

  int32_t IsChanged() const { return changed_; }
  void SetChanged(int32_t changed) { changed_ = changed; }

 private:
  int32_t changed_ = 1;  // a new attribute counts as changed
};

class GGraphicAttribute : public GAttribute {
 public:
  TRV_DECLARE_ABSTRACT(GGraphicAttribute);
  GGraphicAttribute() = default;
  explicit GGraphicAttribute(int32_t key) : GAttribute(key) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
};
