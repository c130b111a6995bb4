// Code lists of the printer model (tray media types, booklet choices): entries, equality,
// copies, the version-2 stored form and its restore rules.
#include "engine/core/code_list.h"
#include "tests/core/handler_probe.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using roundtrip::Bytes;

// Key 0, serial 1, changed 1, then the version, selector, auxiliary value and the codes.
Bytes storedList(RWClassID id, int32_t version, int16_t selector, int16_t auxiliary,
                 const std::vector<int16_t>& codes) {
  // Negative values go through the unsigned writers as two's complement, so a code of -3 is stored
  // as 0xFFFD.
  Bytes b = roundtrip::ObjectStart(id, 0, 1);
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, 1);
  roundtrip::Put32(b, static_cast<uint32_t>(version));
  roundtrip::Put16(b, static_cast<uint16_t>(selector));
  roundtrip::Put16(b, static_cast<uint16_t>(auxiliary));
  // The 32-bit count is followed only by two bytes per code and the closing brace. Later tests
  // find it by counting back from the end, so a change to this layout must be carried over there.
  roundtrip::Put32(b, static_cast<uint32_t>(codes.size()));
  for (int16_t code : codes) roundtrip::Put16(b, static_cast<uint16_t>(code));
  b.push_back('}');
  return b;
}

TEST(CodeList, EntriesInInsertionOrderAndMinusOneOutside) {
  GOptMediaComposite media(4, 9);
  EXPECT_EQ(media.GetTrayId(), 4);
  EXPECT_EQ(media.GetCount(), 0u);
  EXPECT_EQ(media.GetEntry(0), -1);
  media.AddEntry(7);
  media.AddEntry(-3);
  GBookletComposite booklet(2, 0);
  // A pair goes in as two ordinary entries, so one call raises the count to 2 and the codes take
  // indexes 0 and 1.
  booklet.AddEntryPair(11, 12);
  EXPECT_EQ(booklet.GetKeyValue(), 2);
  struct Case {
    const char* name;
    const GCodeListAttribute* list;
    int32_t index;
    int16_t code;
  };
  // The index is signed, so both ends are tried: -1 and an index equal to the count give -1
  // instead of reading outside the list.
  for (const Case& c : std::vector<Case>{{"media first", &media, 0, 7},
                                         {"media second", &media, 1, -3},
                                         {"media at count", &media, 2, -1},
                                         {"media negative", &media, -1, -1},
                                         {"booklet first of pair", &booklet, 0, 11},
                                         {"booklet second of pair", &booklet, 1, 12},
                                         {"booklet at count", &booklet, 2, -1}}) {
    EXPECT_EQ(c.list->GetEntry(c.index), c.code) << c.name;
  }
  EXPECT_EQ(media.GetCount(), 2u);
  EXPECT_EQ(booklet.GetCount(), 2u);
}

TEST(CodeList, EqualityIgnoresTheAuxiliaryValue) {
  GOptMediaComposite a(4, 1);
  a.AddEntry(7);
  struct Case {
    const char* name;
    std::function<void(GOptMediaComposite&)> build;
    bool equal;
  };
  std::vector<Case> cases = {
      {"other auxiliary",
       [](GOptMediaComposite& m) {
         // The builder replaces the default-constructed object completely, so each case states its
         // own selector and auxiliary value and changes one thing against selector 4, auxiliary 1
         // and code 7.
         m = GOptMediaComposite(4, 99);
         m.AddEntry(7);
       },
       true},
      {"other selector",
       [](GOptMediaComposite& m) {
         m = GOptMediaComposite(5, 1);
         m.AddEntry(7);
       },
       false},
      {"other code",
       [](GOptMediaComposite& m) {
         m = GOptMediaComposite(4, 1);
         m.AddEntry(8);
       },
       false},
      {"one more code",
       [](GOptMediaComposite& m) {
         m = GOptMediaComposite(4, 1);
         m.AddEntry(7);
         // The first code matches, so only comparing the lengths tells {7} from {7, 7}.
         m.AddEntry(7);
       },
       false},
      {"other key",
       [](GOptMediaComposite& m) {
         m = GOptMediaComposite(4, 1);
         m.AddEntry(7);
         m.SetKey(3);
       },
       false},
  };
  for (const Case& c : cases) {
    GOptMediaComposite other;
    c.build(other);
    EXPECT_EQ(a.IsEqualTo(&other), c.equal) << c.name;
  }
  GBookletComposite booklet(4, 1);
  booklet.AddEntryPair(7, 8);
  // Selector, auxiliary value and codes all match the booklet's, which leaves the class as the
  // reason for the inequality.
  GOptMediaComposite sameCodes(4, 1);
  sameCodes.AddEntry(7);
  sameCodes.AddEntry(8);
  EXPECT_FALSE(booklet.IsEqualTo(&sameCodes));
}

TEST(CodeList, CopyHasAListOfItsOwn) {
  GBookletComposite* original = new GBookletComposite(3, 5);
  original->AddEntryPair(1, 2);
  // Clearing the changed flag first shows that the copy carries the original's state instead of
  // starting out as changed.
  original->SetChanged(0);
  std::unique_ptr<GBookletComposite> copy(static_cast<GBookletComposite*>(original->copy()));
  EXPECT_TRUE(copy->IsEqualTo(original));
  EXPECT_EQ(copy->GetSerial(), original->GetSerial());
  EXPECT_EQ(copy->IsChanged(), 0);
  copy->AddEntryPair(3, 4);
  EXPECT_EQ(original->GetCount(), 2u);
  // With the original gone, the read below works only if the copy has its own storage. Its codes
  // are then 1, 2, 3, 4, so index 3 gives 4.
  delete original;
  EXPECT_EQ(copy->GetEntry(3), 4);
}

