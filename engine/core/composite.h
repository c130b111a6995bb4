// The engine's general tree node: an ordered list of counted children with depth-first
// search, collection, removal, replacement, iteration and persistence of the subtree.
#pragma once

#include "engine/core/child_operations.h"
#include "engine/core/persistent.h"

constexpr RWClassID MPersistentCompositeId = 752;

class MPersistentComposite : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(MPersistentComposite);
  // Past this many children AddChild refuses (and destroys) the object, so that the grown
  // array's size in bytes stays within 32 bits.
  static constexpr uint32_t kMaxChildren = 0x1FFFFFBF;

  MPersistentComposite() = default;
  explicit MPersistentComposite(int32_t key) : MPersistentObject(key) {}
  // Shares the other's children (each gains a reference); not a deep copy.
  MPersistentComposite(const MPersistentComposite& other) = default;
  MPersistentComposite& operator=(const MPersistentComposite& other);
  ~MPersistentComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  bool IsEqualTo(const MPersistentObject* other) const override;
  void AddChild(MPersistentObject* object) override;
  void PrependChild(MPersistentObject* object) override;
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

  typedef GElementFunction ElementFunction;
  // Calls fn for every child in order; the count is taken before the first call.
  virtual void ForEach(ElementFunction fn, void* userData);
  // The first child for which fn answers non-zero, or null.
  virtual MPersistentObject* FirstThat(ElementFunction fn, void* userData);

  GChildVector& Children() { return children_; }
  const GChildVector& Children() const { return children_; }
  // The child at an index, or null past the end.
  MPersistentObject* ChildAt(uint32_t index) const;

 protected:
  // Adds a child without the class's AddChild rules (restore, derived classes).
  void AppendDirect(MPersistentObject* object);

 private:
  GChildVector children_;
};
