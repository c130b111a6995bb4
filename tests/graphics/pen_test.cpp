// Pens, brushes, caps and joints: defaults, kinds, dispatch, equality, paint sharing, states
// and the stored forms.
#include "engine/graphics/pen.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using roundtrip::Bytes;

// Stands in for an output device and notes the name of each handler that an attribute calls on it.
class AttributeRecorder : public GPeripheral {
 public:
  uint32_t GetPageFlags() override { return 0; }
  GStatus SetBrush(GBrush*) override { return Note("SetBrush"); }
  GStatus SetCap(GCap*) override { return Note("SetCap"); }
  GStatus SetDashedPen(GDashedPen*) override { return Note("SetDashedPen"); }
  GStatus SetJoint(GJoint*) override { return Note("SetJoint"); }
  GStatus SetMiterJoint(GMiterJoint*) override { return Note("SetMiterJoint"); }
  GStatus SetNoBrush(GNoBrush*) override { return Note("SetNoBrush"); }
  GStatus SetNoPen(GNoPen*) override { return Note("SetNoPen"); }
  GStatus SetPen(GPen*) override { return Note("SetPen"); }
  std::vector<std::string> calls;

 private:
  // The status depends on the number of calls so far: 41 for the first, 42 for the second. An
  // expected 41 thus shows both that the handler's own answer came back and that it was the first
  // call since the list was cleared.
  GStatus Note(const char* name) {
    calls.push_back(name);
    return static_cast<GStatus>(calls.size() + 40);
  }
};

// Makes a new paint on each call, so two paints of the same grey are equal in content but distinct
// objects. The equality cases depend on that to show that contents, not pointers, are compared.
GColorPaint* Paint(uint8_t grey, int32_t key = 0) {
  GColorPaint* paint = new GColorPaint(new GRGBColor(grey, grey, grey, 255));
  paint->SetKey(key);
  return paint;
}

struct ClassCase {
  std::unique_ptr<GGraphicAttribute> attribute;
  RWClassID id;
  // The id a whole family answers, whatever the exact class: pen 201, no-pen 202 and dashed pen
  // 203 all give 201. A GState replaces its children by this type together with the key.
  RWClassID attributeType;
  // The class's own id first, then those of its bases up to the common root.
  std::vector<RWClassID> kinds;
  const char* handler;
};

std::vector<ClassCase> EveryClass() {
  std::vector<ClassCase> cases;
  cases.push_back({std::make_unique<GPen>(), 201, 201, {201, 754, 753, 751}, "SetPen"});
  cases.push_back({std::make_unique<GNoPen>(), 202, 201, {202, 201, 754, 753, 751}, "SetNoPen"});
  cases.push_back({std::make_unique<GDashedPen>(), 203, 201, {203, 201, 754, 753, 751}, "SetDashedPen"});
  cases.push_back({std::make_unique<GBrush>(), 251, 251, {251, 754, 753, 751}, "SetBrush"});
  cases.push_back({std::make_unique<GNoBrush>(), 252, 251, {252, 251, 754, 753, 751}, "SetNoBrush"});
  cases.push_back({std::make_unique<GCap>(), 301, 301, {301, 754, 753, 751}, "SetCap"});
  cases.push_back({std::make_unique<GJoint>(), 351, 351, {351, 754, 753, 751}, "SetJoint"});
  cases.push_back({std::make_unique<GMiterJoint>(), 352, 351, {352, 351, 754, 753, 751}, "SetMiterJoint"});
  return cases;
}

TEST(PenBrushCapJoint, ClassIdsKindsTypesAndHandlers) {
  AttributeRecorder recorder;
  for (ClassCase& c : EveryClass()) {
    SCOPED_TRACE(c.handler);
    EXPECT_EQ(c.attribute->isA(), c.id);
    EXPECT_EQ(c.attribute->GetAttributeType(), c.attributeType);
    for (RWClassID kind : c.kinds) EXPECT_TRUE(c.attribute->IsKindOf(kind)) << kind;
    // For 201, 251 and 351 the next id is the derived class, so this also shows that a base object
    // does not claim to be its own derived kind.
    EXPECT_FALSE(c.attribute->IsKindOf(c.id + 1));
    EXPECT_TRUE(RWFactory::isRegistered(c.id));
    std::unique_ptr<RWCollectable> made(RWFactory::create(c.id));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->isA(), c.id);
    // One recorder serves all classes; clearing it restarts the count, so each class can expect
    // status 41.
    recorder.calls.clear();
    EXPECT_EQ(c.attribute->SendToHandler(&recorder), 41);  // the handler's status, unchanged
    EXPECT_EQ(recorder.calls, std::vector<std::string>{c.handler});
    EXPECT_EQ(c.attribute->GetKey(), 0);
    EXPECT_EQ(c.attribute->IsChanged(), 1);
  }
}

