// Device-font lists and keyed sets of them: contents, equality, merging and the stored forms.
#include "engine/core/device_font_list.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/persistable_number.h"
#include "engine/core/string_attribute.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/kit/rwpstream.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Everything but the name and the storage kind is fixed, so two descriptions made here differ just
// where a test wants them to. The fixed values (select string "B", symbol set 3, typeface 400) are
// the ones spelled out byte by byte in kDescriptionA; changing one here means changing those bytes
// too.
GDeviceFontDescription font(const char* name, int32_t storageKind = 2) {
  return GDeviceFontDescription(name, "B", 3, {3}, 400, 0, 0, 0, 1, 0, 0, storageKind);
}

// The caller owns the returned list: tests either wrap it in a unique_ptr or hand it to a
// composite. Descriptions keep the order of the names, which matters because equality and index
// lookups depend on it.
GDeviceFontList* listOf(int32_t key, std::vector<const char*> names) {
  GDeviceFontList* list = new GDeviceFontList(key);
  for (const char* name : names) list->Add(font(name));
  return list;
}

// Builds a map with a single association from one number to another. Callers pass the raw pointer
// straight to a map setter and never delete it themselves.
MAssociationList* mapOf(uint32_t code, uint32_t value) {
  MAssociationList* map = new MAssociationList;
  map->InsertAssociation(new MPersistentAssociation(new GPersistableULong(code), new GPersistableULong(value)));
  return map;
}

