// Raster operation, fill mode, halftone and colour map: defaults, equality without keys, the
// handler each reaches, their place in a state and their stored forms.
#include "engine/core/attribute_composite.h"
#include "engine/core/class_ids.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/transform.h"
#include "tests/graphics/handler_recorder.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using roundtrip::Bytes;

// Four small attribute classes are put through the same checks, mostly through their common base:
// construction, class ids, equality, sending to a handler, membership in a state, and storing. A
// recording handler notes which of its methods was called and with which attribute, which shows
// both the dispatch and the order in which a state sends its children. The storage tests build
// their expected bytes from GraphicStart plus a version and a value for each class, then save,
// restore, change the version or cut the record short.
TEST(GraphicStateAttributes, Defaults) {
  GRasterOperation rop;
  EXPECT_EQ(rop.GetRop(), 0);
  EXPECT_EQ(rop.GetRopKind(), kRopNotGiven);
  GFillMode fill;
  EXPECT_EQ(fill.GetMode(), kFillNotGiven);
  GHalftone halftone;
  EXPECT_EQ(halftone.GetEntry(), 40);
  GColorMap map;
  EXPECT_EQ(map.GetEntry(), 15);
  // The element type is written out because the four addresses have different types, from which a
  // plain braced list could not deduce one. A fresh attribute has key 0 and already counts as
  // changed.
  for (const GAttribute* a : std::initializer_list<const GAttribute*>{&rop, &fill, &halftone, &map}) {
    EXPECT_EQ(a->GetKey(), 0);
    EXPECT_EQ(a->IsChanged(), 1);
  }
  GRasterOperation given(0xF0, kRopTernary, 7);
  EXPECT_EQ(given.GetRop(), 0xF0);
  // kRopTernary has the value 0, so 0 is a real kind and cannot stand for "not given"; that is
  // what kRopNotGiven is for.
  EXPECT_EQ(given.GetRopKind(), 0);
  EXPECT_EQ(given.GetKey(), 7);
  EXPECT_EQ(GFillMode(kFillWinding, 3).GetMode(), 1);
  EXPECT_EQ(GHalftone(0x12345, 0).GetEntry(), 0x2345);  // only the low 16 bits are read
}

TEST(GraphicStateAttributes, KindsAndAttributeTypes) {
  struct Case {
    std::unique_ptr<GAttribute> attribute;
    RWClassID id;
  };
  // A plain array, because its elements hold unique_ptrs; a vector filled from a braced list would
  // have to copy them.
  Case cases[] = {{std::make_unique<GRasterOperation>(), 401},
                  {std::make_unique<GFillMode>(), 102},
                  {std::make_unique<GHalftone>(), 790},
                  {std::make_unique<GColorMap>(), 791}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.attribute->isA(), c.id);
    // For these classes the attribute type is the class id itself, which is why the state tests
    // below can look children up by the same numbers.
    EXPECT_EQ(c.attribute->GetAttributeType(), c.id);
    for (RWClassID base : {c.id, RWClassID(754), RWClassID(753), RWClassID(751)}) {
      EXPECT_TRUE(c.attribute->IsKindOf(base)) << c.id << " kind of " << base;
    }
    EXPECT_FALSE(c.attribute->IsKindOf(GTransformAttributeId)) << c.id;
  }
  // Both classes hold just an entry and a key, but neither is a kind of the other.
  EXPECT_FALSE(GHalftone().IsKindOf(GColorMapId));
}

