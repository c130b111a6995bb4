// Composites and associations.
#include "engine/core/association.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"
#include "tests/core/test_leaf.h"

#include <gtest/gtest.h>

namespace {

// A composite that refuses a child equal to one it has, as configurations do.
constexpr RWClassID RefusingCompositeId = 30002;
class RefusingComposite : public MPersistentComposite {
 public:
  TRV_DECLARE_CLASS(RefusingComposite);
  void AddChild(MPersistentObject* object) override {
    // A null object skips the search and goes on to the base class, which ignores it.
    if (object && FindEqual(object)) {
      // AddChild takes ownership even when it refuses, so the duplicate has to be destroyed here
      // or it would leak.
      delete object;
      return;
    }
    MPersistentComposite::AddChild(object);
  }
};
TRV_DEFINE_CLASS(RefusingComposite, MPersistentComposite);

TEST(Composite, CapacityStartsAtTenAndGrowsBySixtyFour) {
  MPersistentComposite c;
  EXPECT_EQ(c.Children().Capacity(), 10u);
  for (int i = 0; i < 10; ++i) c.AddChild(new TestLeaf(i, 0));
  EXPECT_EQ(c.Children().Capacity(), 10u);
  // The eleventh child no longer fits in ten slots, so the capacity becomes 10 + 64 = 74.
  c.AddChild(new TestLeaf(10, 0));
  EXPECT_EQ(c.Children().Capacity(), 74u);
  // Clearing doesn't return to the initial ten slots but leaves a capacity of one growth step, 64.
  c.Clear();
  EXPECT_EQ(c.GetCount(), 0u);
  EXPECT_EQ(c.Children().Capacity(), 64u);
}

TEST(Composite, PrependKeepsOrder) {
  MPersistentComposite c;
  for (int i = 1; i <= 3; ++i) c.AddChild(new TestLeaf(i, 0));
  // Keys 1 to 3 were appended in order, so putting 0 in front makes each key equal to its index.
  c.PrependChild(new TestLeaf(0, 0));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(c.ChildAt(i)->GetKey(), static_cast<int32_t>(i));
  c.AddChild(nullptr);
  EXPECT_EQ(c.GetCount(), 4u);
}

// A(B(C), D), where C and D share key 7.
struct Tree {
  MPersistentComposite* a = new MPersistentComposite(1);
  MPersistentComposite* b = new MPersistentComposite(2);
  TestLeaf* c = new TestLeaf(7, 3);
  // Same key as `c` but value 4 instead of 3, so equality can tell the two apart while a search by
  // key can't.
  TestLeaf* d = new TestLeaf(7, 4);
  Tree() {
    b->AddChild(c);
    a->AddChild(b);
    a->AddChild(d);
  }
  // Deleting the root releases the whole tree, so a test must not delete a node that is still
  // attached.
  ~Tree() { delete a; }
};

TEST(Composite, DepthFirstSearch) {
  Tree t;
  // The search goes down into B before it moves on to D, so C is found first although D is nearer
  // the root.
  EXPECT_EQ(t.a->FindByKey(7), t.c);
  EXPECT_EQ(t.a->FindByKey(1), nullptr);  // the composite itself is never tested
  EXPECT_EQ(t.a->FindByKey(2), t.b);
  EXPECT_EQ(t.a->FindByClassId(TestLeafId), t.c);
  EXPECT_EQ(t.a->FindKindOf(MPersistentCompositeId), t.b);
  // C has the same key but value 3, so the search passes over it and stops at D.
  TestLeaf probe(7, 4);
  EXPECT_EQ(t.a->FindEqual(&probe), t.d);
  // The tree count includes the root: A, B, C and D make 4. GetCount sees only the direct
  // children, B and D.
  EXPECT_EQ(t.a->GetTreeCount(), 4u);
  EXPECT_EQ(t.a->GetCount(), 2u);
}

TEST(Composite, CollectAndNewLists) {
  Tree t;
  // Without a match the result is null, not an empty list, so callers have to test it before use.
  EXPECT_EQ(t.a->NewListIfClassId(999), nullptr);
  MPersistentComposite* keyed = DynCast<MPersistentComposite>(t.a->NewListIfKey(7));
  ASSERT_NE(keyed, nullptr);
  ASSERT_EQ(keyed->GetCount(), 2u);
  EXPECT_EQ(keyed->ChildAt(0), t.c);
  EXPECT_EQ(keyed->ChildAt(1), t.d);
  // A count of 1 means two holders, the tree and the new list. Deleting the list therefore leaves
  // the leaves alive.
  EXPECT_EQ(t.c->GetReferenceCount(), 1);  // shared, not copied
  delete keyed;
  MPersistentObject* kinds = t.a->NewListIfKindOf(MPersistentObjectId);
  EXPECT_EQ(kinds->GetCount(), 2u);  // the children's children, not B itself
  delete kinds;
}

TEST(Composite, DetachHandsOverOrCopies) {
  Tree t;
  MPersistentObject* alone = t.a->RemoveDescendantByKey(2);
  ASSERT_EQ(alone, t.b);
  // The tree was the only holder, so B itself is handed over with no holder left, and the caller
  // must delete it.
  EXPECT_EQ(alone->GetReferenceCount(), -1);
  EXPECT_EQ(t.a->GetCount(), 1u);
  delete alone;

  // With a second holder on D, the removal can't give D away, so the caller receives a copy to
  // delete while D stays with `other`.
  GCountedHandle other(t.d);
  MPersistentObject* copied = t.a->RemoveDescendant(t.d);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, t.d);
  EXPECT_EQ(static_cast<TestLeaf*>(copied)->value, 4);
  EXPECT_EQ(t.d->GetReferenceCount(), 0);  // alive with its other holder
  EXPECT_EQ(t.a->GetCount(), 0u);
  delete copied;
  EXPECT_EQ(t.a->RemoveDescendantByClassId(TestLeafId), nullptr);
}

