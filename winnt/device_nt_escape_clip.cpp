// The PostScript path escapes' clip on banded pages.  The path the escapes bracket is made of
// GDI's drawing calls in the coordinates GDI draws the band with; the device sends it as the
// clip of what it draws itself, and the band manager keeps what GDI draws into the band to it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/path_cut.h"
#include "engine/graphics/path_graphic.h"
#include "winnt/band_manager_nt.h"
#include "winnt/band_path_region.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_clip.h"
#include "winnt/gdi_path.h"

namespace {

// Point steps a cut of the escapes' path to GDI's rectangles may take; a region of more
// rectangles than that allows is taken as its bounds.
constexpr size_t kCutBudget = size_t(1) << 22;

// GDI's clip region as rectangles in page pixels, each cut to the page's printable area; those
// left empty are dropped.
std::vector<GRect> GdiAreas(CLIPOBJ* pco, POINTL shift, const GRect& page) {
  std::vector<GRect> rectangles;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    rectangles.push_back(page);
  } else if (pco->iDComplexity == DC_RECT) {
    const RECTL& b = pco->rclBounds;
    rectangles.push_back(
        OrderedDeviceRect(RECTL{b.left + shift.x, b.top + shift.y, b.right + shift.x, b.bottom + shift.y}));
  } else {
    std::unique_ptr<GClip> all(MakeGdiRectangleClip(pco, 0, shift));
    if (const auto* list = DynCast<GClipToRectangle>(all.get())) rectangles = list->GetRectangles();
  }
  std::vector<GRect> areas;
  areas.reserve(rectangles.size());
  for (const GRect& r : rectangles) {
    const GRect cut{std::max(r.left, page.left), std::max(r.top, page.top), std::min(r.right, page.right),
                    std::min(r.bottom, page.bottom)};
    if (cut.left < cut.right && cut.top < cut.bottom) areas.push_back(cut);
  }
  return areas;
}

GRect BoundsOf(const std::vector<GRect>& areas) {
  GRect bounds = areas.front();
  for (const GRect& r : areas) {
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  return bounds;
}

}  // namespace

GClip* GDeviceNT::CopyEscapeClip(GClip& escapeClip) {
  auto* pathClip = DynCast<GClipToPath>(&escapeClip);
  if (pathClip && pathClip->GetPath() && (clipShift_.x != 0 || clipShift_.y != 0)) {
    // Text a later band sends is moved onto the page by the band's origin, and so is its clip.
    if (GPathGraphic* moved = MovedPath(*pathClip->GetPath(), clipShift_.x, clipShift_.y)) {
      GClip* clip = new (std::nothrow)
          GClipToPath(moved, escapeClip.GetClipRegion(), escapeClip.GetFillRule(), escapeClip.GetKey());
      if (!clip) delete moved;
      return clip;
    }
  }
  MPersistentObject* copy = escapeClip.DeepCopy();
  GClip* clip = DynCast<GClip>(copy);
  if (!clip) delete copy;
  return clip;
}

// The printer clips to the application's path within what GDI clipped the drawing to, as a
// banded page does: the path alone would let a drawing out of its own clip, and a path reaching
// past the page's edge would paint over the next page of the sheet and into the margins.  So
// the path goes out cut to GDI's rectangles and the printable area; an exclusive path goes as
// those rectangles with the path's pieces inside them, which the even-odd rule leaves out.
GClip* GDeviceNT::EscapeClipWithin(GClip& escapeClip, CLIPOBJ* pco) {
  auto* pathClip = DynCast<GClipToPath>(&escapeClip);
  if (!pathClip || !pathClip->GetPath()) return nullptr;
  const bool outside = escapeClip.GetClipRegion() == kClipOutside;
  // An exclusive path only turns inside out under the even-odd rule.
  if (outside && escapeClip.GetFillRule() != kClipFillEvenOdd) return CopyEscapeClip(escapeClip);
  // Without a medium (a device not yet given a job) nothing but GDI's clip bounds the page.
  const SIZEL size = PagePrintableSize();
  const GRect page = size.cx > 0 && size.cy > 0 ? OrderedDeviceRect(RECTL{0, 0, size.cx, size.cy})
                                                : GRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  std::vector<GRect> areas;
  try {
    areas = GdiAreas(pco, clipShift_, page);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  GPathGraphic* cut = nullptr;
  bool made = false;
  try {
    made = CutPathToAreas(*pathClip->GetPath(), clipShift_.x, clipShift_.y, areas, outside, kCutBudget, &cut);
    if (!made && !areas.empty()) {
      made = CutPathToAreas(*pathClip->GetPath(), clipShift_.x, clipShift_.y, {BoundsOf(areas)}, outside, kCutBudget,
                            &cut);
    }
  } catch (const std::bad_alloc&) {
    made = false;
  }
  if (!made) return CopyEscapeClip(escapeClip);
  if (!cut) {
    // Nothing is left to draw into: an empty rectangle lets nothing through.
    return new (std::nothrow) GClipToRectangle(GRect{page.left, page.top, page.left, page.top}, kClipInside,
                                               kClipFillEvenOdd, escapeClip.GetKey());
  }
  GClip* clip = new (std::nothrow)
      GClipToPath(cut, kClipInside, outside ? kClipFillEvenOdd : escapeClip.GetFillRule(), escapeClip.GetKey());
  if (!clip) delete cut;
  return clip;
}

void GDeviceNT::UpdateBandEscapeClip() {
  if (!IsBanding(0)) return;
  GBandManagerNT& bands = GetBandManager();
  // Without a clip path (none set, or the page's) the band keeps to GDI's clip alone.
  auto* clip = DynCast<GClipToPath>(GetClipAttribute());
  std::vector<PathFigure> figures;
  if (!clip || (clip->GetPath() && !FlattenPath(*clip->GetPath(), &figures))) {
    bands.ClearFurtherClip();
    return;
  }
  try {
    bands.SetFurtherClip(BandPathRegion(figures, bands.GetScaleX().ToFloat(), bands.GetScaleY().ToFloat(),
                                        clip->GetFillRule() == kClipFillWinding, clip->GetClipRegion() == kClipOutside,
                                        bands.GetBandRect()));
  } catch (const std::bad_alloc&) {
    // Without room for the rectangles nothing is drawn rather than drawn past the clip.
    bands.SetFurtherClip({});
  }
}
