// Colour paints: ownership of the colour, equality, the generator setters they reach and their
// stored form; and the clip base every clip attribute shares.
#include "engine/graphics/paint.h"
#include "engine/core/attribute.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/persistent.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/color_paint.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using roundtrip::Bytes;

// Records which paint setter a paint called, and answers a chosen status.
class RecordingPaintReceiver : public GPaintReceiver {
 public:
  // The raster setters log a null paint instead of their argument, so a test can tell that a
  // raster setter was reached but not with which paint.
  GStatus SetPenRasterPaint(GRasterPaint*) override { return Record("SetPenRasterPaint", nullptr); }
  GStatus SetPenColorPaint(GColorPaint* paint) override { return Record("SetPenColorPaint", paint); }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return Record("SetBrushRasterPaint", nullptr); }
  GStatus SetBrushColorPaint(GColorPaint* paint) override { return Record("SetBrushColorPaint", paint); }

  // The two vectors grow together, so calls[i] and paints[i] describe the same call. The paint
  // pointers are borrowed and are only compared by address.
  GStatus Record(const std::string& operation, const GPaint* paint) {
    calls.push_back(operation);
    paints.push_back(paint);
    return answer;
  }
  std::vector<std::string> calls;
  std::vector<const GPaint*> paints;
  // Every setter returns this through Record. It can be changed between calls, and the calls
  // already logged stay.
  GStatus answer = kStatusOk;
};

// Gives an opaque colour on the heap. The caller must hand it to an owner, here the paint's
// constructor or SetColor.
GRGBColor* Rgb(uint8_t r, uint8_t g, uint8_t b) { return new GRGBColor(r, g, b, 255); }

// The result is null when the colour is of another class, so tests that depend on the class assert
// it before reading a channel.
const GRGBColor* RgbOf(const GColorPaint& paint) { return DynCast<GRGBColor>(paint.GetColor()); }

TEST(ColorPaint, ReachesTheGeneratorsPenAndBrushSetters) {
  GColorPaint paint(Rgb(1, 2, 3));
  RecordingPaintReceiver generator;
  EXPECT_EQ(paint.SendAsPenPaint(&generator), kStatusOk);
  EXPECT_EQ(paint.SendAsBrushPaint(&generator), kStatusOk);
  EXPECT_EQ(generator.calls, (std::vector<std::string>{"SetPenColorPaint", "SetBrushColorPaint"}));
  // The addresses must match: the paint passes itself to the setter, not a copy.
  EXPECT_EQ(generator.paints, (std::vector<const GPaint*>{&paint, &paint}));
  // The generator's status comes back unchanged.
  generator.answer = 0x1234;
  EXPECT_EQ(paint.SendAsPenPaint(&generator), 0x1234);
  EXPECT_EQ(paint.SendAsBrushPaint(&generator), 0x1234);
  // The generator still answers 0x1234 here, so this kStatusOk is the paint's own answer for a
  // null receiver.
  EXPECT_EQ(paint.SendAsPenPaint(nullptr), kStatusOk);
}

