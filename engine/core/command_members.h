// The member list of a composite command: an embedded composite to which the child
// operations are forwarded.  Shared by the plain command composite and the graphic composite.
#pragma once

#include "engine/core/command.h"
#include "engine/core/composite.h"

template <class Base>
class GCommandMembers : public Base {
 public:
  using Base::Base;

  MPersistentObject* RemoveDescendant(MPersistentObject* object) override {
    return Changed(members_.RemoveDescendant(object));
  }
  MPersistentObject* RemoveDescendantByKey(int32_t key) override {
    return Changed(members_.RemoveDescendantByKey(key));
  }
  MPersistentObject* RemoveDescendantByClassId(RWClassID id) override {
    return Changed(members_.RemoveDescendantByClassId(id));
  }
  int ReplaceDescendantByKey(int32_t key, const MPersistentObject* object) override {
    return Changed(members_.ReplaceDescendantByKey(key, object));
  }
  int ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object) override {
    return Changed(members_.ReplaceDescendantByClassId(id, object));
  }
  int ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object) override {
    return Changed(members_.ReplaceDescendant(old, object));
  }
  int ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object) override {
    return Changed(members_.ReplaceDescendantByKindOf(id, object));
  }
  MPersistentObject* FindByKey(int32_t key) const override { return members_.FindByKey(key); }
  MPersistentObject* FindByClassId(RWClassID id) const override { return members_.FindByClassId(id); }
  MPersistentObject* FindEqual(const MPersistentObject* object) const override { return members_.FindEqual(object); }
  MPersistentObject* FindKindOf(RWClassID id) const override { return members_.FindKindOf(id); }
  MPersistentObject* CollectIfClassId(RWClassID id, MPersistentObject* list) override {
    return members_.CollectIfClassId(id, list);
  }
  MPersistentObject* CollectIfKey(int32_t key, MPersistentObject* list) override {
    return members_.CollectIfKey(key, list);
  }
  MPersistentObject* NewListIfKey(int32_t key) override { return members_.NewListIfKey(key); }
  MPersistentObject* NewListIfClassId(RWClassID id) override { return members_.NewListIfClassId(id); }
  MPersistentObject* CollectIfKindOf(RWClassID id, MPersistentObject* list) override {
    return members_.CollectIfKindOf(id, list);
  }
  MPersistentObject* NewListIfKindOf(RWClassID id) override { return members_.NewListIfKindOf(id); }
  MPersistentObject* IsComposite() const override { return const_cast<GCommandMembers*>(this); }
  uint32_t GetCount() const override { return members_.GetCount(); }
  uint32_t GetTreeCount() const override { return members_.GetTreeCount(); }
  MPersistentIterator* CreateIterator() const override { return members_.CreateIterator(); }
  GChildVector* MembersInMemory() override { return &members_.Children(); }
  // Lets go of every member.  The record store saves a composite's own part from a cleared copy
  // and its members as records of their own: members left in the copy came back twice.
  void Clear() override {
    if (members_.GetCount() == 0) return;
    members_.Clear();
    MembersChanged();
  }

  void Prepare() override {
    for (uint32_t i = 0; i < members_.Children().Count(); ++i) {
      GCommand* member = DynCast<GCommand>(members_.Children().ObjectAt(i));
      if (member) member->Prepare();
    }
  }

  MPersistentComposite& Members() { return members_; }
  const MPersistentComposite& Members() const { return members_; }
  // The member at an index, or null past the end.
  GCommand* MemberAt(uint32_t index) const { return DynCast<GCommand>(members_.ChildAt(index)); }

 protected:
  // Called with the result of every forwarded removal or replacement.
  virtual void MembersChanged() {}

  // Appends an object that passed the subclass's test; anything else is destroyed.
  void AppendMember(MPersistentObject* object, bool accepted, bool atFront) {
    if (!object) return;
    if (!accepted) {
      DestroyIfUnreferenced(object);
      return;
    }
    if (atFront) {
      members_.PrependChild(object);
    } else {
      members_.AddChild(object);
    }
    MembersChanged();
  }

  // A stream may hold anything where members belong: keep only what passes the test.
  template <class Test>
  void DropMembersExcept(Test accepted) {
    GChildVector& children = members_.Children();
    for (uint32_t i = children.Count(); i > 0; --i) {
      if (!accepted(children.ObjectAt(i - 1))) children.RemoveAt(i - 1);
    }
  }

  template <class T>
  T Changed(T result) {
    if (result) MembersChanged();
    return result;
  }

  MPersistentComposite members_;
};
