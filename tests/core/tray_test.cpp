// Trays, bins and paper-handling units: capacity and level, loaded media, installation,
// configurations in the dictionary's order, equality and the stored forms of both versions.
#include "engine/core/tray.h"
#include "engine/core/bin.h"
#include "engine/core/paper_handling_device.h"
#include "tests/core/paper_io.h"
#include "tests/core/paper_peripheral.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace paperio;

// Allocates a new medium on each call. Callers hand it straight to a tray, which takes ownership,
// so no test deletes it here; TakeMedia is the way to get a medium back out.
GMedia* letter() {
  return new GMedia("Letter", GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0, 1, 600, 600);
}

// Binary-kind bytes of an embedded display string (root part, version, module, text, id).
void PutDisplayString(Bytes& b, int32_t serial, const std::string& module, const std::string& text, uint16_t id) {
  // Class ids are stored low byte first: 0x0312 is 786, so 0x12 comes before 0x03.
  b.insert(b.end(), {':', 0x12, 0x03, '{'});  // class 786
  Put32(b, 1);
  Put32(b, 0);
  // The serial is part of the stored bytes, so a test has to set the same serial on its display
  // string before comparing.
  Put32(b, static_cast<uint32_t>(serial));
  Put32(b, 1);
  PutString(b, module);
  PutString(b, text);
  Put16(b, id);
  b.push_back('}');
}

// Binary-kind bytes of an empty attribute composite as a new object.
void PutEmptyComposite(Bytes& b, int32_t serial) {
  // Same byte order as above: 0x02F5 is 757.
  b.insert(b.end(), {':', 0xF5, 0x02, '{'});  // class 757
  PutAttributePart(b, 0, serial, 1);
  Put32(b, 1);
  Put32(b, 0);
  b.push_back('}');
}

// Every row goes through a new tray and a new bin, because both must follow the same level rule.
// Both start at level -1, so a refused value shows as a level that is still -1.
TEST(SheetLevel, PercentagesAndSheetCounts) {
  struct Case {
    int32_t capacity, value;
    int asPercentage;
    bool stored;
    int32_t level;
  };
  // A percentage must lie in 0 to 100 and needs a positive capacity: 50 percent of 500 gives 250.
  // An absolute count must be below the capacity, so 499 of 500 is stored and 500 is refused.
  // There is no lower bound for a count: with capacity -1, the value -1 is refused because it is
  // not smaller, while -2 is stored.
  const Case cases[] = {
      {500, 50, 1, true, 250},
      {500, 0, 1, true, 0},
      {500, 100, 1, true, 500},
      {500, 101, 1, false, -1},
      {500, -1, 1, false, -1},
      {-1, 10, 1, false, -1},
      {0, 10, 1, false, -1},
      {500, 499, 0, true, 499},
      {500, 500, 0, false, -1},
      {-1, -1, 0, false, -1},
      {-1, -2, 0, true, -2},
      {3, 33, 1, true, 0},                     // 0.99 sheets truncates
      {2000000000, 100, 1, true, 2000000000},  // the product of 32-bit values would overflow
  };
  for (const Case& c : cases) {
    GTray tray("t", 1, 0, 0, c.capacity, -1, nullptr);
    GBin bin("b", 1, 0, 0, c.capacity, -1, 0, 0);
    EXPECT_EQ(tray.SetLevel(c.value, c.asPercentage), c.stored ? 1 : 0) << c.capacity << " " << c.value;
    EXPECT_EQ(tray.GetLevel(), c.level) << c.capacity << " " << c.value;
    EXPECT_EQ(bin.SetLevel(c.value, c.asPercentage), c.stored ? 1 : 0) << c.capacity << " " << c.value;
    EXPECT_EQ(bin.GetLevel(), c.level) << c.capacity << " " << c.value;
  }
}