TEST(ColorPaint, OwnsItsColourAndCopiesCopyIt) {
  GColorPaint empty;
  EXPECT_EQ(empty.GetColor(), nullptr);
  EXPECT_EQ(empty.GetKey(), 0);
  EXPECT_TRUE(empty.IsKindOf(GColorPaintId));
  EXPECT_TRUE(empty.IsKindOf(GPaintId));
  EXPECT_TRUE(empty.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(empty.IsKindOf(GAttributeId));  // a paint is not an attribute

  GColorPaint paint(Rgb(10, 20, 30));
  paint.SetKey(8);
  paint.SetSerial(33);
  // Copying a paint carries its key and serial along with the colour. GPaletteTable differs: its
  // copy starts with key 0 and a serial of its own.
  GColorPaint copy(paint);
  EXPECT_EQ(copy.GetKey(), 8);
  EXPECT_EQ(copy.GetSerial(), 33);
  ASSERT_TRUE(RgbOf(copy));
  // A different address with the same channels shows a deep copy. Sharing the colour would leave
  // two paints owning one object.
  EXPECT_NE(copy.GetColor(), paint.GetColor());
  EXPECT_EQ(RgbOf(copy)->GetGreen(), 20);

  GColorPaint assigned(Rgb(0, 0, 0));
  // The target already holds a colour, so assignment has to replace it: blue goes from 0 to 30.
  assigned = paint;
  EXPECT_NE(assigned.GetColor(), paint.GetColor());
  EXPECT_EQ(RgbOf(assigned)->GetBlue(), 30);
  // Assigning from a paint without a colour clears the target's colour instead of leaving the
  // former one in place.
  assigned = empty;
  EXPECT_EQ(assigned.GetColor(), nullptr);
  const GColorPaint& itself = assigned;  // a self-assignment the compiler does not flag
  assigned = itself;
  EXPECT_EQ(assigned.GetColor(), nullptr);

  // copy() hands back a new object through the kit's base type, so the caller owns it and casts it
  // to the paint class again.
  std::unique_ptr<RWCollectable> kitCopy(paint.copy());
  EXPECT_TRUE(paint.IsEqualTo(static_cast<GColorPaint*>(kitCopy.get())));
}

TEST(ColorPaint, SetColorReplacesButKeepsTheSameColour) {
  GColorPaint paint(Rgb(1, 1, 1));
  GColor* held = paint.GetColor();
  // Destroying the old colour before storing the new one would leave the paint with a dangling
  // pointer here, because both are the same object. The channel read that follows depends on it
  // being alive.
  EXPECT_EQ(paint.SetColor(held), held);  // the same object is kept, not destroyed
  EXPECT_EQ(RgbOf(paint)->GetRed(), 1);
  GRGBColor* other = Rgb(9, 9, 9);
  // SetColor returns the colour now held, not the one it replaced. From here on, held is no longer
  // the paint's colour and must not be read.
  EXPECT_EQ(paint.SetColor(other), other);
  EXPECT_EQ(paint.GetColor(), other);
  EXPECT_EQ(paint.SetColor(nullptr), nullptr);
}

TEST(ColorPaint, Equality) {
  struct Case {
    const char* name;
    GColor* first;
    int32_t firstKey;
    GColor* second;
    int32_t secondKey;
    bool equal;
  };
  // The colours are allocated when the table is built and pass to the two paints in the loop, so
  // each row can be used only once. In the third row a colour missing on one side does not count
  // as a difference: keys 5 and 5 match, so the paints are equal.
  const Case cases[] = {
      {"same colour, same key", Rgb(1, 2, 3), 0, Rgb(1, 2, 3), 0, true},
      {"different colours", Rgb(1, 2, 3), 0, Rgb(1, 2, 4), 0, false},
      {"one without colour", Rgb(1, 2, 3), 5, nullptr, 5, true},
      {"both without colour", nullptr, 5, nullptr, 5, true},
      {"different keys", Rgb(1, 2, 3), 1, Rgb(1, 2, 3), 2, false},
      {"different keys, no colours", nullptr, 1, nullptr, 2, false},
  };
  for (const Case& c : cases) {
    GColorPaint first(c.first);
    first.SetKey(c.firstKey);
    GColorPaint second(c.second);
    second.SetKey(c.secondKey);
    // Both directions are checked because the row with one colour missing reaches the comparison
    // once with the null on the right and once with it on the left.
    EXPECT_EQ(first.IsEqualTo(&second), c.equal) << c.name;
    EXPECT_EQ(second.IsEqualTo(&first), c.equal) << c.name;
  }
  GColorPaint paint;
  GRGBColor colour(1, 2, 3, 4);
  EXPECT_TRUE(paint.IsEqualTo(&paint));
  // An object of another class is unequal; the comparison must check the class before it treats
  // the argument as a paint.
  EXPECT_FALSE(paint.IsEqualTo(&colour));
}

// Builds a paint record up to and including its own version. The caller appends the colour part
// and the closing brace, which lets tests put something else where the colour belongs.
Bytes PaintStart(int32_t key, int32_t serial, int32_t ownVersion) {
  Bytes b = roundtrip::ObjectStart(GColorPaintId, key, serial);
  roundtrip::Put32(b, 1);  // GPaint version
  roundtrip::Put32(b, static_cast<uint32_t>(ownVersion));
  return b;
}

TEST(ColorPaint, StoredFormWithAndWithoutColour) {
  GColorPaint paint(new GRGBColor(0xAA, 0xBB, 0xCC, 0xDD));
  paint.SetKey(3);
  paint.SetSerial(4);
  // Serials are part of the stored bytes, so the colour's is fixed to match the 5 in the expected
  // record.
  paint.GetColor()->SetSerial(5);
  Bytes expected = PaintStart(3, 4, 1);
  // The colour is nested as a complete record: its own start, two version words, the four channels
  // in red, green, blue, alpha order, and its own closing brace. The paint's brace follows after
  // it.
  Bytes colour = roundtrip::ObjectStart(GRGBColorId, 0, 5);
  roundtrip::Put32(colour, 1);
  roundtrip::Put32(colour, 1);
  colour.insert(colour.end(), {0xAA, 0xBB, 0xCC, 0xDD, '}'});
  expected.insert(expected.end(), colour.begin(), colour.end());
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&paint), expected);
  // Root 12 + paint 4 + own version 4 + the colour's record (2 + 12 + 4 + 8).
  EXPECT_EQ(paint.binaryStoreSize(), 12u + 4u + 4u + 26u);

  GColorPaint empty;
  empty.SetKey(1);
  empty.SetSerial(2);
  // A paint without a colour still writes something in the colour's place: an '@' followed by a
  // 32-bit zero.
  Bytes nil = PaintStart(1, 2, 1);
  nil.push_back('@');
  roundtrip::Put32(nil, 0);
  nil.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&empty), nil);
  EXPECT_EQ(empty.binaryStoreSize(), 12u + 4u + 10u);

  for (const GColorPaint* original : {&paint, &empty}) {
    for (const auto& back : roundtrip::ThroughEveryForm(*original)) {
      ASSERT_TRUE(back);
      EXPECT_EQ(back->GetKey(), original->GetKey());
      // IsEqualTo accepts a colour missing on one side, so it would not notice one lost in
      // storage. Presence is therefore compared separately, and the colours themselves after that.
      EXPECT_EQ(back->GetColor() == nullptr, original->GetColor() == nullptr);
      EXPECT_TRUE(back->IsEqualTo(original));
      if (back->GetColor()) {
        EXPECT_TRUE(back->GetColor()->IsEqualTo(original->GetColor()));
      }
    }
  }
}