// A plain pen starts one unit wide, while the no-pen and the dashed pen start at 0, so the derived
// classes do not simply take over the base's default.
TEST(PenBrushCapJoint, Defaults) {
  EXPECT_EQ(GPen().GetWidth(), 1);
  EXPECT_EQ(GPen().GetPaint(), nullptr);
  EXPECT_EQ(GNoPen().GetWidth(), 0);
  GDashedPen dashed;
  EXPECT_EQ(dashed.GetWidth(), 0);
  EXPECT_EQ(dashed.GetDashes(), nullptr);
  EXPECT_EQ(dashed.GetDashCount(), 0);
  EXPECT_EQ(dashed.GetDashOffset(), 0);
  EXPECT_EQ(GBrush().GetPaint(), nullptr);
  EXPECT_EQ(GCap().GetStyle(), kCapSquare);
  EXPECT_EQ(GJoint().GetStyle(), kJointNone);
  EXPECT_EQ(GMiterJoint().GetStyle(), kJointMiter);
  EXPECT_EQ(GMiterJoint().GetMiterLimit().ToFloat(), 0.0f);
}

TEST(PenBrushCapJoint, JointStyles) {
  // The second argument is the key. A style of 0 is kept as given and not replaced by another
  // default, whether it comes from the constructor, from SetStyle or from a stream.
  EXPECT_EQ(GJoint(0, 5).GetStyle(), kJointNone);
  EXPECT_EQ(GJoint(kJointBevel, 5).GetStyle(), kJointBevel);
  GJoint joint(kJointRound, 0);
  joint.SetStyle(0);
  EXPECT_EQ(joint.GetStyle(), 0);
  // A restored 0 stays 0.
  std::unique_ptr<GJoint> back = roundtrip::ThroughBinary(joint);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetStyle(), 0);
  // A miter joint takes a limit and a key but no style; its constructor fixes the style at
  // kJointMiter.
  GMiterJoint miter(GReal(4.0f), 2);
  EXPECT_EQ(miter.GetStyle(), kJointMiter);
  EXPECT_EQ(miter.GetKey(), 2);
}

// The reference count tells how many holders there are beyond the first: 0 with the pen alone, 1
// with its copy, 2 with the brush as well. When the scope ends it is back at 0, which shows that
// each holder let go exactly once.
TEST(PenBrushCapJoint, PensAndBrushesShareTheirPaint) {
  GColorPaint* paint = Paint(100);
  GPen pen(3, paint, 1);
  EXPECT_EQ(pen.GetPaint(), paint);
  EXPECT_EQ(paint->GetReferenceCount(), 0);  // one holder
  {
    GPen copy(pen);
    EXPECT_EQ(copy.GetPaint(), paint);
    EXPECT_EQ(paint->GetReferenceCount(), 1);
    GBrush brush(paint, 0);
    EXPECT_EQ(paint->GetReferenceCount(), 2);
    std::unique_ptr<GPen> kitCopy(static_cast<GPen*>(pen.copy()));
    EXPECT_EQ(kitCopy->GetPaint(), paint);
    EXPECT_EQ(kitCopy->GetWidth(), 3);
  }
  EXPECT_EQ(paint->GetReferenceCount(), 0);
  // The pen is the only holder here. If it let go of the old paint before taking the new one,
  // setting the same paint again would delete the object it is about to keep.
  pen.SetPaint(paint);  // the same paint: nothing changes
  EXPECT_EQ(paint->GetReferenceCount(), 0);
  // From here on the local pointer paint must not be used: the pen was the last holder of that
  // object.
  pen.SetPaint(Paint(7));  // the old paint goes with its last holder
  EXPECT_NE(pen.GetPaint(), nullptr);
  pen.SetPaint(nullptr);
  EXPECT_EQ(pen.GetPaint(), nullptr);

  // Assignment leaves exactly the source's paint.
  GPen withPaint(1, Paint(5), 0);
  GPen without(2, nullptr, 0);
  withPaint = without;
  EXPECT_EQ(withPaint.GetPaint(), nullptr);
  EXPECT_EQ(withPaint.GetWidth(), 2);
  GBrush brushWith(Paint(5), 0);
  brushWith = GBrush(nullptr, 3);
  EXPECT_EQ(brushWith.GetPaint(), nullptr);
  EXPECT_EQ(brushWith.GetKey(), 3);
}

