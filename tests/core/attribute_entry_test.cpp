// Per-kind colour settings of item 295, and entry lookups in the halftone, colour-map and other
// entry lists of a configuration; the halftone and colour-map attributes resolve through them.
#include "engine/core/attribute_entry.h"
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/peripheral.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/indexed_attribute.h"

#include <gtest/gtest.h>

namespace {

// An entry list: entry number (as a key-0 value attribute) to a setting.
MAssociationList* ValueList(int32_t key, std::initializer_list<std::pair<int16_t, int16_t>> entries) {
  // Checks how numbered entries are looked up in the keyed lists of a configuration, and how the
  // six tintwise settings are read from an attribute group. ValueList builds one list and
  // Configuration gathers three into the tree that several tests share. A lookup picks the list by
  // key and then the entry by number; a miss is expected to give 0 or an empty string. The
  // tintwise readers answer 0xFFFF instead when there is no setting.
  MAssociationList* list = new MAssociationList(key);
  for (const auto& e : entries) {
    list->AddChild(new MPersistentAssociation(new GValueAttribute(e.first, 0), new GValueAttribute(e.second, 0)));
  }
  return list;
}

// A configuration with halftones 40 -> 7 and 41 -> 9, colour maps 15 -> 300, and a list 600 of
// strings.
GCountedHandle Configuration() {
  // Built through a raw pointer and returned in a counted handle, so tests that call this delete
  // nothing themselves.
  GConfiguration* configuration = new GConfiguration(198);
  configuration->AddChild(ValueList(533, {{40, 7}, {41, 9}}));
  configuration->AddChild(ValueList(537, {{15, 300}}));
  MAssociationList* strings = new MAssociationList(600);
  // Its entry number has the same form as in the value lists, so only the type of the setting
  // tells the two kinds of lookup apart.
  strings->AddChild(new MPersistentAssociation(new GValueAttribute(2, 0), new GStringAttribute("fine", 0)));
  configuration->AddChild(strings);
  return GCountedHandle(configuration);
}

TEST(AttributeEntries, ValuesByEntryNumber) {
  GCountedHandle settings = Configuration();
  struct Case {
    const char* name;
    int32_t key, entry;
    uint16_t expected;
  };
  // The misses cover an absent entry, an absent list and a setting of the wrong type. In the last
  // row 0x10028 cut to 16 bits is 0x28, or 40, and so finds halftone 40.
  const Case cases[] = {
      {"halftone 40", 533, 40, 7},
      {"halftone 41", 533, 41, 9},
      {"missing entry", 533, 42, 0},
      {"colour map 15", 537, 15, 300},
      {"missing list", 534, 40, 0},
      {"string setting is no value", 600, 2, 0},
      {"only the low 16 bits of the entry", 533, 0x10028, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetAttributeEntryValue(c.key, settings, c.entry), c.expected) << c.name;
  }
  EXPECT_EQ(GetHalftoneEntry(settings, 41), 9);
  EXPECT_EQ(GetColorMapEntry(settings, 15), 300);
  // Entry 40 exists under key 533 only, so the colour-map lookup must not stray into the halftone
  // list.
  EXPECT_EQ(GetColorMapEntry(settings, 40), 0);
  // An empty handle is a valid argument and counts as a miss.
  EXPECT_EQ(GetAttributeEntryValue(keys::generator::kHalftoneEntries, GCountedHandle(), 40), 0);
}

TEST(AttributeEntries, StoredEntryWithAnotherKeyIsNotFound) {
  GConfiguration* configuration = new GConfiguration(198);
  MAssociationList* list = new MAssociationList(533);
  // The number 40 matches but the entry attribute carries key 5 instead of 0; a lookup that
  // compared numbers alone would wrongly give 7.
  list->AddChild(new MPersistentAssociation(new GValueAttribute(40, 5), new GValueAttribute(7, 0)));
  configuration->AddChild(list);
  GCountedHandle settings(configuration);
  EXPECT_EQ(GetHalftoneEntry(settings, 40), 0);
}

TEST(AttributeEntries, ListIsFoundDepthFirstAndMustBeAList) {
  GConfiguration* configuration = new GConfiguration(198);
  GConfiguration* nested = new GConfiguration(10);
  // Placed one level down, so a search of the direct children alone would miss it.
  nested->AddChild(ValueList(537, {{1, 11}}));
  configuration->AddChild(nested);
  configuration->AddChild(new GValueAttribute(4, keys::generator::kHalftoneEntries));  // key 533, but no list
  GCountedHandle settings(configuration);
  EXPECT_EQ(GetColorMapEntry(settings, 1), 11);
  // The item with the right key is a plain value attribute, and the lookup must refuse it rather
  // than treat it as a list.
  EXPECT_EQ(GetHalftoneEntry(settings, 1), 0);
}

TEST(AttributeEntries, Strings) {
  GCountedHandle settings = Configuration();
  EXPECT_EQ(GetAttributeEntryString(600, settings, 2), RWCString("fine"));
  EXPECT_EQ(GetAttributeEntryString(600, settings, 3), RWCString());
  EXPECT_EQ(GetAttributeEntryString(533, settings, 40), RWCString());  // a value is no string
  EXPECT_EQ(GetAttributeEntryString(601, settings, 2), RWCString());
}

TEST(AttributeEntries, HalftoneAndColourMapResolveAgainstTheConfiguration) {
  GCountedHandle settings = Configuration();
  EXPECT_EQ(GHalftone().ResolveEntry(settings), 7);  // the default entry 40
  EXPECT_EQ(GHalftone(41, 0).ResolveEntry(settings), 9);
  EXPECT_EQ(GHalftone(99, 0).ResolveEntry(settings), 0);
  EXPECT_EQ(GColorMap().ResolveEntry(settings), 300);  // the default entry 15
  // 40 is a halftone entry here, not a colour-map entry, so the result is 0.
  EXPECT_EQ(GColorMap(40, 0).ResolveEntry(settings), 0);
  GCountedHandle empty(new GConfiguration(198));
  EXPECT_EQ(GHalftone().ResolveEntry(empty), 0);
  EXPECT_EQ(GColorMap().ResolveEntry(empty), 0);
}

// A generator-like stage that answers halftones and colour maps by resolving them against its
// own configuration, as the generators do.
class ResolvingStage : public GPeripheral {
 public:
  uint32_t GetPageFlags() override { return 0; }
  GStatus SetHalftone(GHalftone* halftone) override {
    // The handle is a temporary that wraps the stage's configuration for this one lookup; the
    // result is kept in a field for the test to read.
    halftoneSetting = halftone->ResolveEntry(GCountedHandle(GetConfiguration()));
    return kStatusOk;
  }
  GStatus SetColorMap(GColorMap* map) override {
    colorMapSetting = map->ResolveEntry(GCountedHandle(GetConfiguration()));
    return kStatusOk;
  }
  // Starts at a value that neither a hit in this test nor a miss (0) produces, so a handler that
  // was not called shows up.
  uint16_t halftoneSetting = 0xFFFF;
  uint16_t colorMapSetting = 0xFFFF;
};

TEST(AttributeEntries, AStageResolvesTheAttributesItIsSent) {
  ResolvingStage stage;
  GCountedHandle configuration = Configuration();
  // The cast down is valid because Configuration() creates a GConfiguration.
  stage.SetConfiguration(static_cast<GConfiguration*>(configuration.Get()));
  GHalftone halftone(41, 0);
  GColorMap map;
  // Sending must reach the matching Set method of the stage: entry 41 resolves to 9 there, and the
  // default colour map to 300.
  EXPECT_EQ(halftone.SendToHandler(&stage), kStatusOk);
  EXPECT_EQ(map.SendToHandler(&stage), kStatusOk);
  EXPECT_EQ(stage.halftoneSetting, 9);
  EXPECT_EQ(stage.colorMapSetting, 300);
}

TEST(TintwiseSettings, PerKindReaders) {
  GAttributeComposite settings(364);
  // Six different values, so a reader that picks the wrong position fails. The order is colour map
  // then halftone, for text, graphics and raster in turn; 255 must come back as an ordinary
  // setting.
  settings.AddChild(new GTintwiseAttribute(keys::document::kTintwise, 1, 2, 3, 4, 5, 255));
  EXPECT_EQ(GetTextColorMapSetting(&settings), 1);
  EXPECT_EQ(GetTextHalftoneSetting(&settings), 2);
  EXPECT_EQ(GetGraphicsColorMapSetting(&settings), 3);
  EXPECT_EQ(GetGraphicsHalftoneSetting(&settings), 4);
  EXPECT_EQ(GetRasterColorMapSetting(&settings), 5);
  EXPECT_EQ(GetRasterHalftoneSetting(&settings), 255);
  // The first index runs from 0 to 2 and the second from 0 to 1; values just outside either range
  // answer that there is no setting.
  EXPECT_EQ(GetTintwiseSetting(3, 0, &settings), kNoTintwiseSetting);
  EXPECT_EQ(GetTintwiseSetting(-1, 0, &settings), kNoTintwiseSetting);
  EXPECT_EQ(GetTintwiseSetting(0, 2, &settings), kNoTintwiseSetting);
}

TEST(TintwiseSettings, MissingOrForeignItemAnswersNoSetting) {
  GAttributeComposite none(364);
  EXPECT_EQ(GetTextHalftoneSetting(&none), 0xFFFF);
  // A null group is accepted and treated like one without the item.
  EXPECT_EQ(GetRasterColorMapSetting(nullptr), 0xFFFF);
  GAttributeComposite foreign(364);
  // The key is right but the class is not, so the reader must check the type before it takes a
  // setting.
  foreign.AddChild(new GValueAttribute(3, keys::document::kTintwise));
  EXPECT_EQ(GetGraphicsHalftoneSetting(&foreign), 0xFFFF);
}

TEST(TintwiseSettings, FoundInANestedGroup) {
  GAttributeComposite settings(364);
  GAttributeComposite* group = new GAttributeComposite(10);
  group->AddChild(new GTintwiseAttribute(keys::document::kTintwise, 9, 8, 7, 6, 5, 4));
  settings.AddChild(group);
  // The values count down from 9 to 4, and the raster halftone is the last of them.
  EXPECT_EQ(GetRasterHalftoneSetting(&settings), 4);
}

}  // namespace
