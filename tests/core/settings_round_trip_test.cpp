// Tagged settings stream, round trips: a realistic settings tree in both forms against
// defaults that differ in every value, and the three outermost lists.
#include "tests/core/settings_io.h"

#include "engine/core/association.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/display_string.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/form_tray.h"
#include "engine/core/range_attribute.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"

#include <gtest/gtest.h>

using namespace settingsio;

namespace {

// Job settings as a device makes them; variant 0 is the defaults, 1 what the user chose.  The
// wide form also carries the printer-wide item 365 and the job's custom size, which the compact
// form leaves out.
GAttributeComposite* JobSettings(int variant, bool wide) {
  // Worked into the values so that both variants share their keys but differ in what they hold:
  // item 21 is -3 or -4, item 41 is 300 or 301.
  int16_t v = static_cast<int16_t>(variant);
  GEnumAttribute* resolution = new GEnumAttribute(700);
  // The choices share key 0 and are the same in both variants.
  for (int16_t dpi : {300, 600, 1200}) resolution->AddChild(V(0, dpi));
  GFormToTrayDatabase* trays = new GFormToTrayDatabase(keys::settings::kFormToTrayDatabase);
  // The first assignment varies its second argument, 9 or 10, and the next one its third, 260 or
  // 261, so a mix-up of the two fields would show.
  trays->SetAssignment(1, static_cast<int16_t>(9 + v), kUnspecifiedMediaType);
  trays->SetAssignment(2, 1, static_cast<int16_t>(260 + v));
  GAttributeComposite* sizes =
      wide ? C(276, {new GCustomMediaSize(1, "Card", 2, 40000 + v, 60000, 0x40000019), V(12, v)}) : C(276, {V(12, v)});

  GAttributeComposite* settings =
      C(360, {State(362, {V(5, v), V(21, static_cast<int16_t>(-3 - v)), S(9, variant ? "Letter" : "A4"), S(10, ""),
                          new GRangeAttribute(1, 10, 1, static_cast<int16_t>(5 + v), 12),
                          new GTintwiseAttribute(227, 1, 2, 3, 4, 5, static_cast<uint8_t>(6 + v)),
                          new GDisplayStringAttribute(30, static_cast<uint16_t>(100 + v), "Best", "ui"), resolution}),
              State(363, {V(40, v), V(41, static_cast<int16_t>(300 + v)), V(42, static_cast<int16_t>(20 + v))}), sizes,
              trays, C(378, {V(11, v)})});
  // Added to the defaults and the chosen tree alike; a key the defaults lack would be dropped on
  // reading.
  if (wide) settings->AddChild(C(365, {V(1, static_cast<int16_t>(7 + v))}));
  return settings;
}

TEST(SettingsRoundTripTest, JobSettingsInBothForms) {
  for (int mode : {kSettingsCompact, kSettingsWide}) {
    SCOPED_TRACE(mode);
    bool wide = mode == kSettingsWide;
    // The mode's flag is captured by value, and the maker builds a new default tree on each call.
    DeviceDouble device([wide] { return JobSettings(0, wide); });
    std::unique_ptr<GAttributeComposite> chosen(JobSettings(1, wide));
    std::unique_ptr<GAttributeComposite> defaults(JobSettings(0, wide));
    // Guards the final comparison: if both trees read the same, a reader that ignored the stream
    // would pass too.
    ASSERT_NE(Describe(chosen.get()), Describe(defaults.get()));
    int written = 0;
    Bytes bytes = WriteSettings(chosen.get(), mode, &written);
    ASSERT_EQ(1, written);
    std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, mode);
    // Exact equality is possible because the stream holds each composite of the tree, so nothing
    // is supplied from the defaults, not even the fonts that would come with a missing 378.
    EXPECT_EQ(Describe(chosen.get()), Describe(read.get()));
    EXPECT_TRUE(IsA<GState>(read->FindByKey(keys::settings::kDocument)));
  }
}

// The compact form cuts 0x40000019 to 25, so the job's custom size of a wide tree is dropped,
// and 365 is never read from the blob: neither is supplied either.
TEST(SettingsRoundTripTest, CompactFormDropsWhatItCannotCarry) {
  // The defaults are the wide ones and do hold 365 and the custom size, so their absence below
  // shows that the compact read does not fill them in.
  DeviceDouble device([] { return JobSettings(0, true); });
  std::unique_ptr<GAttributeComposite> chosen(JobSettings(1, true));
  std::unique_ptr<MPersistentObject> read =
      ReadSettings(WriteSettings(chosen.get(), kSettingsCompact), device, kSettingsCompact);
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(nullptr, read->FindByKey(keys::settings::kPrinterOptions));
  EXPECT_EQ(nullptr, read->FindByKey(0x40000019));
  // Composite 276 itself survives, with item 12 taken from the stream.
  EXPECT_EQ("C276{12=1}", Describe(read->FindByKey(keys::settings::kCustomSizes)));
}

