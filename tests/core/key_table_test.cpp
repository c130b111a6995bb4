// The key tables behind a child list's FindByKey: after every kind of change to a tree they
// answer what the depth-first walk answers, and what they hold stays within their bound.
#include "engine/core/key_table.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/composite.h"
#include "engine/core/value_attribute.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Searches below itself in a way of its own (through a composite it keeps), as peripheral
// composites and command members do: the tables must ask it each time.
constexpr RWClassID OwnSearchId = 30003;
class OwnSearch : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(OwnSearch);
  explicit OwnSearch(int32_t key = 0) : MPersistentObject(key) {}
  MPersistentObject* FindByKey(int32_t key) const override { return inner.FindByKey(key); }
  MPersistentObject* IsComposite() const override { return const_cast<OwnSearch*>(this); }
  MPersistentComposite inner;
};
TRV_DEFINE_CLASS(OwnSearch, MPersistentObject);

GValueAttribute* Leaf(int32_t key, int16_t value = 0) { return new GValueAttribute(value, key); }

// The walk alone, as the search was before tables.
MPersistentObject* Walked(const MPersistentObject& root, int32_t key) {
  keytable::WalkScope walking;
  return root.FindByKey(key);
}

// root(1, c1:2(3, 4, c2:5(6, 3)), 4, shared:7(8), own:9[inner 10, 3], 8); the shared composite
// also hangs in a second tree.
struct Trees {
  GAttributeComposite root{100};
  GAttributeComposite other{200};
  GAttributeComposite* c1 = new GAttributeComposite(2);
  GAttributeComposite* c2 = new GAttributeComposite(5);
  GAttributeComposite* shared = new GAttributeComposite(7);
  OwnSearch* own = new OwnSearch(9);
  Trees() {
    root.AddChild(Leaf(1));
    c2->AddChild(Leaf(6));
    c2->AddChild(Leaf(3, 1));
    c1->AddChild(Leaf(3));
    c1->AddChild(Leaf(4));
    c1->AddChild(c2);
    root.AddChild(c1);
    root.AddChild(Leaf(4, 1));
    shared->AddChild(Leaf(8));
    root.AddChild(shared);
    other.AddChild(shared);
    own->inner.AddChild(Leaf(10));
    own->inner.AddChild(Leaf(3, 2));
    root.Children().Append(own);
    root.AddChild(Leaf(8, 1));
  }
};

// Every key from 0 to 20, twice (the second look-up after a change is the one a table answers),
// against the walk.
void ExpectLikeTheWalk(const MPersistentObject& root, const std::string& after) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t key = 0; key <= 20; ++key)
      EXPECT_EQ(root.FindByKey(key), Walked(root, key)) << "key " << key << " after " << after;
  }
}

TEST(KeyTable, AnswersAsTheWalkAfterEveryKindOfChange) {
  struct Change {
    const char* name;
    std::function<void(Trees&)> make;
  };
  const std::vector<Change> changes = {
      {"nothing", [](Trees&) {}},
      {"a child added deep down", [](Trees& t) { t.c2->AddChild(Leaf(12)); }},
      {"a child put before an earlier match", [](Trees& t) { t.c1->Children().Insert(0, Leaf(6)); }},
      {"the first match removed", [](Trees& t) { delete t.root.RemoveDescendantByKey(3); }},
      {"a leaf renamed", [](Trees& t) { t.c1->ChildAt(1)->SetKey(13); }},
      {"a composite renamed to an earlier key", [](Trees& t) { t.c2->SetKey(1); }},
      {"a subtree moved to the front",
       [](Trees& t) {
         MPersistentObject* moved = t.c1->RemoveDescendant(t.c2);
         t.root.Children().Insert(0, moved);
       }},
      {"a leaf replaced by one with its key",
       [](Trees& t) {
         const GValueAttribute replacement(7, 3);
         t.root.ReplaceDescendantByKey(3, &replacement);
       }},
      {"a leaf replaced by one with another key",
       [](Trees& t) {
         const GValueAttribute replacement(0, 14);
         t.root.ReplaceDescendantByKey(4, &replacement);
       }},
      {"a leaf replaced by a composite",
       [](Trees& t) {
         GAttributeComposite replacement(4);
         replacement.AddChild(Leaf(15));
         t.root.ReplaceDescendantByKey(4, &replacement);
       }},
      {"a composite replaced by a leaf",
       [](Trees& t) {
         const GValueAttribute replacement(0, 5);
         t.root.ReplaceDescendantByKey(5, &replacement);
       }},
      {"the newcomer of a same-key replace renamed",
       [](Trees& t) {
         const GValueAttribute replacement(7, 3);
         t.root.ReplaceDescendantByKey(3, &replacement);
         t.root.FindByKey(3);
         t.root.FindByKey(3);
         t.root.FindByKey(3)->SetKey(17);
       }},
      {"a shared subtree changed through the other tree",
       [](Trees& t) { static_cast<GAttributeComposite*>(t.other.ChildAt(0))->AddChild(Leaf(1)); }},
      {"a slot set by a visit",
       [](Trees& t) {
         t.c1->ForEach(
             [](GCountedPtr& element, void*) {
               if (element->GetKey() == 4) element.Set(Leaf(16));
               return 0;
             },
             nullptr);
       }},
      {"a slot set in place", [](Trees& t) { t.c1->Children().At(0).Set(Leaf(18)); }},
      {"a nested composite cleared", [](Trees& t) { t.c1->Clear(); }},
      {"a composite assigned another's children",
       [](Trees& t) {
         GAttributeComposite source(2);
         source.AddChild(Leaf(19));
         *t.c1 = source;
       }},
      {"a change inside a search of its own", [](Trees& t) { t.own->inner.Children().Insert(0, Leaf(1)); }},
      {"a key that moves from a search of its own", [](Trees& t) { t.own->inner.ChildAt(1)->SetKey(20); }},
  };
  for (const Change& change : changes) {
    Trees trees;
    ExpectLikeTheWalk(trees.root, "the tree was made");
    ExpectLikeTheWalk(*trees.c1, "the tree was made");
    change.make(trees);
    ExpectLikeTheWalk(trees.root, change.name);
    ExpectLikeTheWalk(*trees.c1, change.name);
    ExpectLikeTheWalk(trees.other, change.name);
  }
}