TEST(Tray, DefaultsAndMediaOwnership) {
  GTray plain;
  EXPECT_EQ(plain.GetCapacity(), -1);
  EXPECT_EQ(plain.GetLevel(), -1);
  EXPECT_EQ(plain.GetMedia(), nullptr);
  EXPECT_EQ(plain.GetKey(), 0);
  // IsKindOf answers for the tray's own class id and for the ids of its base classes.
  for (RWClassID id : {1001, 753, 751}) EXPECT_TRUE(plain.IsKindOf(id));

  GTray tray(11913, "Tray 2", 2, 4, 5, 500, 100, letter(), "Tray 2", "trvres", 1001);
  EXPECT_EQ(tray.GetDisplayString().GetStringId(), 11913);
  EXPECT_EQ(tray.GetDisplayString().GetResourceModule(), RWCString("trvres"));
  // Copying clones the medium: the pointers differ but the contents compare equal.
  GTray copied(tray);
  ASSERT_NE(copied.GetMedia(), nullptr);
  EXPECT_NE(copied.GetMedia(), tray.GetMedia());
  EXPECT_TRUE(copied.IsEqualTo(&tray));
  // A tray without a medium is not equal to one that has a medium, even when the other fields
  // match.
  copied.SetMedia(nullptr);
  EXPECT_FALSE(copied.IsEqualTo(&tray));
  // Assignment must also give the target a medium of its own. The one taken from it is deleted
  // below, while the source tray is still used for comparison.
  copied = tray;
  EXPECT_TRUE(copied.IsEqualTo(&tray));
  // TakeMedia passes ownership to the caller and leaves the tray with a null medium, so the caller
  // has to delete the result.
  GMedia* taken = copied.TakeMedia();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(copied.GetMedia(), nullptr);
  delete taken;
  // This medium differs from the one in the first tray by its paper id alone, so the comparison
  // has to look at the medium's fields.
  GMedia* other = letter();
  other->SetPaperId(9);
  copied.SetMedia(other);
  EXPECT_FALSE(copied.IsEqualTo(&tray));
}

// Changes one field at a time on a new copy of the base tray, so a failure names the exact field
// that the comparison misses.
TEST(Tray, EqualityOfEveryField) {
  const GTray base(7, "Tray 1", 1, 2, 3, 250, 10, letter(), "text", "");
  // Two entries depend on other rules. SetLevel(11, 0) has an effect because 11 is below the
  // capacity of 250; a refused level would leave the copy equal. The medium is changed through the
  // copy's own pointer; if both trays shared it, the base would change too and they would still be
  // equal.
  std::vector<std::pair<const char*, std::function<void(GTray&)>>> changes = {
      {"capacity", [](GTray& t) { t.SetCapacity(251); }},
      {"level", [](GTray& t) { t.SetLevel(11, 0); }},
      {"first aux", [](GTray& t) { t.SetFirstAuxValue(9); }},
      {"second aux", [](GTray& t) { t.SetSecondAuxValue(9); }},
      {"display string", [](GTray& t) { t.SetDisplayString(GDisplayString(8, "text", "")); }},
      {"medium", [](GTray& t) { t.GetMedia()->SetMediaType("Bond"); }},
      {"key", [](GTray& t) { t.SetKey(4); }},
  };
  for (auto& change : changes) {
    GTray other(base);
    change.second(other);
    EXPECT_FALSE(base.IsEqualTo(&other)) << change.first;
  }
  // The name and the tray id are varied through the constructor instead, with every other argument
  // the same as in the base.
  GTray renamed(7, "Tray 9", 1, 2, 3, 250, 10, letter(), "text", "");
  EXPECT_FALSE(base.IsEqualTo(&renamed));
  GTray otherId(7, "Tray 1", 2, 2, 3, 250, 10, letter(), "text", "");
  EXPECT_FALSE(base.IsEqualTo(&otherId));
}

TEST(Tray, SendToHandlerCallsSetTray) {
  PaperHandlerPeripheral handler;
  handler.answer = 4;
  GTray tray("Tray 1", 1);
  // The handler's answer comes back unchanged as the result of the call, and the handler receives
  // the tray itself rather than a copy.
  EXPECT_EQ(tray.SendToHandler(&handler), 4);
  EXPECT_EQ(handler.lastTray, &tray);
  EXPECT_EQ(handler.operations, std::vector<std::string>{"SetTray"});
}

TEST(Tray, StoredFieldsWithoutMedium) {
  GTray tray("T1", -2, 3, 4, 500, 250, nullptr, 8);
  // Both serials are fixed by hand because they appear in the stored bytes compared below.
  tray.SetSerial(6);
  GDisplayString text(12, "Upper", "mod");
  text.SetSerial(2);
  tray.SetDisplayString(text);
  Bytes expected;
  PutAttributePart(expected, 8, 6, 1);
  // Version 2 of the tray's own part, the one that ends with a display string.
  Put32(expected, 2);
  PutString(expected, "T1");
  // The id is stored in 16 bits, so -2 becomes 0xFFFE.
  Put16(expected, 0xFFFE);
  // First and second aux value, capacity, level, then a flag that tells whether a medium follows.
  // The flag is 0 here, so the display string comes next without a gap.
  for (uint32_t v : {3u, 4u, 500u, 250u, 0u}) Put32(expected, v);
  PutDisplayString(expected, 2, "mod", "Upper", 12);
  EXPECT_EQ(GutsOf(tray), expected);
}

