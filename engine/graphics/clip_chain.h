// A list of clips that share their tails: each clip set within the ones before it adds one link
// and keeps the rest as they are, so a list grows, is kept and is taken back in constant time
// and memory however long it gets, and two lists with the same link are the same list.
#pragma once

#include "engine/core/counted.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/rect_operations.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// The clips newest first; a link is never changed once made, so lists share links.
class GClipChain {
 public:
  GClipChain() = default;

  bool IsEmpty() const { return !head_; }
  size_t GetLength() const { return head_ ? head_->length : 0; }
  // The list with `clip` put in front; this list is left as it was.
  GClipChain With(const GCountedHandle& clip) const {
    GClipChain longer;
    longer.head_ = std::make_shared<Link>(clip, head_);
    return longer;
  }
  // The clip put in last; null for an empty list.
  const GCountedHandle* Newest() const { return head_ ? &head_->clip : nullptr; }
  // The list as it was before its newest clip was put in.
  GClipChain Parent() const {
    GClipChain shorter;
    if (head_) shorter.head_ = head_->parent;
    return shorter;
  }
  // The same links: the same clips, without looking at them.
  bool IsSameAs(const GClipChain& other) const { return head_ == other.head_; }
  // What names the newest link while the list is held (null for an empty list): a store keeps
  // each link once by it.
  const void* LinkIdentity() const { return head_.get(); }
  // The clips oldest first.
  std::vector<GCountedHandle> OldestFirst() const {
    std::vector<GCountedHandle> clips(GetLength());
    size_t i = clips.size();
    for (const Link* link = head_.get(); link; link = link->parent.get()) clips[--i] = link->clip;
    return clips;
  }
  // What every inside clip of the list lets through lies within `bounds`; false when none of
  // them has bounds.  Worked out link by link as the list grows, never again.
  bool GetBounds(GRect& bounds) const {
    if (!head_ || !head_->bounded) return false;
    bounds = head_->bounds;
    return true;
  }

 private:
  struct Link {
    Link(GCountedHandle held, std::shared_ptr<const Link> before)
        : clip(std::move(held)), parent(std::move(before)), length(parent ? parent->length + 1 : 1) {
      bounded = parent && parent->bounded;
      if (bounded) bounds = parent->bounds;
      const auto* own = DynCast<GClip>(clip.Get());
      GRect b;
      if (own && own->GetClipRegion() != kClipOutside && own->GetBounds(b)) NarrowBounds(bounds, bounded, b);
    }
    // A long list is let go one link at a time: a recursive release of 100,000 links would run
    // off the stack.
    ~Link() {
      std::shared_ptr<const Link> next = std::move(parent);
      while (next && next.use_count() == 1) next = std::move(const_cast<Link&>(*next).parent);
    }
    GCountedHandle clip;
    std::shared_ptr<const Link> parent;
    size_t length;
    bool bounded = false;
    GRect bounds{};
  };
  std::shared_ptr<const Link> head_;
};

// Where the file being saved or restored on this thread keeps the links of the lists its
// drawings' clips share: a page held before it prints stores each link once, however many
// drawings lie under it, and reads the lists back sharing their links again, so a printer that
// keeps what it was sent still sends only what is new.  No keeper outside a page file's save or
// restore: a clip then holds its whole list.
class GClipLinkKeeper {
 public:
  // The keeper of the save or restore running on this thread, or null.
  static GClipLinkKeeper* Current();
  // Makes a keeper current for the scope's life (null: none).
  class Scope {
   public:
    explicit Scope(GClipLinkKeeper* keeper);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    GClipLinkKeeper* outer_;
  };

  // Stores the links of `chain` not stored before and gives the number of its newest (0 for an
  // empty list); false when the file cannot take them.
  [[nodiscard]] virtual bool Keep(const GClipChain& chain, uint32_t& number) = 0;
  // The list whose newest link is `number`, `length` links long, sharing the links read before;
  // false for a link that is missing, damaged or of another length.
  [[nodiscard]] virtual bool Find(uint32_t number, uint32_t length, GClipChain& chain) = 0;

 protected:
  GClipLinkKeeper() = default;
  ~GClipLinkKeeper() = default;
};
