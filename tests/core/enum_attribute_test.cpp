// Enumerated attributes: choice rules, the current choice through additions, removals,
// replacements and selection, equality, handler dispatch and persistence.
#include "engine/core/enum_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "tests/core/handler_probe.h"
#include "tests/core/test_leaf.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using roundtrip::Bytes;

// A choice class that counts its destructions.
constexpr RWClassID CountedChoiceId = 30041;
class CountedChoice : public GValueAttribute {
 public:
  CountedChoice(int16_t value, int32_t key) : GValueAttribute(value, key) {}
  CountedChoice(const CountedChoice& other) = default;
  ~CountedChoice() override { ++destroyed; }
  RWClassID isA() const override { return CountedChoiceId; }
  RWCollectable* copy() const override { return new CountedChoice(*this); }
  static int destroyed;
};
int CountedChoice::destroyed = 0;

class EnumAttributeTest : public ::testing::Test {
 protected:
  // The counter is static and outlives each test, so it is reset here; otherwise the exact counts
  // would depend on which tests ran before.
  void SetUp() override { CountedChoice::destroyed = 0; }
  // Three choices with keys 1, 2, 3 and values 10, 20, 30; the first is current.
  void AddThree() {
    // The list takes ownership of each new choice, so the tests never delete one they have added.
    // The product 10 * i is an int, hence the cast back to int16_t.
    for (int16_t i = 1; i <= 3; ++i) choices.AddChild(new GValueAttribute(static_cast<int16_t>(10 * i), i));
  }
  GEnumAttribute choices{5};
};

TEST_F(EnumAttributeTest, StartsEmptyAndAnswersItsFamily) {
  EXPECT_EQ(choices.GetCurrent(), nullptr);
  EXPECT_EQ(choices.GetChoiceClass(), 0);
  EXPECT_EQ(choices.GetCount(), 0u);
  EXPECT_EQ(choices.GetAttributeType(), GEnumAttributeId);
  EXPECT_TRUE(choices.IsKindOf(GEnumAttributeId));
  EXPECT_TRUE(choices.IsKindOf(GAttributeCompositeId));
  EXPECT_TRUE(choices.IsKindOf(GAttributeId));
  EXPECT_FALSE(choices.IsKindOf(GStateId));
  EXPECT_TRUE(RWFactory::isRegistered(GEnumAttributeId));
}

TEST_F(EnumAttributeTest, FirstChoiceFixesTheClassAndBecomesCurrent) {
  GValueAttribute* first = new GValueAttribute(1, 1);
  choices.AddChild(first);
  EXPECT_EQ(choices.GetCurrent(), first);
  EXPECT_EQ(choices.GetChoiceClass(), GValueAttributeId);
  // The first child fixed the class, so a choice of another class is refused. AddChild destroys
  // what it refuses, as the counter shows, so a caller must not use the pointer after such a call.
  choices.AddChild(new CountedChoice(2, 2));  // another class
  EXPECT_EQ(CountedChoice::destroyed, 1);
  choices.AddChild(new GStringAttribute("x", 3));
  EXPECT_EQ(choices.GetCount(), 1u);
  EXPECT_EQ(choices.GetCurrent(), first);
}

// Two choices are equal only if both value and key agree. The second (1, 1) is destroyed as a
// duplicate, while (2, 1) shares the key but differs in value and is kept, giving a count of 2.
TEST_F(EnumAttributeTest, EqualChoicesAreKeptOnce) {
  choices.AddChild(new CountedChoice(1, 1));
  choices.AddChild(new CountedChoice(1, 1));
  EXPECT_EQ(choices.GetCount(), 1u);
  EXPECT_EQ(CountedChoice::destroyed, 1);
  choices.AddChild(new CountedChoice(2, 1));
  EXPECT_EQ(choices.GetCount(), 2u);
}