TEST(PenBrushCapJoint, DashedPenCopiesOwnTheirDashes) {
  // The pen takes over the array, which is why it comes from new[] and is not deleted here. A
  // constant or stack array must not be passed in its place.
  int16_t* dashes = new int16_t[3]{4, 2, 1};
  GDashedPen pen(dashes, 3, 2, Paint(0), 1, 6);
  EXPECT_EQ(pen.GetDashes(), dashes);
  // Copies get an array of their own with the same lengths; sharing one would have two pens delete
  // it. Assignment follows the same rule.
  GDashedPen copy(pen);
  EXPECT_NE(copy.GetDashes(), dashes);
  EXPECT_TRUE(copy.IsEqualTo(&pen));
  GDashedPen assigned;
  assigned = pen;
  EXPECT_NE(assigned.GetDashes(), dashes);
  EXPECT_TRUE(assigned.IsEqualTo(&pen));
  // A count of 5 without an array is stored as 0, so code that loops up to the count never reads
  // through a null pointer.
  GDashedPen nullArray(nullptr, 5, 1, nullptr, 0, 0);
  EXPECT_EQ(nullArray.GetDashCount(), 0);
  GDashedPen copyOfNone(nullArray);
  EXPECT_EQ(copyOfNone.GetDashes(), nullptr);
}

TEST(PenBrushCapJoint, Equality) {
  struct Case {
    const char* name;
    std::unique_ptr<GGraphicAttribute> a, b;
    bool equal;
  };
  std::vector<Case> cases;
  // Takes over both raw pointers, so the calls below can create the objects in place. Each object
  // must be new and used for only one side of one case.
  auto add = [&](const char* name, GGraphicAttribute* a, GGraphicAttribute* b, bool equal) {
    cases.push_back({name, std::unique_ptr<GGraphicAttribute>(a), std::unique_ptr<GGraphicAttribute>(b), equal});
  };
  add("pens with equal paints", new GPen(2, Paint(9), 1), new GPen(2, Paint(9), 1), true);
  add("pens of other widths", new GPen(2, nullptr, 1), new GPen(3, nullptr, 1), false);
  add("pens of other keys", new GPen(2, nullptr, 1), new GPen(2, nullptr, 2), false);
  // The comparison below runs in one direction only, so a paint on one side alone is listed both
  // ways round; each order meets the null on a different side.
  add("pen with and pen without paint", new GPen(2, Paint(9), 1), new GPen(2, nullptr, 1), false);
  add("pen without and pen with paint", new GPen(2, nullptr, 1), new GPen(2, Paint(9), 1), false);
  add("pens with other paints", new GPen(2, Paint(9), 1), new GPen(2, Paint(8), 1), false);
  // Both have width 0, key 0 and no paint, so only the class tells them apart. The no-brush and
  // the miter joint are set against their base class for the same reason.
  add("no-pen against a bare pen of width 0", new GNoPen, new GPen(0, nullptr, 0), false);
  add("two no-pens", new GNoPen, new GNoPen, true);
  add("dashed pens with other offsets", new GDashedPen(new int16_t[2]{1, 2}, 2, 1, nullptr, 0, 0),
      new GDashedPen(new int16_t[2]{1, 2}, 2, 1, nullptr, 1, 0), false);
  add("dashed pens with other lengths", new GDashedPen(new int16_t[2]{1, 2}, 2, 1, nullptr, 0, 0),
      new GDashedPen(new int16_t[2]{1, 3}, 2, 1, nullptr, 0, 0), false);
  add("dashed pens with other counts", new GDashedPen(new int16_t[2]{1, 2}, 2, 1, nullptr, 0, 0),
      new GDashedPen(new int16_t[1]{1}, 1, 1, nullptr, 0, 0), false);
  add("dashed pens without dashes", new GDashedPen(nullptr, 0, 1, Paint(3), 4, 0),
      new GDashedPen(nullptr, 0, 1, Paint(3), 4, 0), true);
  add("dashed pen against a pen", new GDashedPen(nullptr, 0, 1, nullptr, 0, 0), new GPen(1, nullptr, 0), false);
  add("brushes with distinct equal colour paints", new GBrush(Paint(50), 4), new GBrush(Paint(50), 4), true);
  add("brush with and brush without paint", new GBrush(Paint(50), 4), new GBrush(nullptr, 4), false);
  add("brushes of other keys", new GBrush(nullptr, 4), new GBrush(nullptr, 5), false);
  add("no-brushes of one key", new GNoBrush, new GNoBrush, true);
  add("no-brush against a brush", new GNoBrush, new GBrush(nullptr, 0), false);
  add("caps", new GCap(kCapFlat, 1), new GCap(kCapFlat, 1), true);
  add("caps of other styles", new GCap(kCapFlat, 1), new GCap(kCapRound, 1), false);
  add("caps of other keys", new GCap(kCapFlat, 1), new GCap(kCapFlat, 2), false);
  add("joints", new GJoint(kJointBevel, 1), new GJoint(kJointBevel, 1), true);
  add("joints of other styles", new GJoint(kJointBevel, 1), new GJoint(kJointRound, 1), false);
  add("miter limits 4.0 and 4.0", new GMiterJoint(GReal(4.0f), 0), new GMiterJoint(GReal(4.0f), 0), true);
  // The limits differ only after the decimal point, so a comparison of whole numbers would wrongly
  // call them equal.
  add("miter limits 4.0 and 4.5", new GMiterJoint(GReal(4.0f), 0), new GMiterJoint(GReal(4.5f), 0), false);
  add("miter joint against a joint", new GMiterJoint(GReal(4.0f), 0), new GJoint(0, 0), false);
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->IsEqualTo(c.b.get()), c.equal) << c.name;
    // Each left-hand attribute must also equal itself, including those whose paint or dashes are
    // null.
    EXPECT_TRUE(c.a->IsEqualTo(c.a.get())) << c.name;
  }
}