// Concatenates the parts in order, so an expected stream can be written as named pieces with the
// few differing bytes inline.
Bytes join(std::vector<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A list's root part: version 1, key 416, serial 2.
const Bytes kListRoot = {1, 0, 0, 0, 0xA0, 0x01, 0, 0, 2, 0, 0, 0};
// font("A") with serial 3, as an embedded object.
const Bytes kDescriptionA = {0x3A, 0x57, 0x03, 0x7B,                            // object marker, class 855, brace
                             1,    0,    0,    0,    0, 0, 0, 0, 3,   0, 0, 0,  // root part: version, key 0, serial 3
                             2,    0,    0,    0,                               // version
                             1,    0,    0,    0,    1, 0, 0, 0, 'A',           // name
                             1,    0,    0,    0,    1, 0, 0, 0, 'B',           // select string
                             3,    0,    0,    0,    1, 0, 0, 0, 3,   0, 0, 0,  // symbol set, one symbol set: 3
                             0x90, 0x01,                                        // typeface 400
                             0,    0,    0,    0,    0, 0, 0, 0, 0,   0, 0, 0,  // style, family, fixed pitch
                             1,    0,    0,    0,    0, 0, 0, 0,  // scalable kind 1, height 0, alternate 0
                             2,    0,    0,    0,                 // storage kind
                             0x7D};
// The time stamp 0x01020304 as stored, low byte first.
const Bytes kStamp = {4, 3, 2, 1};
// A null object pointer in the stream: the reference marker '@' (0x40) followed by the four-byte
// object number 0.
const Bytes kNil = {0x40, 0, 0, 0, 0};

// Runs restoreGuts over raw bytes. With a null into, a fresh T is made and returned; otherwise the
// caller's object is filled in place and the returned pointer is empty, so the result must not be
// dereferenced in that case.
template <class T>
std::unique_ptr<T> restoreGutsOf(const Bytes& bytes, T* into = nullptr, bool* failed = nullptr) {
  std::unique_ptr<T> made;
  if (!into) {
    made = std::make_unique<T>();
    into = made.get();
  }
  // The buffer is bounded by the byte count, so a reader that wants more than the stream holds
  // sets the fail state, which is what the malformed and short streams below rely on.
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream s(&in);
  into->restoreGuts(s);
  if (failed) *failed = s.fail();
  return made;
}

// Saves through Out and restores through In, so the same check can run over the binary and the
// portable streams. The result is a shared_ptr because callers list two results in braces and loop
// over them by value, which copies them; a unique_ptr could not be copied. A failed restore shows
// up as a null pointer, so callers assert on that first.
template <class Out, class In, class T>
std::shared_ptr<T> roundTrip(const T& object) {
  RWGrowOutBuf out;
  Out s(&out);
  rwSaveObject(s, &object);
  EXPECT_TRUE(s.good());
  RWMemInBuf in(out.data(), out.size());
  In r(&in);
  return std::shared_ptr<T>(RestoreObjectAs<T>(r));
}

TEST(DeviceFontList, StoredForm) {
  GDeviceFontList list(416);
  // Serials are part of the stored bytes, so they are set by hand to the values in the constants:
  // 2 for the list and 3 for the description. Key 416 is 0x1A0 and appears in kListRoot as A0 01
  // 00 00.
  list.SetSerial(2);
  GDeviceFontDescription a = font("A");
  a.SetSerial(3);
  list.Add(a);
  list.SetTimeStamp(0x01020304);
  RWGrowOutBuf out;
  RWbostream s(&out);
  list.saveGuts(s);
  // After the root part come version 3, a count of 1, the embedded description, the stamp, and
  // then one nil each for the short-key and long-key maps, since neither was set.
  EXPECT_EQ(out.bytes(), join({kListRoot, {3, 0, 0, 0, 1, 0, 0, 0}, kDescriptionA, kStamp, kNil, kNil}));
}

// The stored form grew by appending: version 1 ends after the descriptions, version 2 adds the
// time stamp, version 3 adds the two maps. Each case gives a stream exactly as long as its version
// needs, so reading a field the version lacks would fail the stream.
TEST(DeviceFontList, OlderVersionsLackStampAndMaps) {
  struct Case {
    int32_t version;
    Bytes tail;
    uint32_t stamp;
  };
  const Case cases[] = {
      {1, {}, 0},
      {2, kStamp, 0x01020304},
      {3, join({kStamp, kNil, kNil}), 0x01020304},
  };
  for (const Case& c : cases) {
    GDeviceFontList list;
    // The list starts out with a description and a map that are not in the stream. Restoring has
    // to replace the first and drop the second, even for versions that store no maps at all.
    list.Add(font("old"));
    list.SetShortKeyMap(mapOf(1, 2));
    // Starts as true, the opposite of the expected result, so the check cannot pass unless the
    // helper really wrote the flag.
    bool failed = true;
    // The version is a four-byte integer with its low byte first, so small versions fit in one
    // byte followed by three zeros. The cast is needed because a braced list does not allow
    // narrowing from int32_t.
    const Bytes stream =
        join({kListRoot, {static_cast<unsigned char>(c.version), 0, 0, 0, 1, 0, 0, 0}, kDescriptionA, c.tail});
    restoreGutsOf(stream, &list, &failed);
    EXPECT_FALSE(failed) << c.version;
    EXPECT_EQ(list.GetKey(), 416) << c.version;
    ASSERT_EQ(list.GetCount(), 1u) << c.version;
    GDeviceFontDescription first;
    ASSERT_EQ(list.GetAt(0, first), 1);
    EXPECT_EQ(first.GetName(), "A");
    EXPECT_EQ(first.GetStorageKind(), 2);
    EXPECT_EQ(list.GetTimeStamp(), c.stamp) << c.version;
    EXPECT_EQ(list.GetShortKeyMap(), nullptr) << c.version;
  }
}

// Version 0 means that nothing follows the version field. The stream ends right there, so an
// attempt to read a count would fail it; instead the stream stays good and the description and
// stamp already held survive.
TEST(DeviceFontList, VersionZeroKeepsTheList) {
  GDeviceFontList list;
  list.Add(font("kept"));
  list.SetTimeStamp(9);
  bool failed = true;
  restoreGutsOf(join({kListRoot, {0, 0, 0, 0}}), &list, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetTimeStamp(), 9u);
}

// Each stream breaks at a different point, and the restore has to report failure through the
// stream while leaving the list in a state that can still be queried.
TEST(DeviceFontList, MalformedStreamsFailWithoutReadingPastTheEnd) {
  struct Case {
    const char* what;
    Bytes stream;
    // How many descriptions were restored before the bad spot; those stay in the list after the
    // failure.
    uint32_t keptDescriptions;
  };
  // The first count is 0x7FFFFFFF with a single description behind it, so reading must stop at the
  // end of the stream, having kept 1. The third row is a complete object whose class is 0x0358
  // (856) where 0x0357 (855) belongs. In the fourth, the description and stamp are fine and the
  // failure comes from the class in the map's place. The last refers to object 9 in a stream that
  // has no such object.
  const Case cases[] = {
      {"count beyond the stream", join({kListRoot, {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, kDescriptionA}), 1},
      {"nil in place of a description", join({kListRoot, {3, 0, 0, 0, 1, 0, 0, 0}, kNil}), 0},
      {"another class in place of a description",
       join({kListRoot, {3, 0, 0, 0, 1, 0, 0, 0}, {0x3A, 0x58, 0x03, 0x7B}, kListRoot, {0, 0, 0, 0, 0x7D}}), 0},
      {"a map that is not an association list",
       join({kListRoot, {3, 0, 0, 0, 1, 0, 0, 0}, kDescriptionA, kStamp, {0x3A, 0x57, 0x03, 0x7B}}), 1},
      {"a back-reference to a number not given",
       join({kListRoot, {3, 0, 0, 0, 0, 0, 0, 0}, kStamp, {0x40, 9, 0, 0, 0}, kNil}), 0},
  };
  for (const Case& c : cases) {
    bool failed = false;
    std::unique_ptr<GDeviceFontList> list = restoreGutsOf<GDeviceFontList>(c.stream, nullptr, &failed);
    EXPECT_TRUE(failed) << c.what;
    EXPECT_EQ(list->GetCount(), c.keptDescriptions) << c.what;
  }
}

// The two maps use different keys, 0x41 and 0x10041, so a restore that swapped the short-key and
// long-key maps would be caught.
TEST(DeviceFontList, RoundTripWithMapsInBothStreamKinds) {
  GDeviceFontList list(420);
  list.Add(font("A"));
  list.Add(font("B", 4));
  list.SetTimeStamp(77);
  list.SetShortKeyMap(mapOf(0x41, 1));
  list.SetLongKeyMap(mapOf(0x10041, 2));
  for (auto back : {roundTrip<RWbostream, RWbistream>(list), roundTrip<RWpostream, RWpistream>(list)}) {
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(&list));
    // Checked apart from IsEqualTo, which ignores the time stamp and would accept a lost one.
    EXPECT_EQ(back->GetTimeStamp(), 77u);
    ASSERT_NE(back->GetLongKeyMap(), nullptr);
    // A new key object on the stack is enough to find the value, because the map compares keys by
    // their content and not by address.
    const GPersistableULong key(0x10041);
    const MPersistentObject* value = back->GetLongKeyMap()->FindValue(&key);
    // The type check comes before the static_cast below, which would be undefined behaviour on a
    // null pointer or on an object of another class.
    ASSERT_TRUE(IsA<GPersistableULong>(value));
    EXPECT_EQ(static_cast<const GPersistableULong*>(value)->GetValue(), 2u);
  }
}

// Two lists are equal when their keys, their descriptions in order and both of their maps match.
// The same descriptions in another order, fewer of them or another key make them differ.
TEST(DeviceFontList, Equality) {
  std::unique_ptr<GDeviceFontList> a(listOf(1, {"A", "B"}));
  std::unique_ptr<GDeviceFontList> b(listOf(1, {"A", "B"}));
  // Different stamps on otherwise equal lists show that the time stamp takes no part in equality.
  a->SetTimeStamp(1);
  b->SetTimeStamp(2);
  EXPECT_TRUE(a->IsEqualTo(b.get()));

  std::unique_ptr<GDeviceFontList> reordered(listOf(1, {"B", "A"}));
  std::unique_ptr<GDeviceFontList> shorter(listOf(1, {"A"}));
  std::unique_ptr<GDeviceFontList> otherKey(listOf(2, {"A", "B"}));
  EXPECT_FALSE(a->IsEqualTo(reordered.get()));
  EXPECT_FALSE(a->IsEqualTo(shorter.get()));
  EXPECT_FALSE(a->IsEqualTo(otherKey.get()));

  // A map on one side alone makes the lists unequal. Once both hold one they are equal again,
  // although the two maps are separate objects, so maps are compared by content.
  b->SetShortKeyMap(mapOf(1, 1));
  EXPECT_FALSE(a->IsEqualTo(b.get()));
  a->SetShortKeyMap(mapOf(1, 1));
  EXPECT_TRUE(a->IsEqualTo(b.get()));
  a->SetLongKeyMap(mapOf(1, 1));
  EXPECT_FALSE(a->IsEqualTo(b.get()));
}

// Copying a list gives it a map object of its own, but the associations inside are the same
// pointers. Adding to one map leaves the other alone, while changing an association through one
// list is visible through the other.
TEST(DeviceFontList, CopiesShareTheMapsAssociations) {
  GDeviceFontList list(5);
  list.Add(font("A"));
  list.SetTimeStamp(3);
  list.SetShortKeyMap(mapOf(1, 1));
  GDeviceFontList copy(list);
  EXPECT_TRUE(copy.IsEqualTo(&list));
  EXPECT_EQ(copy.GetTimeStamp(), 3u);
  ASSERT_NE(copy.GetShortKeyMap(), nullptr);
  EXPECT_NE(copy.GetShortKeyMap(), list.GetShortKeyMap());
  EXPECT_EQ(copy.GetShortKeyMap()->ChildAt(0), list.GetShortKeyMap()->ChildAt(0));

  GDeviceFontList assigned;
  // The target starts with a long-key map that the source lacks, so the assignment has to remove
  // it and not just copy over the maps the source has.
  assigned.SetLongKeyMap(mapOf(2, 2));
  assigned = list;
  EXPECT_TRUE(assigned.IsEqualTo(&list));
  EXPECT_EQ(assigned.GetLongKeyMap(), nullptr);
  const GDeviceFontList& itself = assigned;  // a self-assignment the compiler does not flag
  // An assignment that emptied its target before copying would lose everything here and leave 0
  // descriptions instead of 1.
  assigned = itself;
  EXPECT_EQ(assigned.GetCount(), 1u);

  assigned.Clear();
  EXPECT_EQ(assigned.GetCount(), 0u);
  EXPECT_EQ(assigned.GetTimeStamp(), 0u);
  EXPECT_EQ(assigned.GetShortKeyMap(), nullptr);
}

// The short-key lookup cuts the key to its low 16 bits before searching, while the long-key lookup
// uses the whole value. Both return null when there is no map, no match, or a match whose value is
// not a string.
TEST(DeviceFontList, StringLookupsByShortAndLongKey) {
  GDeviceFontList list;
  EXPECT_EQ(list.FindStringByShortKey(0x41), nullptr);
  EXPECT_EQ(list.FindStringByKey(0x41), nullptr);
  // Takes ready-made value objects, unlike mapOf, so that one map can mix strings with a number.
  auto mapWith = [](std::vector<std::pair<uint32_t, MPersistentObject*>> entries) {
    MAssociationList* map = new MAssociationList;
    for (auto& entry : entries)
      map->InsertAssociation(new MPersistentAssociation(new GPersistableULong(entry.first), entry.second));
    return map;
  };
  // Looking up 0x10041 by short key searches for 0x41 and finds "short"; the entry stored under
  // 0x10041 can therefore never be reached in this map. Key 0x42 holds a number, which a string
  // lookup must not return.
  list.SetShortKeyMap(mapWith({{0x41, new GStringAttribute("short", 0)},
                               {0x10041, new GStringAttribute("never by short key", 0)},
                               {0x42, new GPersistableULong(7)}}));
  list.SetLongKeyMap(
      mapWith({{0x41, new GStringAttribute("low bits", 0)}, {0x10041, new GStringAttribute("long", 0)}}));
  ASSERT_NE(list.FindStringByShortKey(0x10041), nullptr);
  EXPECT_STREQ(list.FindStringByShortKey(0x10041), "short");
  ASSERT_NE(list.FindStringByKey(0x10041), nullptr);
  EXPECT_STREQ(list.FindStringByKey(0x10041), "long");
  EXPECT_EQ(list.FindStringByShortKey(0x42), nullptr);
  EXPECT_EQ(list.FindStringByShortKey(0x43), nullptr);
  // The low 16 bits of 0x20041 are 0x41, which this map does hold, so a null result proves that
  // the long key is not cut.
  EXPECT_EQ(list.FindStringByKey(0x20041), nullptr);
}

// GetAt reports an index past the end by returning 0 and leaves the output description as it was.
// FindIf walks the list in order and stops at the first description for which the callback returns
// nonzero.
TEST(DeviceFontList, GetAtAndFindIf) {
  std::unique_ptr<GDeviceFontList> list(listOf(0, {"A", "B", "C"}));
  GDeviceFontDescription out = font("untouched");
  EXPECT_EQ(list->GetAt(3, out), 0);
  EXPECT_EQ(out.GetName(), "untouched");
  EXPECT_EQ(list->GetAt(1, out), 1);
  EXPECT_EQ(out.GetName(), "B");

  struct Search {
    const char* name;
    int calls = 0;
  } search{"B"};
  // The lambda captures nothing; its state travels through the void pointer, which FindIf hands
  // back on each call. The cast must match the type whose address is passed below.
  auto byName = [](const GDeviceFontDescription& d, void* data) {
    Search* s = static_cast<Search*>(data);
    ++s->calls;
    return d.GetName() == s->name ? 1 : 0;
  };
  const GDeviceFontDescription* found = nullptr;
  EXPECT_EQ(list->FindIf(byName, &search, &found), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetName(), "B");
  // "B" is the second of three, so stopping at the match means 2 calls. The search for "Z" has to
  // visit all 3.
  EXPECT_EQ(search.calls, 2);
  Search missing{"Z"};
  found = nullptr;
  EXPECT_EQ(list->FindIf(byName, &missing, &found), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(missing.calls, 3);
}

// Lists the keys in their order in the set, so one comparison checks both membership and position.
std::vector<int32_t> keysOf(const GDeviceFontListComposite& set) {
  std::vector<int32_t> keys;
  for (uint32_t i = 0; i < set.GetCount(); ++i) keys.push_back(set.GetAt(i)->GetKey());
  return keys;
}

// A list whose key is new goes to the front, and one whose key is already there takes over the old
// position. Because the source is walked in order, its lists end up reversed: from {3}, adding 1
// gives {1, 3} and adding 2 gives {2, 1, 3}.
TEST(DeviceFontListComposite, MergePutsNewListsInFrontAndReplacesInPlace) {
  GDeviceFontListComposite target;
  EXPECT_EQ(target.GetKey(), 414);
  target.AddList(listOf(3, {"C"}));
  GDeviceFontListComposite source;
  source.AddList(listOf(1, {"A"}));
  source.AddList(listOf(2, {"B"}));
  target.Merge(source);
  EXPECT_EQ(keysOf(target), (std::vector<int32_t>{2, 1, 3}));
  // The merged lists are copies of the source's.
  EXPECT_NE(target.FindByKey(1), source.FindByKey(1));
  EXPECT_TRUE(target.FindByKey(1)->IsEqualTo(source.FindByKey(1)));

  GDeviceFontListComposite replacing;
  replacing.AddList(listOf(3, {"C2", "C3"}));
  target.Merge(replacing);
  EXPECT_EQ(keysOf(target), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(target.FindByKey(3)->GetCount(), 2u);

  // Merging a set into itself finds each key already present, so the order and the count must not
  // change even though the set is read and written at once.
  target.Merge(target);
  EXPECT_EQ(keysOf(target), (std::vector<int32_t>{2, 1, 3}));
}

TEST(DeviceFontListComposite, KeyedOperations) {
  GDeviceFontListComposite set;
  set.AddList(listOf(416, {"A"}));
  set.AddList(listOf(417, {"B"}));
  set.PrependList(listOf(420, {"C"}));
  // A null list is ignored, so the set still has three lists and index 3 is one past the end.
  set.AddList(nullptr);
  EXPECT_EQ(keysOf(set), (std::vector<int32_t>{420, 416, 417}));
  EXPECT_EQ(set.FindByKey(414), nullptr);
  EXPECT_EQ(set.GetAt(3), nullptr);

  // ReplaceByKey looks for the key it is given and not for the replacement's own, which is 0 here.
  // It stores a copy, so the caller keeps and frees the original.
  std::unique_ptr<GDeviceFontList> replacement(listOf(0, {"X", "Y"}));
  EXPECT_EQ(set.ReplaceByKey(416, *replacement), 1);
  EXPECT_EQ(set.ReplaceByKey(999, *replacement), 0);
  EXPECT_EQ(set.GetAt(1)->GetCount(), 2u);
  EXPECT_NE(set.GetAt(1), replacement.get());

  // RemoveByKey takes the list out and gives it to the caller, hence the unique_ptr. A second call
  // with the same key finds nothing and returns null.
  std::unique_ptr<GDeviceFontList> removed(set.RemoveByKey(417));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->GetKey(), 417);
  EXPECT_EQ(set.RemoveByKey(417), nullptr);
  EXPECT_EQ(set.GetCount(), 2u);

  GDeviceFontListComposite copies;
  copies.AddCopiesFrom(set);
  EXPECT_TRUE(copies.IsEqualTo(&set));
  EXPECT_NE(copies.GetAt(0), set.GetAt(0));
  // The copy constructor shares the list objects with the original, while AddCopiesFrom and
  // DeepCopy make new ones. A change to a list through a constructor-made copy is therefore seen
  // in both sets.
  GDeviceFontListComposite shared(set);
  EXPECT_EQ(shared.GetAt(0), set.GetAt(0));
  std::unique_ptr<MPersistentObject> deep(set.DeepCopy());
  EXPECT_TRUE(deep->IsEqualTo(&set));
  EXPECT_NE(static_cast<GDeviceFontListComposite*>(deep.get())->GetAt(0), set.GetAt(0));

  // The iterator starts before the first list, so Next has to be called before Current; the caller
  // deletes it.
  MPersistentIterator* it = set.CreateIterator();
  std::vector<int32_t> visited;
  while (it->Next()) visited.push_back(it->Current()->GetKey());
  delete it;
  EXPECT_EQ(visited, keysOf(set));

  set.Clear();
  EXPECT_EQ(set.GetCount(), 0u);
  EXPECT_FALSE(copies.IsEqualTo(&set));
}

TEST(DeviceFontListComposite, StoredFormAndRoundTrip) {
  GDeviceFontListComposite empty;
  empty.SetSerial(6);
  RWGrowOutBuf out;
  RWbostream s(&out);
  empty.saveGuts(s);
  // Root (key 414), version 1, then the composite held by value behind its object marker.
  const Bytes head = {1, 0, 0, 0, 0x9E, 0x01, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0x3A, 0xF0, 0x02, 0x7B};
  const Bytes bytes = out.bytes();
  // Stops the test on a short stream, since the iterator range below would otherwise run past the
  // end of the bytes.
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);

  GDeviceFontListComposite set;
  set.AddList(listOf(416, {"A", "B"}));
  set.AddList(listOf(422, {"C"}));
  // Equality ignores stamps, so one list gets a stamp that is checked separately after each round
  // trip.
  set.GetAt(0)->SetTimeStamp(5);
  for (auto back : {roundTrip<RWbostream, RWbistream>(set), roundTrip<RWpostream, RWpistream>(set)}) {
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(&set));
    EXPECT_EQ(keysOf(*back), (std::vector<int32_t>{416, 422}));
    EXPECT_EQ(back->FindByKey(416)->GetTimeStamp(), 5u);
  }
}

