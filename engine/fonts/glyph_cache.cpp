// The glyph cache: puts, taking nodes over, equality and persistence.
#include "engine/fonts/glyph_cache.h"

#include "engine/fonts/restore_owned.h"
#include "os/kit/rwfile.h"
#include "os/kit/rwvstream.h"

#include <algorithm>
#include <new>

TRV_DEFINE_CLASS(GGlyphCache, MPersistentObject);

namespace {

// The marks of absent pages and empty slots, 32-bit zeros, are written as runs: most of a
// cache is absent, and a kit file takes a run whole rather than a value at a time.
void WriteZeroMarks(RWvostream& stream, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) stream << int32_t(0);
}

void WriteZeroMarks(RWFile& file, uint32_t count) {
  static const char kZeros[1024] = {};
  for (uint32_t left = count; left > 0;) {
    // Counted in marks, not bytes: the buffer holds 1024 / 4 = 256 of them, so a run of 600 goes
    // out as 256, 256 and 88.
    const uint32_t piece = std::min<uint32_t>(left, sizeof kZeros / 4u);
    if (!file.Write(kZeros, 4u * piece)) return;
    left -= piece;
  }
}

}  // namespace

// A deep copy: each node is duplicated through copy(), so the two caches share none. A page that
// cannot be allocated is left out and the others are still copied.
GGlyphCache::GGlyphCache(const GGlyphCache& other) : MPersistentObject(other), count_(other.count_) {
  for (uint32_t p = 0; p < kPageCount; ++p) {
    if (!other.pages_[p]) continue;
    Page* page = PageFor(p);
    if (!page) continue;
    for (uint32_t s = 0; s < kSlotsPerPage; ++s) {
      if (const GGlyphCacheNode* node = (*other.pages_[p])[s].get()) {
        (*page)[s].reset(static_cast<GGlyphCacheNode*>(node->copy()));
      }
    }
  }
}

GGlyphCache::~GGlyphCache() = default;

// Makes the page on first use, with all its slots empty. The result is null when memory runs out,
// so each caller has to check it; the index must be below kPageCount.
GGlyphCache::Page* GGlyphCache::PageFor(uint32_t page) {
  if (!pages_[page]) pages_[page].reset(new (std::nothrow) Page());
  return pages_[page].get();
}

// Takes the node over: the caller must not use or delete it afterwards. count_ rises on every
// call, also when the node is merged or dropped, so it counts puts rather than filled slots.
void GGlyphCache::Put(uint16_t glyph, GGlyphCacheNode* node) {
  ++count_;
  Page* page = PageFor(glyph / kSlotsPerPage);
  if (!page) {
    delete node;
    return;
  }
  std::unique_ptr<GGlyphCacheNode>& slot = (*page)[glyph % kSlotsPerPage];
  if (slot) {
    // The node already in the slot stays, so pointers handed out by Get remain those of the slot.
    slot->Merge(node);
    return;
  }
  slot.reset(node);
}

// The cache keeps ownership of the result. An absent page gives null and, unlike in Put, is not
// created.
GGlyphCacheNode* GGlyphCache::Get(uint16_t glyph) const {
  const std::unique_ptr<Page>& page = pages_[glyph / kSlotsPerPage];
  return page ? (*page)[glyph % kSlotsPerPage].get() : nullptr;
}

void GGlyphCache::TakeFrom(GGlyphCache& other) {
  for (uint32_t p = 0; p < kPageCount; ++p) {
    if (!other.pages_[p]) continue;
    Page* page = PageFor(p);
    if (!page) continue;
    for (uint32_t s = 0; s < kSlotsPerPage; ++s) {
      std::unique_ptr<GGlyphCacheNode>& from = (*other.pages_[p])[s];
      // Only empty slots are filled: where both caches hold a glyph, this one's node wins and the
      // other's stays where it was. Neither count_ changes.
      if (from && !(*page)[s]) (*page)[s] = std::move(from);
    }
  }
}

