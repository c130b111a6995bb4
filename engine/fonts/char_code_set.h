// A sparse set of character codes (and glyph indices marked 0x10000 | index): the codes a text
// used in a font, or the codes a downloaded font has already sent.  The text path asks it for
// every character, so look-ups are a binary search over nodes sorted by base, never a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GCharCodeSet {
 public:
  // Codes covered by one node, from a base that is a multiple of this.
  static constexpr uint32_t kNodeCodes = 128;
  static constexpr uint32_t kNodeBytes = kNodeCodes / 8;

  typedef int (*Callback)(uint32_t code, void* userData);

  GCharCodeSet() = default;
  ~GCharCodeSet() = default;

  void Clear();
  // Puts the code into the set; answers the index (0-15) of the byte of its node that holds
  // its bit.
  uint32_t Add(uint32_t code);
  void Remove(uint32_t code);
  int Contains(uint32_t code) const;
  // Calls back for every code in ascending order; answers the last callback's result, 0 for an
  // empty set.  The callback's result does not stop the walk.
  int ForEach(Callback callback, void* userData) const;

  // Nodes in ascending order of base; a node emptied by Remove stays.
  uint32_t GetNodeCount() const { return static_cast<uint32_t>(nodes_.size()); }
  uint32_t GetNodeBase(uint32_t index) const { return nodes_[index].base; }

 private:
  struct Node {
    uint32_t base;
    uint8_t bits[kNodeBytes];
  };
  // Position of the first node whose base is not below the code's base.
  size_t LowerBound(uint32_t code) const;
  // Position of the node whose range holds the code, or the node count.
  size_t Find(uint32_t code) const;

  std::vector<Node> nodes_;
};