// The first child is a valid list and the second is a number, so the refusal has to come from
// checking each child. The set ends up empty: neither the old list nor the valid first child
// remains.
TEST(DeviceFontListComposite, RestoreRefusesChildrenThatAreNotLists) {
  MPersistentComposite foreign;
  foreign.AddChild(listOf(416, {"A"}));
  foreign.AddChild(new GPersistableULong(4));
  RWGrowOutBuf out;
  RWbostream s(&out);
  // Written by hand because the object that follows is not one the set would save: root version 1,
  // key 414 and serial 1, then the set's own version 1.
  s << int32_t(1) << int32_t(414) << int32_t(1) << int32_t(1);
  rwSaveObject(s, &foreign);
  GDeviceFontListComposite set;
  set.AddList(listOf(1, {"old"}));
  RWMemInBuf in(out.data(), out.size());
  RWbistream r(&in);
  set.restoreGuts(r);
  EXPECT_TRUE(r.fail());
  EXPECT_EQ(set.GetCount(), 0u);

  // Another version reads nothing after it and keeps the lists.
  RWGrowOutBuf other;
  RWbostream o(&other);
  // The same header with version 2 in the last field and nothing behind it, so any further read
  // would fail the stream.
  o << int32_t(1) << int32_t(414) << int32_t(1) << int32_t(2);
  set.AddList(listOf(1, {"kept"}));
  RWMemInBuf in2(other.data(), other.size());
  RWbistream r2(&in2);
  set.restoreGuts(r2);
  EXPECT_FALSE(r2.fail());
  EXPECT_EQ(set.GetCount(), 1u);
}