// An object that is no attribute is destroyed and must not fix the choice class on its way out.
// The class stays 0, so the string attribute added next still counts as the first choice and sets
// it.
TEST_F(EnumAttributeTest, RefusedNonAttributeLeavesTheClassOpen) {
  TestLeaf::destroyed = 0;
  choices.AddChild(new TestLeaf(1, 1));
  EXPECT_EQ(TestLeaf::destroyed, 1);
  EXPECT_EQ(choices.GetChoiceClass(), 0);
  choices.AddChild(new GStringAttribute("a", 1));
  EXPECT_EQ(choices.GetCount(), 1u);
  EXPECT_EQ(choices.GetChoiceClass(), GStringAttributeId);
}

TEST_F(EnumAttributeTest, RemovingTheCurrentChoiceMakesTheFirstRemainingCurrent) {
  AddThree();
  choices.SelectNext();
  MPersistentObject* second = choices.GetCurrent();
  // Removal hands the object to the caller, so the result goes into a unique_ptr. With keys 1, 2,
  // 3 and 2 current, taking out 2 leaves 1 and 3 and makes 1 current; the next SelectNext then
  // moves to 3.
  std::unique_ptr<MPersistentObject> removed(choices.RemoveDescendant(second));
  EXPECT_EQ(removed.get(), second);
  EXPECT_EQ(choices.GetCurrent(), choices.ChildAt(0));
  // Removing a choice that is not current leaves the current one.
  choices.SelectNext();
  MPersistentObject* third = choices.GetCurrent();
  std::unique_ptr<MPersistentObject> first(choices.RemoveDescendantByKey(1));
  EXPECT_EQ(choices.GetCurrent(), third);
  // Only the choice with key 3 is left, so removal by class takes it, and with no choices
  // remaining the current choice becomes null.
  std::unique_ptr<MPersistentObject> last(choices.RemoveDescendantByClassId(GValueAttributeId));
  EXPECT_EQ(choices.GetCurrent(), nullptr);
  EXPECT_EQ(choices.RemoveDescendantByKey(9), nullptr);
}

// The removal answers a copy when someone else still holds the removed choice; the current
// choice must not be left on the choice that is no longer a child.
TEST_F(EnumAttributeTest, RemovingASharedCurrentChoiceKeepsTheCurrentChoiceSound) {
  AddThree();
  choices.SelectNext();
  MPersistentObject* second = choices.GetCurrent();
  // The handle is a second holder of the choice, so the list cannot give the object itself away.
  // The caller receives a separate copy, and for that reason the address differs from second. A
  // current choice updated by comparing with the returned pointer would miss this case.
  GCountedHandle elsewhere(second);
  std::unique_ptr<MPersistentObject> removed(choices.RemoveDescendant(second));
  ASSERT_NE(removed.get(), nullptr);
  EXPECT_NE(removed.get(), second);
  EXPECT_EQ(choices.GetCount(), 2u);
  EXPECT_EQ(choices.GetCurrent(), choices.ChildAt(0));
}

TEST_F(EnumAttributeTest, ReplacingTheCurrentChoiceMakesTheReplacementCurrent) {
  AddThree();
  choices.SelectNext();
  // The replacement is a local object, so the check below compares it by content rather than by
  // address. It keeps key 2 and takes over position 1, and the current choice must follow to the
  // new child there.
  GValueAttribute replacement(99, 2);
  EXPECT_EQ(choices.ReplaceDescendantByKey(2, &replacement), 1);
  ASSERT_NE(choices.GetCurrent(), nullptr);
  EXPECT_EQ(choices.GetCurrent(), choices.ChildAt(1));
  EXPECT_TRUE(choices.GetCurrent()->IsEqualTo(&replacement));
  // Replacing another choice leaves the current one.
  MPersistentObject* current = choices.GetCurrent();
  GValueAttribute other(77, 3);
  EXPECT_EQ(choices.ReplaceDescendant(choices.ChildAt(2), &other), 1);
  EXPECT_EQ(choices.GetCurrent(), current);
}

