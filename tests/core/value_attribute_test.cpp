// Value, 32-bit value, string, range and colour-optimisation attributes: construction,
// clamping, comparison, handler dispatch, attribute types and persistence.
#include "engine/core/value_attribute.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "tests/core/handler_probe.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using roundtrip::Bytes;

// The GAttribute part of a stored attribute: version 1 and the changed flag.
void putAttributePart(Bytes& b, int32_t changed) {
  // The key and the serial are not written here, because ObjectStart has already put them in front
  // of this part.
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, static_cast<uint32_t>(changed));
}

TEST(LeafAttributes, KindsTypesAndRegistration) {
  struct Case {
    const char* name;
    std::shared_ptr<GAttribute> attribute;
    RWClassID id;
    RWClassID type;
  };
  // The last number is the attribute type, written as a literal so that a changed constant is
  // noticed.
  std::vector<Case> cases = {
      {"value", std::make_shared<GValueAttribute>(), GValueAttributeId, 763},
      {"value32", std::make_shared<GValue32Attribute>(), GValue32AttributeId, 789},
      {"string", std::make_shared<GStringAttribute>(), GStringAttributeId, 776},
      {"range", std::make_shared<GRangeAttribute>(), GRangeAttributeId, 762},
      {"tintwise", std::make_shared<GTintwiseAttribute>(), GTintwiseAttributeId, 792},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.attribute->isA(), c.id) << c.name;
    EXPECT_EQ(c.attribute->GetAttributeType(), c.type) << c.name;
    EXPECT_TRUE(c.attribute->IsKindOf(c.id)) << c.name;
    EXPECT_TRUE(c.attribute->IsKindOf(GAttributeId)) << c.name;
    EXPECT_TRUE(c.attribute->IsKindOf(MPersistentObjectId)) << c.name;
    EXPECT_FALSE(c.attribute->IsKindOf(GGraphicAttributeId)) << c.name;
    // A new attribute counts as changed until someone clears the flag. Tests that compare stored
    // bytes therefore reset it first.
    EXPECT_EQ(c.attribute->IsChanged(), 1) << c.name;
    EXPECT_EQ(c.attribute->GetKey(), 0) << c.name;
    // Restoring creates objects from the class id in the stream, which needs the class to be
    // registered.
    EXPECT_TRUE(RWFactory::isRegistered(c.id)) << c.name;
  }
  EXPECT_EQ(RWFactory::className(GTintwiseAttributeId), "GTintwiseAttribute");
  EXPECT_EQ(RWFactory::classID("GTintwiseAttribute"), GTintwiseAttributeId);
}

// A class derived from the value attribute is still handled as a value.
constexpr RWClassID DerivedValueId = 30040;
// Overrides isA alone, so the inherited GetAttributeType can be checked against a class id that
// differs from the type.
class DerivedValue : public GValueAttribute {
 public:
  RWClassID isA() const override { return DerivedValueId; }
};

TEST(LeafAttributes, FamilyTypeIsKeptByDerivedClasses) {
  DerivedValue derived;
  // The type is fixed by the value class and not taken from isA, which would give 30040 here.
  EXPECT_EQ(derived.GetAttributeType(), GValueAttributeId);
}