// The size computed in advance must equal the bytes really written. Names of different lengths and
// a map on one list bring the variable-sized parts into the sum.
TEST(DeviceFontListComposite, KitFileFormHasTheStoredSize) {
  GDeviceFontListComposite set;
  set.AddList(listOf(416, {"A", "Bb"}));
  GDeviceFontList* mapped = listOf(417, {"C"});
  mapped->SetShortKeyMap(mapOf(0x41, 9));
  set.AddList(mapped);
  TempDir dir;
  const std::string path = dir.File("fonts.bin");
  {
    // The enclosing block closes the file before it is opened again, so buffered bytes have
    // reached the disk when the size is taken.
    RWFile file(path.c_str(), "wb");
    ASSERT_TRUE(file.isValid());
    rwSaveObject(file, &set);
    ASSERT_FALSE(file.Error());
  }
  std::FILE* written = std::fopen(path.c_str(), "rb");
  ASSERT_NE(written, nullptr);
  std::fseek(written, 0, SEEK_END);
  EXPECT_EQ(static_cast<RWspace>(std::ftell(written)), rwRecursiveStoreSize(&set));
  std::fclose(written);

  RWFile file(path.c_str(), "rb");
  std::unique_ptr<GDeviceFontListComposite> back(RestoreObjectAs<GDeviceFontListComposite>(file));
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(file.Error());
  EXPECT_TRUE(back->IsEqualTo(&set));
}

}  // namespace