TEST_F(EnumAttributeTest, ClearLeavesNoCurrentChoice) {
  AddThree();
  choices.Clear();
  EXPECT_EQ(choices.GetCount(), 0u);
  EXPECT_EQ(choices.GetCurrent(), nullptr);
}

TEST_F(EnumAttributeTest, SetCurrentFindsAnEqualChoice) {
  AddThree();
  // The argument is a pattern, not a child: the list looks for an equal choice and answers its own
  // object. The pattern (31, 3) matches a key but not the value, so nothing is found and the
  // current choice stays where it was.
  GValueAttribute likeThird(30, 3);
  EXPECT_EQ(choices.SetCurrent(&likeThird), choices.ChildAt(2));
  EXPECT_EQ(choices.GetCurrent(), choices.ChildAt(2));
  GValueAttribute unknown(31, 3);
  EXPECT_EQ(choices.SetCurrent(&unknown), nullptr);
  EXPECT_EQ(choices.GetCurrent(), choices.ChildAt(2));
  EXPECT_EQ(choices.SetCurrent(nullptr), nullptr);
}

TEST_F(EnumAttributeTest, SelectionStopsAtTheEnds) {
  choices.SelectNext();  // nothing to select
  EXPECT_EQ(choices.GetCurrent(), nullptr);
  AddThree();
  struct Step {
    bool next;
    uint32_t index;
  };
  // Selection does not wrap around. Starting at index 0, a step back stays at 0; three steps
  // forward give 1, 2 and 2 again; three steps back give 1, 0 and 0.
  for (Step s : std::vector<Step>{{false, 0}, {true, 1}, {true, 2}, {true, 2}, {false, 1}, {false, 0}, {false, 0}}) {
    if (s.next) {
      choices.SelectNext();
    } else {
      choices.SelectPrevious();
    }
    EXPECT_EQ(choices.GetCurrent(), choices.ChildAt(s.index));
  }
}

TEST_F(EnumAttributeTest, Equality) {
  AddThree();
  GEnumAttribute same(5);
  for (int16_t i = 1; i <= 3; ++i) same.AddChild(new GValueAttribute(static_cast<int16_t>(10 * i), i));
  EXPECT_TRUE(choices.IsEqualTo(&same));
  // The current choice is part of equality. With the same key and the same choices, moving only
  // one list to its second choice makes them unequal in both directions, until the other list
  // moves too.
  same.SelectNext();
  EXPECT_FALSE(choices.IsEqualTo(&same));
  EXPECT_FALSE(same.IsEqualTo(&choices));
  choices.SelectNext();
  EXPECT_TRUE(choices.IsEqualTo(&same));
  GEnumAttribute otherKey(6);
  // Has the same key but no choices, so the key alone is not enough. Two empty lists with equal
  // keys are equal, although neither has a current choice.
  GEnumAttribute emptySameKey(5);
  EXPECT_FALSE(choices.IsEqualTo(&otherKey));
  EXPECT_FALSE(choices.IsEqualTo(&emptySameKey));
  EXPECT_TRUE(emptySameKey.IsEqualTo(std::make_unique<GEnumAttribute>(5).get()));
}

TEST_F(EnumAttributeTest, CopySharesTheChoicesAndTheCurrentChoice) {
  AddThree();
  choices.SelectNext();
  std::unique_ptr<GEnumAttribute> copy(static_cast<GEnumAttribute*>(choices.copy()));
  EXPECT_EQ(copy->ChildAt(0), choices.ChildAt(0));
  EXPECT_EQ(copy->GetCurrent(), choices.GetCurrent());
  EXPECT_EQ(copy->GetChoiceClass(), GValueAttributeId);
  // The count reads 1 while both the original and the copy hold this choice, so it is not the
  // plain number of holders.
  EXPECT_EQ(choices.ChildAt(1)->GetReferenceCount(), 1);
}

