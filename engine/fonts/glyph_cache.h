// Cached glyph nodes of one font by 16-bit glyph index, in a two-level table: 256 pages (the
// high byte) of 256 slots (the low byte), pages made when a glyph of theirs is put.
#pragma once

#include "engine/core/persistent.h"
#include "engine/fonts/glyph_node.h"

#include <array>
#include <memory>

constexpr RWClassID GGlyphCacheId = 869;

class GGlyphCache : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GGlyphCache);
  static constexpr int32_t kVersion = 1;
  static constexpr uint32_t kPageCount = 256;
  static constexpr uint32_t kSlotsPerPage = 256;

  GGlyphCache() = default;
  GGlyphCache(const GGlyphCache& other);
  GGlyphCache& operator=(const GGlyphCache&) = delete;
  ~GGlyphCache() override;

  // Takes the node; a glyph already held merges the newcomer into its node.  Counts every put.
  void Put(uint16_t glyph, GGlyphCacheNode* node);
  // The glyph's node (owned by the cache), or null.
  GGlyphCacheNode* Get(uint16_t glyph) const;
  // Puts since creation.  Named apart from the root's child count, which a leaf answers with 1.
  uint32_t GetNodeCount() const { return count_; }
  int HasPage(uint32_t page) const { return page < kPageCount && pages_[page] != nullptr; }
  // Moves the other cache's nodes into the slots still free here.
  virtual void TakeFrom(GGlyphCache& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  typedef std::array<std::unique_ptr<GGlyphCacheNode>, kSlotsPerPage> Page;
  // The page, made when missing; null when no memory is left.
  Page* PageFor(uint32_t page);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint32_t count_ = 0;
  std::array<std::unique_ptr<Page>, kPageCount> pages_;
};
