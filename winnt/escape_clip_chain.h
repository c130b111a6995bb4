// The PostScript escapes' clips in force and those each save kept, as lists that share their
// tails: a save keeps the list as it stands and a restore takes it back, each in constant time
// and memory, however deep the saves go and however long the list of clips.
#pragma once

#include "engine/core/counted.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// A list of clips, newest first; a link is never changed once made, so lists share links.
class EscapeClipChain {
 public:
  EscapeClipChain() = default;

  bool IsEmpty() const { return !head_; }
  size_t GetLength() const { return head_ ? head_->length : 0; }
  // The list with `clip` put in front; this list is left as it was.
  EscapeClipChain With(const GCountedHandle& clip) const {
    EscapeClipChain longer;
    longer.head_ = std::make_shared<Link>(clip, head_);
    return longer;
  }
  // The clip put in last; null for an empty list.
  const GCountedHandle* Newest() const { return head_ ? &head_->clip : nullptr; }
  // The clips oldest first.
  std::vector<GCountedHandle> OldestFirst() const {
    std::vector<GCountedHandle> clips(GetLength());
    size_t i = clips.size();
    for (const Link* link = head_.get(); link; link = link->parent.get()) clips[--i] = link->clip;
    return clips;
  }

 private:
  struct Link {
    Link(GCountedHandle held, std::shared_ptr<const Link> before)
        : clip(std::move(held)), parent(std::move(before)), length(parent ? parent->length + 1 : 1) {}
    // A long list is let go one link at a time: a recursive release of 100,000 links would run
    // off the stack.
    ~Link() {
      std::shared_ptr<const Link> next = std::move(parent);
      while (next && next.use_count() == 1) next = std::move(const_cast<Link&>(*next).parent);
    }
    GCountedHandle clip;
    std::shared_ptr<const Link> parent;
    size_t length;
  };
  std::shared_ptr<const Link> head_;
};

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
