// An enumerated setting: an attribute composite whose children are the possible choices, all
// of one class and no two equal, and which remembers the current choice.
#pragma once

#include "engine/core/attribute_composite.h"

constexpr RWClassID GEnumAttributeId = 764;

class GEnumAttribute : public GAttributeComposite {
 public:
  TRV_DECLARE_CLASS(GEnumAttribute);
  GEnumAttribute() = default;
  explicit GEnumAttribute(int32_t key) : GAttributeComposite(key) {}
  // Shares the choices; the same current choice and choice class.
  GEnumAttribute(const GEnumAttribute& other) = default;
  GEnumAttribute& operator=(const GEnumAttribute& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same class, key and choices in order, and equal current choices (or both none) with the
  // same choice class.
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Destroys a choice of another class than the first one's, or one equal to a held choice
  // (callers must not use it afterwards).  The first choice added becomes current.
  void AddChild(MPersistentObject* choice) override;
  // Removing the current choice makes the first remaining choice current (none when none
  // remains).
  MPersistentObject* RemoveDescendant(MPersistentObject* choice) override;
  MPersistentObject* RemoveDescendantByKey(int32_t key) override;
  MPersistentObject* RemoveDescendantByClassId(RWClassID id) override;
  // Replacing the current choice makes its replacement current.
  int ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) override;
  int ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) override;
  int ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) override;
  int ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) override;
  void Clear() override;
  // Every enumeration, derived ones included, is handled as one.
  RWClassID GetAttributeType() const override { return GEnumAttributeId; }
  // An enumeration takes over nothing: its choices come from the printer model.
  int AssignFrom(GAttribute* other) override;
  // Hands the enumeration to the handler's SetEnumAttribute, then clears its changed flag
  // whatever the handler answered.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  MPersistentObject* GetCurrent() const { return current_; }
  // Makes the choice equal to the object current and answers it; null (current unchanged)
  // when no choice is equal.
  MPersistentObject* SetCurrent(const MPersistentObject* object);
  // One choice forward or back in child order; nothing at the ends.
  void SelectNext();
  void SelectPrevious();
  // The class of every choice; 0 while there is none.
  RWClassID GetChoiceClass() const { return choiceClass_; }

 private:
  // The direct child equal (IsEqualTo) to the object, or null.
  MPersistentObject* FindEqualChoice(const MPersistentObject* object) const;
  uint32_t CurrentIndex() const;
  // After the children changed: when the current choice is no longer one of them, the child
  // at the index it had (its replacement) or else the first child becomes current.
  void KeepCurrentSound(uint32_t formerIndex);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  MPersistentObject* current_ = nullptr;  // one of the children, held through them
  RWClassID choiceClass_ = 0;
};
