// Resource mappings and the model-data version record.
#include "engine/core/pmd_version.h"
#include "engine/core/resource_mapping.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"

#include <gtest/gtest.h>

namespace {

typedef std::vector<unsigned char> Bytes;

// Target ids and data must be unique within a list, but source ids may repeat. The constructor
// takes the datum, the source and the target in that order, so (9, 4, 12) blocks a later datum 9
// or target 12, while (7, 4, 13) is accepted.
TEST(ResourceMappingList, AddMappingRefusesDuplicateTargetsAndData) {
  GResourceMappingList list(194);
  EXPECT_EQ(list.AddMapping(new GResourceMapping(9, 4, 12)), 1);
  // Refused mappings stay with the caller, which is why these two can live on the stack while the
  // accepted ones are allocated.
  GResourceMapping sameTarget(7, 3, 12);
  EXPECT_EQ(list.AddMapping(&sameTarget), 0);
  GResourceMapping sameDatum(9, 5, 20);
  EXPECT_EQ(list.AddMapping(&sameDatum), 0);
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.AddMapping(new GResourceMapping(7, 4, 13)), 1);
  EXPECT_EQ(list.GetCount(), 2u);
  // Two mappings with source 4: the earlier one is found.
  EXPECT_EQ(list.FindBySourceId(4)->GetTargetId(), 12);
  EXPECT_EQ(list.FindByTargetId(13)->GetDatum(), 7);
  EXPECT_EQ(list.FindByDatum(1), nullptr);
  GResourceMapping* removed = list.RemoveByTargetId(12);
  ASSERT_NE(removed, nullptr);
  // Removal passes the mapping to the caller, who deletes it; its reference count reads -1 by
  // then.
  EXPECT_EQ(removed->GetReferenceCount(), -1);
  delete removed;
  EXPECT_EQ(list.RemoveBySourceId(99), nullptr);
  EXPECT_EQ(list.GetCount(), 1u);
}

// DeepCopy yields an empty list, whereas copy() carries the existing mapping across. Code that
// needs a filled duplicate cannot rely on DeepCopy here.
TEST(ResourceMappingList, AddChildAddsNothingSoADeepCopyIsEmpty) {
  GResourceMappingList list;
  list.AddMapping(new GResourceMapping(0, 16690, 50));
  list.AddChild(new GResourceMapping(1, 2, 3));
  EXPECT_EQ(list.GetCount(), 1u);
  MPersistentObject* copy = list.DeepCopy();
  EXPECT_EQ(copy->GetCount(), 0u);
  delete copy;
  MPersistentObject* shared = static_cast<MPersistentObject*>(list.copy());
  EXPECT_EQ(shared->GetCount(), 1u);
  delete shared;
}

TEST(ResourceMappingList, RoundTrip) {
  GResourceMappingList list(194);
  list.AddMapping(new GResourceMapping(0, 1, 50));
  // A negative source id checks that the sign survives storage.
  list.AddMapping(new GResourceMapping(5, -2, 51));
  RWGrowOutBuf out;
  RWbostream s(&out);
  rwSaveObject(s, &list);
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  GResourceMappingList* back = RestoreObjectAs<GResourceMappingList>(r);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(&list));
  EXPECT_EQ(back->FindBySourceId(-2)->GetTargetId(), 51);
  delete back;
}

TEST(ResourceMapping, StoredFields) {
  GResourceMapping m(0x01020304, -1, 0x0102, 3);
  m.SetSerial(2);
  RWGrowOutBuf out;
  RWbostream s(&out);
  m.saveGuts(s);
  // Root version 1, key 3 and serial 2 come first, then the mapping's version 1, a four-byte
  // datum, and the source and target in two bytes each, low byte first.
  Bytes expected = {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0x02, 0x01};
  EXPECT_EQ(out.bytes(), expected);
  EXPECT_EQ(GResourceMapping().GetDatum(), 0x0FFFFFFF);
}

// The high 16 bits hold the major number and the low 16 the minor. Each call returns the number
// from before the step, and a major step resets the minor: 0x00020005 answers 2 and becomes
// 0x00030000. At 0xFFFF the word stays as it is, so nothing wraps to 0 or carries into the other
// half.
TEST(PMDVersionInfo, VersionStepping) {
  struct Case {
    uint32_t word;
    bool major;
    uint16_t answer;
    uint32_t after;
  };
  const Case cases[] = {
      {0x00020005, true, 2, 0x00030000},
      {0x00020005, false, 5, 0x00020006},
      {0x0002FFFF, false, 0xFFFF, 0x0002FFFF},
      {0xFFFF0003, true, 0xFFFF, 0xFFFF0003},
  };
  for (const Case& c : cases) {
    GPMDVersionInfo info(c.word, 0, 1);
    uint16_t answer = c.major ? info.NextFirstMajor() : info.NextFirstMinor();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(info.GetFirstVersion(), c.after);
  }
}

TEST(PMDVersionInfo, SecondWordIsStoredFirstAndStringsRoundTrip) {
  GPMDVersionInfo info(0x00010002, 0x00030004, 1, 0);
  info.SetSerial(1);
  info.AppendString("a");
  info.AppendString("b");
  info.AppendString("a");
  EXPECT_EQ(info.IndexOfString("b"), 1);
  EXPECT_EQ(info.OccurrencesOfString("a"), 2u);
  RWGrowOutBuf out;
  RWbostream s(&out);
  info.saveGuts(s);
  Bytes bytes = out.bytes();
  // Skips the 12 bytes of the root part, leaving the version and the two version words, the second
  // ahead of the first.
  Bytes head(bytes.begin() + 12, bytes.begin() + 24);
  EXPECT_EQ(head, (Bytes{1, 0, 0, 0, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00}));
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  GPMDVersionInfo back;
  // Restoring has to discard strings already held, or this one would break the equality below.
  back.AppendString("stale");
  back.restoreGuts(r);
  EXPECT_TRUE(r.good());
  EXPECT_TRUE(back.IsEqualTo(&info));
  EXPECT_EQ(back.RemoveAllStrings("a"), 2u);
  EXPECT_EQ(back.Strings().size(), 1u);
}

}  // namespace