// A child with the type and key of an existing one takes its place. The no-brush replaces the
// brush, so the count stays 1; pens with keys 0 and 7 raise it to 3; the dashed pen with key 7
// replaces the second pen and leaves it at 3. Replacement works both ways, as a plain joint also
// displaces a miter joint.
TEST(PenBrushCapJoint, StatesKeepOnePerTypeAndKey) {
  GState state;
  state.AddChild(new GBrush(Paint(1), 0));
  state.AddChild(new GNoBrush);
  ASSERT_EQ(state.GetCount(), 1u);
  EXPECT_EQ(state.ChildAt(0)->isA(), GNoBrushId);
  state.AddChild(new GPen(1, nullptr, 0));
  state.AddChild(new GPen(1, nullptr, 7));
  EXPECT_EQ(state.GetCount(), 3u);
  state.AddChild(new GDashedPen(nullptr, 0, 1, nullptr, 0, 7));
  EXPECT_EQ(state.GetCount(), 3u);
  EXPECT_EQ(state.FindChild(201, 7)->isA(), GDashedPenId);
  state.AddChild(new GMiterJoint(GReal(2.0f), 0));
  state.AddChild(new GJoint(kJointRound, 0));
  EXPECT_EQ(state.FindChild(351, 0)->isA(), GJointId);
}