TEST(ColorPaint, RestoreAtAnotherVersionLeavesThePaintUnchanged) {
  // A version-2 record carries nothing this class knows how to read.
  Bytes bytes = PaintStart(0, 1, 2);
  bytes.push_back('}');
  GColorPaint paint(Rgb(7, 8, 9));
  GColor* held = paint.GetColor();
  RWMemInBuf in(bytes.data() + 4, bytes.size() - 5);  // the fields between the braces
  RWbistream stream(&in);
  paint.restoreGuts(stream);
  // An unknown version is not a stream error. The paint stops after the version word and keeps the
  // very colour object it held.
  EXPECT_FALSE(stream.fail());
  EXPECT_EQ(paint.GetColor(), held);
  EXPECT_EQ(RgbOf(paint)->GetRed(), 7);
}

TEST(ColorPaint, RestoreReplacesTheHeldColour) {
  GColorPaint stored(Rgb(4, 5, 6));
  Bytes bytes = roundtrip::SaveBinary(&stored);
  GColorPaint paint(Rgb(7, 8, 9));
  // restoreGuts reads only the fields, so the first 4 bytes and the closing brace are cut off, 5
  // bytes in all.
  RWMemInBuf in(bytes.data() + 4, bytes.size() - 5);
  RWbistream stream(&in);
  paint.restoreGuts(stream);
  EXPECT_FALSE(stream.fail());
  ASSERT_TRUE(RgbOf(paint));
  // Red is 4 from the record, not the 7 the paint was built with.
  EXPECT_EQ(RgbOf(paint)->GetRed(), 4);
}

