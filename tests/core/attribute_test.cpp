// Attribute composites and states: handler passes, changed flags, merging.
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"
#include "tests/core/test_leaf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A leaf attribute of a chosen attribute type that records handler calls.
constexpr RWClassID TestAttributeId = 30010;
// SendToHandler ignores its handler, notes the value in the shared list, clears the changed flag
// and returns the preset answer, so tests can pass a null handler and choose which child fails.
class TestAttribute : public GAttribute {
 public:
  TRV_DECLARE_CLASS(TestAttribute);
  TestAttribute() = default;
  TestAttribute(RWClassID type, int32_t key, int32_t value) : GAttribute(key), type(type), value(value) {}
  RWClassID GetAttributeType() const override { return type; }
  bool IsEqualTo(const MPersistentObject* other) const override {
    // Equality covers class, key and value but not the attribute type, the changed flag or the
    // answer.
    const TestAttribute* a = DynCast<TestAttribute>(other);
    return a && a->GetKey() == GetKey() && a->value == value;
  }
  // The base part goes first, then a version number, then the value; restoreGuts must read in the
  // same order. The type and the answer are not written, so a restored object has type 1.
  void saveGuts(RWvostream& s) const override {
    GAttribute::saveGuts(s);
    s << int32_t(1) << value;
  }
  void restoreGuts(RWvistream& s) override {
    GAttribute::restoreGuts(s);
    // With another version the value is not read and keeps what it held.
    if (ReadVersion(s, 1)) s >> value;
  }
  using GAttribute::restoreGuts;
  using GAttribute::saveGuts;
  GStatus SendToHandler(GPeripheral*) override {
    sent.push_back(value);
    SetChanged(0);
    return answer;
  }
  RWClassID type = 1;
  int32_t value = 0;
  GStatus answer = 0;
  // Shared by all instances and kept between tests, so a test clears it before the pass it
  // measures.
  static std::vector<int32_t> sent;
};
TRV_DEFINE_CLASS(TestAttribute, GAttribute);
std::vector<int32_t> TestAttribute::sent;

