// A setting that carries a narrow text.
#pragma once

#include "engine/core/attribute.h"
#include "os/kit/rwcstring.h"

constexpr RWClassID GStringAttributeId = 776;

class GStringAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GStringAttribute);
  GStringAttribute() = default;
  // A null text is the empty string.
  GStringAttribute(const char* text, int32_t key) : GAttribute(key), value_(text) {}
  GStringAttribute(const RWCString& text, int32_t key) : GAttribute(key), value_(text) {}
  GStringAttribute(const GStringAttribute& other) = default;
  GStringAttribute& operator=(const GStringAttribute& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Hands the attribute to the handler's SetStringAttribute; the changed flag stays as it is.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  const RWCString& GetValue() const { return value_; }
  void SetValue(const RWCString& text) { value_ = text; }
  void SetValue(const char* text) { value_ = RWCString(text); }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);

  RWCString value_;
};