TEST(Composite, ReplaceStoresADeepCopy) {
  Tree t;
  TestLeaf replacement(7, 99);
  // Only the first match in search order, C inside B, is replaced; D keeps its place.
  EXPECT_EQ(t.a->ReplaceDescendantByKey(7, &replacement), 1);
  // Changing the caller's leaf afterwards shows that the tree stored its own copy, which still has
  // 99.
  replacement.value = 100;
  TestLeaf* stored = static_cast<TestLeaf*>(t.b->ChildAt(0));
  EXPECT_EQ(stored->value, 99);
  EXPECT_EQ(t.a->ReplaceDescendantByKey(55, &replacement), 0);
  // This replaces B together with the leaf inside it, so `stored` must not be used from here on.
  EXPECT_EQ(t.a->ReplaceDescendantByKindOf(MPersistentCompositeId, &replacement), 1);
  EXPECT_EQ(t.a->ChildAt(0)->isA(), TestLeafId);
}

TEST(Composite, IterationForEachAndFirstThat) {
  MPersistentComposite c;
  for (int i = 0; i < 3; ++i) c.AddChild(new TestLeaf(i, i * 10));
  MPersistentIterator* it = c.CreateIterator();
  // The values are 0, 10 and 20, which add up to 30 if each child is visited once.
  int seen = 0;
  while (it->Next()) seen += static_cast<TestLeaf*>(it->Current())->value;
  EXPECT_EQ(seen, 30);
  EXPECT_EQ(it->Next(), 1);  // back before the first after the end
  EXPECT_EQ(it->Current()->GetKey(), 0);
  delete it;
  int calls = 0;
  // The callback returns 1, 2 and 3, and a nonzero result doesn't end the walk. FirstThat, in
  // contrast, stops at the first nonzero answer and gives null if there is none.
  c.ForEach([](GCountedPtr&, void* n) { return ++*static_cast<int*>(n); }, &calls);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(c.FirstThat([](GCountedPtr&, void*) { return 0; }, nullptr), nullptr);
  EXPECT_EQ(c.FirstThat([](GCountedPtr& e, void*) { return e->GetKey() == 1 ? 1 : 0; }, nullptr)->GetKey(), 1);
}

TEST(Composite, EqualityComparesChildrenInOrder) {
  MPersistentComposite a(1), b(1);
  a.AddChild(new TestLeaf(1, 1));
  b.AddChild(new TestLeaf(1, 1));
  EXPECT_TRUE(a.IsEqualTo(&b));
  b.AddChild(new TestLeaf(2, 1));
  EXPECT_FALSE(a.IsEqualTo(&b));
}

// Saves the object to memory and reads it back. Out and In must be the two halves of the same
// stream kind, and the caller owns what is left in `back`.
template <class Out, class In>
void roundTrip(const MPersistentObject& object, MPersistentObject*& back) {
  RWGrowOutBuf out;
  Out s(&out);
  rwSaveObject(s, &object);
  RWMemInBuf in(out.data(), out.size());
  In r(&in);
  back = RestoreObjectAs<MPersistentObject>(r);
  EXPECT_TRUE(r.good());
}