TEST(GraphicStateAttributes, EqualityIgnoresKeys) {
  struct Case {
    const char* name;
    std::unique_ptr<GAttribute> first, second;
    bool equal;
  };
  // Each pair of one class differs in a single argument, and a differing key must not matter. The
  // last argument is the key: the first row has the same operation and kind with keys 1 and 2, and
  // is equal. The halftone and the colour map agree in entry 3 and key 0, so only their class sets
  // them apart.
  Case cases[] = {
      {"rop, other key", std::make_unique<GRasterOperation>(0xCC, 1, 1), std::make_unique<GRasterOperation>(0xCC, 1, 2),
       true},
      {"rop, other kind", std::make_unique<GRasterOperation>(0xCC, 0, 1),
       std::make_unique<GRasterOperation>(0xCC, 1, 1), false},
      {"rop, other operation", std::make_unique<GRasterOperation>(0xCC, 0, 1),
       std::make_unique<GRasterOperation>(0xF0, 0, 1), false},
      {"fill, other key", std::make_unique<GFillMode>(1, 0), std::make_unique<GFillMode>(1, 5), true},
      {"fill, other mode", std::make_unique<GFillMode>(1, 0), std::make_unique<GFillMode>(0, 0), false},
      {"halftone, other key", std::make_unique<GHalftone>(3, 0), std::make_unique<GHalftone>(3, 8), true},
      {"halftone, other entry", std::make_unique<GHalftone>(3, 0), std::make_unique<GHalftone>(4, 0), false},
      {"colour map, other key", std::make_unique<GColorMap>(3, 0), std::make_unique<GColorMap>(3, 8), true},
      {"halftone and colour map", std::make_unique<GHalftone>(3, 0), std::make_unique<GColorMap>(3, 0), false},
      {"rop and fill", std::make_unique<GRasterOperation>(1, 1, 0), std::make_unique<GFillMode>(1, 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.first->IsEqualTo(c.second.get()), c.equal) << c.name;
    // Asked in the other direction as well, so the answer may not depend on which side is the
    // receiver.
    EXPECT_EQ(c.second->IsEqualTo(c.first.get()), c.equal) << c.name;
  }
}

TEST(GraphicStateAttributes, EachReachesItsOneHandler) {
  struct Case {
    std::unique_ptr<GAttribute> attribute;
    const char* handler;
  };
  Case cases[] = {{std::make_unique<GRasterOperation>(0xF0, 0, 0), "SetRasterOperation"},
                  {std::make_unique<GFillMode>(0, 0), "SetFillMode"},
                  {std::make_unique<GHalftone>(), "SetHalftone"},
                  {std::make_unique<GColorMap>(), "SetColorMap"},
                  {std::make_unique<GTransformAttribute>(), "SetTransform"}};
  for (Case& c : cases) {
    // A new recorder for each case, so one entry in its list means exactly one call.
    HandlerRecorder handler;
    // An arbitrary answer that differs from an ordinary status; getting it back shows that
    // SendToHandler passes the handler's result on unchanged.
    handler.answer = 0x55;
    EXPECT_EQ(c.attribute->SendToHandler(&handler), 0x55) << c.handler;
    ASSERT_EQ(handler.handlers.size(), 1u) << c.handler;
    EXPECT_EQ(handler.handlers[0], c.handler);
    // The handler must be given the attribute itself and not a copy.
    EXPECT_EQ(handler.attributes[0], c.attribute.get()) << c.handler;
  }
}

TEST(GraphicStateAttributes, AStateSendsItsChangedAttributesInOrder) {
  GState state(244);
  state.AddChild(new GRasterOperation(0xCC, 1, 0));
  state.AddChild(new GFillMode(1, 0));
  state.AddChild(new GHalftone(2, 0));
  state.AddChild(new GColorMap(3, 0));
  // Child 1 is the fill mode, since the children stand in the order they were added. Marked as
  // unchanged, it is passed over, while the other three still go out in order.
  static_cast<GAttribute*>(state.ChildAt(1))->SetChanged(0);
  HandlerRecorder handler;
  EXPECT_EQ(state.SendToHandler(&handler), kStatusOk);
  EXPECT_EQ(handler.handlers, (std::vector<std::string>{"SetRasterOperation", "SetHalftone", "SetColorMap"}));
}

TEST(GraphicStateAttributes, ANewValueReplacesTheOneOfItsTypeAndKey) {
  GState state(244);
  state.AddChild(new GHalftone(1, 0));
  state.AddChild(new GColorMap(1, 0));
  // This fill mode is replaced too, by the last AddChild, so six additions leave four children:
  // the halftones with keys 0 and 9, the colour map and the fill mode.
  state.AddChild(new GFillMode(0, 0));
  state.AddChild(new GHalftone(2, 0));  // replaces the first halftone
  state.AddChild(new GHalftone(3, 9));  // another key goes in beside it
  state.AddChild(new GFillMode(1, 0));
  ASSERT_EQ(state.GetCount(), 4u);
  const GHalftone* halftone = DynCast<GHalftone>(state.FindChild(790, 0));
  ASSERT_TRUE(halftone);
  EXPECT_EQ(halftone->GetEntry(), 2);
  const GFillMode* fill = DynCast<GFillMode>(state.FindChild(102, 0));
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->GetMode(), 1);
  // The colour map has the same entry and key as the first halftone but another type, so the
  // replacement must not have touched it.
  EXPECT_EQ(DynCast<GColorMap>(state.FindChild(791, 0))->GetEntry(), 1);
}

// The graphic-attribute part every record starts with: attribute version and changed flag,
// then the graphic-attribute version.
Bytes GraphicStart(RWClassID id, int32_t key, int32_t serial, int32_t changed) {
  // The callers append the version of their own class, its value and the closing brace.
  Bytes b = roundtrip::ObjectStart(id, key, serial);
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, static_cast<uint32_t>(changed));
  roundtrip::Put32(b, 1);
  return b;
}

