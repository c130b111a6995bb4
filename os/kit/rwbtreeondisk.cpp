// The on-disk B-tree: insert with splits from the leaf up, removal with rotations and merges,
// checked reading of the header and nodes, and a small cache of nodes (written through).
#include "os/kit/rwbtreeondisk.h"

#include <cstring>

namespace {

// The form RWNIL takes in the file, where links and values are 32-bit words; toOffset and toWord
// convert between the two.
constexpr uint32_t kNil = 0xFFFFFFFFu;
// No tree of a 32-bit file is this deep: a tree of height h holds at least 2 x 11^(h-2) nodes
// of 492 bytes, past 2 GiB from h = 10 on.
constexpr uint32_t kDeepestTree = 16;

// Words are little-endian in the file whatever the host's order: 0x01020304 is stored as 04 03 02
// 01.
void putWord(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
  at[2] = static_cast<unsigned char>(value >> 16);
  at[3] = static_cast<unsigned char>(value >> 24);
}

uint32_t getWord(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

RWoffset toOffset(uint32_t word) { return word == kNil ? RWNIL : static_cast<RWoffset>(word); }
uint32_t toWord(RWoffset offset) { return offset == RWNIL ? kNil : static_cast<uint32_t>(offset); }

// One slot is a key, its value word and the link to the child on its right. A node is its count at
// byte 0, its leftmost link at byte 4, then slot i at 8 + i * kSlotSize.
constexpr size_t kSlotSize = RWBTreeOnDisk::kKeyLength + 8;

}  // namespace

// A file with nothing allocated gets a new header; otherwise the first allocated block is taken to
// be one and checked. Failure shows only through Error(), which the public operations test before
// they touch the tree.
RWBTreeOnDisk::RWBTreeOnDisk(RWFileManager& file, size_t cacheBlocks) : file_(file), cacheBlocks_(cacheBlocks) {
  cache_.reserve(cacheBlocks);
  if (file_.Error()) return;
  if (file_.start() == RWNIL) {
    createHeader();
    return;
  }
  readHeader();
}

// Text is cut at kKeyLength and padded with zeros, so two texts that differ only beyond that
// length are the same key. Null gives the empty key.
RWBTreeOnDisk::Key RWBTreeOnDisk::makeKey(const char* text) {
  Key key{};
  for (size_t i = 0; text && i < kKeyLength && text[i]; ++i) key[i] = text[i];
  return key;
}

// strncmp over the key length: bytes compared unsigned, equal at the first common zero.
int RWBTreeOnDisk::compare(const Key& a, const Key& b) {
  for (size_t i = 0; i < kKeyLength; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// Finds the first key not less than the one sought. When it is absent, that index is also the
// child to descend into: for "e" among b, d, f, the range 0..3 narrows to 2..3 and then to 2, the
// link between d and f.
uint32_t RWBTreeOnDisk::search(const Node& node, const Key& key, bool& found) {
  uint32_t low = 0;
  uint32_t high = node.count;
  while (low < high) {
    uint32_t middle = (low + high) / 2;
    if (compare(node.keys[middle], key) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  found = low < node.count && compare(node.keys[low], key) == 0;
  return low;
}

bool RWBTreeOnDisk::createHeader() {
  headerOffset_ = file_.allocate(kHeaderSize);
  if (headerOffset_ == RWNIL) return false;
  // readHeader looks for the header at start(), so a header allocated anywhere else would not be
  // found on the next opening.
  if (headerOffset_ != file_.start()) {
    file_.SetError();
    return false;
  }
  return writeHeader();
}

bool RWBTreeOnDisk::readHeader() {
  headerOffset_ = file_.start();
  RWspace size = 0;
  if (!file_.itemSize(headerOffset_, size)) return false;
  unsigned char bytes[kHeaderSize];
  if (size < kHeaderSize || !file_.SeekTo(headerOffset_) || !file_.Read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    file_.SetError();
    return false;
  }
  root_ = toOffset(getWord(bytes + 16));
  entries_ = getWord(bytes + 20);
  height_ = getWord(bytes + 24);
  // A nil root, height 0 and no entries must occur together. The height limit also bounds the
  // descents and the recursion of walk.
  bool empty = root_ == RWNIL;
  if (getWord(bytes) != kFormatTag || getWord(bytes + 4) != kKeyLength || getWord(bytes + 8) != kOrder ||
      getWord(bytes + 12) != kMinFill || empty != (height_ == 0) || empty != (entries_ == 0) ||
      height_ > kDeepestTree) {
    file_.SetError();
    return false;
  }
  return true;
}

// Called last by insert, remove and clear, once the nodes that root_ and height_ refer to have
// been written or freed.
bool RWBTreeOnDisk::writeHeader() {
  unsigned char bytes[kHeaderSize] = {};
  putWord(bytes, kFormatTag);
  putWord(bytes + 4, kKeyLength);
  putWord(bytes + 8, kOrder);
  putWord(bytes + 12, kMinFill);
  putWord(bytes + 16, toWord(root_));
  putWord(bytes + 20, entries_);
  putWord(bytes + 24, height_);
  return file_.SeekTo(headerOffset_) && file_.Write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void RWBTreeOnDisk::remember(const Node& node) {
  if (cacheBlocks_ == 0) return;
  CacheSlot* slot = nullptr;
  for (auto& candidate : cache_) {
    // A node already cached is overwritten in place, so the cache never holds two copies of one
    // offset, of which one could be stale.
    if (candidate.node.offset == node.offset) slot = &candidate;
  }
  if (!slot && cache_.size() < cacheBlocks_) {
    cache_.emplace_back();
    slot = &cache_.back();
  }
  if (!slot) {
    // The cache is full: the slot with the oldest lastUse gives way.
    slot = &cache_.front();
    for (auto& candidate : cache_) {
      if (candidate.lastUse < slot->lastUse) slot = &candidate;
    }
  }
  slot->node = node;
  slot->lastUse = ++clock_;
}

void RWBTreeOnDisk::forget(RWoffset offset) {
  for (size_t i = 0; i < cache_.size(); ++i) {
    if (cache_[i].node.offset != offset) continue;
    // The last slot fills the gap. Order in the cache does not matter, as lastUse alone decides
    // what is replaced.
    cache_[i] = cache_.back();
    cache_.pop_back();
    return;
  }
}

// Depth counts from 1 at the root, and a node must be a leaf exactly when its depth equals
// height_. Passing the true depth is therefore part of the check, and it also ends a descent
// through circular links. The caller gets a copy: changes reach the cache and the file only
// through writeNode.
bool RWBTreeOnDisk::readNode(RWoffset offset, uint32_t depth, Node& node) {
  if (Error()) return false;
  bool leafDepth = depth == height_;
  if (offset == RWNIL || depth > height_) {
    file_.SetError();
    return false;
  }
  for (auto& slot : cache_) {
    if (slot.node.offset != offset) continue;
    if (slot.node.isLeaf() != leafDepth) break;  // a link from the wrong level: checked below
    slot.lastUse = ++clock_;
    node = slot.node;
    return true;
  }
  RWspace size = 0;
  if (!file_.itemSize(offset, size)) return false;
  unsigned char bytes[kNodeSize];
  if (size < kNodeSize || !file_.SeekTo(offset) || !file_.Read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    file_.SetError();
    return false;
  }
  node.offset = offset;
  node.count = getWord(bytes);
  node.children[0] = toOffset(getWord(bytes + 4));
  // The count is bounded before the loops use it as an index. One key is enough here, since a root
  // may hold fewer than kMinFill.
  bool valid = node.count >= 1 && node.count <= kMaxKeys;
  for (uint32_t i = 0; valid && i < node.count; ++i) {
    const unsigned char* slot = bytes + 8 + i * kSlotSize;
    std::memcpy(node.keys[i].data(), slot, kKeyLength);
    node.values[i] = toOffset(getWord(slot + kKeyLength));
    node.children[i + 1] = toOffset(getWord(slot + kKeyLength + 4));
    // Keys must rise strictly, or the binary search in search could miss one.
    if (i > 0 && compare(node.keys[i - 1], node.keys[i]) >= 0) valid = false;
  }
  for (uint32_t i = 0; valid && i <= node.count; ++i) {
    RWoffset child = node.children[i];
    // A leaf has only nil links; an inner node has none, and none to itself.
    valid = leafDepth ? child == RWNIL : child != RWNIL && child != offset;
  }
  if (!valid) {
    file_.SetError();
    return false;
  }
  remember(node);
  return true;
}

bool RWBTreeOnDisk::writeNode(const Node& node) {
  unsigned char bytes[kNodeSize] = {};
  putWord(bytes, node.count);
  putWord(bytes + 4, toWord(node.children[0]));
  for (uint32_t i = 0; i < node.count; ++i) {
    unsigned char* slot = bytes + 8 + i * kSlotSize;
    std::memcpy(slot, node.keys[i].data(), kKeyLength);
    putWord(slot + kKeyLength, toWord(node.values[i]));
    putWord(slot + kKeyLength + 4, toWord(node.children[i + 1]));
  }
  if (!file_.SeekTo(node.offset) || !file_.Write(reinterpret_cast<const char*>(bytes), sizeof bytes)) {
    return false;
  }
  // The cache takes the node only after the file has, so a failed write leaves no newer copy in
  // memory.
  remember(node);
  return true;
}

// Only reserves the block and sets the offset. The caller must still fill the node and pass it to
// writeNode.
bool RWBTreeOnDisk::newNode(Node& node) {
  node.offset = file_.allocate(kNodeSize);
  return node.offset != RWNIL;
}

bool RWBTreeOnDisk::freeNode(RWoffset offset) {
  // The cached copy goes first, as the file may hand the same offset out again for another node.
  forget(offset);
  if (file_.deallocate(offset)) return true;
  file_.SetError();
  return false;
}

// False means either that the key is absent or that reading failed; Error() tells which. The
// result decides, not the value, since RWNIL can itself be stored.
bool RWBTreeOnDisk::findValue(const char* text, RWoffset& value) {
  value = RWNIL;
  if (Error()) return false;
  Key key = makeKey(text);
  RWoffset at = root_;
  for (uint32_t depth = 1; at != RWNIL; ++depth) {
    Node node;
    if (!readNode(at, depth, node)) return false;
    bool found = false;
    uint32_t index = search(node, key, found);
    if (found) {
      value = node.values[index];
      return true;
    }
    at = node.children[index];
  }
  return false;
}

// A key already present returns false, with its old value kept and no error set.
bool RWBTreeOnDisk::insertKeyAndValue(const char* text, RWoffset value) {
  if (Error()) return false;
  Key key = makeKey(text);
  if (root_ == RWNIL) {
    Node leaf;
    leaf.count = 1;
    leaf.keys[0] = key;
    leaf.values[0] = value;
    leaf.children[0] = leaf.children[1] = RWNIL;
    if (!newNode(leaf) || !writeNode(leaf)) return false;
    root_ = leaf.offset;
    height_ = 1;
    entries_ = 1;
    return writeHeader();
  }
  // The path holds copies of the nodes from root to leaf, with the index taken in each. The vector
  // is a member shared with remove, so each call clears it first.
  std::vector<Step>& path = path_;
  path.clear();
  RWoffset at = root_;
  for (uint32_t depth = 1;; ++depth) {
    Step step;
    if (!readNode(at, depth, step.node)) return false;
    bool found = false;
    step.index = search(step.node, key, found);
    if (found) return false;
    path.push_back(step);
    if (step.node.isLeaf()) break;
    at = step.node.children[step.index];
  }
  // Put the key into its leaf; a node that overflows splits around its middle key, which
  // goes up into the parent with the new right half as its right link.
  Key carryKey = key;
  RWoffset carryValue = value;
  RWoffset carryChild = RWNIL;
  for (size_t level = path.size(); level-- > 0;) {
    Node& node = path[level].node;
    uint32_t index = path[level].index;
    // Shifting runs from the end so that nothing is overwritten before it moves. The link left of
    // the new key stays, and carryChild becomes the link on its right. The node may briefly hold
    // kMaxKeys + 1 keys, so its arrays need that spare place.
    for (uint32_t j = node.count; j > index; --j) {
      node.keys[j] = node.keys[j - 1];
      node.values[j] = node.values[j - 1];
      node.children[j + 1] = node.children[j];
    }
    node.keys[index] = carryKey;
    node.values[index] = carryValue;
    node.children[index + 1] = carryChild;
    ++node.count;
    if (node.count <= kMaxKeys) {
      if (!writeNode(node)) return false;
      break;
    }
    // With a kOrder of 2, for example, an overflowing node has keys 0 to 4: keys 0 and 1 stay, key
    // 2 goes up, and keys 3 and 4 move right with links 3, 4 and 5.
    Node right;
    right.count = kOrder;
    for (uint32_t j = 0; j < kOrder; ++j) {
      right.keys[j] = node.keys[kOrder + 1 + j];
      right.values[j] = node.values[kOrder + 1 + j];
      right.children[j] = node.children[kOrder + 1 + j];
    }
    right.children[kOrder] = node.children[2 * kOrder + 1];
    carryKey = node.keys[kOrder];
    carryValue = node.values[kOrder];
    node.count = kOrder;
    // The right half needs its offset before it can be written, and the parent needs that offset
    // as carryChild in the next round.
    if (!newNode(right) || !writeNode(right) || !writeNode(node)) return false;
    carryChild = right.offset;
    if (level > 0) continue;
    // The root itself split, so a new root with one key goes above both halves. The tree grows in
    // height only here, which keeps the leaves at one depth.
    Node top;
    top.count = 1;
    top.keys[0] = carryKey;
    top.values[0] = carryValue;
    top.children[0] = node.offset;
    top.children[1] = right.offset;
    if (!newNode(top) || !writeNode(top)) return false;
    root_ = top.offset;
    ++height_;
  }
  ++entries_;
  return writeHeader();
}

// Returns false without an error when the key is absent. Otherwise a key is taken out of a leaf,
// and fixUnderflow writes that leaf and repairs the nodes above it.
bool RWBTreeOnDisk::remove(const char* text) {
  if (Error() || root_ == RWNIL) return false;
  Key key = makeKey(text);
  std::vector<Step>& path = path_;
  path.clear();
  RWoffset at = root_;
  for (uint32_t depth = 1;; ++depth) {
    Step step;
    if (!readNode(at, depth, step.node)) return false;
    bool found = false;
    step.index = search(step.node, key, found);
    path.push_back(step);
    if (found) break;
    if (step.node.isLeaf()) return false;
    at = step.node.children[step.index];
  }
  size_t holder = path.size() - 1;
  if (!path[holder].node.isLeaf()) {
    // The key's place takes its predecessor, the last key of the subtree to its left.
    at = path[holder].node.children[path[holder].index];
    // The path already covers depths 1 to path.size(), so the descent goes on one deeper.
    for (uint32_t depth = static_cast<uint32_t>(path.size()) + 1;; ++depth) {
      Step step;
      if (!readNode(at, depth, step.node)) return false;
      bool leaf = step.node.isLeaf();
      // An inner node is left by its last link, whose index is count, while the leaf's index is
      // its last key. fixUnderflow later uses the inner indexes to find siblings.
      step.index = leaf ? step.node.count - 1 : step.node.count;
      path.push_back(step);
      if (leaf) break;
      at = step.node.children[step.index];
    }
    // References are taken only after the last push_back, which could have moved the steps.
    Node& leaf = path.back().node;
    Node& keeper = path[holder].node;
    // The change is made in the path's own copy, because fixUnderflow may later write that copy as
    // a parent and would otherwise bring the removed key back.
    keeper.keys[path[holder].index] = leaf.keys[leaf.count - 1];
    keeper.values[path[holder].index] = leaf.values[leaf.count - 1];
    if (!writeNode(keeper)) return false;
  }
  Node& leaf = path.back().node;
  // Links need no shifting, as a leaf's are all nil. If the predecessor was taken, the index is
  // the last key and nothing moves.
  for (uint32_t j = path.back().index; j + 1 < leaf.count; ++j) {
    leaf.keys[j] = leaf.keys[j + 1];
    leaf.values[j] = leaf.values[j + 1];
  }
  --leaf.count;
  if (!fixUnderflow(path)) return false;
  --entries_;
  return writeHeader();
}

// Expects the last node of the path to have lost its key in memory but not yet in the file. A
// borrow ends the work, as the parent keeps its count; a merge takes a key from the parent, so the
// check climbs a level.
bool RWBTreeOnDisk::fixUnderflow(std::vector<Step>& path) {
  size_t level = path.size() - 1;
  while (level > 0 && path[level].node.count < kMinFill) {
    Node& node = path[level].node;
    Node& parent = path[level - 1].node;
    uint32_t index = path[level - 1].index;
    uint32_t depth = static_cast<uint32_t>(level) + 1;
    Node left;
    bool hasLeft = index > 0;
    if (hasLeft && !readNode(parent.children[index - 1], depth, left)) return false;
    // Only a sibling above the minimum can lend. With a minimum of 2, left [a b c], separator d
    // and node [e] become [a b], c and [d e].
    if (hasLeft && left.count > kMinFill) {
      // Borrow through the parent from the left sibling.
      for (uint32_t j = node.count; j > 0; --j) {
        node.keys[j] = node.keys[j - 1];
        node.values[j] = node.values[j - 1];
        node.children[j + 1] = node.children[j];
      }
      // The loop moved links 1 and up; link 0 moves here, making room for the left sibling's last
      // link.
      node.children[1] = node.children[0];
      node.keys[0] = parent.keys[index - 1];
      node.values[0] = parent.values[index - 1];
      node.children[0] = left.children[left.count];
      ++node.count;
      parent.keys[index - 1] = left.keys[left.count - 1];
      parent.values[index - 1] = left.values[left.count - 1];
      --left.count;
      return writeNode(left) && writeNode(node) && writeNode(parent);
    }
    Node right;
    bool hasRight = index < parent.count;
    if (hasRight && !readNode(parent.children[index + 1], depth, right)) return false;
    if (hasRight && right.count > kMinFill) {
      // Borrow through the parent from the right sibling.
      node.keys[node.count] = parent.keys[index];
      node.values[node.count] = parent.values[index];
      node.children[node.count + 1] = right.children[0];
      ++node.count;
      parent.keys[index] = right.keys[0];
      parent.values[index] = right.values[0];
      for (uint32_t j = 0; j + 1 < right.count; ++j) {
        right.keys[j] = right.keys[j + 1];
        right.values[j] = right.values[j + 1];
        right.children[j] = right.children[j + 1];
      }
      right.children[right.count - 1] = right.children[right.count];
      --right.count;
      return writeNode(right) && writeNode(node) && writeNode(parent);
    }
    // A parent with a key has at least two children, and readNode accepts no node without a key,
    // so a sibling is expected here.
    if (!hasLeft && !hasRight) {
      file_.SetError();
      return false;
    }
    // Merge with a sibling around the parent's key between them; the parent loses that key.
    Node& kept = hasLeft ? left : node;
    // The left of the two nodes is kept, so the parent's link to it stays valid and only the link
    // right of the separator has to go. The short node, a sibling at the minimum or below, and the
    // separator together make at most 2 * kMinFill keys.
    Node& gone = hasLeft ? node : right;
    uint32_t separator = hasLeft ? index - 1 : index;
    kept.keys[kept.count] = parent.keys[separator];
    kept.values[kept.count] = parent.values[separator];
    kept.children[kept.count + 1] = gone.children[0];
    ++kept.count;
    for (uint32_t j = 0; j < gone.count; ++j) {
      kept.keys[kept.count] = gone.keys[j];
      kept.values[kept.count] = gone.values[j];
      kept.children[kept.count + 1] = gone.children[j + 1];
      ++kept.count;
    }
    // Removes the separator and the link on its right: with keys p, q, r and separator 1, the keys
    // become p, r and links 0, 1, 3 remain.
    for (uint32_t j = separator; j + 1 < parent.count; ++j) {
      parent.keys[j] = parent.keys[j + 1];
      parent.values[j] = parent.values[j + 1];
      parent.children[j + 1] = parent.children[j + 2];
    }
    --parent.count;
    // The parent is not written here; the next round or the code after the loop does that.
    if (!writeNode(kept) || !freeNode(gone.offset)) return false;
    --level;
  }
  Node& top = path[level].node;
  // The root may hold fewer than kMinFill keys, so only an empty root needs more than writing.
  if (level > 0 || top.count > 0) return writeNode(top);
  // The root emptied: its one child becomes the root, or the tree is empty.
  RWoffset emptied = top.offset;
  root_ = top.isLeaf() ? RWNIL : top.children[0];
  // A merge of the root's last two children takes one level off the tree. If the root was a leaf,
  // the height falls from 1 to 0, matching the nil root as readHeader requires.
  --height_;
  return freeNode(emptied);
}

// Visits a node, then its children and keys in ascending order: child 0, key 0, child 1 and so on.
// An offset met twice means a shared or circular link and is an error.
bool RWBTreeOnDisk::walk(RWoffset offset, uint32_t depth, std::unordered_set<RWoffset>& seen, uint32_t& keys,
                         const std::function<void(const Node&)>& onNode,
                         const std::function<void(const Key&, RWoffset)>& onKey) {
  Node node;
  if (!seen.insert(offset).second) {
    file_.SetError();
    return false;
  }
  if (!readNode(offset, depth, node)) return false;
  keys += node.count;
  // More keys than the header counts means damage. As a node has at least one key, this also stops
  // the walk once it has read more than entries_ nodes.
  if (keys > entries_) {
    file_.SetError();
    return false;
  }
  if (onNode) onNode(node);
  for (uint32_t i = 0; i <= node.count; ++i) {
    if (!node.isLeaf() && !walk(node.children[i], depth + 1, seen, keys, onNode, onKey)) return false;
    if (i < node.count && onKey) onKey(node.keys[i], node.values[i]);
  }
  return true;
}

bool RWBTreeOnDisk::applyToKeyAndValue(const std::function<void(const std::string&, RWoffset)>& visit) {
  if (Error()) return false;
  if (root_ == RWNIL) return true;
  std::unordered_set<RWoffset> seen;
  uint32_t keys = 0;
  auto onKey = [&visit](const Key& key, RWoffset value) {
    // A key of full length has no closing zero, so the length is bounded by kKeyLength.
    visit(std::string(key.data(), strnlen(key.data(), kKeyLength)), value);
  };
  if (!walk(root_, 1, seen, keys, nullptr, onKey)) return false;
  // A shortfall shows only at the end, so visit may have been called for many keys before this
  // returns false.
  if (keys == entries_) return true;
  file_.SetError();
  return false;
}

bool RWBTreeOnDisk::clear() {
  if (Error()) return false;
  if (root_ != RWNIL) {
    std::unordered_set<RWoffset> seen;
    std::vector<RWoffset> nodes;
    uint32_t keys = 0;
    auto onNode = [&nodes](const Node& node) { nodes.push_back(node.offset); };
    // Offsets are gathered before any node is freed, because the walk still has to read the nodes.
    // If it finds damage, nothing has been freed yet.
    if (!walk(root_, 1, seen, keys, onNode, nullptr)) return false;
    for (RWoffset node : nodes) {
      if (!freeNode(node)) return false;
    }
  }
  // The header block itself stays allocated and is rewritten as that of an empty tree.
  root_ = RWNIL;
  height_ = 0;
  entries_ = 0;
  return writeHeader();
}
