// The PostScript path escapes' clip.  The path the escapes bracket is made of GDI's drawing
// calls in the coordinates GDI draws the band with; the device sends it as the clip of what it
// draws itself, and on a banded page the band manager keeps what GDI draws into the band to it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "engine/graphics/clip_path.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/path_cut.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/rect_operations.h"
#include "winnt/band_manager_nt.h"
#include "winnt/band_path_region.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_clip.h"
#include "winnt/gdi_path.h"

namespace {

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
  return CutRectanglesToArea(rectangles, page);
}

// The parts of `areas` inside `region`, whose rectangles lie in rows top down that do not
// overlap (as a band path region gives them).  A part lies within its own rectangle of `areas`,
// so it keeps that rectangle's coordinate type.
template <class Rect>
std::vector<Rect> IntersectRectangles(const std::vector<Rect>& areas, const std::vector<RECTL>& region) {
  using Coordinate = decltype(Rect::left);
  std::vector<Rect> both;
  for (const Rect& a : areas) {
    auto first = std::partition_point(region.begin(), region.end(), [&a](const RECTL& r) { return r.bottom <= a.top; });
    for (auto r = first; r != region.end() && r->top < a.bottom; ++r) {
      const LONG left = std::max<LONG>(a.left, r->left), top = std::max<LONG>(a.top, r->top);
      const LONG right = std::min<LONG>(a.right, r->right), bottom = std::min<LONG>(a.bottom, r->bottom);
      if (left < right && top < bottom) {
        both.push_back(Rect{Coordinate(left), Coordinate(top), Coordinate(right), Coordinate(bottom)});
      }
    }
  }
  return both;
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
// past the page's edge would paint over the next page of the sheet and into the margins.
// PostScript intersects clips itself, so the clip goes as GDI's rectangles (cut to the
// printable area, which on a sheet of several pages is the page's cell), then the escapes'
// clips the path was set under, then the path, each clipping within the one before.  Nothing
// is cut to anything: the work is the size of the clips, however many points or rectangles,
// and an exclusive path leaves out its inside within the rest, on any page matrix.
GClip* GDeviceNT::EscapeClipWithin(GClip& escapeClip, CLIPOBJ* pco) {
  auto* pathClip = DynCast<GClipToPath>(&escapeClip);
  if (!pathClip || !pathClip->GetPath()) return nullptr;
  // Without a medium (a device not yet given a job) nothing but GDI's clip bounds the page.
  const SIZEL size = PagePrintableSize();
  const GRect page = size.cx > 0 && size.cy > 0 ? OrderedDeviceRect(RECTL{0, 0, size.cx, size.cy})
                                                : GRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  try {
    const std::vector<GRect> areas = GdiAreas(pco, clipShift_, page);
    if (areas.empty()) {
      // Nothing is left to draw into: an empty rectangle lets nothing through.
      return new (std::nothrow) GClipToRectangle(GRect{page.left, page.top, page.left, page.top}, kClipInside,
                                                 kClipFillEvenOdd, escapeClip.GetKey());
    }
    // On the page as GDI draws it the escapes' clips go as the list that holds them, shared and
    // never changed: the printer knows the clips it already holds by the list's links, and each
    // drawing costs only its own rectangles, however long the list.  A later band's text moves
    // them, each a copy of its own.
    const bool moved = clipShift_.x != 0 || clipShift_.y != 0;
    std::vector<GCountedHandle> outer;
    outer.reserve(moved ? 1 + outerEscapeClips_.GetLength() : 1);
    GClip* gdi = new (std::nothrow) GClipToRectangle(areas, kClipInside, kClipFillEvenOdd, escapeClip.GetKey());
    if (!gdi) return nullptr;
    outer.emplace_back(gdi);
    if (!moved) {
      return new (std::nothrow) GClipWithin(pathClip->GetPath(), escapeClip.GetClipRegion(), escapeClip.GetFillRule(),
                                            std::move(outer), outerEscapeClips_, escapeClip.GetKey());
    }
    for (const GCountedHandle& held : outerEscapeClips_.OldestFirst()) {
      auto* before = DynCast<GClip>(held.Get());
      if (!before) continue;
      GClip* copy = CopyEscapeClip(*before);
      if (!copy) return nullptr;
      outer.emplace_back(copy);
    }
    std::unique_ptr<GClip> own(CopyEscapeClip(escapeClip));
    auto* ownPath = DynCast<GClipToPath>(own.get());
    if (!ownPath || !ownPath->GetPath()) return nullptr;
    // The clip takes its own reference to the copy's path; the copy goes when this returns.
    return new (std::nothrow) GClipWithin(ownPath->GetPath(), escapeClip.GetClipRegion(), escapeClip.GetFillRule(),
                                          std::move(outer), escapeClip.GetKey());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

// The band pixels a clip path lets through, in GDI's coordinates of the band scaled where they
// lie on the page, as the band's drawings are.  False when its path has a member the walk does
// not know.
bool BandRegionOf(const GClipToPath& clip, GBandManagerNT& bands, const std::function<bool()>& stop,
                  BandRegion* region) {
  std::vector<PathFigure> figures;
  if (clip.GetPath() && !FlattenPath(*clip.GetPath(), &figures)) return false;
  POINTL origin, top;
  bands.GetScaledShift(&origin, &top);
  // A walk told to stop leaves the region empty: nothing more is drawn.
  BandPathRows(figures, bands.GetScaleX().ToFloat(), bands.GetScaleY().ToFloat(),
               clip.GetFillRule() == kClipFillWinding, clip.GetClipRegion() == kClipOutside, bands.GetBandRect(),
               origin, top, stop, region);
  return true;
}

}  // namespace

void GDeviceNT::UpdateBandEscapeClip(int kind) {
  if (!IsBanding(0)) return;
  GBandManagerNT& bands = GetBandManager();
  // A job being stopped (SIGTERM, a cancel) ends a long walk of a clip's rows.
  const std::function<bool()> stop = [this] { return IsAborted() != 0; };
  auto apply = [&bands](const BandClipRegion& held) {
    if (held.region) {
      bands.SetFurtherClip(held.region);
    } else {
      bands.ClearFurtherClip();
    }
  };
  try {
    // A save keeps the region in force for its restore; a clip within the one before it cuts
    // that one's region: neither walks the clips set before again, so a page of many nested or
    // chained clips costs each clip's own rows once.
    if (kind == 0) {
      bandClipSaved_.push_back(bandClip_);
      return;
    }
    if (kind == 1 && !bandClipSaved_.empty()) {
      BandClipRegion saved = std::move(bandClipSaved_.back());
      bandClipSaved_.pop_back();
      if (saved.clip.Get() == GetClipAttribute()) {
        bandClip_ = std::move(saved);
        apply(bandClip_);
        return;
      }
    }
    auto* clip = DynCast<GClipToPath>(GetClipAttribute());
    if ((kind == 2 || kind == 3) && clip && outerEscapeClips_.Newest() &&
        bandClip_.clip.Get() == outerEscapeClips_.Newest()->Get()) {
      BandRegion region;
      if (BandRegionOf(*clip, bands, stop, &region)) {
        if (bandClip_.region) region = IntersectBandRegions(region, *bandClip_.region);
        bandClip_ = BandClipRegion{GCountedHandle(clip), std::make_shared<const BandRegion>(std::move(region))};
      } else {
        bandClip_ = BandClipRegion{GCountedHandle(clip), nullptr};
      }
      apply(bandClip_);
      return;
    }
    // The region made anew: at a band's start, or where the clips kept do not match.
    if (kind < 0) bandClipSaved_.clear();
    BandRegion further;
    // Without a clip path (none set, or the page's) the band keeps to GDI's clip alone.
    if (!clip || !BandRegionOf(*clip, bands, stop, &further)) {
      bandClip_ = BandClipRegion{GCountedHandle(GetClipAttribute()), nullptr};
      apply(bandClip_);
      return;
    }
    // Within the escapes' clips the latest was set under.
    for (const GCountedHandle& outer : outerEscapeClips_.OldestFirst()) {
      if (IsAborted()) {
        // The job is being stopped: nothing more is drawn, and nothing is drawn past the clip.
        further = BandRegion();
        break;
      }
      const auto* outerClip = DynCast<GClipToPath>(outer.Get());
      BandRegion region;
      if (!outerClip || !BandRegionOf(*outerClip, bands, stop, &region)) continue;
      further = IntersectBandRegions(further, region);
    }
    bandClip_ = BandClipRegion{GCountedHandle(clip), std::make_shared<const BandRegion>(std::move(further))};
    apply(bandClip_);
  } catch (const std::bad_alloc&) {
    // Without room for the rectangles nothing is drawn rather than drawn past the clip.
    bandClip_ = BandClipRegion{};
    bandClipSaved_.clear();
    bands.SetFurtherClip(nullptr);
  }
}

int GDeviceNT::ClipToPathEscape(uint16_t kind) {
  // A page end forgets the saved states and the clip: the lists go with them.
  const size_t saved = GetSavedStateCount();
  savedOuterEscapeClips_.KeepDepth(saved);
  if (!GetClipAttribute()) outerEscapeClips_ = EscapeClipChain();
  const GCountedHandle previous(GetClipAttribute());
  const int answer = SetClipPath(1, kind);
  if (answer != 1) return answer;
  switch (kind) {
    case 0:
      // The save keeps the list as it stands: its links are shared, never copied.
      savedOuterEscapeClips_.Push(outerEscapeClips_);
      break;
    case 1:
      if (saved > 0 && savedOuterEscapeClips_.GetDepth() > 0) outerEscapeClips_ = savedOuterEscapeClips_.Pop();
      break;
    default: {
      // A clip to a path clips within the path clip before it; a clip to the page starts over.
      const auto* before = DynCast<GClipToPath>(previous.Get());
      if (before && before->GetPath() && IsA<GClipToPath>(GetClipAttribute())) {
        outerEscapeClips_ = outerEscapeClips_.With(previous);
      } else {
        outerEscapeClips_ = EscapeClipChain();
      }
      break;
    }
  }
  return answer;
}

void GDeviceNT::KeepOuterEscapeClips() {
  keptOuterEscapeClips_ = outerEscapeClips_;
  keptSavedOuterEscapeClips_ = savedOuterEscapeClips_;
}

void GDeviceNT::RestoreOuterEscapeClips() {
  outerEscapeClips_ = keptOuterEscapeClips_;
  savedOuterEscapeClips_ = keptSavedOuterEscapeClips_;
}

void GDeviceNT::ForgetPageEscapeClips() {
  ForgetPathEscapeState();
  outerEscapeClips_ = EscapeClipChain();
  savedOuterEscapeClips_ = EscapeClipSaves();
  keptOuterEscapeClips_ = EscapeClipChain();
  keptSavedOuterEscapeClips_ = EscapeClipSaves();
  bandClip_ = BandClipRegion{};
  bandClipSaved_.clear();
  if (IsBanding(0)) GetBandManager().ClearFurtherClip();
}
