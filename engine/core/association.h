// Associations of a key object with a value object, and the composite of associations that
// serves as a map from key object to value object.
#pragma once

#include "engine/core/composite.h"

constexpr RWClassID MPersistentAssociationId = 771;
constexpr RWClassID MAssociationListId = 772;

class MPersistentAssociation : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(MPersistentAssociation);
  MPersistentAssociation() = default;
  // Takes ownership of both objects.
  MPersistentAssociation(MPersistentObject* keyObject, MPersistentObject* valueObject, int32_t key = 0);
  // A new association (key 0, a new serial) holding copies of the other's two objects.
  MPersistentAssociation(const MPersistentAssociation& other);
  MPersistentAssociation& operator=(const MPersistentAssociation& other);
  ~MPersistentAssociation() override;

  MPersistentObject* GetKeyObject() const { return keyObject_.Get(); }
  MPersistentObject* GetValueObject() const { return valueObject_.Get(); }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  template <class Stream>
  void RestoreObjects(Stream& stream);
  void Destroy();
  // Held through counts rather than outright: a stream may refer to either object again from
  // elsewhere, and the other holder must not see it deleted under it.
  GCountedPtr keyObject_;
  GCountedPtr valueObject_;
};

class MAssociationList : public MPersistentComposite {
 public:
  TRV_DECLARE_CLASS(MAssociationList);
  MAssociationList() = default;
  explicit MAssociationList(int32_t key) : MPersistentComposite(key) {}
  MAssociationList(const MAssociationList& other) = default;
  MAssociationList& operator=(const MAssociationList& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Objects that are not associations are not added; one that no holder has is destroyed.
  void AddChild(MPersistentObject* object) override;

  // Replaces an association with an equal key object, then appends.
  void InsertAssociation(MPersistentAssociation* association);
  // The removed association (owned by the caller), or null.
  MPersistentAssociation* RemoveAssociation(const MPersistentAssociation* association);
  MPersistentAssociation* RemoveKey(const MPersistentObject* keyObject);
  MPersistentObject* FindValue(const MPersistentObject* keyObject) const;
  MPersistentAssociation* FindAssociation(const MPersistentObject* keyObject) const;
};
