// The free space of a file manager in memory: free items by offset, with the largest length
// of each subtree kept in the tree's nodes so that the first fit by offset is found in
// logarithmic time instead of a walk over every free item.
#pragma once

#include "os/kit/rwdefs.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <functional>
#include <optional>

class RWFreeSpaceList {
 public:
  struct Entry {
    int64_t offset;   // of the item's length word
    uint32_t length;  // of the whole item
  };

  bool empty() const { return tree_.empty(); }
  size_t entries() const { return tree_.size(); }
  void clear() { tree_.clear(); }
  // Adds an entry; the caller keeps entries apart.
  void insert(Entry entry) { tree_.insert({entry.offset, entry.length}); }
  void erase(int64_t offset) { tree_.erase(offset); }

  // The entry of lowest offset that holds at least `length` bytes.
  std::optional<Entry> firstFit(uint32_t length) const;
  // The entry of highest offset at or below `offset`.
  std::optional<Entry> atOrBefore(int64_t offset) const;
  // The entry of lowest offset above `offset`.
  std::optional<Entry> after(int64_t offset) const;
  // Every entry in offset order.
  void forEach(const std::function<void(const Entry&)>& visit) const;

 private:
  // Keeps in each node the largest length of its subtree.
  template <class NodeConstIterator, class NodeIterator, class Compare, class Allocator>
  struct LargestLength {
    typedef uint32_t metadata_type;
    void operator()(NodeIterator node, NodeConstIterator end) const {
      uint32_t largest = (*node)->second;
      NodeIterator left = node.get_l_child();
      NodeIterator right = node.get_r_child();
      if (left != end && left.get_metadata() > largest) largest = left.get_metadata();
      if (right != end && right.get_metadata() > largest) largest = right.get_metadata();
      const_cast<uint32_t&>(node.get_metadata()) = largest;
    }
    virtual NodeConstIterator node_begin() const = 0;
    virtual NodeConstIterator node_end() const = 0;
    virtual ~LargestLength() = default;
  };

  typedef __gnu_pbds::tree<int64_t, uint32_t, std::less<int64_t>, __gnu_pbds::rb_tree_tag, LargestLength> Tree;
  Tree tree_;
};
