// Clip to the page.
#include "engine/graphics/clip_page.h"

#include "engine/core/command.h"
#include "engine/core/peripheral.h"
#include "engine/core/persistent.h"
#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/path_cut.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/rect_operations.h"

#include <algorithm>
#include <vector>

TRV_DEFINE_CLASS(GClipToPage, GClip);

namespace {

// The rectangles cut to the area, those left empty dropped.  None left: one empty rectangle at
// the area's corner, which lets nothing through, where an empty list would be no clip at all.
std::vector<GRect> CutToArea(const std::vector<GRect>& rectangles, const GRect& area) {
  std::vector<GRect> inside = CutRectanglesToArea(rectangles, area);
  if (inside.empty()) inside.push_back(GRect{area.left, area.top, area.left, area.top});
  return inside;
}

bool Within(const GRect& r, const GRect& area) {
  return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// The drawing's own inside clip, of rectangles or a path, cut to the area.  The clip was made for the
// page, whose edge the clip to the page stands for; the page enlarged or moved puts rectangles
// that reach past that edge past the sheet's printable edge too, where the printer's own clip no
// longer stops them.  Cut in the page's own units, the clip is right for every later stage,
// band pictures included, whatever units they carry it in.  A clip already inside the area is
// left as it is, so that the page printed as it is sends the same clip.
bool CutOwnClip(MPersistentObject& attributes, const GRect& area) {
  if (MPersistentObject* found = attributes.FindByClassId(GClipWithinId)) {
    // A nested clip keeps within its first clip, GDI's rectangles: cut to the area, they keep
    // every later one to it.
    const auto* clip = static_cast<const GClipWithin*>(found);
    const auto* first = clip->GetOuterCount() > 0 ? DynCast<GClipToRectangle>(clip->GetOuter(0)) : nullptr;
    const bool replace = first && first->GetClipRegion() == kClipInside && !first->GetRectangles().empty();
    std::vector<GRect> rectangles = {area};
    if (replace) {
      rectangles = first->GetRectangles();
      bool within = true;
      for (const GRect& r : rectangles) within = within && Within(r, area);
      if (within) return false;
    }
    GClipWithin* cut = clip->WithFirstOuter(
        new GClipToRectangle(CutToArea(rectangles, area), kClipInside, kClipFillEvenOdd, clip->GetKey()), replace);
    DestroyIfUnreferenced(attributes.RemoveDescendantByClassId(GClipWithinId));
    attributes.AddChild(cut);
    return true;
  }
  if (MPersistentObject* found = attributes.FindByClassId(GClipToRectangleId)) {
    const auto* clip = static_cast<const GClipToRectangle*>(found);
    if (clip->GetClipRegion() != kClipInside) return false;
    const std::vector<GRect>& rectangles = clip->GetRectangles();
    if (rectangles.empty()) return false;
    bool within = true;
    for (const GRect& r : rectangles) within = within && Within(r, area);
    if (within) return false;
    auto* cut = new GClipToRectangle(CutToArea(rectangles, area), kClipInside, clip->GetFillRule(), clip->GetKey());
    DestroyIfUnreferenced(attributes.RemoveDescendantByClassId(GClipToRectangleId));
    attributes.AddChild(cut);
    return true;
  }
  if (MPersistentObject* found = attributes.FindByClassId(GClipToSingleRectangleId)) {
    const auto* clip = static_cast<const GClipToSingleRectangle*>(found);
    if (clip->GetClipRegion() != kClipInside || Within(clip->GetRectangle(), area)) return false;
    auto* cut = new GClipToSingleRectangle(CutToArea({clip->GetRectangle()}, area).front(), kClipInside,
                                           clip->GetFillRule(), clip->GetKey());
    DestroyIfUnreferenced(attributes.RemoveDescendantByClassId(GClipToSingleRectangleId));
    attributes.AddChild(cut);
    return true;
  }
  if (MPersistentObject* found = attributes.FindByClassId(GClipToPathId)) {
    // A path reaches past the edge as rectangles do; it is cut to the part inside the area,
    // which is what the printer's own clip left of it on a page printed as it is.
    const auto* clip = static_cast<const GClipToPath*>(found);
    GPathGraphic* path = clip->GetPath();
    if (clip->GetClipRegion() != kClipInside || !path) return false;
    GPathGraphic* inside = nullptr;
    GClip* cut = nullptr;
    switch (CutPathToArea(*path, area, &inside)) {
      case PathCut::kWithin:
      case PathCut::kUncuttable:
        return false;
      case PathCut::kCut:
        cut = new GClipToPath(inside, kClipInside, clip->GetFillRule(), clip->GetKey());
        break;
      case PathCut::kOutside:
        cut = new GClipToSingleRectangle(CutToArea({}, area).front(), kClipInside, clip->GetFillRule(), clip->GetKey());
        break;
    }
    DestroyIfUnreferenced(attributes.RemoveDescendantByClassId(GClipToPathId));
    attributes.AddChild(cut);
    return true;
  }
  return false;
}

}  // namespace

bool ClipToPageArea(MPersistentObject& attributes, const GRect& area, bool cutOwnClip) {
  MPersistentObject* clip = attributes.RemoveDescendantByClassId(GClipToPageId);
  if (!clip) return cutOwnClip && CutOwnClip(attributes, area);
  DestroyIfUnreferenced(clip);
  attributes.AddChild(new GClipToSingleRectangle(area, kClipInside, kClipFillWinding, keys::bundle::kClip));
  return true;
}

GStatus GClipToPage::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToPage(this);
}

bool GClipToPage::GetBounds(GRect&) const { return false; }

RWspace GClipToPage::binaryStoreSize() const { return GClip::binaryStoreSize() + 4; }

void GClipToPage::saveGuts(RWvostream& stream) const {
  GClip::saveGuts(stream);
  stream << int32_t(1);
}

void GClipToPage::saveGuts(RWFile& file) const {
  GClip::saveGuts(file);
  file << int32_t(1);
}

void GClipToPage::restoreGuts(RWvistream& stream) {
  GClip::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GClipToPage::restoreGuts(RWFile& file) {
  GClip::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
