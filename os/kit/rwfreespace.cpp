// Searches of the free-space tree.
#include "os/kit/rwfreespace.h"

std::optional<RWFreeSpaceList::Entry> RWFreeSpaceList::firstFit(uint32_t length) const {
  auto node = tree_.node_begin();
  auto end = tree_.node_end();
  if (node == end || node.get_metadata() < length) return std::nullopt;
  // Left first: an entry there lies before this one; the node itself next; the right
  // subtree last, and it must hold the fit when neither of the others does.
  for (;;) {
    auto left = node.get_l_child();
    if (left != end && left.get_metadata() >= length) {
      node = left;
      continue;
    }
    if ((*node)->second >= length) return Entry{(*node)->first, (*node)->second};
    node = node.get_r_child();
    if (node == end) return std::nullopt;
  }
}

std::optional<RWFreeSpaceList::Entry> RWFreeSpaceList::atOrBefore(int64_t offset) const {
  auto found = tree_.upper_bound(offset);
  if (found == tree_.begin()) return std::nullopt;
  --found;
  return Entry{found->first, found->second};
}

std::optional<RWFreeSpaceList::Entry> RWFreeSpaceList::after(int64_t offset) const {
  auto found = tree_.upper_bound(offset);
  if (found == tree_.end()) return std::nullopt;
  return Entry{found->first, found->second};
}

void RWFreeSpaceList::forEach(const std::function<void(const Entry&)>& visit) const {
  for (const auto& item : tree_) visit(Entry{item.first, item.second});
}