// The record's two default fields are read but not applied: the database keeps its own.
TEST(SettingsRoundTripTest, FormToTrayDefaultsAreTheDatabasesOwn) {
  // The device's database and the one in the stream share key 510; otherwise the record would find
  // no counterpart in the defaults.
  DeviceDouble device([] { return C(360, {new GFormToTrayDatabase(510)}); });
  GFormToTrayDatabase* trays = new GFormToTrayDatabase(510);
  // Leaves the database with an association for tray 3, so the record carries something that can
  // be seen to arrive.
  trays->ResetTray(3);
  std::unique_ptr<GAttributeComposite> tree(C(360, {trays}));
  Bytes bytes = WriteSettings(tree.get(), kSettingsWide);
  // Outer header (20 + 1 + 4 + 4 + 2), then the database's tag, version and key.
  const size_t defaults = 40;
  // Confirms the offset, 31 bytes of outer header plus 1+4+4, before anything is patched. The four
  // bytes are the defaults 11913 (0x2E89) and 0, low byte first.
  ASSERT_EQ(Bytes({0x89, 0x2E, 0x00, 0x00}), Bytes(bytes.begin() + defaults, bytes.begin() + defaults + 4));
  // Changes the stored defaults to 0x2E01, which is 11777, and 2. Neither shows up in the result,
  // while the association 3/0/11913 does.
  bytes[defaults] = 0x01;
  bytes[defaults + 2] = 0x02;
  std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, kSettingsWide);
  EXPECT_EQ("C360{510:f(11913,0;3/0/11913)}", Describe(read.get()));
}

// Writes the list as the outermost object, reads it back and returns it as a T, or null when the
// type differs. The device's settings are empty, as the list is compared with what was written and
// not merged with them.
template <class T>
std::unique_ptr<T> RoundTrip(const MPersistentObject& list, int mode) {
  DeviceDouble device([] { return C(360, {}); });
  int written = 0;
  Bytes bytes = WriteSettings(&list, mode, &written);
  // EXPECT and not ASSERT, since a googletest ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_EQ(1, written);
  std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, mode);
  // Ownership is released only after the type check, so an object of the wrong type is still freed
  // by read.
  if (!IsA<T>(read.get())) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(read.release()));
}

TEST(SettingsRoundTripTest, AssociationListOfEveryKind) {
  MAssociationList list(906);
  // The four values are a string, a number, a GSelectionString and a GDisplayString, each under
  // its own number, so each form of value passes through the stream once per mode.
  list.AddChild(new MPersistentAssociation(V(0, 1), S(0, "one")));
  list.AddChild(new MPersistentAssociation(V(0, 2), V(0, 7)));
  list.AddChild(new MPersistentAssociation(V(0, 3), new GSelectionString("three", 3, 0)));
  list.AddChild(new MPersistentAssociation(V(0, 4), new GDisplayString(5, "five", "m")));
  for (int mode : {kSettingsCompact, kSettingsWide}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<MAssociationList> read = RoundTrip<MAssociationList>(list, mode);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(906, read->GetKey());
    EXPECT_EQ(4u, read->GetCount());
    EXPECT_TRUE(list.IsEqualTo(read.get()));
  }
}

// A hand-made list: the second association's kind 5 has no known size, so the list ends there.
TEST(SettingsRoundTripTest, AssociationOfUnknownKindEndsTheList) {
  Bytes bytes = Concat({Signature(),
                        {0x0F, 0x01, 0x00, 0x8A, 0x03, 0x00, 0x00},
                        {0x11, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x07, 0x00},
                        {0x11, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0x07, 0x00},
                        {0x11, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00}});
  DeviceDouble device([] { return C(360, {}); });
  std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, kSettingsCompact);
  const MAssociationList* list = DynCast<MAssociationList>(read.get());
  ASSERT_NE(nullptr, list);
  // The third record is well formed, with key 3 and value 8, so a count of 1 shows that the reader
  // does not pick up again after the unknown kind.
  ASSERT_EQ(1u, list->GetCount());
  // A separate object equal to the stored key 1; the lookup goes by value and not by pointer.
  GValueAttribute keyObject(1, 0);
  EXPECT_EQ("0=7", Describe(list->FindValue(&keyObject)));
}

