// The kit's B-tree on disk: 16-byte keys compared like strncmp over 16 bytes, each with a
// 32-bit offset, kept in items of a file manager.
//
// Layout, every value 32-bit little-endian:
//   header, the file manager's first item (40 bytes): the format tag 512, the key length 16,
//     the order 10, the minimum fill 10, the root node's data offset (-1 while empty), the number
//     of keys, the height (0 while empty, 1 for a lone leaf), three zero words;
//   node (488 bytes): the number of keys, the leftmost child link, then 20 slots of
//     {key (16 bytes, zero after its end), offset, the child link to the key's right};
//     links are data offsets of nodes, -1 in leaves.
// A node holds 10 to 20 keys (the root 1 to 20); every leaf lies at the height's depth.  What is
// read back is checked as the file manager checks its own: a node whose count, order of keys or
// links do not hold, a walk deeper than the height or into a node seen before sets the file's
// error flag, after which every operation fails.
#pragma once

#include "os/kit/rwfilemanager.h"

#include <array>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class RWBTreeOnDisk {
 public:
  static constexpr uint32_t kFormatTag = 512;
  static constexpr uint32_t kKeyLength = 16;
  static constexpr uint32_t kOrder = 10;
  static constexpr uint32_t kMinFill = 10;
  static constexpr uint32_t kMaxKeys = 2 * kOrder;
  static constexpr uint32_t kHeaderSize = 40;
  static constexpr uint32_t kNodeSize = 8 + kMaxKeys * (kKeyLength + 8);
  static constexpr size_t kDefaultCacheBlocks = 10;

  typedef std::array<char, kKeyLength> Key;

  // Opens the tree whose header is the file manager's first item, or makes it when the file
  // has no item yet.  Keeps `cacheBlocks` nodes in memory.
  explicit RWBTreeOnDisk(RWFileManager& file, size_t cacheBlocks = kDefaultCacheBlocks);
  RWBTreeOnDisk(const RWBTreeOnDisk&) = delete;
  RWBTreeOnDisk& operator=(const RWBTreeOnDisk&) = delete;

  // True once the tree or its file failed.
  bool Error() const { return file_.Error(); }
  // Inserts a key; false when it is present (nothing changes) or on failure.
  [[nodiscard]] bool insertKeyAndValue(const char* key, RWoffset value);
  // Finds a key's offset; false when it is missing or on failure.
  [[nodiscard]] bool findValue(const char* key, RWoffset& value);
  // Removes a key; false when it is missing or on failure.
  [[nodiscard]] bool remove(const char* key);
  // Removes every key and gives every node back to the file manager.
  [[nodiscard]] bool clear();
  // Visits every key (its 16 bytes, up to the first zero) and offset in key order.
  [[nodiscard]] bool applyToKeyAndValue(const std::function<void(const std::string&, RWoffset)>& visit);
  uint32_t entries() const { return entries_; }
  uint32_t height() const { return height_; }

 private:
  struct Node {
    RWoffset offset = RWNIL;
    uint32_t count = 0;
    // One slot more than a node holds: an insert overflows into it before the node splits.
    Key keys[kMaxKeys + 1];
    RWoffset values[kMaxKeys + 1];
    RWoffset children[kMaxKeys + 2];
    bool isLeaf() const { return children[0] == RWNIL; }
  };
  struct CacheSlot {
    Node node;
    uint64_t lastUse = 0;
  };
  struct Step {
    Node node;
    uint32_t index;
  };

  static Key makeKey(const char* text);
  static int compare(const Key& a, const Key& b);
  static uint32_t search(const Node& node, const Key& key, bool& found);
  bool createHeader();
  bool readHeader();
  bool writeHeader();
  bool readNode(RWoffset offset, uint32_t depth, Node& node);
  bool writeNode(const Node& node);
  bool newNode(Node& node);
  bool freeNode(RWoffset offset);
  void remember(const Node& node);
  void forget(RWoffset offset);
  bool fixUnderflow(std::vector<Step>& path);
  // Visits the subtree in key order: each node once before its keys.
  bool walk(RWoffset offset, uint32_t depth, std::unordered_set<RWoffset>& seen, uint32_t& keys,
            const std::function<void(const Node&)>& onNode, const std::function<void(const Key&, RWoffset)>& onKey);

  RWFileManager& file_;
  RWoffset headerOffset_ = RWNIL;
  RWoffset root_ = RWNIL;
  uint32_t entries_ = 0;
  uint32_t height_ = 0;
  std::vector<CacheSlot> cache_;
  // The walk from the root of an insert or a removal, kept from one to the next: each made and
  // freed a vector of nodes.
  std::vector<Step> path_;
  size_t cacheBlocks_;
  uint64_t clock_ = 0;
};