// Every class through the binary and portable streams and a kit file (whose size must be
// what binaryStoreSize promised).
TEST(PenBrushCapJoint, StoredForms) {
  std::vector<std::unique_ptr<GGraphicAttribute>> all;
  all.emplace_back(new GPen(3, Paint(20, 4), 1));
  all.emplace_back(new GPen(3, nullptr, 1));
  all.emplace_back(new GNoPen);
  // The lengths include a negative one and one above 255, so a reader that lost the sign or kept a
  // single byte would fail the comparison.
  all.emplace_back(new GDashedPen(new int16_t[4]{5, -1, 3, 300}, 4, 2, Paint(9), -2, 8));
  all.emplace_back(new GDashedPen(nullptr, 0, 2, nullptr, 0, 0));
  all.emplace_back(new GBrush(Paint(60), 2));
  all.emplace_back(new GBrush(nullptr, 2));
  all.emplace_back(new GNoBrush);
  all.emplace_back(new GCap(kCapRound, 4));
  all.emplace_back(new GJoint(kJointBevel, 4));
  all.emplace_back(new GMiterJoint(GReal(10.5f), 3));
  for (const auto& attribute : all) {
    // A new attribute starts out marked as changed. Clearing the mark first shows that the stored
    // flag is restored and not just set by the constructor.
    attribute->SetChanged(0);
    for (auto& back : roundtrip::ThroughEveryForm<GGraphicAttribute>(*attribute)) {
      ASSERT_TRUE(back) << attribute->isA();
      EXPECT_EQ(back->isA(), attribute->isA());
      EXPECT_TRUE(back->IsEqualTo(attribute.get())) << attribute->isA();
      EXPECT_EQ(back->IsChanged(), 0);
    }
  }
}

// The stored dashed pen, byte for byte: each part's version before its fields.
TEST(PenBrushCapJoint, DashedPenLayout) {
  // The values are chosen to be recognised in the bytes. Numbers are stored low byte first: -5
  // becomes 0xFB 0xFF and 0x0102 becomes 0x02 0x01, while key 0x21 and serial 0x31 belong to the
  // root part at the start.
  GDashedPen pen(new int16_t[3]{10, -5, 0x0102}, 3, 4, nullptr, 7, 0x21);
  pen.SetSerial(0x31);
  pen.SetChanged(1);
  Bytes expected = roundtrip::ObjectStart(GDashedPenId, 0x21, 0x31);  // ':' 203 '{' root part
  const uint8_t rest[] = {1,   0, 0,    0,    1,    0,    0, 0,       // attribute: version, changed flag
                          1,   0, 0,    0,                            // graphic attribute: version
                          1,   0, 0,    0,    4,    0,                // pen: version, width
                          '@', 0, 0,    0,    0,                      // no paint: the nil record
                          1,   0, 0,    0,    7,    0,                // dashed pen: version, offset
                          3,   0, 0,    0,                            // count
                          10,  0, 0xFB, 0xFF, 0x02, 0x01,             // lengths
                          '}'};
  expected.insert(expected.end(), std::begin(rest), std::end(rest));
  EXPECT_EQ(roundtrip::SaveBinary(&pen), expected);

  // Damaged counts end with the stream and leave no dashes behind.
  Bytes huge = expected;
  // The record ends with four count bytes, six bytes of lengths and the closing brace, 11 in all,
  // so this is the count's low byte. A count of 255 asks for 510 bytes of lengths, and the stream
  // runs out.
  huge[expected.size() - 11] = 0xFF;  // count 0x000000FF with only three lengths stored
  bool failed = false;
  roundtrip::RestoreBinary<GDashedPen>(huge, &failed);
  EXPECT_TRUE(failed);
  Bytes negative = expected;
  // Three bytes further on is the count's high byte; 0x80 there sets the sign bit and makes the
  // count negative.
  negative[expected.size() - 8] = 0x80;  // count's high byte: negative
  failed = false;
  roundtrip::RestoreBinary<GDashedPen>(negative, &failed);
  EXPECT_TRUE(failed);
}

// A part whose version is not 1 leaves that class's fields as they were.
TEST(PenBrushCapJoint, ForeignVersionLeavesFields) {
  RWGrowOutBuf out;
  {
    RWbostream s(&out);
    GCap(kCapFlat, 0).saveGuts(s);
  }
  Bytes guts = out.bytes();
  ASSERT_EQ(guts.size(), 32u);  // root 12, attribute 8, graphic attribute 4, cap 8
  // 12 + 8 + 4 bytes come before the cap's part, so index 24 is the low byte of its version. The
  // parts before it keep version 1 and are read normally.
  guts[24] = 2;                 // the cap's own version
  // Starts with another style than the stored kCapFlat, so an unchanged kCapRound shows that the
  // field was not read.
  GCap cap(kCapRound, 0);
  RWMemInBuf in(guts.data(), guts.size());
  RWbistream s(&in);
  cap.restoreGuts(s);
  EXPECT_EQ(cap.GetStyle(), kCapRound);
}

}  // namespace
