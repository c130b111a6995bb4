// Display strings, display-string attributes and selection strings: construction, equality,
// field order in the stored form, and the held object's ownership on restore.
#include "engine/core/display_string.h"
#include "engine/core/composite.h"
#include "tests/core/handler_probe.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using roundtrip::Bytes;

// Strings are stored with their length written twice, then the characters without a terminating
// zero.
void putString(Bytes& b, const std::string& s) {
  roundtrip::Put32(b, static_cast<uint32_t>(s.size()));
  roundtrip::Put32(b, static_cast<uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// A stored display string: key 0, the serial, version 1, module, text, id.
Bytes storedDisplayString(int32_t serial, const std::string& module, const std::string& text, uint16_t id) {
  // The nested serial is a parameter because it is part of the compared bytes and differs between
  // tests. The closing brace below ends the object.
  Bytes b = roundtrip::ObjectStart(GDisplayStringId, 0, serial);
  roundtrip::Put32(b, 1);
  putString(b, module);
  putString(b, text);
  roundtrip::Put16(b, id);
  b.push_back('}');
  return b;
}

// The constructor takes the id, the text and the module. Null pointers for the last two become
// empty strings, so the accessors can be used without a null check.
TEST(DisplayString, ConstructionAndAccessors) {
  GDisplayString empty;
  EXPECT_EQ(empty.GetStringId(), 0);
  EXPECT_EQ(empty.GetText(), "");
  EXPECT_EQ(empty.GetResourceModule(), "");
  GDisplayString nulls(12, nullptr, nullptr);
  EXPECT_EQ(nulls.GetText(), "");
  EXPECT_EQ(nulls.GetResourceModule(), "");
  GDisplayString s(12, "Letter", "trvres");
  s.SetStringId(13);
  s.SetText("Legal");
  s.SetResourceModule("other");
  EXPECT_EQ(s.GetStringId(), 13);
  EXPECT_EQ(s.GetText(), "Legal");
  EXPECT_EQ(s.GetResourceModule(), "other");
  EXPECT_TRUE(s.IsKindOf(GDisplayStringId));
  EXPECT_FALSE(s.IsKindOf(GAttributeId));
}

TEST(DisplayString, Equality) {
  GDisplayString s(12, "Letter", "trvres");
  struct Case {
    const char* name;
    GDisplayString other;
    bool equal;
  };
  std::vector<Case> cases = {{"same", GDisplayString(12, "Letter", "trvres"), true},
                             {"other id", GDisplayString(13, "Letter", "trvres"), false},
                             {"other text", GDisplayString(12, "Letters", "trvres"), false},
                             {"other module", GDisplayString(12, "Letter", ""), false}};
  for (const Case& c : cases) EXPECT_EQ(s.IsEqualTo(&c.other), c.equal) << c.name;
  // Starts as a full copy, so the key is the sole difference; equality covers it along with the
  // id, text and module.
  GDisplayString otherKey(s);
  otherKey.SetKey(4);
  EXPECT_FALSE(s.IsEqualTo(&otherKey));
}

// The stored order differs from the constructor's: module, text, then id. The same expected bytes
// are compared with the saved form and then restored, so a swap made alike in saving and restoring
// would still be caught.
TEST(DisplayString, StoredModuleFirstThenTextThenId) {
  GDisplayString s(0x1234, "Letter", "trvres");
  s.SetSerial(1);
  Bytes expected = storedDisplayString(1, "trvres", "Letter", 0x1234);
  EXPECT_EQ(roundtrip::SaveBinary(&s), expected);
  auto back = roundtrip::RestoreBinary<GDisplayString>(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetResourceModule(), "trvres");
  EXPECT_EQ(back->GetText(), "Letter");
  EXPECT_EQ(back->GetStringId(), 0x1234);
  for (const auto& again : roundtrip::ThroughEveryForm(s)) {
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEqualTo(&s));
  }
}

// The attribute holds its display string as its own object. Changing the text through the copy
// leaves the original at "Letter", and assigning the original back makes the two equal again.
TEST(DisplayStringAttribute, HoldsAStringOfItsOwn) {
  GDisplayStringAttribute a(7, 12, "Letter", nullptr);
  EXPECT_EQ(a.GetKey(), 7);
  EXPECT_EQ(a.GetDisplayString().GetText(), "Letter");
  // The constructor without a leading key sets the key to 0.
  GDisplayStringAttribute keyless(12, "Letter", nullptr);
  EXPECT_EQ(keyless.GetKey(), 0);
  GDisplayStringAttribute copy(a);
  EXPECT_TRUE(copy.IsEqualTo(&a));
  copy.GetDisplayString().SetText("Legal");
  EXPECT_EQ(a.GetDisplayString().GetText(), "Letter");
  EXPECT_FALSE(copy.IsEqualTo(&a));
  copy = a;
  EXPECT_TRUE(copy.IsEqualTo(&a));
  a.SetDisplayString(GDisplayString(1, "A4", "m"));
  EXPECT_EQ(a.GetDisplayString().GetResourceModule(), "m");
  // Holds the same string as the attribute does after SetDisplayString, so the unequal result
  // comes from key 8 against key 7.
  GDisplayStringAttribute otherKey(8, 1, "A4", "m");
  EXPECT_FALSE(otherKey.IsEqualTo(&a));
  EXPECT_TRUE(a.IsKindOf(GDisplayStringAttributeId));
  EXPECT_TRUE(a.IsKindOf(GAttributeId));
  EXPECT_EQ(a.GetAttributeType(), GDisplayStringAttributeId);
}

TEST(DisplayStringAttribute, NeverReachesAPeripheral) {
  GDisplayStringAttribute a(7, 12, "Letter", nullptr);
  HandlerProbe probe;
  // The probe would answer 3 if it were asked. A result of 0 together with an empty call list
  // shows that the attribute never contacted the handler.
  probe.answer = 3;
  EXPECT_EQ(a.SendToHandler(&probe), 0);
  EXPECT_TRUE(probe.calls.empty());
}

// Key 7, serial 1, changed 0, version 1, then the display string as a nested object.
Bytes storedAttribute(const Bytes& nested) {
  Bytes b = roundtrip::ObjectStart(GDisplayStringAttributeId, 7, 1);
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, 0);
  roundtrip::Put32(b, 1);
  // The nested bytes go in unchecked, which lets the tests below put a nil, a reference or an
  // object of the wrong class in the string's place.
  b.insert(b.end(), nested.begin(), nested.end());
  b.push_back('}');
  return b;
}