// Deep copying makes new choices, and the selection does not carry over: the original stands on
// index 1, the copy on index 0. Since equality includes the current choice, a deep copy taken in
// this state does not equal its source, which is why the test compares the parts one by one.
TEST_F(EnumAttributeTest, DeepCopyMakesItsFirstChoiceCurrent) {
  AddThree();
  choices.SelectNext();
  std::unique_ptr<MPersistentObject> deep(choices.DeepCopy());
  GEnumAttribute* copy = DynCast<GEnumAttribute>(deep.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 3u);
  EXPECT_NE(copy->ChildAt(0), choices.ChildAt(0));
  EXPECT_EQ(copy->GetCurrent(), copy->ChildAt(0));
  EXPECT_EQ(copy->GetKey(), 5);
}

TEST_F(EnumAttributeTest, SendToHandlerClearsTheFlagWhateverTheAnswer) {
  AddThree();
  HandlerProbe probe;
  // A nonzero answer is passed back to the caller unchanged, yet the changed flag is cleared all
  // the same. A caller cannot use the flag afterwards to tell whether the handler succeeded.
  probe.answer = 4;
  EXPECT_EQ(choices.IsChanged(), 1);
  EXPECT_EQ(choices.SendToHandler(&probe), 4);
  ASSERT_EQ(probe.calls.size(), 1u);
  EXPECT_EQ(probe.calls[0].handler, "SetEnumAttribute");
  EXPECT_EQ(probe.calls[0].attribute, &choices);
  EXPECT_EQ(choices.IsChanged(), 0);
}

// The call answers 0 and leaves key 5 and the three choices alone, even though the source has the
// same type and its own key and choice.
TEST_F(EnumAttributeTest, AssignFromTakesOverNothing) {
  AddThree();
  GEnumAttribute other(9);
  other.AddChild(new GValueAttribute(1, 1));
  EXPECT_EQ(choices.AssignFrom(&other), 0);
  EXPECT_EQ(choices.GetKey(), 5);
  EXPECT_EQ(choices.GetCount(), 3u);
}

// A stored choice: a GValueAttribute with changed flag 1.
void putChoice(Bytes& b, int32_t key, int32_t serial, int16_t value) {
  // ObjectStart returns a block of its own, so the choice is assembled separately and then
  // appended to b, which may already hold earlier objects.
  Bytes choice = roundtrip::ObjectStart(GValueAttributeId, key, serial);
  roundtrip::Put32(choice, 1);
  roundtrip::Put32(choice, 1);
  roundtrip::Put32(choice, 1);
  roundtrip::Put16(choice, static_cast<uint16_t>(value));
  choice.push_back('}');
  b.insert(b.end(), choice.begin(), choice.end());
}

// Key 5, serial 1, changed 1, two choices (serials 2, 3), then the current choice reference
// and the choice class.
Bytes storedEnumeration(const Bytes& currentReference, uint16_t choiceClass) {
  Bytes b = roundtrip::ObjectStart(GEnumAttributeId, 5, 1);
  roundtrip::Put32(b, 1);  // attribute version
  roundtrip::Put32(b, 1);  // changed
  roundtrip::Put32(b, 1);  // composite version
  roundtrip::Put32(b, 2);  // children
  putChoice(b, 1, 2, 10);
  putChoice(b, 2, 3, 20);
  // The enumeration's own part follows the children, so both choices have been read and numbered
  // before the reference to the current one has to be resolved.
  roundtrip::Put32(b, 1);  // enumeration version
  b.insert(b.end(), currentReference.begin(), currentReference.end());
  roundtrip::Put16(b, choiceClass);
  b.push_back('}');
  return b;
}

const Bytes kReferenceToSecondChoice = {'@', 3, 0, 0, 0};  // the enumeration is 1, its choices 2 and 3
const Bytes kNil = {'@', 0, 0, 0, 0};