TEST(Attribute, NewAttributesAreChangedAndKindsChain) {
  TestAttribute a(1, 1, 1);
  EXPECT_EQ(a.IsChanged(), 1);
  GState s;
  EXPECT_TRUE(s.IsKindOf(GStateId));
  EXPECT_TRUE(s.IsKindOf(GAttributeCompositeId));
  EXPECT_TRUE(s.IsKindOf(GAttributeId));
  EXPECT_TRUE(s.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(s.IsKindOf(GGraphicAttributeId));
  EXPECT_TRUE(RWFactory::isRegistered(GStateId));
  // GAttribute takes part in the kind chain but has no factory entry, unlike GState.
  EXPECT_FALSE(RWFactory::isRegistered(GAttributeId));
}

TEST(Attribute, AssignFromCopiesKeySerialAndFlagOnlyWhenDifferent) {
  TestAttribute a(1, 1, 1);
  TestAttribute b(1, 2, 1);
  // A new attribute starts out changed, so clearing b's flag makes the copied flag visible in a.
  b.SetChanged(0);
  EXPECT_NE(a.AssignFrom(&b), 0);
  EXPECT_EQ(a.GetKey(), 2);
  EXPECT_EQ(a.GetSerial(), b.GetSerial());
  EXPECT_EQ(a.IsChanged(), 0);
  // After the first call nothing differs, and the second reports that with 0.
  EXPECT_EQ(a.AssignFrom(&b), 0);
}

TEST(AttributeComposite, SendsOnlyChangedChildrenAndAnswersTheLastFailure) {
  GAttributeComposite c;
  TestAttribute* first = new TestAttribute(1, 1, 10);
  TestAttribute* second = new TestAttribute(1, 2, 20);
  TestAttribute* third = new TestAttribute(1, 3, 30);
  c.AddChild(first);
  c.AddChild(second);
  c.AddChild(third);
  first->SetChanged(0);
  third->SetChanged(0);
  // Only the second child is still marked changed, so the pass must log 20 alone and answer 5.
  second->answer = 5;
  TestAttribute::sent.clear();
  EXPECT_EQ(c.SendToHandler(nullptr), 5);
  EXPECT_EQ(TestAttribute::sent, (std::vector<int32_t>{20}));
  // The composite's own flag is cleared even though a child failed.
  EXPECT_EQ(c.IsChanged(), 0);
  c.SetAllChanged();
  // With the answers 3, 0 and 4 the result must be 4: neither the first failure nor the success in
  // between decides.
  first->answer = 3;
  second->answer = 0;
  third->answer = 4;
  TestAttribute::sent.clear();
  EXPECT_EQ(c.SendToHandler(nullptr), 4);
  EXPECT_EQ(TestAttribute::sent.size(), 3u);
}

TEST(AttributeComposite, SetAllChangedTouchesOneLevel) {
  GAttributeComposite outer;
  GAttributeComposite* inner = new GAttributeComposite(1);
  TestAttribute* grandchild = new TestAttribute(1, 1, 1);
  inner->AddChild(grandchild);
  outer.AddChild(inner);
  outer.ClearAllChanged();
  // Cleared directly, so the test does not depend on how deep ClearAllChanged goes.
  grandchild->SetChanged(0);
  outer.SetAllChanged();
  EXPECT_EQ(outer.IsChanged(), 1);
  EXPECT_EQ(inner->IsChanged(), 1);
  EXPECT_EQ(grandchild->IsChanged(), 0);
}

TEST(AttributeComposite, AddsOnlyAttributesAndFindsByIdentity) {
  GAttributeComposite c;
  // The counter is static and may already have counted other leaves, so only the difference is
  // checked. A TestLeaf is no attribute, and the composite destroys it instead of keeping it.
  int before = TestLeaf::destroyed;
  c.AddChild(new TestLeaf(1, 1));
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
  EXPECT_EQ(c.GetCount(), 0u);
  TestAttribute* held = new TestAttribute(1, 1, 1);
  c.AddChild(held);
  // Equal to the held child by IsEqualTo, yet not found, because the composite compares addresses.
  TestAttribute twin(1, 1, 1);
  EXPECT_EQ(c.FindEqual(&twin), nullptr);
  EXPECT_EQ(c.FindEqual(held), held);
  MPersistentObject* list = c.NewListIfKey(1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->isA(), GAttributeCompositeId);
  // The list is a new object that belongs to the caller.
  delete list;
}

TEST(AttributeComposite, AssignFromAppendsCopies) {
  GAttributeComposite target(7);
  GAttributeComposite sameKey(7);
  sameKey.AddChild(new TestAttribute(1, 1, 1));
  sameKey.AddChild(new TestAttribute(1, 2, 2));
  target.AssignFrom(&sameKey);
  ASSERT_EQ(target.GetCount(), 2u);
  // Different addresses show that the children were copied, not shared.
  EXPECT_NE(target.ChildAt(0), sameKey.ChildAt(0));
  // With another key the source is not unpacked: it is appended whole, as one child of key 8,
  // which brings the count to 3.
  GAttributeComposite otherKey(8);
  otherKey.AddChild(new TestAttribute(1, 3, 3));
  target.AssignFrom(&otherKey);
  ASSERT_EQ(target.GetCount(), 3u);
  EXPECT_EQ(target.ChildAt(2)->isA(), GAttributeCompositeId);
  EXPECT_EQ(target.ChildAt(2)->GetKey(), 8);
}

TEST(State, AddChildKeepsOnePerTypeAndKey) {
  GState s;
  s.AddChild(new TestAttribute(1, 1, 10));
  // Same key but another type, so it stands beside the first child.
  s.AddChild(new TestAttribute(2, 1, 20));
  s.AddChild(new TestAttribute(1, 1, 11));  // replaces at the same index
  ASSERT_EQ(s.GetCount(), 2u);
  EXPECT_EQ(static_cast<TestAttribute*>(s.ChildAt(0))->value, 11);
  TestAttribute* equal = new TestAttribute(1, 1, 11);
  // Keeps the refused object alive, so that comparing its address further down is meaningful.
  GCountedHandle watch(equal);
  s.AddChild(equal);  // equal: not taken
  EXPECT_EQ(s.GetCount(), 2u);
  EXPECT_NE(s.ChildAt(0), equal);
}

TEST(State, MergeLeavesEqualAppendsNewAndReplacesDifferent) {
  GState target;
  target.AddChild(new TestAttribute(1, 1, 5));
  target.AddChild(new TestAttribute(3, 1, 6));
  // Flags are cleared on both sides before merging, so a flag of 1 afterwards can only come from
  // the merge.
  target.ClearAllChanged();
  GState source;
  TestAttribute* a = new TestAttribute(1, 1, 5);
  TestAttribute* b = new TestAttribute(2, 7, 8);
  TestAttribute* c = new TestAttribute(3, 1, 9);
  source.AddChild(a);
  source.AddChild(b);
  source.AddChild(c);
  source.ClearAllChanged();
  // Children are matched by type and key. Type 1 holds 5 on both sides and stays, type 3 changes
  // from 6 to 9 in its place, and type 2 has no partner and goes to the end.
  target.AssignFrom(&source);
  ASSERT_EQ(target.GetCount(), 3u);
  EXPECT_NE(target.ChildAt(0), a);  // equal: left as it was
  EXPECT_EQ(static_cast<GAttribute*>(target.ChildAt(0))->IsChanged(), 0);
  EXPECT_EQ(target.ChildAt(1), c);  // different: the source's object takes the place
  EXPECT_EQ(c->IsChanged(), 1);
  EXPECT_EQ(target.ChildAt(2), b);  // new: appended, changed
  EXPECT_EQ(b->IsChanged(), 1);
  // Two states hold the object while the count reads 1, so the count is one less than the number
  // of holders.
  EXPECT_EQ(b->GetReferenceCount(), 1);  // shared by both states
}

TEST(State, NestedStatesMergeRecursively) {
  GState target;
  // Both inner states have key 4, so they count as the same child and are merged instead of
  // replaced.
  GState* innerTarget = new GState(4);
  innerTarget->AddChild(new TestAttribute(1, 1, 1));
  target.AddChild(innerTarget);
  GState source;
  GState* innerSource = new GState(4);
  innerSource->AddChild(new TestAttribute(1, 2, 2));
  source.AddChild(innerSource);
  target.AssignFrom(&source);
  ASSERT_EQ(target.GetCount(), 1u);
  // The target keeps its own inner object, which takes in the leaf it lacked and then has two.
  EXPECT_EQ(target.ChildAt(0), innerTarget);
  EXPECT_EQ(innerTarget->GetCount(), 2u);
}

TEST(State, DifferentKeyAddsTheOtherItself) {
  GState target(1);
  GState* other = new GState(2);
  target.AssignFrom(other);
  // The same pointer comes back: the state is taken in as a child itself, not copied or merged.
  EXPECT_EQ(target.ChildAt(0), other);
}

TEST(State, RoundTripKeepsFlagsAndChildren) {
  GState s(3);
  s.AddChild(new TestAttribute(1, 1, 1));
  s.AddChild(new TestAttribute(2, 2, 2));
  // One flag is cleared so the children differ; a restore that left new objects marked as changed
  // would fail here.
  static_cast<GAttribute*>(s.ChildAt(1))->SetChanged(0);
  RWGrowOutBuf out;
  RWbostream w(&out);
  rwSaveObject(w, &s);
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  GState* back = RestoreObjectAs<GState>(r);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&s));
  EXPECT_EQ(static_cast<GAttribute*>(back->ChildAt(1))->IsChanged(), 0);
  delete back;
}

}  // namespace

