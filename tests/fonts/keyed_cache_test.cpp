// The keyed cache: ordered pairs, release by the callback's leave, the save filter's three
// events, restore with insert and restored-beside events, and damaged stored forms.
#include "engine/fonts/keyed_cache.h"
#include "engine/core/persistable_number.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/object_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objectbytes::Bytes;

// What the callback and the filter were told, as "event:value" strings, and what they answer.
std::vector<std::string> events;
int32_t replaceAnswer = 0;

uint32_t ValueOf(MPersistentObject* object) {
  auto* number = dynamic_cast<GPersistableULong*>(object);
  return number ? number->GetValue() : 0xFFFFFFFF;
}

int32_t Callback(MPersistentObject* created, MPersistentObject* existing, int32_t event) {
  events.push_back(std::to_string(event) + ":" + std::to_string(ValueOf(created)) + "/" +
                   std::to_string(ValueOf(existing)));
  if (event == GKeyedCache::kRelease) return ValueOf(existing) % 2 == 0 ? 1 : 0;  // even values go
  if (event == GKeyedCache::kRestoredBeside) return replaceAnswer;
  return 1;
}

// Writes the objects whose value is below the limit given as user data.
int32_t Filter(MPersistentObject* object, int32_t event, void* limit) {
  events.push_back("f" + std::to_string(event) + ":" + std::to_string(ValueOf(object)));
  return ValueOf(object) < *static_cast<uint32_t*>(limit) ? 1 : 0;
}

Bytes Saved(GKeyedCache& cache, GKeyedCache::SaveFilter filter, uint32_t limit) {
  RWGrowOutBuf out;
  RWbostream stream(&out);
  EXPECT_EQ(cache.Save(stream, filter, &limit), 1);
  return out.bytes();
}

int Restored(GKeyedCache& cache, const Bytes& bytes) {
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream stream(&in);
  return cache.Restore(stream);
}

// One saved pair: the key, then the number in its own object form.
void PutPair(Bytes& b, uint32_t key, uint32_t value) {
  objectbytes::Put32(b, key);
  Bytes fields = objectbytes::Root(0, 0);
  objectbytes::Put32(fields, 1);  // the number's version
  objectbytes::Put32(fields, value);
  objectbytes::Append(b, objectbytes::StreamObject(GPersistableULongId, fields));
}

class KeyedCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    replaceAnswer = 0;
  }
  void TearDown() override {
    for (MPersistentObject* object : cache_.RemoveAll()) delete object;
  }
  GKeyedCache cache_{&Callback};
};

TEST_F(KeyedCacheTest, PairsInKeyOrder) {
  auto* a = new GPersistableULong(10);
  auto* b = new GPersistableULong(20);
  EXPECT_EQ(cache_.Insert(0xFFFFFFF0, a), 1);
  EXPECT_EQ(cache_.Insert(5, b), 1);
  GPersistableULong other(30);
  EXPECT_EQ(cache_.Insert(5, &other), 0);  // present: no change
  EXPECT_EQ(cache_.Find(5), b);
  EXPECT_EQ(cache_.Find(6), nullptr);
  EXPECT_TRUE(cache_.Contains(0xFFFFFFF0));
  EXPECT_EQ(cache_.GetCount(), 2u);
  EXPECT_EQ(cache_.GetKeys(), (std::vector<uint32_t>{5, 0xFFFFFFF0}));  // unsigned order
  EXPECT_EQ(cache_.Remove(5), b);
  EXPECT_EQ(cache_.Remove(5), nullptr);
  delete b;
  EXPECT_TRUE(events.empty());  // none of these tells the callback
}

TEST_F(KeyedCacheTest, ReleaseAllAsksAboutEveryPairFirst) {
  for (uint32_t value : {3u, 4u, 6u, 7u}) cache_.Insert(value * 10, new GPersistableULong(value));
  cache_.ReleaseAll();
  EXPECT_EQ(events, (std::vector<std::string>{"1:4294967295/3", "1:4294967295/4", "1:4294967295/6", "1:4294967295/7"}));
  EXPECT_EQ(cache_.GetKeys(), (std::vector<uint32_t>{30, 70}));
  // Without a callback nothing is released.
  GKeyedCache plain(nullptr);
  GPersistableULong kept(2);
  plain.Insert(1, &kept);
  plain.ReleaseAll();
  EXPECT_EQ(plain.GetCount(), 1u);
  plain.RemoveAll();
}