TEST(Tray, RoundTripWithMediumInEveryForm) {
  GTray tray(7, "Tray 1", 1, 2, 3, 250, 10, letter(), "text", "module", 1001);
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    // The medium is part of tray equality, so this comparison also covers the nested object. The
    // name check below makes sure that the medium really came back with its content.
    std::unique_ptr<GTray> back = RoundTrip<GTray>(tray, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&tray)) << FormName(form);
    ASSERT_NE(back->GetMedia(), nullptr);
    EXPECT_EQ(back->GetMedia()->GetName(), RWCString("Letter"));
  }
}

TEST(Tray, VersionOneHasNoDisplayStringAndLaterVersionsAreSkipped) {
  GMedia medium("A4", GPoint16{4960, 7016}, GPoint16{4760, 6816}, GPoint16{100, 100}, 0, 9, 600, 600);
  Bytes mediumObject;
  {
    // The medium is saved as a complete object with its own start and end marks, then placed into
    // the tray's stream by hand. Using the real writer keeps this test independent of the field
    // layout of GMedia.
    RWGrowOutBuf out;
    RWbostream s(&out);
    rwSaveObject(s, &medium);
    mediumObject = out.bytes();
  }
  Bytes v1;
  PutAttributePart(v1, 1001, 0, 1);
  Put32(v1, 1);
  PutString(v1, "Old");
  Put16(v1, 3);
  // The last number is the medium flag. With 1 the reader expects an object right after it.
  for (uint32_t v : {0u, 0u, 100u, 50u, 1u}) Put32(v1, v);
  v1.insert(v1.end(), mediumObject.begin(), mediumObject.end());

  // The tray starts with different values in the fields checked below, so each check proves that
  // the value came from the stream. The display string is the exception: version 1 does not store
  // one, so the old text must stay.
  GTray tray(5, "New", 1, 0, 0, 10, 1, letter(), "kept", "");
  EXPECT_TRUE(ReadGutsInto(tray, v1));
  EXPECT_EQ(tray.GetName(), RWCString("Old"));
  EXPECT_EQ(tray.GetId(), 3);
  EXPECT_EQ(tray.GetCapacity(), 100);
  EXPECT_EQ(tray.GetLevel(), 50);
  ASSERT_NE(tray.GetMedia(), nullptr);
  EXPECT_TRUE(tray.GetMedia()->IsEqualTo(&medium));
  EXPECT_EQ(tray.GetDisplayString().GetText(), RWCString("kept"));

  // With an unknown version the reader stops after the version number and still reports success.
  // The name that follows is left unread; had it been applied, the tray would no longer equal its
  // reference.
  Bytes v3;
  PutAttributePart(v3, 0, 0, 1);
  Put32(v3, 3);
  PutString(v3, "Newer");
  GTray unchanged(5, "New", 1, 0, 0, 10, 1, letter(), "kept", "");
  // The reference is copied before the read, so one comparison covers the fields and the medium
  // together.
  GTray reference(unchanged);
  EXPECT_TRUE(ReadGutsInto(unchanged, v3));
  EXPECT_TRUE(unchanged.IsEqualTo(&reference));
}

// A stream that announces a medium must contain a complete object of the medium's class. Anything
// else makes the whole read fail.
TEST(Tray, MalformedMediumFailsWithoutTakingAnything) {
  struct Case {
    const char* name;
    Bytes medium;
  };
  // The two '@' entries refer to an object by number, with 0 for nil, instead of containing one.
  // In the third, 0x03E9 is 1001, the tray's own class. The last has an acceptable class id, 1002,
  // but ends after two bytes of its content.
  const Case cases[] = {
      {"nil", {'@', 0, 0, 0, 0}},
      {"back-reference", {'@', 1, 0, 0, 0}},
      {"another class", {':', 0xE9, 0x03, '{', 1, 0, 0, 0}},
      {"truncated", {':', 0xEA, 0x03, '{', 1, 0}},
  };
  for (const Case& c : cases) {
    Bytes stream;
    PutAttributePart(stream, 0, 0, 1);
    Put32(stream, 2);
    PutString(stream, "T");
    Put16(stream, 1);
    for (uint32_t v : {0u, 0u, 10u, 1u, 1u}) Put32(stream, v);
    stream.insert(stream.end(), c.medium.begin(), c.medium.end());
    // The tray owns a medium before the read. The check after the failure shows that this one is
    // gone too, so a failed read does not leave the old medium in place.
    GTray tray("T", 1, 0, 0, 10, 1, letter());
    EXPECT_FALSE(ReadGutsInto(tray, stream)) << c.name;
    EXPECT_EQ(tray.GetMedia(), nullptr) << c.name;
  }
}