TEST(CodeList, KindsAndHandler) {
  GOptMediaComposite media(1, 0);
  GBookletComposite booklet(1, 0);
  EXPECT_TRUE(media.IsKindOf(GOptMediaCompositeId));
  EXPECT_TRUE(media.IsKindOf(GAttributeId));
  // A code list is an attribute but not an attribute composite, whatever its class name suggests.
  EXPECT_FALSE(media.IsKindOf(GAttributeCompositeId));
  EXPECT_FALSE(media.IsKindOf(GBookletCompositeId));
  EXPECT_EQ(media.GetAttributeType(), GOptMediaCompositeId);
  EXPECT_EQ(booklet.GetAttributeType(), GBookletCompositeId);
  EXPECT_TRUE(RWFactory::isRegistered(GOptMediaCompositeId));
  EXPECT_TRUE(RWFactory::isRegistered(GBookletCompositeId));
  HandlerProbe probe;
  // Neither class calls the handler: the status says so, and the probe's call list stays empty.
  EXPECT_EQ(media.SendToHandler(&probe), kStatusNotHandled);
  EXPECT_EQ(booklet.SendToHandler(&probe), kStatusNotHandled);
  EXPECT_TRUE(probe.calls.empty());
  std::unique_ptr<MPersistentIterator> it(media.CreateIterator());
  ASSERT_TRUE(it);
  // An iterator is handed out even though codes are not child objects, and it ends at once. The
  // caller owns it.
  EXPECT_EQ(it->Next(), 0);
}

TEST(CodeList, StoredFormIsVersionTwo) {
  GOptMediaComposite media(4, 9);
  media.SetSerial(1);
  media.AddEntry(7);
  media.AddEntry(-3);
  // Comparing bytes also covers the auxiliary value, which IsEqualTo ignores and the round trip
  // below therefore cannot check.
  EXPECT_EQ(roundtrip::SaveBinary(&media), storedList(GOptMediaCompositeId, 2, 4, 9, {7, -3}));
  GBookletComposite booklet(2, -1);
  booklet.AddEntryPair(11, 12);
  for (const auto& back : roundtrip::ThroughEveryForm(booklet)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&booklet));
  }
}

// Restores the stored list into an object that already holds the code 99.
std::unique_ptr<GOptMediaComposite> restoreOver(const Bytes& stored, bool* failed) {
  // The code 99 is a marker: if it is still there after the restore, the entries were kept, and if
  // not, they were replaced.
  auto media = std::make_unique<GOptMediaComposite>(0, 0);
  media->AddEntry(99);
  RWMemInBuf in(stored.data(), stored.size());
  RWbistream s(&in);
  s.getChar();  // ':', the class id and '{': the fields follow
  s.getUInt16();
  s.getChar();
  // Calling restoreGuts directly fills this existing object, so what it held before can be
  // observed.
  media->restoreGuts(s);
  *failed = s.fail();
  return media;
}

TEST(CodeList, RestoreKeepsTheEntriesOfALaterVersion) {
  struct Case {
    int32_t version;
    std::vector<int16_t> expected;
  };
  // Versions 1 and 2 replace the marker with 5 and 6. Version 3 leaves the entries alone but still
  // takes the selector, so the tray id becomes 4 in all three cases.
  for (const Case& c : std::vector<Case>{{1, {5, 6}}, {2, {5, 6}}, {3, {99}}}) {
    Bytes stored = storedList(GOptMediaCompositeId, c.version, 4, 9, {5, 6});
    // This cuts off the closing brace (1), the count (4) and two codes (2 * 2), 9 bytes in all, so
    // the stream ends right after the auxiliary value. Any attempt to read a count from version 3
    // would hit the end and set the failure flag.
    if (c.version > 2) stored.resize(stored.size() - 1 - 4 - 2 * 2);  // a later version may hold anything after
    bool failed = true;
    auto media = restoreOver(stored, &failed);
    EXPECT_FALSE(failed) << "version " << c.version;
    EXPECT_EQ(media->GetTrayId(), 4) << "version " << c.version;
    ASSERT_EQ(media->GetCount(), c.expected.size()) << "version " << c.version;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(media->GetEntry(static_cast<int32_t>(i)), c.expected[i]);
  }
}

TEST(CodeList, CountBeyondTheStoredCodesFails) {
  Bytes stored = storedList(GOptMediaCompositeId, 2, 4, 9, {5, 6});
  // The count before the two codes becomes 0x7FFFFFFF.
  const size_t count = stored.size() - 1 - 2 * 2 - 4;
  // The count is stored low byte first, so 0x7F goes last. The result is still positive as a
  // signed number, and the restore has to fail because only two codes follow.
  stored[count] = 0xFF;
  stored[count + 1] = 0xFF;
  stored[count + 2] = 0xFF;
  stored[count + 3] = 0x7F;
  bool failed = false;
  auto media = roundtrip::RestoreBinary<GOptMediaComposite>(stored, &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(media);
}

}  // namespace