TEST_F(KeyedCacheTest, SaveCountsWritesAndTellsTheFilter) {
  for (uint32_t value : {1u, 9u, 2u}) cache_.Insert(value, new GPersistableULong(value));
  const Bytes bytes = Saved(cache_, &Filter, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"f0:1", "f0:2", "f0:9", "f1:1", "f2:1", "f1:2", "f2:2", "f1:9"}));
  Bytes expected;
  objectbytes::Put32(expected, 2);
  PutPair(expected, 1, 1);
  PutPair(expected, 2, 2);
  // Each pair's object is a save of its own; serials are whatever the objects carry.
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes(expected.begin(), expected.begin() + 8));

  // Nothing accepted: a count of 0 and nothing else.
  events.clear();
  EXPECT_EQ(Saved(cache_, &Filter, 0), Bytes(4, 0));
  EXPECT_EQ(events, (std::vector<std::string>{"f0:1", "f0:2", "f0:9"}));
  // Without a filter every pair.
  const Bytes all = Saved(cache_, nullptr, 0);
  EXPECT_EQ(all[0], 3);
}

TEST_F(KeyedCacheTest, RestoreInsertsNewKeysAndAsksAboutPresentOnes) {
  auto* live = new GPersistableULong(100);
  cache_.Insert(7, live);
  Bytes stored;
  objectbytes::Put32(stored, 2);
  PutPair(stored, 3, 30);
  PutPair(stored, 7, 70);
  EXPECT_EQ(Restored(cache_, stored), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"3:30/30", "5:70/100"}));
  EXPECT_EQ(cache_.Find(7), live);  // answer 0 keeps the live pair
  EXPECT_EQ(ValueOf(cache_.Find(3)), 30u);

  replaceAnswer = 1;
  events.clear();
  Bytes again;
  objectbytes::Put32(again, 1);
  PutPair(again, 7, 71);
  EXPECT_EQ(Restored(cache_, again), 1);
  EXPECT_EQ(ValueOf(cache_.Find(7)), 71u);  // replaced; the live object was deleted

  // Without a callback a present key is replaced.
  GKeyedCache plain(nullptr);
  plain.Insert(7, new GPersistableULong(1));
  EXPECT_EQ(Restored(plain, again), 1);
  EXPECT_EQ(ValueOf(plain.Find(7)), 71u);
  for (MPersistentObject* object : plain.RemoveAll()) delete object;
}

TEST_F(KeyedCacheTest, DamagedStoredFormsEndTheRestore) {
  Bytes one;
  PutPair(one, 1, 10);
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t restored;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, 0});
  cases.push_back({"count cut short", {1, 0}, 0});
  Bytes many;
  objectbytes::Put32(many, 0xFFFFFFFF);
  objectbytes::Append(many, one);
  cases.push_back({"count beyond the data", many, 1});
  Bytes cut;
  objectbytes::Put32(cut, 1);
  objectbytes::Append(cut, Bytes(one.begin(), one.end() - 3));
  cases.push_back({"object cut short", cut, 0});
  RWGrowOutBuf nilOut;
  RWbostream nilStream(&nilOut);
  nilStream << uint32_t(1) << uint32_t(4);
  rwSaveObject(nilStream, nullptr);
  const Bytes nilObject = nilOut.bytes();
  cases.push_back({"nil object", nilObject, 0});
  Bytes foreign;
  objectbytes::Put32(foreign, 2);
  objectbytes::Append(foreign, one);
  objectbytes::Put32(foreign, 2);
  Bytes longFields = objectbytes::Root(0, 0);
  objectbytes::Put32(longFields, 1);
  objectbytes::Put32(longFields, 5);
  objectbytes::Append(foreign, objectbytes::StreamObject(GPersistableLongId, longFields));
  cases.push_back({"object of another kind", foreign, 1});
  for (const Case& c : cases) {
    GKeyedCache numbers(&Callback, GPersistableULongId);
    EXPECT_EQ(Restored(numbers, c.bytes), 0) << c.what;
    EXPECT_EQ(numbers.GetCount(), c.restored) << c.what;
    for (MPersistentObject* object : numbers.RemoveAll()) delete object;
  }
}

}  // namespace
