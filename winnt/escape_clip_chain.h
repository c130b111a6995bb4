// The PostScript escapes' clips in force and those each save kept, as lists that share their
// tails: a save keeps the list as it stands and a restore takes it back, each in constant time
// and memory, however deep the saves go and however long the list of clips.
#pragma once

#include "engine/core/counted.h"
#include "engine/graphics/clip_chain.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The escapes' clips in force, newest first.
using EscapeClipChain = GClipChain;

// The lists the saves kept, the latest on top; shared as the lists are.
class EscapeClipSaves {
 public:
  size_t GetDepth() const { return top_ ? top_->depth : 0; }
  void Push(const EscapeClipChain& clips) { top_ = std::make_shared<Entry>(clips, std::move(top_)); }
  // The latest list kept, taken off; an empty list when none is kept.
  EscapeClipChain Pop() {
    if (!top_) return EscapeClipChain();
    EscapeClipChain clips = top_->clips;
    top_ = top_->below;
    return clips;
  }
  // Forgets the lists kept beyond the first `depth`.
  void KeepDepth(size_t depth) {
    while (GetDepth() > depth) top_ = top_->below;
  }

 private:
  struct Entry {
    Entry(EscapeClipChain kept, std::shared_ptr<const Entry> under)
        : clips(std::move(kept)), below(std::move(under)), depth(below ? below->depth + 1 : 1) {}
    ~Entry() {
      std::shared_ptr<const Entry> next = std::move(below);
      while (next && next.use_count() == 1) next = std::move(const_cast<Entry&>(*next).below);
    }
    EscapeClipChain clips;
    std::shared_ptr<const Entry> below;
    size_t depth;
  };
  std::shared_ptr<const Entry> top_;
};
