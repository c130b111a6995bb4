// The clip that only a path can describe.
#pragma once

#include "engine/graphics/clip.h"
#include "engine/graphics/clip_chain.h"

#include <vector>

constexpr RWClassID GClipToPathId = 502;
constexpr RWClassID GClipWithinId = 505;
constexpr RWClassID GClipChainLinkId = 506;

class GPathGraphic;

class GClipToPath : public GClip {
 public:
  TRV_DECLARE_CLASS(GClipToPath);
  GClipToPath() = default;
  // Holds the path (counted; may be null).
  GClipToPath(GPathGraphic* path, int32_t region, int32_t rule, int32_t key = 0);
  // Holds a copy of the other's path.
  GClipToPath(const GClipToPath& other);
  GClipToPath& operator=(const GClipToPath&) = delete;
  ~GClipToPath() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Both paths equal, or both absent.
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The path's bounds; false without a path.
  bool GetBounds(GRect& bounds) const override;

  // The path itself (no reference is added); null when there is none.
  GPathGraphic* GetPath() const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GCountedHandle path_;
};

// A clip to a path within other clips: the drawing keeps to every one of them.  The outer
// clips (rectangles or paths, each with its own region and rule) are applied first, oldest
// first, and the path last; a printer that intersects clips itself takes them as they stand,
// so no clip is ever cut to another.  A handler that knows no nesting sees the path alone.
// The outer clips are a few of the drawing's own (GDI's rectangles) followed by a list of clips
// shared with other nested clips (those set one within another): a printer that keeps what it
// was sent knows that list by its links and sends only what it lacks.
class GClipWithin : public GClipToPath {
 public:
  // Outer clips a stored one may hold; a longer list is not restored.
  static constexpr uint32_t kMaxOuterClips = 0x00FFFFFF;

  TRV_DECLARE_CLASS(GClipWithin);
  GClipWithin() = default;
  // Holds the path and the outer clips (counted, none null).
  GClipWithin(GPathGraphic* path, int32_t region, int32_t rule, std::vector<GCountedHandle> outer, int32_t key = 0);
  // Holds the path, the drawing's own outer clips and, after them, the shared list.
  GClipWithin(GPathGraphic* path, int32_t region, int32_t rule, std::vector<GCountedHandle> own, GClipChain shared,
              int32_t key = 0);
  // Holds copies of the other's path and outer clips.
  GClipWithin(const GClipWithin& other);
  GClipWithin& operator=(const GClipWithin&) = delete;
  ~GClipWithin() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The paths and every outer clip equal, in order.
  bool IsEqualTo(const MPersistentObject* other) const override;
  // The bounds of the path and of the inside clips it lies within, intersected; false when
  // none of them has bounds.
  bool GetBounds(GRect& bounds) const override;

  // The outer clips, oldest first (no reference is added): the drawing's own, then the shared
  // list's.  One of the list's is found by a walk of the list.
  size_t GetOuterCount() const { return outer_.size() + shared_.GetLength(); }
  GClip* GetOuter(size_t index) const;
  // The drawing's own outer clips alone, and the shared list.
  size_t GetOwnOuterCount() const { return outer_.size(); }
  GClip* GetOwnOuter(size_t index) const;
  const GClipChain& GetSharedOuter() const { return shared_; }
  // A new clip like this one with `first` (held) as its first outer clip, in place of the one
  // there when `replace` (and there is one of the drawing's own), else in front of them; it
  // shares the path and the other outer clips.
  GClipWithin* WithFirstOuter(GClip* first, bool replace) const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  std::vector<GCountedHandle> outer_;
  GClipChain shared_;
};

// One link of a shared list of outer clips as a page file keeps it (GClipLinkKeeper): its
// clip, the number of the link before it (0 for none) and the length of the list it ends.
class GClipChainLink : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GClipChainLink);
  GClipChainLink() = default;
  // Holds the clip (counted, not null).
  GClipChainLink(GCountedHandle clip, uint32_t parent, uint32_t length);
  GClipChainLink(const GClipChainLink& other) = default;
  GClipChainLink& operator=(const GClipChainLink&) = delete;
  ~GClipChainLink() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  const GCountedHandle& GetClip() const { return clip_; }
  uint32_t GetParent() const { return parent_; }
  uint32_t GetLength() const { return length_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GCountedHandle clip_;
  uint32_t parent_ = 0;
  uint32_t length_ = 0;
};