TEST(GraphicStateAttributes, StoredForms) {
  GRasterOperation rop(0xB8CC, kRopForeBack, 5);
  GFillMode fill(kFillWinding, 6);
  GHalftone halftone(40, 7);
  // Stored in 32 bits as 0xFFFFFFFE, but GetEntry reads only the low half, so the restored map
  // reports 0xFFFE.
  GColorMap map(-2, 8);
  rop.SetSerial(1);
  fill.SetSerial(2);
  halftone.SetSerial(3);
  map.SetSerial(4);
  // One attribute is saved as unchanged, because the flag is part of the record. If restoring left
  // it alone, the constructor's 1 would show in the check further down.
  fill.SetChanged(0);

  Bytes ropBytes = GraphicStart(401, 5, 1, 1);
  roundtrip::Put32(ropBytes, 1);
  // The raster operation takes 16 bits, while its kind and the values of the other three classes
  // take 32.
  roundtrip::Put16(ropBytes, 0xB8CC);
  roundtrip::Put32(ropBytes, 1);
  ropBytes.push_back('}');
  Bytes fillBytes = GraphicStart(102, 6, 2, 0);
  roundtrip::Put32(fillBytes, 1);
  roundtrip::Put32(fillBytes, 1);
  fillBytes.push_back('}');
  Bytes halftoneBytes = GraphicStart(790, 7, 3, 1);
  roundtrip::Put32(halftoneBytes, 1);
  roundtrip::Put32(halftoneBytes, 40);
  halftoneBytes.push_back('}');
  Bytes mapBytes = GraphicStart(791, 8, 4, 1);
  roundtrip::Put32(mapBytes, 1);
  roundtrip::Put32(mapBytes, 0xFFFFFFFE);
  mapBytes.push_back('}');

  EXPECT_EQ(roundtrip::SaveBinary(&rop), ropBytes);
  EXPECT_EQ(roundtrip::SaveBinary(&fill), fillBytes);
  EXPECT_EQ(roundtrip::SaveBinary(&halftone), halftoneBytes);
  EXPECT_EQ(roundtrip::SaveBinary(&map), mapBytes);
  // The 8 covers the attribute version and the changed flag, the 4 the graphic-attribute version.
  // The raster operation then adds 4 + 2 + 4 = 10 bytes, and each of the others 4 + 4 = 8.
  const RWspace graphicPart = 12 + 8 + 4;
  EXPECT_EQ(rop.binaryStoreSize(), graphicPart + 10);
  EXPECT_EQ(fill.binaryStoreSize(), graphicPart + 8);
  EXPECT_EQ(halftone.binaryStoreSize(), graphicPart + 8);
  EXPECT_EQ(map.binaryStoreSize(), graphicPart + 8);

  for (const auto& back : roundtrip::ThroughEveryForm(rop)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetRop(), 0xB8CC);
    EXPECT_EQ(back->GetRopKind(), 1);
    EXPECT_EQ(back->GetKey(), 5);
  }
  for (const auto& back : roundtrip::ThroughEveryForm(fill)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetMode(), 1);
    EXPECT_EQ(back->IsChanged(), 0);
  }
  for (const auto& back : roundtrip::ThroughEveryForm(halftone)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetEntry(), 40);
    EXPECT_EQ(back->GetKey(), 7);
  }
  for (const auto& back : roundtrip::ThroughEveryForm(map)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&map));
    EXPECT_EQ(back->GetEntry(), 0xFFFE);
  }
}

TEST(GraphicStateAttributes, AnotherVersionLeavesTheDefaults) {
  struct Case {
    RWClassID id;
    // The checks return void because a failing ASSERT_TRUE leaves its function with a plain
    // return; here it ends only the one check.
    std::function<void(const Bytes&)> check;
  };
  const Case cases[] = {
      {401,
       [](const Bytes& b) {
         auto back = roundtrip::RestoreBinary<GRasterOperation>(b);
         ASSERT_TRUE(back);
         EXPECT_EQ(back->GetRopKind(), kRopNotGiven);
       }},
      {102,
       [](const Bytes& b) {
         auto back = roundtrip::RestoreBinary<GFillMode>(b);
         ASSERT_TRUE(back);
         EXPECT_EQ(back->GetMode(), kFillNotGiven);
       }},
      {790,
       [](const Bytes& b) {
         auto back = roundtrip::RestoreBinary<GHalftone>(b);
         ASSERT_TRUE(back);
         EXPECT_EQ(back->GetEntry(), 40);
       }},
      {791,
       [](const Bytes& b) {
         auto back = roundtrip::RestoreBinary<GColorMap>(b);
         ASSERT_TRUE(back);
         EXPECT_EQ(back->GetEntry(), 15);
       }},
  };
  for (const Case& c : cases) {
    Bytes bytes = GraphicStart(c.id, 0, 1, 1);
    // A version other than 1 is followed directly by the closing brace. The reader must take no
    // value from the record, yet still finish it and hand back an object with its default values.
    roundtrip::Put32(bytes, 3);
    bytes.push_back('}');
    c.check(bytes);
  }
}

TEST(GraphicStateAttributes, TruncatedRecordsFailTheStream) {
  for (RWClassID id : {401, 102, 790, 791}) {
    Bytes bytes = GraphicStart(id, 0, 1, 1);
    roundtrip::Put32(bytes, 1);
    // Version 1 promises a value, but a single byte follows: too short for the 16-bit operation as
    // well as for the 32-bit values.
    bytes.push_back(0x01);
    bool failed = false;
    auto back = roundtrip::RestoreBinary<GGraphicAttribute>(bytes, &failed);
    EXPECT_TRUE(failed) << id;
    // No half-read object may come back. Restoring as the common base class lets one loop cover
    // all four ids.
    EXPECT_FALSE(back) << id;
  }
}

}  // namespace
