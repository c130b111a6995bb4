// Transform attribute: composition, equality, the handler it reaches and its stored form.
#include "engine/graphics/transform.h"
#include "engine/core/attribute.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/class_ids.h"
#include "engine/core/persistent.h"
#include "tests/graphics/handler_recorder.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using roundtrip::Bytes;

GTransformAttribute Make(int16_t rotation, int16_t x, int16_t y, float sx, float sy) {
  return GTransformAttribute(rotation, GPoint16{x, y}, GRealPoint(sx, sy));
}

// EXPECT rather than ASSERT lets one wrong field leave the others still checked, and `what` names
// the case in each message. The scales are compared exactly, with no tolerance, so expected values
// must be ones a float holds exactly, such as 0.25 or 1.5.
void ExpectTransform(const GTransformAttribute& t, int rotation, int x, int y, float sx, float sy, const char* what) {
  EXPECT_EQ(t.GetRotation(), rotation) << what;
  EXPECT_EQ(t.GetOffset().x, x) << what;
  EXPECT_EQ(t.GetOffset().y, y) << what;
  EXPECT_EQ(t.GetScale().GetX().ToFloat(), sx) << what;
  EXPECT_EQ(t.GetScale().GetY().ToFloat(), sy) << what;
}

TEST(TransformAttribute, DefaultIsTheIdentityAndAPlainAttribute) {
  GTransformAttribute t;
  ExpectTransform(t, 0, 0, 0, 1, 1, "default");
  EXPECT_EQ(t.GetKey(), 0);
  // A new attribute counts as changed before any setter has run, so a test that needs the flag
  // clear must call SetChanged(0) itself.
  EXPECT_EQ(t.IsChanged(), 1);
  EXPECT_EQ(t.GetAttributeType(), 103u);
  EXPECT_TRUE(t.IsKindOf(GTransformAttributeId));
  EXPECT_TRUE(t.IsKindOf(GAttributeId));
  EXPECT_TRUE(t.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(t.IsKindOf(GGraphicAttributeId));  // not a graphic attribute
  t.SetRotation(270);
  t.SetOffset(GPoint16{-4, 5});
  t.SetScale(GRealPoint(2, 3));
  ExpectTransform(t, 270, -4, 5, 2, 3, "set");
}

TEST(TransformAttribute, Composition) {
  // The operands in the order Compose takes them, then the transform expected from them.
  struct Case {
    const char* name;
    GTransformAttribute first, second;
    int rotation, x, y;
    float sx, sy;
  };
  // The order of operands matters: the second's offset is multiplied by the first's scale,
  // truncated, and added to the first's offset. In the first row x is 10 + 3 = 13 and y is 20 - 14
  // = 6; the 90 degrees do not turn the offset. In the last row 1e9 x 30000 is held at 2147483647,
  // whose low 16 bits are all ones, hence -1.
  const Case cases[] = {
      // 0.5 x 7 = 3.5 truncates to 3; 2 x -7 = -14.
      {"offset and rotation", Make(90, 10, 20, 0.5f, 2), Make(0, 7, -7, 1, 1), 90, 13, 6, 0.5f, 2},
      {"identity second", Make(45, -3, 9, 0.25f, 4), GTransformAttribute(), 45, -3, 9, 0.25f, 4},
      {"identity first", GTransformAttribute(), Make(30, 11, -12, 3, 0.5f), 30, 11, -12, 3, 0.5f},
      {"truncation toward zero", Make(0, 0, 0, 0.5f, 0.5f), Make(0, -7, 7, 1, 1), 0, -3, 3, 0.5f, 0.5f},
      {"scales multiply", Make(0, 0, 0, 1.5f, 0.5f), Make(0, 0, 0, 2, 0.5f), 0, 0, 0, 3, 0.25f},
      {"rotations add without wrapping to a turn", Make(300, 0, 0, 1, 1), Make(100, 0, 0, 1, 1), 400, 0, 0, 1, 1},
      {"sums wrap to 16 bits", Make(0, 32767, -32768, 1, 1), Make(0, 1, -1, 1, 1), 0, -32768, 32767, 1, 1},
      {"huge product saturates before wrapping", Make(0, 0, 0, 1e9f, 1), Make(0, 30000, 0, 1, 1), 0, -1, 0, 1e9f, 1},
  };
  for (const Case& c : cases) {
    // The result starts with values, key and flag that no row expects, so a field Compose left
    // untouched would show up as a mismatch.
    GTransformAttribute result = Make(1, 2, 3, 4, 5);
    result.SetKey(9);
    result.SetChanged(0);
    GTransformAttribute::Compose(result, c.first, c.second);
    ExpectTransform(result, c.rotation, c.x, c.y, c.sx, c.sy, c.name);
    EXPECT_EQ(result.GetKey(), 0) << c.name;
    EXPECT_EQ(result.IsChanged(), 1) << c.name;
  }
}

TEST(TransformAttribute, EqualityComparesKeyAndEveryField) {
  GTransformAttribute base = Make(90, 1, 2, 0.5f, 2);
  struct Case {
    const char* name;
    GTransformAttribute other;
    int32_t key;
    bool equal;
  };
  // Each row after the first departs from the base in one respect, so a comparison that skips that
  // field fails under its own name. The base keeps key 0 because nothing sets it.
  const Case cases[] = {
      {"same", Make(90, 1, 2, 0.5f, 2), 0, true},
      {"other key", Make(90, 1, 2, 0.5f, 2), 1, false},
      {"other rotation", Make(180, 1, 2, 0.5f, 2), 0, false},
      {"other offset x", Make(90, 0, 2, 0.5f, 2), 0, false},
      {"other offset y", Make(90, 1, 3, 0.5f, 2), 0, false},
      {"other scale x", Make(90, 1, 2, 0.25f, 2), 0, false},
      {"other scale y", Make(90, 1, 2, 0.5f, 2.5f), 0, false},
  };
  for (const Case& c : cases) {
    // The table is const, so the key is set on a copy.
    GTransformAttribute other = c.other;
    other.SetKey(c.key);
    EXPECT_EQ(base.IsEqualTo(&other), c.equal) << c.name;
  }
}

TEST(TransformAttribute, ReachesSetTransformAndHandsBackItsStatus) {
  GTransformAttribute t;
  HandlerRecorder handler;
  EXPECT_EQ(t.SendToHandler(&handler), kStatusOk);
  // An arbitrary value that differs from the recorder's first answer shows that the status is
  // passed through and not replaced by a fixed success.
  handler.answer = 77;
  EXPECT_EQ(t.SendToHandler(&handler), 77);
  EXPECT_EQ(handler.handlers, (std::vector<std::string>{"SetTransform", "SetTransform"}));
  // Comparing addresses proves the handler is given the attribute itself, not a copy.
  EXPECT_EQ(handler.attributes[0], &t);
}

Bytes FloatBytes(float f) {
  // Copying through memcpy reads the float's bit pattern without breaking the aliasing rules.
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  Bytes b;
  roundtrip::Put32(b, bits);
  return b;
}

TEST(TransformAttribute, StoredForm) {
  GTransformAttribute t = Make(-90, 300, -2, 0.25f, 3);
  t.SetKey(244);
  t.SetSerial(12);
  t.SetChanged(0);
  // Root part, attribute version and changed flag, own version, rotation, offset x and y as
  // 16-bit values, then the scales as floats: 0.25 is 0x3E800000 and 3 is 0x40400000.
  Bytes expected = roundtrip::ObjectStart(GTransformAttributeId, 244, 12);
  for (uint32_t v : {1u, 0u, 1u}) roundtrip::Put32(expected, v);
  // The cast keeps the two's complement bits of a negative value: -90 is stored as 0xFFA6.
  roundtrip::Put16(expected, static_cast<uint16_t>(-90));
  roundtrip::Put16(expected, 300);
  roundtrip::Put16(expected, static_cast<uint16_t>(-2));
  roundtrip::Put32(expected, 0x3E800000);
  roundtrip::Put32(expected, 0x40400000);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&t), expected);
  EXPECT_EQ(FloatBytes(0.25f), (Bytes{0x00, 0x00, 0x80, 0x3E}));
  // The 8 are the attribute version and changed flag; the 18 are the own version (4), three 16-bit
  // values (6) and two floats (8).
  EXPECT_EQ(t.binaryStoreSize(), 12u + 8u + 18u);
  for (const auto& back : roundtrip::ThroughEveryForm(t)) {
    // ASSERT ends the test here on a failed restore, before the null result is dereferenced.
    ASSERT_TRUE(back);
    ExpectTransform(*back, -90, 300, -2, 0.25f, 3, "restored");
    EXPECT_EQ(back->GetKey(), 244);
    EXPECT_EQ(back->IsChanged(), 0);
    EXPECT_TRUE(back->IsEqualTo(&t));
  }
}

