// The colour-optimisation settings: two bytes for each kind of drawn object (0, 1, 2), read
// by the colour stage and the generators.
#pragma once

#include "engine/core/attribute.h"

constexpr RWClassID GTintwiseAttributeId = 792;

class GTintwiseAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GTintwiseAttribute);
  static constexpr int kKinds = 3;

  // All six bytes 0, for a restore to fill.
  GTintwiseAttribute() = default;
  // The default settings for the key.
  explicit GTintwiseAttribute(int32_t key);
  GTintwiseAttribute(int32_t key, uint8_t k0first, uint8_t k0second, uint8_t k1first, uint8_t k1second, uint8_t k2first,
                     uint8_t k2second);
  GTintwiseAttribute(const GTintwiseAttribute& other) = default;
  GTintwiseAttribute& operator=(const GTintwiseAttribute& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Answers 0 without calling the handler: the readers take the bytes with GetSetting.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // which 0 is the kind's first setting, 1 its second.  Both answer 0 and touch nothing for a
  // kind outside 0..2 or a which outside 0..1, else 1.
  int GetSetting(int kind, int which, uint8_t& out) const;
  int SetSetting(int kind, int which, uint8_t value);
  // The six bytes equal, the key not compared.
  bool SameSettings(const GTintwiseAttribute* other) const;
  void CopySettings(const GTintwiseAttribute* other);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  // First settings of kinds 0, 1, 2, then second settings of kinds 0, 1, 2.
  uint8_t settings_[2 * kKinds] = {};
};