TEST(LeafAttributes, HandlerDispatch) {
  GValueAttribute value(3, 1);
  GStringAttribute text("x", 2);
  GRangeAttribute range(0, 10, 1, 5, 3);
  GValue32Attribute value32(7, 4);
  GTintwiseAttribute tint(5);
  struct Case {
    const char* name;
    GAttribute* attribute;
    const char* handler;  // null: the peripheral sees nothing
  };
  // Value, string and range attributes each have a handler method of their own. The 32-bit value
  // and the tintwise attribute have none and must leave the peripheral untouched.
  for (const Case& c : std::vector<Case>{{"value", &value, "SetValueAttribute"},
                                         {"string", &text, "SetStringAttribute"},
                                         {"range", &range, "SetRangeAttribute"},
                                         {"value32", &value32, nullptr},
                                         {"tintwise", &tint, nullptr}}) {
    // A new probe for every row keeps the recorded calls apart, so exactly one call is expected.
    HandlerProbe probe;
    probe.answer = 6;
    GStatus status = c.attribute->SendToHandler(&probe);
    if (!c.handler) {
      // The status is 0 although the probe would answer 6, which shows that it was not asked.
      EXPECT_EQ(status, 0) << c.name;
      EXPECT_TRUE(probe.calls.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(status, 6) << c.name;
    ASSERT_EQ(probe.calls.size(), 1u) << c.name;
    EXPECT_EQ(probe.calls[0].handler, c.handler) << c.name;
    EXPECT_EQ(probe.calls[0].attribute, c.attribute) << c.name;
    EXPECT_EQ(c.attribute->IsChanged(), 1) << c.name << ": the flag stays after sending";
    // A null handler is accepted and gives 0.
    EXPECT_EQ(c.attribute->SendToHandler(nullptr), 0) << c.name;
  }
}

TEST(ValueAttribute, FlagsAndValues) {
  GValueAttribute value(-2, 9);
  EXPECT_EQ(value.GetValue(), -2);
  EXPECT_TRUE(value.IsTrue());
  // SetBool reduces any non-zero number to 1, while SetValue stores the number as given. IsTrue
  // accepts every non-zero value, including -2.
  value.SetBool(7);
  EXPECT_EQ(value.GetValue(), 1);
  EXPECT_TRUE(value.IsTrue());
  value.SetBool(0);
  EXPECT_TRUE(value.IsFalse());
  value.SetValue(300);
  EXPECT_EQ(value.GetValue(), 300);
}

TEST(LeafAttributes, Equality) {
  GValueAttribute v(1, 1);
  GValue32Attribute v32(1, 1);
  GStringAttribute ab("ab", 1);
  GRangeAttribute r(0, 10, 2, 4, 1);
  struct Case {
    const char* name;
    const MPersistentObject* a;
    std::shared_ptr<MPersistentObject> b;
    bool equal;
  };
  // Two rows deserve care. A value and a 32-bit value with the same number and key still differ,
  // because the class counts. And 0x10001 has the same low 16 bits as 1, so a comparison cut to 16
  // bits would wrongly call them equal.
  std::vector<Case> cases = {
      {"value same", &v, std::make_shared<GValueAttribute>(1, 1), true},
      {"value other value", &v, std::make_shared<GValueAttribute>(2, 1), false},
      {"value other key", &v, std::make_shared<GValueAttribute>(1, 2), false},
      {"value against value32", &v, std::make_shared<GValue32Attribute>(1, 1), false},
      {"value32 same", &v32, std::make_shared<GValue32Attribute>(1, 1), true},
      {"value32 other value", &v32, std::make_shared<GValue32Attribute>(0x10001, 1), false},
      {"string same", &ab, std::make_shared<GStringAttribute>("ab", 1), true},
      {"string longer", &ab, std::make_shared<GStringAttribute>("abc", 1), false},
      {"string other key", &ab, std::make_shared<GStringAttribute>("ab", 2), false},
      {"range same", &r, std::make_shared<GRangeAttribute>(0, 10, 2, 4, 1), true},
      {"range other min", &r, std::make_shared<GRangeAttribute>(1, 10, 2, 4, 1), false},
      {"range other max", &r, std::make_shared<GRangeAttribute>(0, 11, 2, 4, 1), false},
      {"range other step", &r, std::make_shared<GRangeAttribute>(0, 10, 3, 4, 1), false},
      {"range other value", &r, std::make_shared<GRangeAttribute>(0, 10, 2, 5, 1), false},
      {"range other key", &r, std::make_shared<GRangeAttribute>(0, 10, 2, 4, 2), false},
  };
  for (const Case& c : cases) {
    // Compared in both directions, so that equality stays symmetric even between different
    // classes.
    EXPECT_EQ(c.a->IsEqualTo(c.b.get()), c.equal) << c.name;
    EXPECT_EQ(c.b->IsEqualTo(c.a), c.equal) << c.name;
  }
  EXPECT_TRUE(v.IsEqualTo(&v));
  EXPECT_FALSE(v.IsEqualTo(nullptr));
}

TEST(StringAttribute, NullTextsAreEmptyAndCopiesCarryEverything) {
  // The cast picks the char pointer overload. A null pointer there becomes an empty text.
  GStringAttribute text(static_cast<const char*>(nullptr), 4);
  EXPECT_EQ(text.GetValue().length(), 0u);
  text.SetValue("abc");
  text.SetValue(static_cast<const char*>(nullptr));
  EXPECT_EQ(text.GetValue(), "");
  text.SetValue(RWCString("xyz"));
  // The flag is cleared before copying because a new attribute starts at 1; the 0 in the copy can
  // then only come from the source.
  text.SetChanged(0);
  // The caller owns the object returned by copy().
  std::unique_ptr<GStringAttribute> copy(static_cast<GStringAttribute*>(text.copy()));
  EXPECT_EQ(copy->GetValue(), "xyz");
  EXPECT_EQ(copy->GetKey(), 4);
  EXPECT_EQ(copy->GetSerial(), text.GetSerial());
  EXPECT_EQ(copy->IsChanged(), 0);
  GStringAttribute assigned;
  assigned = text;
  EXPECT_TRUE(assigned.IsEqualTo(&text));
}

TEST(RangeAttribute, ConstructionBringsEverythingIntoBounds) {
  struct Case {
    int16_t min, max, step, value;
    int16_t wantMin, wantMax, wantStep, wantValue;
  };
  // In the first row the maximum 5 is below the minimum and is raised to 10, step 0 becomes 1, and
  // the value 3 is then raised to 10. The bounds must be settled before the value is clamped. A
  // negative step is kept.
  for (Case c : std::vector<Case>{{10, 5, 0, 3, 10, 10, 1, 10},
                                  {0, 100, 5, 200, 0, 100, 5, 100},
                                  {0, 100, 5, -7, 0, 100, 5, 0},
                                  {-50, -10, -3, -20, -50, -10, -3, -20}}) {
    GRangeAttribute r(c.min, c.max, c.step, c.value, 1);
    EXPECT_EQ(r.GetMin(), c.wantMin);
    EXPECT_EQ(r.GetMax(), c.wantMax);
    EXPECT_EQ(r.GetStep(), c.wantStep);
    EXPECT_EQ(r.GetValue(), c.wantValue);
  }
  GRangeAttribute defaults;
  EXPECT_EQ(defaults.GetMin(), 0);
  EXPECT_EQ(defaults.GetMax(), 0);
  EXPECT_EQ(defaults.GetStep(), 1);
  EXPECT_EQ(defaults.GetValue(), 0);
}

TEST(RangeAttribute, StepsStayWithinTheBounds) {
  GRangeAttribute r(0, 100, 5, 98, 1);
  // 98 plus 5 would be 103 and is cut to 100. Going down, 2 minus 5 would be -3 and is raised to
  // 0.
  r.Increment();
  EXPECT_EQ(r.GetValue(), 100);
  r.SetValue(2);
  r.Decrement();
  EXPECT_EQ(r.GetValue(), 0);
  r.SetValue(-5);
  EXPECT_EQ(r.GetValue(), 0);
  r.SetValue(500);
  EXPECT_EQ(r.GetValue(), 100);
  EXPECT_TRUE(r.Contains(0));
  EXPECT_TRUE(r.Contains(100));
  EXPECT_FALSE(r.Contains(101));
  EXPECT_FALSE(r.Contains(-1));
  // 16-bit arithmetic: a step past the largest value wraps and is then raised to the minimum.
  GRangeAttribute wide(-32768, 32767, 10, 32765, 1);
  // 32765 plus 10 is 32775, which wraps to -32761. That lies within the bounds, so it stays as it
  // is.
  wide.Increment();
  EXPECT_EQ(wide.GetValue(), -32761);
}

TEST(RangeAttribute, BoundSettersLeaveTheValueUntilItMoves) {
  GRangeAttribute r(0, 100, 1, 80, 1);
  // Lowering the maximum does not touch the value, so 80 stays above the new bound of 50. The next
  // step computes 81 and only then cuts it to 50.
  r.SetMax(50);
  EXPECT_EQ(r.GetMax(), 50);
  EXPECT_EQ(r.GetValue(), 80);
  r.Increment();
  EXPECT_EQ(r.GetValue(), 50);
  r.SetMax(-10);  // below the minimum
  // A maximum below the minimum is raised to it, here to 0. In the same way, a minimum of 70 above
  // the maximum of 60 is lowered to 60.
  EXPECT_EQ(r.GetMax(), 0);
  r.SetMax(60);
  r.SetMin(70);  // above the maximum
  EXPECT_EQ(r.GetMin(), 60);
  r.SetMin(10);
  EXPECT_EQ(r.GetMin(), 10);
  // The setter stores 0 as given, whereas the constructor replaces it with 1.
  r.SetStep(0);
  EXPECT_EQ(r.GetStep(), 0);
}

TEST(TintwiseAttribute, DefaultsDependOnTheKey) {
  struct Case {
    int32_t key;
    uint8_t first[3];
  };
  // Key 227 has first settings that are one higher than those of the other two keys. The second
  // settings are the same for all three.
  for (const Case& c : std::vector<Case>{{1, {15, 21, 31}}, {227, {16, 22, 32}}, {228, {15, 21, 31}}}) {
    GTintwiseAttribute tint(c.key);
    const uint8_t second[3] = {40, 50, 62};
    for (int kind = 0; kind < 3; ++kind) {
      uint8_t out = 0;
      EXPECT_EQ(tint.GetSetting(kind, 0, out), 1);
      EXPECT_EQ(out, c.first[kind]) << "key " << c.key << " kind " << kind;
      EXPECT_EQ(tint.GetSetting(kind, 1, out), 1);
      EXPECT_EQ(out, second[kind]) << "key " << c.key << " kind " << kind;
    }
  }
}

TEST(TintwiseAttribute, SettingsOutsideTheTableAreRefused) {
  // After the key come the settings in pairs, two for each kind, so kind 1 with which 1 is the
  // fourth number, 4.
  GTintwiseAttribute tint(1, 1, 2, 3, 4, 5, 6);
  struct Case {
    int kind, which, answer;
    uint8_t value;
  };
  for (Case c : std::vector<Case>{{0, 0, 1, 1},
                                  {0, 1, 1, 2},
                                  {1, 0, 1, 3},
                                  {1, 1, 1, 4},
                                  {2, 0, 1, 5},
                                  {2, 1, 1, 6},
                                  {1, 2, 0, 99},
                                  {3, 0, 0, 99},
                                  {-1, 0, 0, 99},
                                  {0, -1, 0, 99}}) {
    // The 99 is a marker: a refused lookup must answer 0 and leave the output variable alone.
    uint8_t out = 99;
    EXPECT_EQ(tint.GetSetting(c.kind, c.which, out), c.answer) << c.kind << "," << c.which;
    EXPECT_EQ(out, c.value) << c.kind << "," << c.which;
    // Writing accepts and refuses the same positions as reading. The accepted rows each use a
    // different position, so the 77 written here never disturbs a later check.
    EXPECT_EQ(tint.SetSetting(c.kind, c.which, 77), c.answer) << c.kind << "," << c.which;
  }
}

TEST(TintwiseAttribute, SameSettingsIgnoresTheKey) {
  GTintwiseAttribute a(1, 1, 2, 3, 4, 5, 6);
  GTintwiseAttribute b(2, 1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(a.SameSettings(&b));
  EXPECT_FALSE(a.IsEqualTo(&b));
  GTintwiseAttribute c(1);
  EXPECT_FALSE(a.SameSettings(&c));
  // CopySettings takes over the six settings but not the key. The two are fully equal afterwards
  // because both were built with key 1.
  c.CopySettings(&a);
  EXPECT_TRUE(c.IsEqualTo(&a));
  // Copying from itself must leave the settings intact.
  c.CopySettings(&c);
  EXPECT_TRUE(c.IsEqualTo(&a));
}

TEST(LeafAttributes, StoredForms) {
  GValueAttribute value(-2, 5);
  GValue32Attribute value32(0x12345678, 5);
  GStringAttribute text("ab", 5);
  GRangeAttribute range(1, 9, 2, 3, 5);
  GTintwiseAttribute tint(5, 1, 2, 3, 4, 5, 6);
  struct Case {
    const char* name;
    GAttribute* attribute;
    Bytes fields;  // after the version of the class level
  };
  // Numbers are stored low byte first, so -2 in 16 bits is FE FF. The string puts two 32-bit
  // numbers before its characters, both 2 for "ab". The tintwise settings are bytes in memory but
  // take 16 bits each in the stream.
  std::vector<Case> cases = {
      {"value", &value, {0xFE, 0xFF}},
      {"value32", &value32, {0x78, 0x56, 0x34, 0x12}},
      {"string", &text, {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}},
      {"range", &range, {1, 0, 9, 0, 2, 0, 3, 0}},
      {"tintwise", &tint, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}},
  };
  for (const Case& c : cases) {
    // The serial and the changed flag are part of the output, so both are set to the values used
    // in the expected bytes.
    c.attribute->SetSerial(1);
    c.attribute->SetChanged(0);
    Bytes expected = roundtrip::ObjectStart(c.attribute->isA(), 5, 1);
    putAttributePart(expected, 0);
    // The version of the class's own part, placed between the common attribute part and the
    // fields.
    roundtrip::Put32(expected, 1);
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    expected.push_back('}');
    EXPECT_EQ(roundtrip::SaveBinary(c.attribute), expected) << c.name;
  }
}

template <class T>
void expectRoundTrips(const T& attribute, const char* name) {
  // Restores the attribute through each stored form in turn; an empty pointer means that the form
  // could not be read back.
  for (const auto& back : roundtrip::ThroughEveryForm(attribute)) {
    ASSERT_TRUE(back) << name;
    EXPECT_TRUE(back->IsEqualTo(&attribute)) << name;
    EXPECT_EQ(back->IsChanged(), attribute.IsChanged()) << name;
  }
}

TEST(LeafAttributes, RoundTripInEveryForm) {
  GRangeAttribute range(0, 100, 5, 80, 7);
  // The value 80 now lies above the maximum of 50. Reading must store the fields directly, since
  // passing them through the clamping setter would return 50 and break equality.
  range.SetMax(50);  // the value outside the bounds comes back as it was
  range.SetChanged(0);
  expectRoundTrips(GValueAttribute(-300, 3), "value");
  expectRoundTrips(GValue32Attribute(-70000, 3), "value32");
  // The spaces and the line break check that a form written as text still finds the end of the
  // string correctly.
  expectRoundTrips(GStringAttribute("two words\nand a line", 3), "string");
  expectRoundTrips(range, "range");
  expectRoundTrips(GTintwiseAttribute(227), "tintwise");
}

// The common part comes before the class version and is still applied, so key 5 and the cleared
// flag arrive. The value is skipped and keeps its default 0, and the read counts as a success.
TEST(LeafAttributes, AnotherVersionKeepsTheFields) {
  Bytes b = roundtrip::ObjectStart(GValueAttributeId, 5, 1);
  putAttributePart(b, 0);
  roundtrip::Put32(b, 2);
  b.push_back('}');
  // Starts as true so that the later check proves the helper wrote the result.
  bool failed = true;
  auto value = roundtrip::RestoreBinary<GValueAttribute>(b, &failed);
  ASSERT_TRUE(value);
  EXPECT_FALSE(failed);
  EXPECT_EQ(value->GetValue(), 0);
  EXPECT_EQ(value->GetKey(), 5);
  EXPECT_EQ(value->IsChanged(), 0);
}

TEST(LeafAttributes, ShortStreamsFail) {
  GStringAttribute text("abcdef", 5);
  GRangeAttribute range(1, 9, 2, 3, 5);
  GTintwiseAttribute tint(5);
  for (const GAttribute* attribute : std::initializer_list<const GAttribute*>{&text, &range, &tint}) {
    Bytes b = roundtrip::SaveBinary(attribute);
    // The last three bytes are the closing brace and two bytes of content: the final two letters
    // of the text, the value of the range, or the last tintwise setting.
    b.resize(b.size() - 3);
    bool failed = false;
    EXPECT_FALSE(roundtrip::RestoreBinary<GAttribute>(b, &failed));
    EXPECT_TRUE(failed);
  }
}

}  // namespace

TEST(ValueAttribute, NumberSettingsReadBothWidthsAndNothingElse) {
  GAttributeComposite settings;
  settings.AddChild(new GValueAttribute(-7, 10));
  settings.AddChild(new GValue32Attribute(100000, 11));
  settings.AddChild(new GStringAttribute("12", 12));
  settings.AddChild(new GRangeAttribute(0, 9, 1, 5, 13));

  struct Case {
    int32_t key;
    bool found;
    int32_t number;
  };
  // The number is found by key, but the attribute must be one of the two value classes: the string
  // "12" is not converted and the range is not used. Key 14 does not exist. In these cases the 42
  // given beforehand stays.
  const Case cases[] = {{10, true, -7}, {11, true, 100000}, {12, false, 42}, {13, false, 42}, {14, false, 42}};
  for (const Case& c : cases) {
    int32_t number = 42;
    EXPECT_EQ(NumberSetting(&settings, c.key, &number), c.found) << c.key;
    EXPECT_EQ(number, c.number) << c.key;
    // This variant returns the fallback instead of reporting a miss, so the same expected number
    // fits both calls.
    EXPECT_EQ(NumberSettingOr(&settings, c.key, 42), c.number) << c.key;
  }
  int32_t untouched = 3;
  // A null composite is treated like a missing key: nothing is written, and the fallback 8 is
  // returned below.
  EXPECT_FALSE(NumberSetting(nullptr, 10, &untouched));
  EXPECT_EQ(untouched, 3);
  EXPECT_EQ(NumberSettingOr(nullptr, 10, 8), 8);
}
