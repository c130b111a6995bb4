// The sparse character-code set.
#include "engine/fonts/char_code_set.h"

#include <algorithm>
#include <cstddef>

namespace {

// These three split a code into node, byte and bit. Code 300 has base 256, byte 37 % 16 = 5 and
// bit 300 % 8 = 4 (mask 0x10); ForEach puts it together again as 256 + 5 * 8 + 4.
uint32_t BaseOf(uint32_t code) { return code - code % GCharCodeSet::kNodeCodes; }
uint32_t ByteOf(uint32_t code) { return (code / 8) % GCharCodeSet::kNodeBytes; }
uint8_t BitOf(uint32_t code) { return static_cast<uint8_t>(1u << (code % 8)); }

}  // namespace

void GCharCodeSet::Clear() {
  nodes_.clear();
  nodes_.shrink_to_fit();
}

size_t GCharCodeSet::LowerBound(uint32_t code) const {
  auto at = std::lower_bound(nodes_.begin(), nodes_.end(), BaseOf(code),
                             [](const Node& node, uint32_t base) { return node.base < base; });
  return static_cast<size_t>(at - nodes_.begin());
}

size_t GCharCodeSet::Find(uint32_t code) const {
  size_t at = LowerBound(code);
  // LowerBound may stop at a node of a higher base, so the base is compared too. The node count
  // stands for "not found", and callers test for it before indexing.
  return at < nodes_.size() && nodes_[at].base == BaseOf(code) ? at : nodes_.size();
}

uint32_t GCharCodeSet::Add(uint32_t code) {
  size_t at = LowerBound(code);
  if (at == nodes_.size() || nodes_[at].base != BaseOf(code)) {
    // Inserting at the lower bound keeps the nodes sorted, which the binary search relies on; the
    // new node starts with no bits set.
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(at), Node{BaseOf(code), {}});
  }
  nodes_[at].bits[ByteOf(code)] |= BitOf(code);
  return ByteOf(code);
}

void GCharCodeSet::Remove(uint32_t code) {
  size_t at = Find(code);
  if (at < nodes_.size()) nodes_[at].bits[ByteOf(code)] &= static_cast<uint8_t>(~BitOf(code));
}

int GCharCodeSet::Contains(uint32_t code) const {
  size_t at = Find(code);
  return at < nodes_.size() && (nodes_[at].bits[ByteOf(code)] & BitOf(code)) ? 1 : 0;
}

// The callback must not add to or clear this set, because that would invalidate the iterators of
// the walk.
int GCharCodeSet::ForEach(Callback callback, void* userData) const {
  int result = 0;
  for (const Node& node : nodes_) {
    for (uint32_t byte = 0; byte < kNodeBytes; ++byte) {
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if (node.bits[byte] & (1u << bit)) result = callback(node.base + byte * 8 + bit, userData);
      }
    }
  }
  return result;
}