namespace {

// Out and In must be a matching pair of stream classes. The caller owns the result and has to
// check it for null, because the expectation on the stream does not stop the test.
template <class Out, class In>
MPersistentObject* roundTripIn(const MPersistentObject& object) {
  RWGrowOutBuf out;
  Out s(&out);
  rwSaveObject(s, &object);
  RWMemInBuf in(out.data(), out.size());
  In r(&in);
  MPersistentObject* back = RestoreObjectAs<MPersistentObject>(r);
  EXPECT_TRUE(r.good());
  return back;
}

TEST(CompositeKinds, EveryKindRoundTripsInBinaryAndPortable) {
  GState state(1);
  state.AddChild(new TestAttribute(1, 1, 1));
  GAttributeComposite attributes(2);
  attributes.AddChild(new TestAttribute(2, 2, 2));
  MAssociationList map(3);
  // The association pairs a leaf with an empty state, so a class nested inside an entry is written
  // and read too.
  map.AddChild(new MPersistentAssociation(new TestAttribute(1, 4, 4), new GState(5)));
  MPersistentComposite plain(4);
  plain.AddChild(new GState(6));
  const MPersistentObject* objects[] = {&state, &attributes, &map, &plain};
  for (const MPersistentObject* object : objects) {
    for (bool portable : {false, true}) {
      MPersistentObject* back =
          portable ? roundTripIn<RWpostream, RWpistream>(*object) : roundTripIn<RWbostream, RWbistream>(*object);
      ASSERT_NE(back, nullptr) << object->isA();
      // Checked apart from equality, so that a restore into a different class is reported as such.
      EXPECT_EQ(back->isA(), object->isA());
      EXPECT_TRUE(back->IsEqualTo(object)) << object->isA() << (portable ? " portable" : " binary");
      delete back;
    }
  }
}

TEST(CompositeKinds, AnotherVersionSkipsOnlyThatClassPart) {
  // A GState whose attribute-composite part carries version 2: its children are not read, and
  // the state's own version comes from the bytes that follow.
  const unsigned char bytes[] = {0x3A, 0xF6, 0x02, 0x7B,                          // GState, id 758
                                 1,    0,    0,    0,    9, 0, 0, 0, 1, 0, 0, 0,  // root part: key 9, serial 1
                                 1,    0,    0,    0,    0, 0, 0, 0,              // attribute part: changed 0
                                 2,    0,    0,    0,                             // attribute composite: version 2
                                 1,    0,    0,    0,                             // the state's own version
                                 0x7D};
  RWMemInBuf in(bytes, sizeof bytes);
  RWbistream r(&in);
  GState* back = RestoreObjectAs<GState>(r);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(r.good());
  EXPECT_EQ(back->GetKey(), 9);
  // New attributes start out changed, so 0 proves that the attribute part before the skipped one
  // was read.
  EXPECT_EQ(back->IsChanged(), 0);
  EXPECT_EQ(back->GetCount(), 0u);
  // Nothing may be left over: a reader that lost its place after the skipped part would stop short
  // of the end or run past it.
  EXPECT_EQ(in.remaining(), 0u);
  delete back;
}

}  // namespace