TEST_F(EnumAttributeTest, StoredFormReferencesTheCurrentChoice) {
  // Serials are set by hand so that the saved bytes can be compared with a literal stream: the
  // enumeration is 1 and its choices are 2 and 3. SelectNext makes the second choice current, so
  // the reference must carry 3.
  choices.SetSerial(1);
  GValueAttribute* first = new GValueAttribute(10, 1);
  GValueAttribute* second = new GValueAttribute(20, 2);
  first->SetSerial(2);
  second->SetSerial(3);
  choices.AddChild(first);
  choices.AddChild(second);
  choices.SelectNext();
  EXPECT_EQ(roundtrip::SaveBinary(&choices), storedEnumeration(kReferenceToSecondChoice, GValueAttributeId));

  // Starts as true, so the later check for false also proves that the restore wrote the result.
  bool failed = true;
  // The number 763 must equal GValueAttributeId, which the GetChoiceClass check below confirms. As
  // it is stored in the stream, changing that constant would make this test fail.
  auto back = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(kReferenceToSecondChoice, 763), &failed);
  ASSERT_TRUE(back);
  EXPECT_FALSE(failed);
  EXPECT_EQ(back->GetCurrent(), back->ChildAt(1));
  EXPECT_EQ(back->GetChoiceClass(), GValueAttributeId);
  EXPECT_TRUE(back->IsEqualTo(&choices));
}

// A list with children but no current choice cannot arise from AddChild alone, because the first
// addition selects itself, but it can come from a stream. Code that reads GetCurrent must
// therefore allow for null even when the count is above zero.
TEST_F(EnumAttributeTest, NilCurrentChoiceRestoresAsNone) {
  auto back = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(kNil, 763));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetCount(), 2u);
  EXPECT_EQ(back->GetCurrent(), nullptr);
}

TEST_F(EnumAttributeTest, NoCurrentChoiceIsUnequalToOne) {
  auto none = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(kNil, 763));
  auto second = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(kReferenceToSecondChoice, 763));
  auto noneAgain = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(kNil, 763));
  // Differs from the other nil streams only in the stored choice class, so the inequality below
  // comes from that field and not from the key, the children or the current choice.
  auto otherClass = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(kNil, 776));
  ASSERT_TRUE(none && second && noneAgain && otherClass);
  EXPECT_FALSE(none->IsEqualTo(second.get()));
  EXPECT_FALSE(second->IsEqualTo(none.get()));
  EXPECT_TRUE(none->IsEqualTo(noneAgain.get()));
  EXPECT_FALSE(none->IsEqualTo(otherClass.get()));
}

TEST_F(EnumAttributeTest, RoundTripsInEveryForm) {
  AddThree();
  // Moves to the last choice, so that a restore which merely selected the first child would be
  // noticed.
  choices.SelectNext();
  choices.SelectNext();
  for (const auto& back : roundtrip::ThroughEveryForm(choices)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&choices));
    EXPECT_EQ(back->GetCurrent(), back->ChildAt(2));
  }
}

// The reference must lead to one of the enumeration's own children. A complete new choice with
// serial 4, the enumeration's own number 1, the unassigned number 9 and a byte that starts no
// reference must each fail the stream and yield no object.
TEST_F(EnumAttributeTest, CurrentChoiceThatIsNoChildFailsTheStream) {
  Bytes newObject;
  putChoice(newObject, 3, 4, 30);
  struct Case {
    const char* name;
    Bytes reference;
  };
  for (const Case& c : std::vector<Case>{{"a new object", newObject},
                                         {"the enumeration itself", {'@', 1, 0, 0, 0}},
                                         {"a number not given", {'@', 9, 0, 0, 0}},
                                         {"no reference at all", {'x'}}}) {
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GEnumAttribute>(storedEnumeration(c.reference, 763), &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(back) << c.name;
  }
}

}  // namespace
