// A stage made of stages: each command passes through the children in order, the answer of
// one being the input of the next.  The children that take part in a document are chosen at
// its start.
#pragma once

#include "engine/core/composite.h"
#include "engine/core/peripheral.h"

constexpr RWClassID GPeripheralCompositeId = 770;

class GPeripheralComposite : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GPeripheralComposite);
  GPeripheralComposite() : GPeripheralComposite(0) {}
  explicit GPeripheralComposite(int32_t key);
  // The given default state and configuration are the composite's own contribution.
  GPeripheralComposite(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key,
                       int32_t addOnListKey = 64, int32_t addOnKind = 6, int32_t addOnLoadMode = kAddOnsFixed);
  // Shares the own objects and the children (no child learns of the copy).
  GPeripheralComposite(const GPeripheralComposite& other);
  GPeripheralComposite& operator=(const GPeripheralComposite& other);
  ~GPeripheralComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  MPersistentObject* DeepCopy() const override;

  // Peripherals only (anything else is destroyed); the child learns its parent and the
  // configuration is rebuilt.
  void AddChild(MPersistentObject* object) override;
  MPersistentObject* RemoveDescendant(MPersistentObject* object) override;
  MPersistentObject* RemoveDescendantByKey(int32_t key) override;
  MPersistentObject* RemoveDescendantByClassId(RWClassID id) override;
  int ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) override;
  int ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) override;
  int ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) override;
  int ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) override;
  void Clear() override;
  MPersistentObject* FindByKey(int32_t key) const override;
  MPersistentObject* FindByClassId(RWClassID id) const override;
  MPersistentObject* FindEqual(const MPersistentObject* object) const override;
  MPersistentObject* FindKindOf(RWClassID id) const override;
  MPersistentObject* CollectIfClassId(RWClassID id, MPersistentObject* list) override;
  MPersistentObject* CollectIfKey(int32_t key, MPersistentObject* list) override;
  MPersistentObject* NewListIfKey(int32_t key) override;
  MPersistentObject* NewListIfClassId(RWClassID id) override;
  MPersistentObject* CollectIfKindOf(RWClassID id, MPersistentObject* list) override;
  MPersistentObject* NewListIfKindOf(RWClassID id) override;
  MPersistentObject* IsComposite() const override;
  uint32_t GetCount() const override;
  uint32_t GetTreeCount() const override;
  MPersistentIterator* CreateIterator() const override;

  GCommand* ProcessCommand(GCommand* command) override;
  void SetDefaultState(GState* state) override;
  void SetCurrentState(GState* state) override;
  void SetConfiguration(GConfiguration* configuration) override;
  GState* TakeDefaultState() override;
  GState* TakeCurrentState() override;
  GConfiguration* TakeConfiguration() override;
  void Reset() override;
  void ConfigurationChanged(GPeripheral* peripheral) override;
  int QueryPageFlag() override;
  GRealPoint GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings, uint32_t pageNumber,
                          int32_t& queryState) override;
  uint32_t GetPageFlags() override;

  // The child at an index, or null past the end.
  GPeripheral* ChildAt(uint32_t index) const;
  const MPersistentComposite& Children() const { return children_; }
  const MPersistentComposite& ActiveChildren() const { return activeChildren_; }
  GState* GetOwnCurrentState() const;
  GState* GetOwnDefaultState() const;
  GConfiguration* GetOwnConfiguration() const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void MakeOwnObjects();
  void ForgetChildren();
  void ChildRemoved(MPersistentObject* child);

  GCountedPtr ownCurrentState_;
  GCountedPtr ownDefaultState_;
  GCountedPtr ownConfiguration_;
  MPersistentComposite children_;
  MPersistentComposite activeChildren_;
};
