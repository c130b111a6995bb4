// The clip that lets drawing reach the whole page.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/graphics/clip.h"

constexpr RWClassID GClipToPageId = 503;

class GClipToPage : public GClip {
 public:
  TRV_DECLARE_CLASS(GClipToPage);
  // Inside the page, winding rule.
  explicit GClipToPage(int32_t key = keys::bundle::kClip) : GClip(kClipInside, kClipFillWinding, key) {}
  GClipToPage(const GClipToPage& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The page has no bounds of its own: false, and the rectangle is left alone.
  bool GetBounds(GRect& bounds) const override;
};

class MPersistentObject;

// A drawing's clip to the page made the rectangle `area` of the page's own units, for a page
// printed smaller or elsewhere on the sheet, where the whole page's clip would reach past the
// page: true when the drawing's clip changed.  A drawing with a clip of its own keeps it; with
// `cutOwnClip`, an inside clip of rectangles or a path is cut to the area (an outside clip, or a
// path with curves the cut does not flatten, is kept as it is).
bool ClipToPageArea(MPersistentObject& attributes, const GRect& area, bool cutOwnClip = false);
