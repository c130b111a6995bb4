// The fill rule of filled paths.
#pragma once

#include "engine/core/attribute.h"

// Defines a graphic attribute that carries a single integer, the fill rule, alongside the key kept
// by its base class.
constexpr RWClassID GFillModeId = 102;

// Fill modes.
constexpr int32_t kFillAlternate = 0;  // even-odd
constexpr int32_t kFillWinding = 1;    // non-zero
// The value of a default-constructed attribute, distinct from both real rules so that an unset
// mode can be told apart.
constexpr int32_t kFillNotGiven = 2;

class GFillMode : public GGraphicAttribute {
 public:
  TRV_DECLARE_CLASS(GFillMode);
  GFillMode() = default;
  // The mode is stored as passed, without a range check.
  GFillMode(int32_t mode, int32_t key) : GGraphicAttribute(key), mode_(mode) {}
  GFillMode(const GFillMode& other) = default;
  GFillMode& operator=(const GFillMode& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The modes; keys are not compared.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Hands itself to the handler's SetFillMode.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  int32_t GetMode() const { return mode_; }

 private:
  // One body serves both RWvostream and RWFile. The templates are defined in the source file, next
  // to the saveGuts and restoreGuts overloads that call them.
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t mode_ = kFillNotGiven;
};