TEST(DisplayStringAttribute, StoresTheStringAsANestedObject) {
  GDisplayStringAttribute a(7, 12, "Letter", "trvres");
  // Both serials and the changed flag are stored, so they are set by hand to what storedAttribute
  // and storedDisplayString write.
  a.SetSerial(1);
  a.SetChanged(0);
  a.GetDisplayString().SetSerial(2);
  Bytes expected = storedAttribute(storedDisplayString(2, "trvres", "Letter", 12));
  EXPECT_EQ(roundtrip::SaveBinary(&a), expected);
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GDisplayStringAttribute>(expected, &failed);
  ASSERT_TRUE(back);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(back->IsEqualTo(&a));
  for (const auto& again : roundtrip::ThroughEveryForm(a)) {
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEqualTo(&a));
  }
}

// A stream that refers back to the nested display string from elsewhere must leave every
// holder with live memory (the sanitizer build reports any use after free).
TEST(DisplayStringAttribute, LaterReferenceToTheNestedStringStaysValid) {
  // References count objects in the order they start in the stream, not by their serials: the
  // attribute has serial 1 but is object 2, so its string is object 3.
  Bytes b = roundtrip::ObjectStart(MPersistentCompositeId, 0, 1);
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, 2);  // two children: the attribute, then its display string again
  Bytes attribute = storedAttribute(storedDisplayString(3, "m", "t", 1));
  b.insert(b.end(), attribute.begin(), attribute.end());
  b.push_back('@');  // composite 1, attribute 2, string 3
  roundtrip::Put32(b, 3);
  b.push_back('}');
  bool failed = true;
  auto tree = roundtrip::RestoreBinary<MPersistentComposite>(b, &failed);
  ASSERT_TRUE(tree);
  EXPECT_FALSE(failed);
  ASSERT_EQ(tree->GetCount(), 2u);
  const GDisplayString* shared = DynCast<GDisplayString>(tree->ChildAt(1));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetText(), "t");
  // RemoveDescendant hands over the attribute, and the test deletes it. The string is still the
  // tree's other child, so the attribute's destruction must not free it; reading the module
  // afterwards touches that memory.
  delete tree->RemoveDescendant(tree->ChildAt(0));  // the string lives on in the tree
  EXPECT_EQ(shared->GetResourceModule(), "m");
}

