// Engine clip regions: rectangle enumeration with limits, directions and batches, and the
// region's outline as a path.
#include <algorithm>
#include <cstddef>
#include <new>

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_objects_internal.h"

namespace engobj {

namespace {

LiveSet& LiveClips() {
  static LiveSet live;
  return live;
}

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

constexpr RECTL kEverywhere = {-0x8000000, -0x8000000, 0x7FFFFFF, 0x7FFFFFF};

}  // namespace

// What enumeration and outlines cover: a trivial region is the bounds it was given, when any.
std::vector<RECTL> RegionOf(CLIPOBJ* pco) {
  if (pco->iDComplexity == DC_TRIVIAL && !IsEmpty(pco->rclBounds)) return {pco->rclBounds};
  return ClipRectangles(pco, kEverywhere);
}

ClipObject* AsClip(CLIPOBJ* pco) { return LiveClips().Has(pco) ? static_cast<ClipObject*>(pco) : nullptr; }

std::vector<RECTL> ClipRectangles(CLIPOBJ* pco, const RECTL& within) {
  std::vector<RECTL> out;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    if (!IsEmpty(within)) out.push_back(within);
    return out;
  }
  RECTL bounds = Intersect(pco->rclBounds, within);
  if (IsEmpty(bounds)) return out;
  ClipObject* clip = AsClip(pco);
  // A complex region we did not build (a driver's copy of the public record) has only its
  // bounds to go by.
  if (pco->iDComplexity != DC_COMPLEX || clip == nullptr) {
    out.push_back(bounds);
    return out;
  }
  out.reserve(clip->region.size());
  for (const RECTL& r : clip->region) {
    RECTL cut = Intersect(r, bounds);
    if (!IsEmpty(cut)) out.push_back(cut);
  }
  return out;
}

}  // namespace engobj

using engobj::AsClip;
using engobj::ClipObject;

CLIPOBJ* EngCreateClip() {
  auto* clip = new (std::nothrow) ClipObject();
  if (clip == nullptr) return nullptr;
  clip->iUniq = 0;
  clip->rclBounds = {0, 0, 0, 0};
  clip->iDComplexity = DC_TRIVIAL;
  clip->iFComplexity = FC_RECT;
  clip->iMode = TC_RECTANGLES;
  clip->fjOptions = 0;
  engobj::LiveClips().Add(static_cast<CLIPOBJ*>(clip));
  return clip;
}

void EngDeleteClip(CLIPOBJ* pco) {
  ClipObject* clip = AsClip(pco);
  if (clip == nullptr) return;
  engobj::LiveClips().Remove(pco);
  delete clip;
}

BOOL EngHostSetClipRegion(CLIPOBJ* pco, const RECTL* prcl, ULONG c) {
  ClipObject* clip = AsClip(pco);
  if (clip == nullptr || (prcl == nullptr && c != 0)) return FALSE;
  std::vector<RECTL> region;
  try {
    for (ULONG i = 0; i < c; ++i) {
      if (!engobj::IsEmpty(prcl[i])) region.push_back(prcl[i]);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  RECTL bounds = {0, 0, 0, 0};
  if (!region.empty()) {
    bounds = region[0];
    for (const RECTL& r : region) {
      bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                std::max(bounds.bottom, r.bottom)};
    }
  }
  clip->rclBounds = bounds;
  clip->iDComplexity = region.size() > 1 ? DC_COMPLEX : DC_RECT;
  clip->iFComplexity = region.size() > 1 ? (region.size() <= 4 ? FC_RECT4 : FC_COMPLEX) : FC_RECT;
  clip->iMode = TC_RECTANGLES;
  clip->region = std::move(region);
  clip->enumRects.clear();
  clip->enumNext = 0;
  return TRUE;
}

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL /*bAll*/, ULONG iType, ULONG iDirection, ULONG cLimit) {
  ClipObject* clip = AsClip(pco);
  if (clip == nullptr || iType != CT_RECTANGLES) return 0;
  try {
    clip->enumRects = engobj::RegionOf(pco);
  } catch (const std::bad_alloc&) {
    clip->enumRects.clear();
  }
  clip->enumNext = 0;
  std::vector<RECTL>& rects = clip->enumRects;
  // The region is held top to bottom, left to right; the other directions reorder it.
  bool leftward = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
  bool upward = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
  if (leftward || upward) {
    std::stable_sort(rects.begin(), rects.end(), [&](const RECTL& a, const RECTL& b) {
      if (a.top != b.top) return upward ? a.top > b.top : a.top < b.top;
      return leftward ? a.left > b.left : a.left < b.left;
    });
  }
  if (cLimit != 0 && rects.size() > cLimit) return CLIPOBJ_TOO_MANY;
  return static_cast<ULONG>(rects.size());
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (pul == nullptr || cj < sizeof(ULONG)) return FALSE;
  auto* out = reinterpret_cast<ENUMRECTS*>(pul);
  out->c = 0;
  ClipObject* clip = AsClip(pco);
  if (clip == nullptr) return FALSE;
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  size_t left = clip->enumRects.size() - clip->enumNext;
  size_t n = std::min(room, left);
  std::copy_n(clip->enumRects.begin() + clip->enumNext, n, out->arcl);
  out->c = static_cast<ULONG>(n);
  clip->enumNext += n;
  // A buffer too small for one rectangle must not promise more forever.
  if (n == 0) return FALSE;
  return clip->enumNext < clip->enumRects.size() ? TRUE : FALSE;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (pco == nullptr) return nullptr;
  PATHOBJ* ppo = EngCreatePath();
  engobj::PathObject* path = engobj::AsPath(ppo);
  if (path == nullptr) return nullptr;
  try {
    // Rectangles of a region never overlap, so one closed figure each outlines the region
    // under either fill rule.
    for (const RECTL& r : engobj::RegionOf(pco)) {
      engobj::AppendRectangle(*path, r);
    }
  } catch (const std::bad_alloc&) {
    EngDeletePath(ppo);
    return nullptr;
  }
  return ppo;
}