TEST(Composite, RestoreKeepsChildrenThatAddChildWouldRefuse) {
  RefusingComposite c;
  c.AddChild(new TestLeaf(1, 1));
  c.AddChild(new TestLeaf(1, 1));
  EXPECT_EQ(c.GetCount(), 1u);
  MPersistentComposite two;
  two.AddChild(new TestLeaf(1, 1));
  two.AddChild(new TestLeaf(1, 1));
  // Same stored form with the refusing class's id.
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, &two);
  std::vector<unsigned char> bytes = out.bytes();
  // Patches the class id behind the leading byte, low byte first: 30002 is 0x7532, so 0x32 and
  // then 0x75 are written.
  bytes[1] = RefusingCompositeId & 0xFF;
  bytes[2] = RefusingCompositeId >> 8;
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream r(&in);
  RefusingComposite* back = RestoreObjectAs<RefusingComposite>(r);
  ASSERT_NE(back, nullptr);
  // Both equal leaves survive, so restoring doesn't go through the overridden AddChild, which
  // would have destroyed the second.
  EXPECT_EQ(back->GetCount(), 2u);
  delete back;
}

TEST(Composite, SavesAndRestoresInBothKinds) {
  Tree t;
  MPersistentObject* back = nullptr;
  roundTrip<RWbostream, RWbistream>(*t.a, back);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(t.a));
  delete back;
  roundTrip<RWpostream, RWpistream>(*t.a, back);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(t.a));
  delete back;
}

TEST(Associations, ListReplacesEqualKeysAndSurvivesAStream) {
  MAssociationList list;
  list.AddChild(new MPersistentAssociation(new TestLeaf(1, 0), new TestLeaf(0, 10)));
  list.AddChild(new MPersistentAssociation(new TestLeaf(2, 0), new TestLeaf(0, 20)));
  // Equal to the first association's key, so it takes that one's place: the count stays at 2 and
  // key 1 now leads to 11.
  list.AddChild(new MPersistentAssociation(new TestLeaf(1, 0), new TestLeaf(0, 11)));
  // The counter is shared by all leaves in the process, so only its difference from this point
  // means anything.
  int before = TestLeaf::destroyed;
  list.AddChild(new TestLeaf(9, 9));  // not an association: refused and destroyed
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
  EXPECT_EQ(list.GetCount(), 2u);
  TestLeaf key1(1, 0);
  TestLeaf key3(3, 0);
  EXPECT_EQ(static_cast<TestLeaf*>(list.FindValue(&key1))->value, 11);
  EXPECT_EQ(list.FindValue(&key3), nullptr);

  MPersistentObject* back = nullptr;
  roundTrip<RWbostream, RWbistream>(list, back);
  MAssociationList* restored = DynCast<MAssociationList>(back);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(static_cast<TestLeaf*>(restored->FindValue(&key1))->value, 11);
  TestLeaf key2(2, 0);
  // The association leaves the list and passes to the caller, so it is deleted separately from the
  // restored list.
  MPersistentAssociation* removed = restored->RemoveKey(&key2);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(static_cast<TestLeaf*>(removed->GetValueObject())->value, 20);
  EXPECT_EQ(restored->GetCount(), 1u);
  delete removed;
  delete back;
}

TEST(Associations, CopyGetsKeyZeroAndANewSerial) {
  MPersistentAssociation a(new TestLeaf(1, 0), new TestLeaf(2, 0), 5);
  // The copy is deep: its key object is a new leaf with the same key, 1. The association's own key
  // 5 isn't carried over.
  MPersistentAssociation* copy = static_cast<MPersistentAssociation*>(a.copy());
  EXPECT_EQ(copy->GetKey(), 0);
  EXPECT_NE(copy->GetSerial(), a.GetSerial());
  EXPECT_NE(copy->GetKeyObject(), a.GetKeyObject());
  EXPECT_EQ(copy->GetKeyObject()->GetKey(), 1);
  delete copy;
}

}  // namespace

namespace {

TEST(Associations, AnObjectReferredToAgainFromElsewhereIsFreedOnce) {
  // A composite holding an association and, as its second child, the association's key object
  // again: the stream writes the key object once and then a back-reference to it.
  MPersistentComposite tree;
  TestLeaf* key = new TestLeaf(1, 10);
  tree.AddChild(new MPersistentAssociation(key, new TestLeaf(2, 20)));
  // The leaf now has two holders, the association and the tree.
  tree.AddChild(key);
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, &tree);
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  // Taken after saving and before restoring. The original leaves are still alive at the final
  // check, so only restored ones are counted.
  int before = TestLeaf::destroyed;
  MPersistentComposite* back = RestoreObjectAs<MPersistentComposite>(r);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(r.good());
  MPersistentAssociation* association = DynCast<MPersistentAssociation>(back->ChildAt(0));
  ASSERT_NE(association, nullptr);
  // The back-reference leads to the same restored object, so sharing survives the stream.
  EXPECT_EQ(association->GetKeyObject(), back->ChildAt(1));
  delete back;
  // One shared key leaf and one value leaf are destroyed, which makes 2. Freeing the shared one
  // through each holder would give 3.
  EXPECT_EQ(TestLeaf::destroyed, before + 2);
}

}  // namespace