TEST(Bin, FieldsEqualityAndHandler) {
  // The arguments after the level are the output face and the last aux value, which a tray does
  // not have. The checks below show that kFaceDownOutput is 1.
  GBin bin(9, "Top", 1, 2, 3, 250, 10, kFaceDownOutput, 4, "Top bin", "", 1009);
  for (RWClassID id : {1009, 753, 751}) EXPECT_TRUE(bin.IsKindOf(id));
  EXPECT_EQ(bin.GetOutputFace(), 1);
  EXPECT_EQ(bin.GetLastAuxValue(), 4);
  GBin plain;
  EXPECT_EQ(plain.GetCapacity(), -1);
  EXPECT_EQ(plain.GetOutputFace(), 0);
  std::vector<std::pair<const char*, std::function<void(GBin&)>>> changes = {
      {"name", [](GBin& b) { b.SetName("Rear"); }},
      {"output face", [](GBin& b) { b.SetOutputFace(0); }},
      {"last aux", [](GBin& b) { b.SetLastAuxValue(5); }},
      {"capacity", [](GBin& b) { b.SetCapacity(1); }},
      {"display string", [](GBin& b) { b.SetDisplayString(GDisplayString()); }},
  };
  for (auto& change : changes) {
    GBin other(bin);
    // The copy is compared before the change as well, so the difference found afterwards can only
    // come from that change.
    EXPECT_TRUE(other.IsEqualTo(&bin));
    change.second(other);
    EXPECT_FALSE(bin.IsEqualTo(&other)) << change.first;
  }
  PaperHandlerPeripheral handler;
  // Unlike a tray, a bin calls nothing on the handler and reports kStatusNotHandled.
  EXPECT_EQ(bin.SendToHandler(&handler), kStatusNotHandled);
  EXPECT_TRUE(handler.operations.empty());
}

TEST(Bin, StoredFieldsAndVersionOne) {
  GBin bin("B", 2, 3, 4, 250, 10, 1, 7, 5);
  bin.SetSerial(9);
  GDisplayString text(0, "Face down", "");
  text.SetSerial(3);
  bin.SetDisplayString(text);
  Bytes expected;
  PutAttributePart(expected, 5, 9, 1);
  Put32(expected, 2);
  PutString(expected, "B");
  Put16(expected, 2);
  // The two aux values, capacity, level, output face and last aux value. There is no medium flag,
  // so the display string always follows directly.
  for (uint32_t v : {3u, 4u, 250u, 10u, 1u, 7u}) Put32(expected, v);
  PutDisplayString(expected, 3, "", "Face down", 0);
  EXPECT_EQ(GutsOf(bin), expected);
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GBin> back = RoundTrip<GBin>(bin, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&bin)) << FormName(form);
  }

  // The old form is read into the bin used above. Its stored fields are replaced, while the
  // display string, which version 1 lacks, keeps the text set earlier.
  Bytes v1;
  PutAttributePart(v1, 5, 0, 1);
  Put32(v1, 1);
  PutString(v1, "Old");
  Put16(v1, 6);
  for (uint32_t v : {0u, 0u, 100u, 5u, 0u, 0u}) Put32(v1, v);
  EXPECT_TRUE(ReadGutsInto(bin, v1));
  EXPECT_EQ(bin.GetName(), RWCString("Old"));
  EXPECT_EQ(bin.GetId(), 6);
  EXPECT_EQ(bin.GetOutputFace(), 0);
  EXPECT_EQ(bin.GetDisplayString().GetText(), RWCString("Face down"));
}

// A configuration of n trays.
GAttributeComposite* trays(int n, int16_t firstId = 1) {
  GAttributeComposite* composite = new GAttributeComposite;
  // The ids count up from firstId: trays(3, 20) holds 20, 21 and 22, and trays(0) gives an empty
  // composite. The result is uncounted, so the caller gives it to a unit or deletes it.
  for (int i = 0; i < n; ++i) composite->AddChild(new GTray("Tray", static_cast<int16_t>(firstId + i)));
  return composite;
}