TEST(ColorPaint, ColourRecordOfAnotherKindFailsTheStream) {
  Bytes bytes = PaintStart(0, 1, 1);
  // The inner record is a complete paint without a colour, so the failure comes from its class and
  // not from broken bytes.
  Bytes inner = PaintStart(0, 2, 1);  // a paint where the colour belongs
  inner.push_back('@');
  roundtrip::Put32(inner, 0);
  inner.push_back('}');
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  bytes.push_back('}');
  bool failed = false;
  auto back = roundtrip::RestoreBinary<GColorPaint>(bytes, &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(back);
}

// A clip of its own class, for the base's behaviour.
constexpr RWClassID TestClipId = 31101;

class TestClip : public GClip {
 public:
  TRV_DECLARE_CLASS(TestClip);
  TestClip() = default;
  // The arguments run region, rule, key, while the stored form writes the rule before the region.
  TestClip(int32_t region, int32_t rule, int32_t key) : GClip(region, rule, key) {}
  bool GetBounds(GRect& bounds) const override {
    bounds = GRect{1, 2, 3, 4};
    return true;
  }
  GStatus SendToHandler(GPeripheral*) override { return kStatusOk; }
};
TRV_DEFINE_CLASS(TestClip, GClip);

constexpr RWClassID OtherClipId = 31102;

// Adds nothing but a class id, so a difference between it and TestClip can come only from the
// class.
class OtherClip : public TestClip {
 public:
  TRV_DECLARE_CLASS(OtherClip);
  OtherClip() = default;
  OtherClip(int32_t region, int32_t rule, int32_t key) : TestClip(region, rule, key) {}
};
TRV_DEFINE_CLASS(OtherClip, TestClip);

TEST(ClipBase, DefaultsAccessorsAndKinds) {
  TestClip clip;
  EXPECT_EQ(clip.GetFillRule(), kClipFillNotGiven);
  EXPECT_EQ(clip.GetClipRegion(), kClipRegionNotGiven);
  EXPECT_EQ(clip.GetKey(), 0);
  TestClip given(kClipOutside, kClipFillWinding, 177);
  EXPECT_EQ(given.GetClipRegion(), 1);
  EXPECT_EQ(given.GetFillRule(), 1);
  EXPECT_EQ(given.GetKey(), 177);
  given.SetFillRule(0);
  given.SetClipRegion(0);
  EXPECT_EQ(given.GetFillRule(), 0);
  EXPECT_EQ(given.GetClipRegion(), 0);
  for (RWClassID id : {756, 754, 753, 751}) EXPECT_TRUE(clip.IsKindOf(id)) << id;
  // The attribute type is the shared 756, not the class's own id 31101. That lets clips of
  // different classes compete for the same place in a state.
  EXPECT_EQ(clip.GetAttributeType(), 756u);
}

TEST(ClipBase, EqualityComparesKeyRuleAndRegion) {
  // Region 0, rule 1, key 5. Each of the next unequal clips changes one value, and the last keeps
  // all three but has another class.
  TestClip clip(0, 1, 5);
  TestClip same(0, 1, 5);
  TestClip otherKey(0, 1, 6);
  TestClip otherRule(0, 0, 5);
  TestClip otherRegion(1, 1, 5);
  OtherClip otherClass(0, 1, 5);
  EXPECT_TRUE(clip.IsEqualTo(&same));
  EXPECT_FALSE(clip.IsEqualTo(&otherKey));
  EXPECT_FALSE(clip.IsEqualTo(&otherRule));
  EXPECT_FALSE(clip.IsEqualTo(&otherRegion));
  EXPECT_FALSE(clip.IsEqualTo(&otherClass));
}

TEST(ClipBase, AnyClipReplacesAnyOtherInAState) {
  GState state;
  state.AddChild(new TestClip(0, 0, 177));
  state.AddChild(new OtherClip(1, 1, 177));
  // Both clips have attribute type 756 and key 177, so the second takes the first one's place
  // although its class differs.
  ASSERT_EQ(state.GetCount(), 1u);
  EXPECT_EQ(state.ChildAt(0)->isA(), OtherClipId);
  state.AddChild(new TestClip(0, 0, 178));  // another key goes in beside it
  EXPECT_EQ(state.GetCount(), 2u);
}

TEST(ClipBase, StoredForm) {
  TestClip clip(kClipOutside, kClipFillEvenOdd, 177);
  clip.SetSerial(3);
  clip.SetChanged(0);
  // Root part; attribute version and changed flag; graphic-attribute version; clip version,
  // fill rule and clip region.
  Bytes expected = roundtrip::ObjectStart(TestClipId, 177, 3);
  // The last two words are rule 0 and region 1. Because they differ, writing them in the wrong
  // order would show.
  for (uint32_t v : {1u, 0u, 1u, 1u, 0u, 1u}) roundtrip::Put32(expected, v);
  expected.push_back('}');
  EXPECT_EQ(roundtrip::SaveBinary(&clip), expected);
  EXPECT_EQ(clip.binaryStoreSize(), 12u + 8u + 4u + 12u);
  for (const auto& back : roundtrip::ThroughEveryForm(clip)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&clip));
    // The flag was cleared before saving, so a 0 here shows it is restored from the record.
    EXPECT_EQ(back->IsChanged(), 0);
  }
}

TEST(ClipBase, AnotherVersionLeavesRuleAndRegion) {
  Bytes bytes = roundtrip::ObjectStart(TestClipId, 0, 1);
  // The last word is the clip version, 2, and no rule or region follows it. Reading on would run
  // into the closing brace, so restoring must stop there and keep the defaults.
  for (uint32_t v : {1u, 1u, 1u, 2u}) roundtrip::Put32(bytes, v);
  bytes.push_back('}');
  // Starts as true so that the check passes only if RestoreBinary clears it.
  bool failed = true;
  auto back = roundtrip::RestoreBinary<TestClip>(bytes, &failed);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetFillRule(), kClipFillNotGiven);
  EXPECT_EQ(back->GetClipRegion(), kClipRegionNotGiven);
}

}  // namespace
