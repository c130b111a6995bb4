// The on-disk B-tree against std::map across splits and merges, its key comparison, clearing,
// reopening and injected faults.
#include "os/kit/rwbtreeondisk.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Gathers the tree's walk into a map so that a test can compare it with its model. A map sorts and
// drops repeats by itself, so it would hide a walk in the wrong order; the order is checked in the
// callback, as each key arrives.
std::map<std::string, RWoffset> contentsOf(RWBTreeOnDisk& tree) {
  std::map<std::string, RWoffset> seen;
  std::string previous;
  bool ordered = true;
  bool ok = tree.applyToKeyAndValue([&](const std::string& key, RWoffset value) {
    // A repeated key counts as disorder too. The first key is let through by the emptiness test,
    // not by its text: previous starts as "", and an empty first key would otherwise fail as "" <=
    // "".
    if (!seen.empty() && key <= previous) ordered = false;
    previous = key;
    seen[key] = value;
  });
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function must
  // return the map.
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ordered);
  return seen;
}

// Keys of 1 to 16 characters: hexadecimal serials as the record store makes them, and longer.
std::string keyFor(std::mt19937& random) {
  static const char digits[] = "0123456789abcdef";
  // The length is at least 1 and at most 16, so no key is longer than the bytes the tree compares.
  // Two different strings are then two different keys in the tree, as they are in the model.
  std::string key(1 + random() % 16, '0');
  for (char& c : key) c = digits[random() % 16];
  return key;
}

// Tree and model take the same steps, and each answer of the tree is held against the model's. The
// generator has a fixed seed, so the same keys are drawn on each run.
TEST(BTreeOnDisk, AgreesWithAMapForTenThousandKeys) {
  TempDir dir;
  RWFileManager file(dir.File("t.rwf").c_str());
  RWBTreeOnDisk tree(file);
  ASSERT_FALSE(tree.Error());
  // Taken once the tree has been constructed, so that the end includes the tree's own header. The
  // last checks compare with it after all keys are gone.
  RWoffset emptyEnd = file.endData();
  std::mt19937 random(59);
  std::map<std::string, RWoffset> model;
  std::vector<std::string> keys;
  // Counts distinct keys, not attempts. Short keys repeat (there are just 16 of one character), so
  // some inserts meet a present key: emplace then keeps the old value and returns false, and the
  // tree must do the same.
  while (model.size() < 10000) {
    std::string key = keyFor(random);
    // The mask clears the top bit, so the value is not negative in a signed 32-bit offset either.
    RWoffset value = static_cast<RWoffset>(random() & 0x7FFFFFFF);
    bool inserted = model.emplace(key, value).second;
    ASSERT_EQ(tree.insertKeyAndValue(key.c_str(), value), inserted) << key;
    if (inserted) keys.push_back(key);
  }
  EXPECT_EQ(tree.entries(), 10000u);
  EXPECT_GE(tree.height(), 3u);  // splits reached past the root's children
  EXPECT_EQ(contentsOf(tree), model);

  std::shuffle(keys.begin(), keys.end(), random);
  for (const std::string& key : keys) {
    RWoffset value = RWNIL;
    ASSERT_TRUE(tree.findValue(key.c_str(), value)) << key;
    EXPECT_EQ(value, model[key]);
  }
  RWoffset value = RWNIL;
  // The text has letters outside the hexadecimal digits, so keyFor cannot have made it.
  EXPECT_FALSE(tree.findValue("not-a-hex-key", value));
  EXPECT_EQ(value, RWNIL);

  // Remove in another order, checking the whole tree now and then while nodes merge.
  std::shuffle(keys.begin(), keys.end(), random);
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(tree.remove(keys[i].c_str())) << keys[i];
    model.erase(keys[i]);
    // Removing an absent key returns false but is no error: the flag is still clear at the end,
    // after ten thousand such refusals.
    ASSERT_FALSE(tree.remove(keys[i].c_str()));
    // True after 1000, 2000 and so on up to 10000 removals. The last walk meets an empty tree and
    // must still succeed.
    if (i % 1000 == 999) {
      ASSERT_EQ(contentsOf(tree), model);
    }
  }
  EXPECT_EQ(tree.entries(), 0u);
  EXPECT_EQ(tree.height(), 0u);
  EXPECT_FALSE(tree.Error());
  // Every node went back to the file manager and the file shrank to the tree's header.
  EXPECT_EQ(file.endData(), emptyEnd);
  EXPECT_TRUE(file.freeSpace().empty());
}

