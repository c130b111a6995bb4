// The root object, serials, leaf behaviour and counted holders.
#include "engine/core/composite.h"
#include "engine/core/unit_lock.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/core/test_leaf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

namespace {

// The serial counter is shared by all objects, so the test sets it before each group instead of
// relying on what earlier tests created. A counter set to n gives n to the next object, except
// that 0 is skipped: 0 gives 1 then 2, and -1 gives -1 then 1.
TEST(Serials, StartAtOneAndSkipZeroAfterOverflow) {
  MPersistentObject::SetSerialCounter(0);
  TestLeaf a;
  TestLeaf b;
  EXPECT_EQ(a.GetSerial(), 1);
  EXPECT_EQ(b.GetSerial(), 2);
  MPersistentObject::SetSerialCounter(INT_MAX);
  TestLeaf c;
  EXPECT_EQ(c.GetSerial(), INT_MAX);
  MPersistentObject::SetSerialCounter(-1);
  TestLeaf d;
  TestLeaf e;
  EXPECT_EQ(d.GetSerial(), -1);
  EXPECT_EQ(e.GetSerial(), 1);
}

TEST(Serials, CopiesKeepTheSerialAndDeepCopiesOfCompositesGetANewOne) {
  MPersistentComposite* c = new MPersistentComposite(4);
  c->AddChild(new TestLeaf(1, 1));
  MPersistentObject* shallow = static_cast<MPersistentObject*>(c->copy());
  MPersistentObject* deep = c->DeepCopy();
  EXPECT_EQ(shallow->GetSerial(), c->GetSerial());
  EXPECT_NE(deep->GetSerial(), c->GetSerial());
  EXPECT_EQ(deep->GetKey(), 4);
  // A leaf's deep copy is its copy and keeps the serial.
  EXPECT_EQ(static_cast<MPersistentComposite*>(deep)->ChildAt(0)->GetSerial(), c->ChildAt(0)->GetSerial());
  // The child was duplicated although its serial is the same, so equal serials do not prove that
  // two pointers name one object.
  EXPECT_NE(static_cast<MPersistentComposite*>(deep)->ChildAt(0), c->ChildAt(0));
  delete shallow;
  delete deep;
  delete c;
}

TEST(Serials, ClearSerialsWalksTheTree) {
  MPersistentComposite* a = new MPersistentComposite;
  MPersistentComposite* b = new MPersistentComposite;
  // This leaf sits two levels down, so its serial is cleared only if the walk goes on into b.
  b->AddChild(new TestLeaf(1, 1));
  a->AddChild(b);
  a->AddChild(new TestLeaf(2, 2));
  a->ClearSerials();
  EXPECT_EQ(a->GetSerial(), 0);
  EXPECT_EQ(b->GetSerial(), 0);
  EXPECT_EQ(b->ChildAt(0)->GetSerial(), 0);
  EXPECT_EQ(a->ChildAt(1)->GetSerial(), 0);
  delete a;
}

TEST(Leaf, SearchesTestOnlyItself) {
  // The leaf lives on the stack, so no counted handle may take it: the last release would delete
  // it. The handle calls below use an id that does not match.
  TestLeaf leaf(5, 0);
  EXPECT_EQ(leaf.FindByKey(5), &leaf);
  EXPECT_EQ(leaf.FindByKey(6), nullptr);
  EXPECT_EQ(leaf.FindByClassId(TestLeafId), &leaf);
  // The id of a base class matches here, while the composite's id on the next line does not.
  EXPECT_EQ(leaf.FindKindOf(MPersistentObjectId), &leaf);
  EXPECT_EQ(leaf.FindKindOf(MPersistentCompositeId), nullptr);
  EXPECT_EQ(leaf.IsComposite(), nullptr);
  EXPECT_EQ(leaf.GetCount(), 1u);
  EXPECT_EQ(leaf.GetTreeCount(), 1u);
  // Descendant calls leave out the object itself, so key 5 finds nothing here although
  // FindByKey(5) answers the leaf.
  EXPECT_EQ(leaf.RemoveDescendantByKey(5), nullptr);
  EXPECT_EQ(leaf.ReplaceDescendantByKey(5, &leaf), 0);
  EXPECT_TRUE(leaf.HandleIfClassId(999).IsNull());
  EXPECT_EQ(leaf.HandleIfClassId(999).Get(), NullHandle().Get());
  MPersistentIterator* it = leaf.CreateIterator();
  EXPECT_EQ(it->Next(), 0);
  EXPECT_EQ(it->Current(), nullptr);
  delete it;
}

TEST(Leaf, NewListSharesTheObject) {
  TestLeaf* leaf = new TestLeaf(5, 0);
  // This holder keeps the leaf alive when the list is deleted; without it the last check would
  // read a destroyed object.
  GCountedHandle hold(leaf);
  EXPECT_EQ(leaf->NewListIfKey(6), nullptr);
  MPersistentComposite* list = DynCast<MPersistentComposite>(leaf->NewListIfKey(5));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 1u);
  EXPECT_EQ(list->ChildAt(0), leaf);
  // The count is the number of holders less one: hold and the list make two, so it reads 1.
  EXPECT_EQ(leaf->GetReferenceCount(), 1);
  delete list;
  EXPECT_EQ(leaf->GetReferenceCount(), 0);
}

TEST(Leaf, KindTestsAndEquality) {
  TestLeaf a(1, 5);
  TestLeaf b(1, 5);
  TestLeaf c(2, 5);
  // Equality goes by content: a and b are separate objects with the same key and value, while c
  // differs in its key.
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(a.isEqual(&c));
  EXPECT_TRUE(IsA<MPersistentObject>(&a));
  EXPECT_FALSE(IsA<MPersistentComposite>(&a));
  EXPECT_EQ(DynCast<TestLeaf>(static_cast<MPersistentObject*>(&a)), &a);
  EXPECT_EQ(a.compareTo(&a), 0);
  EXPECT_EQ(a.GetAttributeType(), TestLeafId);
}