std::vector<uint16_t> idsOf(const GPaperHandlingDevice& unit) {
  RWTValOrderedVector<uint16_t> ids;
  // The 999 is a leftover on purpose. If GetConfigurationIds appended instead of replacing, every
  // list compared in these tests would begin with it.
  ids.append(999);  // emptied first
  unit.GetConfigurationIds(ids);
  return std::vector<uint16_t>(ids.begin(), ids.end());
}

TEST(PaperHandlingDevice, InstallationFollowsTheOptionalFlag) {
  // The four numbers are the optional flag, the installed flag, the match mode and the reply kind.
  // A unit that is not optional counts as installed even though it was built with the flag at 0,
  // and SetInstalled refuses to change that.
  GPaperHandlingDevice standard("Tray 1", kInputUnit, 0, 0, 0, 0);
  EXPECT_EQ(standard.IsInstalled(), 1);
  EXPECT_EQ(standard.SetInstalled(0), 0);
  EXPECT_EQ(standard.IsInstalled(), 1);

  GPaperHandlingDevice feeder("Feeder", kInputUnit, 1, 0, kMatchNameOccurs, 1);
  EXPECT_EQ(feeder.IsInstalled(), 0);
  EXPECT_EQ(feeder.SetInstalled(1), 1);
  EXPECT_EQ(feeder.IsInstalled(), 1);
  // The answer 1 means that the change was accepted, not that the unit is installed.
  EXPECT_EQ(feeder.SetInstalled(0), 1);
  // The installed flag was cleared just before, yet the unit reports itself as installed again,
  // because the optional flag takes precedence.
  feeder.SetOptional(0);
  EXPECT_EQ(feeder.IsInstalled(), 1);
  // The setters for match mode and reply kind return the previous value.
  EXPECT_EQ(feeder.SetMatchMode(kMatchNameEquals), kMatchNameOccurs);
  EXPECT_EQ(feeder.GetMatchMode(), kMatchNameEquals);
  EXPECT_EQ(feeder.SetReplyKind(0), 1);

  GPaperHandlingDevice factoryMade;
  EXPECT_EQ(factoryMade.IsOptional(), 1);
  EXPECT_EQ(factoryMade.IsInstalled(), 0);
  for (RWClassID id : {1010, 753, 751}) EXPECT_TRUE(factoryMade.IsKindOf(id));
}