TEST(KeyTable, TheSecondLookUpWithoutChangeIsAnsweredByATable) {
  Trees trees;
  const uint64_t before = keytable::ThreadUsage().builds;
  MPersistentObject* first = trees.root.FindByKey(8);
  EXPECT_EQ(trees.root.FindByKey(8), first);
  EXPECT_EQ(keytable::ThreadUsage().builds, before + 1) << "one table for two look-ups";
  for (int32_t key = 0; key <= 20; ++key) trees.root.FindByKey(key);
  EXPECT_EQ(keytable::ThreadUsage().builds, before + 1) << "no change, no new table";
  // A value written as the sheet writes it keeps the table.
  const GValueAttribute replacement(9, 6);
  trees.root.ReplaceDescendantByKey(6, &replacement);
  EXPECT_EQ(static_cast<GValueAttribute*>(trees.root.FindByKey(6))->GetValue(), 9);
  EXPECT_EQ(keytable::ThreadUsage().builds, before + 1);
}

TEST(KeyTable, StaysWithinItsBoundOnLargeAndManyTrees) {
  // Larger than a table may be (in lists of a few hundred, as a list grows by copying): the walk
  // answers, and nothing is kept for it.
  GAttributeComposite large(1);
  for (uint32_t part = 0; part * 400 <= keytable::kMaxSlots; ++part) {
    auto* lists = new GAttributeComposite(2);
    for (int32_t i = 0; i < 400; ++i) lists->Children().Append(Leaf(i + 3));
    large.Children().Append(lists);
  }
  large.Children().Append(Leaf(5000));
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(large.FindByKey(5000), large.ChildAt(large.GetCount() - 1));
    EXPECT_EQ(large.FindByKey(402), static_cast<GAttributeComposite*>(large.ChildAt(0))->ChildAt(399));
    EXPECT_EQ(large.FindByKey(5001), nullptr);
    EXPECT_LE(keytable::ThreadUsage().slots, keytable::kMaxSlots);
  }

  // A chain deeper than a stored tree may be: the table is made without recursion.
  GAttributeComposite deep(1);
  GAttributeComposite* at = &deep;
  for (int i = 0; i < 2000; ++i) {
    auto* next = new GAttributeComposite(2);
    at->AddChild(next);
    at = next;
  }
  at->AddChild(Leaf(3));
  EXPECT_EQ(deep.FindByKey(3), at->ChildAt(0));
  EXPECT_EQ(deep.FindByKey(4), nullptr);

  // Many short-lived lists, each searched twice: the tables of those gone are let go.
  for (int i = 0; i < 100000; ++i) {
    GAttributeComposite brief(1);
    brief.AddChild(Leaf(i));
    ASSERT_EQ(brief.FindByKey(i), brief.ChildAt(0));
    ASSERT_EQ(brief.FindByKey(i), brief.ChildAt(0));
  }
  EXPECT_LE(keytable::ThreadUsage().slots, keytable::kMaxSlots);
}

}  // namespace