TEST(TransformAttribute, AnotherVersionLeavesTheIdentity) {
  Bytes bytes = roundtrip::ObjectStart(GTransformAttributeId, 0, 1);
  // The last word is the transform's own version, 2 where StoredForm expects 1. No fields follow
  // it, so a reader that went on to read them would run into the closing brace.
  for (uint32_t v : {1u, 1u, 2u}) roundtrip::Put32(bytes, v);
  bytes.push_back('}');
  // Starting from true shows that the restore itself clears the flag; the truncated case starts
  // from false for the same reason.
  bool failed = true;
  auto back = roundtrip::RestoreBinary<GTransformAttribute>(bytes, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  ExpectTransform(*back, 0, 0, 0, 1, 1, "other version");
}

TEST(TransformAttribute, TruncatedRecordFailsTheStream) {
  Bytes bytes = roundtrip::ObjectStart(GTransformAttributeId, 0, 1);
  for (uint32_t v : {1u, 1u, 1u}) roundtrip::Put32(bytes, v);
  // Version 1 calls for 14 bytes of fields, but only the 2 of the rotation are there, so the
  // stream ends at the offset.
  roundtrip::Put16(bytes, 90);
  bool failed = false;
  auto back = roundtrip::RestoreBinary<GTransformAttribute>(bytes, &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(back);
}

TEST(TransformAttribute, ReplacesTheHeldTransformInAState) {
  GState state(244);
  state.AddChild(new GTransformAttribute(Make(0, 1, 1, 1, 1)));
  state.AddChild(new GTransformAttribute(Make(90, 2, 2, 1, 1)));
  // One child after two adds means the second took the first's place; the rotation of 90 then
  // tells which one was kept. Stopping here on another count also guards the ChildAt(0) below.
  ASSERT_EQ(state.GetCount(), 1u);
  EXPECT_EQ(static_cast<GTransformAttribute*>(state.ChildAt(0))->GetRotation(), 90);
}

}  // namespace