bool GGlyphCache::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class check must come before the cast below.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GGlyphCache& cache = *static_cast<const GGlyphCache*>(other);
  for (uint32_t p = 0; p < kPageCount; ++p) {
    const Page* a = pages_[p].get();
    const Page* b = cache.pages_[p].get();
    // Each cache owns its pages, so the pointers match only when both are null.
    if (a == b) continue;
    if (!a || !b) return false;
    for (uint32_t s = 0; s < kSlotsPerPage; ++s) {
      const GGlyphCacheNode* x = (*a)[s].get();
      const GGlyphCacheNode* y = (*b)[s].get();
      if (x == y) continue;
      if (!x || !y || !x->IsEqualTo(y)) return false;
    }
  }
  return true;
}

RWspace GGlyphCache::binaryStoreSize() const {
  // The 12 bytes are the version (4), the page and slot numbers (2 each) and the count (4). Every
  // page then has a 4-byte mark, but only present pages add slot marks. This must stay in step
  // with SaveFields.
  RWspace size = MPersistentObject::binaryStoreSize() + 12 + 4 * kPageCount;
  for (const std::unique_ptr<Page>& page : pages_) {
    if (!page) continue;
    size += 4 * kSlotsPerPage;
    for (const std::unique_ptr<GGlyphCacheNode>& node : *page) {
      if (node) size += rwStoreSize(node.get());
    }
  }
  return size;
}

// Absent marks are only counted until something present follows; the run is then written first,
// which keeps the marks in order. Two absent pages before a present one give 0, 0, 1. The counter
// carries over from slots to pages, so the empty slots ending one page and the absent pages after
// it form a single run.
template <class Stream>
void GGlyphCache::SaveFields(Stream& stream) const {
  stream << kVersion << static_cast<uint16_t>(kPageCount) << static_cast<uint16_t>(kSlotsPerPage) << count_;
  uint32_t zeros = 0;
  for (const std::unique_ptr<Page>& page : pages_) {
    if (!page) {
      ++zeros;
      continue;
    }
    WriteZeroMarks(stream, zeros);
    zeros = 0;
    stream << int32_t(1);
    for (const std::unique_ptr<GGlyphCacheNode>& node : *page) {
      if (!node) {
        ++zeros;
        continue;
      }
      WriteZeroMarks(stream, zeros);
      zeros = 0;
      stream << int32_t(1);
      rwSaveObject(stream, node.get());
    }
  }
  // Writes the run still pending at the end; without it the reader would miss the last marks.
  WriteZeroMarks(stream, zeros);
}

template <class Stream>
void GGlyphCache::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  uint16_t pages = 0;
  uint16_t slots = 0;
  uint32_t count = 0;
  stream >> pages >> slots >> count;
  if (rwFailed(stream)) return;
  // A layout larger than the tables is refused before anything is read into them.
  if (pages > kPageCount || slots > kSlotsPerPage) {
    rwMarkFailed(stream);
    return;
  }
  // The old pages go only once the header is accepted, so a refused one leaves the cache as it
  // was. A failure further on keeps the nodes read so far.
  for (std::unique_ptr<Page>& page : pages_) page.reset();
  count_ = count;
  for (uint32_t p = 0; p < pages && !rwFailed(stream); ++p) {
    int32_t present = 0;
    stream >> present;
    // After a failed read, continue leads to the loop condition, which ends the loop.
    if (present != 1 || rwFailed(stream)) continue;
    Page* page = PageFor(p);
    if (!page) {
      // The page's slots still stand unread in the stream, so reading on would take them for page
      // marks.
      rwMarkFailed(stream);
      return;
    }
    for (uint32_t s = 0; s < slots && !rwFailed(stream); ++s) {
      int32_t nodePresent = 0;
      stream >> nodePresent;
      if (nodePresent != 1 || rwFailed(stream)) continue;
      (*page)[s].reset(RestoreOwnedObject<GGlyphCacheNode>(stream));
    }
  }
}

// The base part goes first, the order in which restoreGuts reads it back.
void GGlyphCache::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GGlyphCache::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GGlyphCache::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GGlyphCache::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