TEST(PaperHandlingDevice, SelectionFollowsTheDictionaryOrder) {
  GPaperHandlingDevice unit("Feeder", kInputUnit, 1, 1, kMatchPerConfiguration, 1);
  unit.AddConfiguration(3, trays(1));
  unit.AddConfiguration(2, trays(2));
  // The first configuration added becomes the selected one, and later additions do not move the
  // selection.
  EXPECT_EQ(unit.GetConfigurationId(), 3);
  EXPECT_EQ(unit.RemoveConfiguration(9), nullptr);
  // RemoveConfiguration gives the composite to the caller, who deletes it. Removing the selected
  // id moves the selection to the first one left in dictionary order.
  delete unit.RemoveConfiguration(3);
  EXPECT_EQ(unit.GetConfigurationId(), 2);
  unit.AddConfiguration(7, trays(1));
  delete unit.RemoveConfiguration(7);  // not the selected one
  EXPECT_EQ(unit.GetConfigurationId(), 2);
  delete unit.RemoveConfiguration(2);
  // Once the last configuration is gone, the selected id falls back to 0.
  EXPECT_EQ(unit.GetConfigurationId(), 0);
  EXPECT_EQ(unit.GetConfigurationCount(), 0u);

  // 16 buckets: 33 and 1 share bucket 1, 18 and 2 bucket 2; each bucket keeps arrival order.
  GPaperHandlingDevice hashed("Feeder", kInputUnit, 1, 1, 1, 1);
  // The bucket is the id modulo 16: 33 leaves 1 and 18 leaves 2. Walking the buckets therefore
  // gives 33, 1, 18, 2, although 18 was added first and is the selected one.
  for (uint16_t id : {18, 2, 33, 1}) hashed.AddConfiguration(id, trays(1));
  EXPECT_EQ(idsOf(hashed), (std::vector<uint16_t>{33, 1, 18, 2}));
  EXPECT_EQ(hashed.GetConfigurationId(), 18);
  delete hashed.RemoveConfiguration(18);
  // The successor is 33, the head of the whole order, and not 2, the neighbour of 18 in its
  // bucket.
  EXPECT_EQ(hashed.GetConfigurationId(), 33);
  delete hashed.RemoveConfiguration(33);
  EXPECT_EQ(hashed.GetConfigurationId(), 1);
  EXPECT_EQ(idsOf(hashed), (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(hashed.SelectConfiguration(2), 1);
  // Selecting an unknown id answers 0 and leaves the current selection alone.
  EXPECT_EQ(hashed.SelectConfiguration(40), 0);
  EXPECT_EQ(hashed.GetConfigurationId(), 2);

  // A first configuration with id 0 leaves 0 selected, and the next one takes over.
  GPaperHandlingDevice zero("Bin", kOutputUnit, 0, 1, 0, 0);
  zero.AddConfiguration(0, trays(1));
  EXPECT_EQ(zero.GetConfigurationId(), 0);
  // Id 0 also stands for no selection, so the unit still looks unselected when the next
  // configuration arrives.
  zero.AddConfiguration(4, trays(1));
  EXPECT_EQ(zero.GetConfigurationId(), 4);
}

TEST(PaperHandlingDevice, ReplacingAndRemovingHandOverOwnership) {
  GPaperHandlingDevice unit("Feeder", kInputUnit, 1, 1, 1, 1);
  GAttributeComposite* first = trays(2);
  // The extra handle keeps the first composite alive after the unit lets go of it, so its count
  // can still be read. The count is one less than the number of holders: two give 1, one gives 0
  // and an uncounted object has -1.
  GCountedHandle outside(first);
  unit.AddConfiguration(5, first);
  EXPECT_EQ(first->GetReferenceCount(), 1);
  unit.AddConfiguration(5, trays(3));  // replaces: the first composite is released
  EXPECT_EQ(first->GetReferenceCount(), 0);
  EXPECT_EQ(unit.GetConfigurationCount(), 1u);
  EXPECT_EQ(unit.GetEntryCount(), 3u);

  GAttributeComposite* second = unit.FindConfiguration(5);
  GCountedHandle stillHeld(second);
  // The unit cannot hand over an object that another handle still holds, because the caller's
  // delete would destroy it under that handle.
  GAttributeComposite* removed = unit.RemoveConfiguration(5);
  ASSERT_NE(removed, nullptr);
  EXPECT_NE(removed, second);  // held elsewhere: the caller gets a copy
  EXPECT_EQ(removed->GetCount(), 3u);
  delete removed;

  unit.AddConfiguration(6, trays(1));
  GAttributeComposite* only = unit.FindConfiguration(6);
  // Here the unit is the sole holder, so the same object comes back uncounted and the caller may
  // delete it.
  GAttributeComposite* detached = unit.RemoveConfiguration(6);
  EXPECT_EQ(detached, only);
  EXPECT_EQ(detached->GetReferenceCount(), -1);
  delete detached;
  // A null composite is ignored and creates no entry.
  unit.AddConfiguration(1, nullptr);
  EXPECT_EQ(unit.GetConfigurationCount(), 0u);
}

TEST(PaperHandlingDevice, EntryCountsAndIteration) {
  GPaperHandlingDevice unit("Feeder", kInputUnit, 1, 1, 1, 1);
  EXPECT_EQ(unit.GetMinEntryCount(), 0u);
  EXPECT_EQ(unit.GetMaxEntryCount(), 0u);
  EXPECT_EQ(unit.GetEntryCount(), 0u);
  // Even without a configuration the caller gets an iterator that it owns; that iterator ends at
  // once.
  std::unique_ptr<MPersistentIterator> none(unit.CreateIterator());
  EXPECT_EQ(none->Next(), 0);
  unit.AddConfiguration(1, trays(0));
  EXPECT_EQ(unit.GetMinEntryCount(), 0u);  // only empty configurations
  unit.AddConfiguration(2, trays(2, 10));
  unit.AddConfiguration(3, trays(3, 20));
  // The minimum skips empty configurations: sizes 0, 2 and 3 give 2. With nothing but empty ones
  // the answer is 0.
  EXPECT_EQ(unit.GetMinEntryCount(), 2u);
  EXPECT_EQ(unit.GetMaxEntryCount(), 3u);
  // The empty configuration 1 was added first and is still selected, so 3 must be selected before
  // its trays can be counted and iterated.
  ASSERT_EQ(unit.SelectConfiguration(3), 1);
  EXPECT_EQ(unit.GetEntryCount(), 3u);
  std::unique_ptr<MPersistentIterator> iterator(unit.CreateIterator());
  std::vector<int16_t> ids;
  while (iterator->Next()) ids.push_back(static_cast<GTray*>(iterator->Current())->GetId());
  EXPECT_EQ(ids, (std::vector<int16_t>{20, 21, 22}));
}

TEST(PaperHandlingDevice, EqualityIgnoresConfigurationContentsAndCopiesShare) {
  GPaperHandlingDevice a(3, "Feeder", kInputUnit, 1, 1, 1, 1, "Feeder", "");
  GPaperHandlingDevice b(3, "Feeder", kInputUnit, 1, 1, 1, 1, "Feeder", "");
  a.AddConfiguration(1, trays(2));
  // Same configuration id, but three trays instead of two and with other tray ids. Equality looks
  // at the ids of the configurations and not at what they hold.
  b.AddConfiguration(1, trays(3, 7));
  EXPECT_TRUE(a.IsEqualTo(&b));
  b.AddConfiguration(2, trays(1));
  EXPECT_FALSE(a.IsEqualTo(&b));
  GPaperHandlingDevice c(a);
  EXPECT_TRUE(c.IsEqualTo(&a));
  // Copying a unit shares its composites instead of cloning them. A count of 1 means two holders,
  // so a change made through one unit is visible in the other.
  EXPECT_EQ(c.FindConfiguration(1), a.FindConfiguration(1));
  EXPECT_EQ(a.FindConfiguration(1)->GetReferenceCount(), 1);
  c.SetDisplayString(GDisplayString(4, "Feeder", ""));
  EXPECT_FALSE(c.IsEqualTo(&a));
  PaperHandlerPeripheral handler;
  EXPECT_EQ(a.SendToHandler(&handler), kStatusNotHandled);
  EXPECT_TRUE(handler.operations.empty());
}

TEST(PaperHandlingDevice, StoredFormFollowsTheDictionaryOrder) {
  GPaperHandlingDevice unit("F", kInputUnit, 1, 1, 2, 1, 4);
  unit.SetSerial(1);
  // Empty composites keep the expected bytes short. Their different serials, 18 and 11, show which
  // one was written where.
  GAttributeComposite* c18 = new GAttributeComposite;
  c18->SetSerial(18);
  GAttributeComposite* c1 = new GAttributeComposite;
  c1->SetSerial(11);
  unit.AddConfiguration(18, c18);
  unit.AddConfiguration(1, c1);
  GDisplayString text(0, "F", "");
  text.SetSerial(2);
  unit.SetDisplayString(text);
  Bytes expected;
  PutAttributePart(expected, 4, 1, 1);
  Put32(expected, 2);
  PutString(expected, "F");
  // Unit kind, optional flag and installed flag.
  for (uint32_t v : {0u, 1u, 1u}) Put32(expected, v);
  Put16(expected, 18);  // selected
  Put32(expected, 2);
  Put16(expected, 1);  // bucket 1 comes before bucket 2
  PutEmptyComposite(expected, 11);
  Put16(expected, 18);
  PutEmptyComposite(expected, 18);
  // The match mode and the reply kind come after the configurations, and are present from version
  // 2 on.
  Put32(expected, 2);
  Put32(expected, 1);
  PutDisplayString(expected, 2, "", "F", 0);
  EXPECT_EQ(GutsOf(unit), expected);

  GPaperHandlingDevice back;
  ASSERT_TRUE(ReadGutsInto(back, expected));
  EXPECT_TRUE(back.IsEqualTo(&unit));
  EXPECT_EQ(idsOf(back), (std::vector<uint16_t>{1, 18}));
  // Reading adds configuration 1 first, which would select it by the usual rule. The stored
  // selection has to win, so 18 is expected.
  EXPECT_EQ(back.GetConfigurationId(), 18);
}

TEST(PaperHandlingDevice, RoundTripInEveryForm) {
  GPaperHandlingDevice unit(5, "Feeder", kInputUnit, 1, 1, kMatchPerConfiguration, 1, "Feeder", "mod", 1010);
  // Ids 17 and 1 share a bucket, so their arrival order matters. The sizes come from the id: 17
  // and 1 get two trays and 2 gets three, numbered from the configuration's own id.
  for (uint16_t id : {17, 1, 2}) unit.AddConfiguration(id, trays(id % 4 + 1, static_cast<int16_t>(id)));
  unit.SelectConfiguration(2);
  for (Form form : {Form::binary, Form::portable, Form::kitFile}) {
    std::unique_ptr<GPaperHandlingDevice> back = RoundTrip<GPaperHandlingDevice>(unit, form);
    ASSERT_NE(back, nullptr) << FormName(form);
    EXPECT_TRUE(back->IsEqualTo(&unit)) << FormName(form);
    EXPECT_EQ(idsOf(*back), idsOf(unit));
    for (uint16_t id : {17, 1, 2}) {
      ASSERT_NE(back->FindConfiguration(id), nullptr);
      // The contents are compared one by one, because equality of the units does not cover them.
      EXPECT_TRUE(back->FindConfiguration(id)->IsEqualTo(unit.FindConfiguration(id))) << id;
    }
  }
}

TEST(PaperHandlingDevice, VersionOneDerivesDiscoveryFields) {
  struct Case {
    std::vector<uint16_t> ids;
    int32_t replyKind;
  };
  // Version 1 has no reply kind, so it is derived: 1 when more than one configuration remains
  // after reading, otherwise 0. With {5, 5} the second entry replaces the first, which leaves one
  // and gives 0.
  const Case cases[] = {{{1, 2, 3}, 1}, {{4}, 0}, {{}, 0}, {{5, 5}, 0}};  // a repeated id replaces
  for (const Case& c : cases) {
    Bytes v1;
    PutAttributePart(v1, 0, 0, 1);
    Put32(v1, 1);
    PutString(v1, "Old");
    for (uint32_t v : {0u, 1u, 1u}) Put32(v1, v);
    Put16(v1, c.ids.empty() ? 0 : c.ids[0]);
    Put32(v1, static_cast<uint32_t>(c.ids.size()));
    int32_t serial = 40;
    for (uint16_t id : c.ids) {
      Put16(v1, id);
      PutEmptyComposite(v1, serial++);
    }
    GPaperHandlingDevice unit(7, "New", kInputUnit, 1, 0, 3, 3, "kept", "");
    // Configuration 9 is not in the stream. A version 1 read must drop it, while the unknown
    // version 3 further down must keep it.
    unit.AddConfiguration(9, trays(1));
    ASSERT_TRUE(ReadGutsInto(unit, v1)) << c.ids.size();
    EXPECT_EQ(unit.GetName(), RWCString("Old"));
    EXPECT_EQ(unit.HasConfiguration(9), 0);
    EXPECT_EQ(unit.GetMatchMode(), kMatchNameOccurs);
    EXPECT_EQ(unit.GetReplyKind(), c.replyKind) << c.ids.size();
    EXPECT_EQ(unit.GetDisplayString().GetText(), RWCString("kept"));
  }
  Bytes v3;
  PutAttributePart(v3, 0, 0, 1);
  Put32(v3, 3);
  GPaperHandlingDevice unit(7, "New", kInputUnit, 1, 0, 3, 3, "kept", "");
  unit.AddConfiguration(9, trays(1));
  EXPECT_TRUE(ReadGutsInto(unit, v3));
  EXPECT_EQ(unit.HasConfiguration(9), 1);
  EXPECT_EQ(unit.GetName(), RWCString("New"));
}

TEST(PaperHandlingDevice, MalformedConfigurationsFail) {
  // The '#' starts no valid object, and '@' with 9 refers to an object that this stream never
  // stored.
  const Bytes bad[] = {
      {':', 0xE9, 0x03, '{'},  // a tray where a composite belongs, cut short
      {'#'},
      {'@', 9, 0, 0, 0},
  };
  for (const Bytes& configuration : bad) {
    Bytes stream;
    PutAttributePart(stream, 0, 0, 1);
    Put32(stream, 2);
    PutString(stream, "X");
    for (uint32_t v : {0u, 1u, 1u}) Put32(stream, v);
    Put16(stream, 1);
    // The reader must not reserve room from this number. It has to read entry by entry and stop at
    // the first one that fails, leaving the unit without configurations.
    Put32(stream, 0xFFFFFFFF);  // a count no stream can hold
    Put16(stream, 1);
    stream.insert(stream.end(), configuration.begin(), configuration.end());
    GPaperHandlingDevice unit;
    EXPECT_FALSE(ReadGutsInto(unit, stream));
    EXPECT_EQ(unit.GetConfigurationCount(), 0u);
  }
}

}  // namespace
