// A keyed set of device-font lists: the printer configuration's device fonts
// (keys::printer::kDeviceFontLists, the key it is made with) and the
// lists of the printer's mass-storage devices that the device keeps in printer data.
#pragma once

#include "engine/core/composite.h"
#include "engine/core/device_font_list.h"

constexpr RWClassID GDeviceFontListCompositeId = 873;

class GDeviceFontListComposite : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GDeviceFontListComposite);
  GDeviceFontListComposite();
  // Shares the other's lists (each gains a reference); not a deep copy.
  GDeviceFontListComposite(const GDeviceFontListComposite& other) = default;
  GDeviceFontListComposite& operator=(const GDeviceFontListComposite& other);

  // Append and insert at the front; the composite takes the list (null is ignored).
  void AddList(GDeviceFontList* list);
  void PrependList(GDeviceFontList* list);
  // The list with the key, taken out (owned by the caller, a copy when another holder has it),
  // or null.
  GDeviceFontList* RemoveByKey(int32_t key);
  // Puts a deep copy of the given list in place of the list with the key; 1 when replaced.
  int ReplaceByKey(int32_t key, const GDeviceFontList& list);
  // The list with the key, or null; the composite keeps it.
  GDeviceFontList* FindByKey(int32_t key) const override;
  // Only its lists' own keys, not their subtrees: the tables ask it.
  KeyReach ReachForKeys(const GChildVector**) const override { return KeyReach::kOwn; }
  // The list at an index, or null past the end.
  GDeviceFontList* GetAt(uint32_t index) const;
  // The number of lists.
  uint32_t GetCount() const override;
  MPersistentIterator* CreateIterator() const override;
  // Releases every list.
  void Clear() override;
  // Appends a deep copy of every list of the other.
  void AddCopiesFrom(const GDeviceFontListComposite& other);
  // For each list of the other, in order: a deep copy replaces the list with the same key in
  // place, or, when there is none, goes in front; new lists thus end up before the earlier
  // ones, in the reverse of their order in the other.
  void Merge(const GDeviceFontListComposite& other);
  MPersistentObject* DeepCopy() const override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  int IndexOfKey(int32_t key) const;

  MPersistentComposite lists_;
};
