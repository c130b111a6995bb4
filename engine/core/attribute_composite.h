// The keyed composite of attributes, and the state: a set of attributes with at most one per
// attribute type and key, into which other states merge.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/child_operations.h"

constexpr RWClassID GAttributeCompositeId = 757;
constexpr RWClassID GStateId = 758;

class GAttributeComposite : public GAttribute {
 public:
  TRV_DECLARE_CLASS(GAttributeComposite);
  GAttributeComposite() = default;
  explicit GAttributeComposite(int32_t key) : GAttribute(key) {}
  // Key, serial and changed flag copied; the children are shared.
  GAttributeComposite(const GAttributeComposite& other) = default;
  GAttributeComposite& operator=(const GAttributeComposite& other) = default;
  ~GAttributeComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  bool IsEqualTo(const MPersistentObject* other) const override;
  // Appends attributes; destroys anything else (when nobody holds it).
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
  KeyReach ReachForKeys(const GChildVector** list) const override;
  MPersistentObject* FindByClassId(RWClassID id) const override;
  // Identity, not IsEqualTo.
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

  // Appends copies: of the whole other composite when its type or key differs, else of its
  // children.
  int AssignFrom(GAttribute* other) override;
  // Sends the changed children in order; answers the last non-zero status.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // Changed flags of the direct children and of the composite itself.
  virtual void SetAllChanged();
  virtual void ClearAllChanged();
  typedef GElementFunction ElementFunction;
  virtual void ForEach(ElementFunction fn, void* userData);
  virtual MPersistentObject* FirstThat(ElementFunction fn, void* userData);

  GChildVector& Children() { return children_; }
  const GChildVector& Children() const { return children_; }
  MPersistentObject* ChildAt(uint32_t index) const;
  // The child at the index when it is an attribute, else null: a restored list may hold
  // objects of any kind (an enumeration's choices, or a damaged stream's foreign objects).
  GAttribute* AttributeAt(uint32_t index) const;
  // The first direct child with this attribute type and key, or null.
  GAttribute* FindChild(RWClassID attributeType, int32_t key, uint32_t* index = nullptr) const;

 protected:
  // Appends an attribute with one reference; anything else is destroyed.
  void AppendAttribute(MPersistentObject* object);

 private:
  GChildVector children_;
};

class GState : public GAttributeComposite {
 public:
  TRV_DECLARE_CLASS(GState);
  GState() = default;
  explicit GState(int32_t key) : GAttributeComposite(key) {}
  GState(const GState& other) = default;
  GState& operator=(const GState& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Keeps one child per attribute type and key: an equal newcomer is destroyed, a different
  // one takes the old child's place.
  void AddChild(MPersistentObject* object) override;
  // Merges the other state child by child (nested states recursively), sharing the other's
  // attributes; a different type or key adds the other itself.
  int AssignFrom(GAttribute* other) override;

 private:
  void DropForeignChildren();
};
