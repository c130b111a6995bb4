// Texts for choices: a display string (a string-resource id or a literal text, from the
// driver's own module or a named one), the attribute that holds one, and a selection string
// (a text with its selection index, the translated value of association lists).
#pragma once

#include "engine/core/attribute.h"
#include "os/kit/rwcstring.h"

constexpr RWClassID GDisplayStringId = 786;
constexpr RWClassID GDisplayStringAttributeId = 787;
constexpr RWClassID GSelectionStringId = 1008;

class GDisplayString : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GDisplayString);
  GDisplayString() = default;
  // Null texts are empty strings.
  GDisplayString(uint16_t stringId, const char* text, const char* module)
      : stringId_(stringId), text_(text), module_(module) {}
  GDisplayString(const GDisplayString& other) = default;
  GDisplayString& operator=(const GDisplayString& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // 0 means the text is shown rather than a string resource.
  uint16_t GetStringId() const { return stringId_; }
  void SetStringId(uint16_t stringId) { stringId_ = stringId; }
  const RWCString& GetText() const { return text_; }
  void SetText(const RWCString& text) { text_ = text; }
  // Empty for the driver's own user-interface module.
  const RWCString& GetResourceModule() const { return module_; }
  void SetResourceModule(const RWCString& module) { module_ = module; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint16_t stringId_ = 0;
  RWCString text_;
  RWCString module_;
};

// Holds a display string of its own (copies get their own too); display strings never reach
// a peripheral.
class GDisplayStringAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GDisplayStringAttribute);
  GDisplayStringAttribute();
  GDisplayStringAttribute(int32_t key, uint16_t stringId, const char* text, const char* module);
  GDisplayStringAttribute(uint16_t stringId, const char* text, const char* module);
  GDisplayStringAttribute(const GDisplayStringAttribute& other);
  GDisplayStringAttribute& operator=(const GDisplayStringAttribute& other);
  ~GDisplayStringAttribute() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Answers 0 without calling the handler.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  GDisplayString& GetDisplayString() { return *displayString_; }
  const GDisplayString& GetDisplayString() const { return *displayString_; }
  void SetDisplayString(const GDisplayString& displayString) { *displayString_ = displayString; }

 private:
  void Hold(GDisplayString* displayString);
  template <class Stream>
  void RestoreFields(Stream& stream);

  // The held object is stored as an object of its own, which the stream numbers: a restored
  // one is kept under a counted reference rather than copied and destroyed, so that a later
  // back-reference to its number in the same stream can never reach freed memory.
  GCountedHandle holder_;
  GDisplayString* displayString_ = nullptr;
};

class GSelectionString : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GSelectionString);
  GSelectionString() = default;
  GSelectionString(const char* text, int16_t index, int32_t key) : MPersistentObject(key), index_(index), text_(text) {}
  GSelectionString(const GSelectionString& other) = default;
  GSelectionString& operator=(const GSelectionString& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  const RWCString& GetText() const { return text_; }
  int16_t GetIndex() const { return index_; }

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);

  int16_t index_ = 0;
  RWCString text_;
};
