// The base of the four clip attributes: a fill rule and which side of the clip area drawing
// stays on.  Every clip has the same attribute type, so any clip replaces any other in a state.
#pragma once

#include "engine/core/attribute.h"
#include "engine/graphics/rect.h"

constexpr RWClassID GClipId = 756;

// Fill rules of a clip.
constexpr int32_t kClipFillEvenOdd = 0;
constexpr int32_t kClipFillWinding = 1;
constexpr int32_t kClipFillNotGiven = 2;
// Clip regions: where drawing stays.
constexpr int32_t kClipInside = 0;
constexpr int32_t kClipOutside = 1;
constexpr int32_t kClipRegionNotGiven = 2;

class GClip : public GGraphicAttribute {
 public:
  TRV_DECLARE_ABSTRACT(GClip);
  GClip() = default;
  GClip(int32_t region, int32_t rule, int32_t key) : GGraphicAttribute(key), fillRule_(rule), clipRegion_(region) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Same class, keys, fill rules and clip regions; each clip class adds its own fields.
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWClassID GetAttributeType() const override { return GClipId; }

  // Fills the bounding rectangle of the clip area and answers true, or answers false when the
  // clip has no bounds.
  virtual bool GetBounds(GRect& bounds) const = 0;

  int32_t GetClipRegion() const { return clipRegion_; }
  int32_t GetFillRule() const { return fillRule_; }
  void SetClipRegion(int32_t region) { clipRegion_ = region; }
  void SetFillRule(int32_t rule) { fillRule_ = rule; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t fillRule_ = kClipFillNotGiven;
  int32_t clipRegion_ = kClipRegionNotGiven;
};