TEST(CountedHandle, CountsAndDestroysExactlyOnce) {
  // The destroyed total runs on across tests, so only its difference from this start means
  // anything.
  int before = TestLeaf::destroyed;
  TestLeaf* leaf = new TestLeaf;
  // A new object has no holder and starts at -1, so the first handle brings it to 0.
  EXPECT_EQ(leaf->GetReferenceCount(), -1);
  {
    GCountedHandle one(leaf);
    EXPECT_EQ(leaf->GetReferenceCount(), 0);
    {
      GCountedHandle two(one);
      EXPECT_EQ(leaf->GetReferenceCount(), 1);
      two = one;  // same object: unchanged
      EXPECT_EQ(leaf->GetReferenceCount(), 1);
      const GCountedHandle& itself = one;  // a self-assignment the compiler does not flag
      one = itself;
      EXPECT_EQ(leaf->GetReferenceCount(), 1);
    }
    EXPECT_EQ(TestLeaf::destroyed, before);
    EXPECT_EQ(leaf->GetReferenceCount(), 0);
  }
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
}

TEST(CountedHandle, AssignmentReleasesTheOldObject) {
  int before = TestLeaf::destroyed;
  GCountedHandle h(new TestLeaf(1, 0));
  // The temporary and h briefly share leaf 2. Leaf 1 loses its only holder and is destroyed, and
  // the temporary's end leaves h as the sole holder.
  h = GCountedHandle(new TestLeaf(2, 0));
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
  EXPECT_EQ(h->GetKey(), 2);
  h.Reset();
  EXPECT_EQ(TestLeaf::destroyed, before + 2);
}

TEST(CountPrimitives, ReleaseAnswersTheCountBefore) {
  GUnitLock lock;
  int32_t count = 0;
  // A count of 0 means one holder, so the answer 0 marks the last release and the count falls to
  // -1.
  EXPECT_EQ(ReleaseReference(&count, lock), 0);
  EXPECT_EQ(count, -1);
  count = 2;
  EXPECT_EQ(ReleaseReference(&count, lock), 2);
  EXPECT_EQ(count, 1);
  // AddReference does not answer the count before: that was 1, and it answers 0.
  EXPECT_EQ(AddReference(&count, lock), 0);
  EXPECT_EQ(count, 2);
  GUnitLockDestroy(lock);
}

// Handles on threads take and drop the same object at once: no count is lost, and exactly one
// release, the last, answers 0 (the one whose caller deletes the object).
TEST(CountPrimitives, ThreadsCountingAtOnceLoseNoCount) {
  GUnitLock lock;
  int32_t count = -1;  // no holder yet, as an object starts
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        AddReference(&count, lock);
        (void)ReleaseReference(&count, lock);
      }
      // Each thread keeps this last hold, so the count ends at -1 + 8 = 7.
      AddReference(&count, lock);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, kThreads - 1);  // a holder on each thread
  // The slots start at -1 so that one left unwritten cannot pass for the answer 0. Each thread
  // writes only its own slot, and they are read after the joins.
  std::vector<int32_t> answers(kThreads, -1);
  // The joined threads must go first, since the second loop would otherwise join them again.
  threads.clear();
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { answers[t] = ReleaseReference(&count, lock); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 0), 1);
  EXPECT_EQ(count, -1);
  GUnitLockDestroy(lock);
}

TEST(CountedPtr, RestoringNilEmptiesTheHolder) {
  int before = TestLeaf::destroyed;
  GCountedPtr holder(new TestLeaf(1, 1));
  const unsigned char nil[] = {0x40, 0, 0, 0, 0};
  RWMemInBuf in(nil, sizeof nil);
  RWbistream s(&in);
  // The holder already has a leaf; restoring nil must drop it, which destroys it as this was its
  // only holder.
  holder.restoreGuts(s);
  EXPECT_TRUE(s.good());
  EXPECT_TRUE(holder.IsNull());
  EXPECT_EQ(TestLeaf::destroyed, before + 1);
}

TEST(CountedPtr, SavesOnlyTheHeldObjectAndDeepCopiesUnowned) {
  GCountedPtr holder(new TestLeaf(3, 4));
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, &holder);
  // The holder's own frame (id 773) and then the held object's frame, with no version between.
  std::vector<unsigned char> bytes = out.bytes();
  // Stops the test before the indexing below could run past a short buffer.
  ASSERT_GE(bytes.size(), 8u);
  // The id is stored low byte first: 0x05 + 0x03 * 256 = 773.
  EXPECT_EQ(bytes[1], 0x05);
  EXPECT_EQ(bytes[2], 0x03);
  EXPECT_EQ(bytes[4], 0x3A);
  EXPECT_EQ(holder.binaryStoreSize(), 2u + 20u);
  MPersistentObject* copy = holder.DeepCopy();
  // The copy comes back with no holder, so the caller has to delete it.
  EXPECT_EQ(copy->GetReferenceCount(), -1);
  EXPECT_EQ(static_cast<TestLeaf*>(copy)->value, 4);
  delete copy;
  EXPECT_TRUE(holder.IsKindOf(GCountedPtrId));
  EXPECT_TRUE(holder.IsKindOf(MPersistentObjectId));
  // The id is registered but cannot be created through the factory, so a null from create does not
  // mean an unknown id.
  EXPECT_EQ(RWFactory::create(GCountedPtrId), nullptr);
  EXPECT_TRUE(RWFactory::isRegistered(GCountedPtrId));
}

}  // namespace