TEST(DisplayStringAttribute, NestedObjectOfAnotherClassFailsTheStream) {
  struct Case {
    const char* name;
    Bytes nested;
  };
  // A complete, well-formed selection string, so its class is the one thing wrong with it.
  Bytes selection = roundtrip::ObjectStart(GSelectionStringId, 0, 2);
  roundtrip::Put32(selection, 1);
  putString(selection, "x");
  roundtrip::Put16(selection, 1);
  selection.push_back('}');
  // The second row is a null reference, which is refused because an attribute must have a string.
  // The third refers to object 1, the attribute that is still being restored. In each case the
  // stream fails and no object comes back.
  for (const Case& c : std::vector<Case>{
           {"selection string", selection}, {"nil", {'@', 0, 0, 0, 0}}, {"the attribute itself", {'@', 1, 0, 0, 0}}}) {
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GDisplayStringAttribute>(storedAttribute(c.nested), &failed);
    EXPECT_TRUE(failed) << c.name;
    EXPECT_FALSE(back) << c.name;
  }
}

// The constructor takes the text, the index and the key, and equality covers all three. The longer
// text "LETTERS" guards against a comparison that stops at the end of the shorter string.
TEST(SelectionString, ConstructionEqualityAndStoredForm) {
  GSelectionString s("LETTER", 3, 9);
  EXPECT_EQ(s.GetText(), "LETTER");
  EXPECT_EQ(s.GetIndex(), 3);
  EXPECT_EQ(s.GetKey(), 9);
  GSelectionString empty;
  EXPECT_EQ(empty.GetIndex(), 0);
  EXPECT_EQ(empty.GetText(), "");
  struct Case {
    const char* name;
    GSelectionString other;
    bool equal;
  };
  std::vector<Case> cases = {{"same", GSelectionString("LETTER", 3, 9), true},
                             {"other text", GSelectionString("LEGAL", 3, 9), false},
                             {"longer text", GSelectionString("LETTERS", 3, 9), false},
                             {"other index", GSelectionString("LETTER", 4, 9), false},
                             {"other key", GSelectionString("LETTER", 3, 8), false}};
  for (const Case& c : cases) EXPECT_EQ(s.IsEqualTo(&c.other), c.equal) << c.name;

  s.SetSerial(1);
  Bytes expected = roundtrip::ObjectStart(GSelectionStringId, 9, 1);
  roundtrip::Put32(expected, 1);
  putString(expected, "LETTER");
  // The index follows the text and takes two bytes, like the id in a display string.
  roundtrip::Put16(expected, 3);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&s), expected);
  for (const auto& back : roundtrip::ThroughEveryForm(s)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&s));
  }
  // Restoring creates objects through the factory from the class number in the stream, so a class
  // missing from it could be saved but not read back.
  EXPECT_TRUE(RWFactory::isRegistered(GSelectionStringId));
  EXPECT_TRUE(RWFactory::isRegistered(GDisplayStringId));
  EXPECT_TRUE(RWFactory::isRegistered(GDisplayStringAttributeId));
}

}  // namespace