TEST(SettingsRoundTripTest, ResourceMappings) {
  GResourceMappingList list(194);
  GResourceMapping* first = new GResourceMapping(100, 1, 257);
  // Uses kNoDatum in place of a number, so that this special value has to survive both forms as
  // well.
  GResourceMapping* second = new GResourceMapping(GResourceMapping::kNoDatum, 2, 258);
  // An answer of 1 means the mapping was added. Checked here because a refused one would leave the
  // list shorter than the test assumes.
  ASSERT_EQ(1, list.AddMapping(first));
  ASSERT_EQ(1, list.AddMapping(second));
  for (int mode : {kSettingsCompact, kSettingsWide}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<GResourceMappingList> read = RoundTrip<GResourceMappingList>(list, mode);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(194, read->GetKey());
    EXPECT_TRUE(list.IsEqualTo(read.get()));
  }
}

// The records have sources 1 and 2 and data 100 and 101, and share the target 0x0101, which is
// 257.
TEST(SettingsRoundTripTest, DuplicateMappingIsRefused) {
  // Two mappings to target 257: the second is not added.
  Bytes bytes = Concat({Signature(),
                        {0x10, 0x01, 0x00, 0xC2, 0x00, 0x00, 0x00},
                        {0x12, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x64, 0x00, 0x00, 0x00},
                        {0x12, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x65, 0x00, 0x00, 0x00},
                        {0x00}});
  DeviceDouble device([] { return C(360, {}); });
  std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, kSettingsCompact);
  const GResourceMappingList* list = DynCast<GResourceMappingList>(read.get());
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(1u, list->GetCount());
  // Source 1 shows that the earlier mapping stays and is not replaced by the later one.
  EXPECT_EQ(1, list->FindByTargetId(257)->GetSourceId());
}

TEST(SettingsRoundTripTest, DeviceFontLists) {
  GDeviceFontListComposite lists;
  GDeviceFontList* list = new GDeviceFontList(7);
  list->Add(GDeviceFontDescription("Courier", "(s0T", 3, {3, 5}, 4099, 0, 0, 1, 1, 120, 0, 2));
  lists.AddList(list);
  // An empty list next to a filled one, so a list without fonts has to come back too.
  lists.AddList(new GDeviceFontList(8));
  for (int mode : {kSettingsCompact, kSettingsWide}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<GDeviceFontListComposite> read = RoundTrip<GDeviceFontListComposite>(lists, mode);
    ASSERT_NE(nullptr, read);
    // The composite was made without a key argument, so its key must come from the class itself.
    EXPECT_EQ(keys::printer::kDeviceFontLists, read->GetKey());
    EXPECT_TRUE(lists.IsEqualTo(read.get()));
  }
}

// The second record claims version 2, whose list form is unknown: the lists end there and the
// first one is kept.
TEST(SettingsRoundTripTest, FontListOfAnotherVersionEndsTheLists) {
  GDeviceFontListComposite lists;
  // Both lists are empty, which makes their records equally long; the search for the second record
  // below depends on that.
  lists.AddList(new GDeviceFontList(7));
  lists.AddList(new GDeviceFontList(8));
  Bytes bytes = WriteSettings(&lists, kSettingsCompact);
  // Signature, tag 12 with version, key and length (7 bytes), then the first tag-14 record.
  const size_t firstRecord = kSettingsSignatureLength + 7;
  ASSERT_EQ(Bytes({0x0E, 0x03, 0x00}), Bytes(bytes.begin() + firstRecord, bytes.begin() + firstRecord + 3));
  // Without the final end byte, two equal records fill the rest of the stream. For records of r
  // bytes the end byte is at firstRecord + 2r, and going back half that distance gives firstRecord
  // + r.
  size_t secondRecord = bytes.size() - 1 - (bytes.size() - 1 - firstRecord) / 2;
  // Checks that the computed place holds tag 14 with version 3 before the patch, so a change in
  // the layout fails here and not further down.
  ASSERT_EQ(Bytes({0x0E, 0x03, 0x00}), Bytes(bytes.begin() + secondRecord, bytes.begin() + secondRecord + 3));
  // Changes the low byte of the version from 3 to 2.
  bytes[secondRecord + 1] = 0x02;
  DeviceDouble device([] { return C(360, {}); });
  std::unique_ptr<MPersistentObject> read = ReadSettings(bytes, device, kSettingsCompact);
  const GDeviceFontListComposite* readLists = DynCast<GDeviceFontListComposite>(read.get());
  ASSERT_NE(nullptr, readLists);
  ASSERT_EQ(1u, readLists->GetCount());
  EXPECT_EQ(7, readLists->GetAt(0)->GetKey());
}

}  // namespace
