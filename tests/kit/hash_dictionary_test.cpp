// The kit's hash dictionary: bucket order, insertion order within a bucket, replacement and
// removal.
#include "os/kit/rwcontainers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The hash is the key itself, so a key's bucket can be worked out by hand: with 16 buckets, 35
// falls in 35 mod 16 = 3.
struct Identity {
  size_t operator()(uint16_t v) const { return v; }
};

typedef RWTValHashDictionary<uint16_t, int, Identity> Dictionary;

std::vector<uint16_t> keysOf(const Dictionary& d) {
  std::vector<uint16_t> keys;
  d.forEach([&](uint16_t key, int) { keys.push_back(key); });
  return keys;
}

TEST(HashDictionary, IteratesByBucketThenInsertionOrder) {
  Dictionary d(16);
  for (uint16_t key : {35, 3, 19, 2, 16, 0}) d.insertKeyAndValue(key, key * 10);
  // Buckets: 0 <- 16, 0; 2 <- 2; 3 <- 35, 19, 3 in the order they came.
  EXPECT_EQ(keysOf(d), (std::vector<uint16_t>{16, 0, 2, 35, 3, 19}));
  EXPECT_EQ(d.entries(), 6u);
  uint16_t first = 0;
  // The first key is the first in iteration order: 16, from bucket 0, though 35 was inserted first
  // and 0 is smaller.
  ASSERT_TRUE(d.firstKey(first));
  EXPECT_EQ(first, 16);
}

TEST(HashDictionary, ReplacingKeepsThePlaceAndRemovingKeepsTheRest) {
  Dictionary d(16);
  // All three keys leave 3 when divided by 16, so they share a bucket and only insertion order
  // decides their sequence.
  for (uint16_t key : {3, 19, 35}) d.insertKeyAndValue(key, 1);
  d.insertKeyAndValue(3, 2);
  EXPECT_EQ(d.entries(), 3u);
  EXPECT_EQ(keysOf(d), (std::vector<uint16_t>{3, 19, 35}));
  ASSERT_NE(d.findValue(3), nullptr);
  EXPECT_EQ(*d.findValue(3), 2);
  int removed = 0;
  EXPECT_TRUE(d.removeKeyAndValue(19, removed));
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(d.remove(19));
  EXPECT_EQ(keysOf(d), (std::vector<uint16_t>{3, 35}));
  // A removed key has lost its place: inserted again it goes behind 35, whereas replacing the
  // value of 3 left it in front.
  d.insertKeyAndValue(19, 5);
  EXPECT_EQ(keysOf(d), (std::vector<uint16_t>{3, 35, 19}));
  d.clear();
  EXPECT_TRUE(d.isEmpty());
  uint16_t first = 0;
  EXPECT_FALSE(d.firstKey(first));
  EXPECT_EQ(d.findValue(3), nullptr);
}

}  // namespace