TEST(BTreeOnDisk, KeysCompareLikeStrncmpOverSixteenBytes) {
  TempDir dir;
  RWFileManager file(dir.File("k.rwf").c_str());
  RWBTreeOnDisk tree(file);
  ASSERT_TRUE(tree.insertKeyAndValue("0123456789abcdef", 16));
  ASSERT_TRUE(tree.insertKeyAndValue("1a", 2));
  ASSERT_TRUE(tree.insertKeyAndValue("", 0));  // the empty key is a key like any other
  RWoffset value = RWNIL;
  // Only 16 bytes count: a longer text names the same key.
  EXPECT_TRUE(tree.findValue("0123456789abcdefXYZ", value));
  EXPECT_EQ(value, 16);
  // Seventeen characters whose first sixteen are the stored key: a duplicate, so it is refused.
  EXPECT_FALSE(tree.insertKeyAndValue("0123456789abcdef-", 99));
  // One character short of the stored key. A prefix is a different key, as "1a0" is different from
  // "1a" below.
  EXPECT_FALSE(tree.findValue("0123456789abcde", value));
  EXPECT_TRUE(tree.findValue("1a", value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(tree.findValue("1a0", value));
  EXPECT_TRUE(tree.findValue("", value));
  EXPECT_EQ(value, 0);

  // A present key is refused and keeps its offset.
  EXPECT_FALSE(tree.insertKeyAndValue("1a", 77));
  EXPECT_FALSE(tree.Error());
  EXPECT_TRUE(tree.findValue("1a", value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(tree.entries(), 3u);
  std::map<std::string, RWoffset> expected{{"", 0}, {"0123456789abcdef", 16}, {"1a", 2}};
  EXPECT_EQ(contentsOf(tree), expected);
}

TEST(BTreeOnDisk, ClearGivesEveryNodeBack) {
  TempDir dir;
  RWFileManager file(dir.File("c.rwf").c_str());
  RWBTreeOnDisk tree(file);
  RWoffset emptyEnd = file.endData();
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(tree.insertKeyAndValue(std::to_string(i).c_str(), i));
  ASSERT_TRUE(tree.clear());
  EXPECT_EQ(tree.entries(), 0u);
  RWoffset value;
  EXPECT_FALSE(tree.findValue("7", value));
  EXPECT_EQ(file.endData(), emptyEnd);
  // Clearing leaves a usable tree, not a closed one: a key that was there before can be inserted
  // anew with another offset.
  ASSERT_TRUE(tree.insertKeyAndValue("7", 70));
  EXPECT_TRUE(tree.findValue("7", value));
  EXPECT_EQ(value, 70);
}

TEST(BTreeOnDisk, ReopenedTreeFindsEveryKey) {
  TempDir dir;
  std::string path = dir.File("r.rwf");
  std::map<std::string, RWoffset> model;
  {
    // The inner scope ends the tree first and its file manager after it, so the pair opened below
    // has to get everything from the file.
    RWFileManager file(path.c_str());
    RWBTreeOnDisk tree(file);
    for (int i = 0; i < 3000; ++i) {
      char key[16];
      // The largest product, 2999 * 7919 = 23749081, takes seven hexadecimal digits, well within
      // the buffer. Different i give different keys, so no insert is refused.
      std::snprintf(key, sizeof key, "%x", i * 7919);
      model[key] = i;
      ASSERT_TRUE(tree.insertKeyAndValue(key, i));
    }
    // Takes out 1000 of the 3000 keys, so the saved file is one that has seen removals as well as
    // inserts.
    for (int i = 0; i < 3000; i += 3) {
      char key[16];
      std::snprintf(key, sizeof key, "%x", i * 7919);
      model.erase(key);
      ASSERT_TRUE(tree.remove(key));
    }
    ASSERT_TRUE(file.Flush());
  }
  RWFileManager file(path.c_str());
  RWBTreeOnDisk tree(file);
  ASSERT_FALSE(tree.Error());
  EXPECT_EQ(tree.entries(), model.size());
  for (const auto& entry : model) {
    RWoffset value = RWNIL;
    ASSERT_TRUE(tree.findValue(entry.first.c_str(), value)) << entry.first;
    EXPECT_EQ(value, entry.second);
  }
  EXPECT_EQ(contentsOf(tree), model);
}

TEST(BTreeOnDisk, AFailedWriteFailsEveryLaterOperation) {
  for (RWFile::Operation failing : {RWFile::Operation::read, RWFile::Operation::write, RWFile::Operation::seek}) {
    TempDir dir;
    std::string path = dir.File("f.rwf");
    RWFileManager file(path.c_str());
    std::vector<std::string> keys;
    {
      // A small cache, so that reads go to the file.
      RWBTreeOnDisk tree(file, 1);
      for (int i = 0; i < 400; ++i) {
        keys.push_back(std::to_string(i * 31));
        ASSERT_TRUE(tree.insertKeyAndValue(keys.back().c_str(), i));
      }
      // Set after the inserts, so the tree is sound and filled when the first fault comes.
      file.SetFaultHook([failing](RWFile::Operation op) { return op == failing; });
      RWoffset value;
      bool found = tree.findValue(keys[5].c_str(), value);
      bool inserted = tree.insertKeyAndValue("new", 1);
      bool removed = tree.remove(keys[200].c_str());
      // Which of the three calls meets the fault depends on the operation that fails and on what
      // the cache holds, so the test asks just that they do not all succeed.
      EXPECT_FALSE(found && inserted && removed);
      EXPECT_TRUE(tree.Error());
      // From here the file works again, yet every call must still fail: the error stays with the
      // tree once it is set.
      file.SetFaultHook(nullptr);
      EXPECT_FALSE(tree.findValue(keys[7].c_str(), value));
      EXPECT_FALSE(tree.insertKeyAndValue("other", 2));
      EXPECT_FALSE(tree.remove(keys[9].c_str()));
      EXPECT_FALSE(tree.clear());
      EXPECT_FALSE(tree.applyToKeyAndValue([](const std::string&, RWoffset) {}));
    }
  }
}

}  // namespace
