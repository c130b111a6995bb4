// Raster graphics cut to the printable area and the clip's bounds.
#include "engine/graphics/raster_clip.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/media.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/lzw_bitmap.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/rect_operations.h"
#include "engine/graphics/transform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int16_t kLargestSide = 32767;

int16_t sideOf(int16_t printable, GReal scale) {
  if (scale == GReal(0)) scale = GReal(1);
  const GReal side = GReal(int32_t(printable)) / scale;
  if (side < GReal(0)) return kLargestSide;
  if (side > GReal(int32_t(kLargestSide))) return kLargestSide;
  return int16_t(side.ToLong());
}

// A distance on the sheet in the page's units (divided by the scale), truncated toward zero and
// kept to 0..32767.
int16_t edgeOf(int32_t dots, GReal scale) {
  if (scale == GReal(0)) scale = GReal(1);
  const GReal edge = GReal(dots) / scale;
  if (edge < GReal(0)) return 0;
  if (edge > GReal(int32_t(kLargestSide))) return kLargestSide;
  return int16_t(edge.ToLong());
}

// The medium's printable area in the units of a page drawn under the transform, with its scale
// or, for a graphic the device drew at the scaled page's size already, without it.
GRect AreaUnder(const GTransformAttribute* transform, bool withScale, const GMedia& medium) {
  const GRealPoint scale = transform && withScale ? transform->GetScale() : GRealPoint(GReal(1), GReal(1));
  const GPoint16 printable = medium.GetPrintableSize();
  GRect area{0, 0, sideOf(printable.x, scale.GetX()), sideOf(printable.y, scale.GetY())};
  // A mirrored page (a negative scale) keeps the area above.
  if (!transform || transform->GetRotation() != 0 || scale.GetX() < GReal(0) || scale.GetY() < GReal(0)) return area;
  // The transform puts the page's origin at its offset on the sheet: the sheet's printable area
  // lies off it by the difference, so that a page moved on the sheet (a larger paper centred on
  // the printer's own at its size) is cut where the sheet's printable area ends.  A page at the
  // printable origin keeps its area as it is; none is cut before its own origin.
  const GPoint16 origin = medium.GetPrintableOrigin();
  const GPoint16 offset = transform->GetOffset();
  area.left = edgeOf(int32_t(origin.x) - offset.x, scale.GetX());
  area.top = edgeOf(int32_t(origin.y) - offset.y, scale.GetY());
  area.right = std::max(area.left, edgeOf(int32_t(origin.x) + printable.x - offset.x, scale.GetX()));
  area.bottom = std::max(area.top, edgeOf(int32_t(origin.y) + printable.y - offset.y, scale.GetY()));
  return area;
}

const GTransformAttribute* TransformOf(const GState* graphics) {
  return graphics ? DynCast<GTransformAttribute>(graphics->FindKindOf(GTransformAttributeId)) : nullptr;
}

}  // namespace

GRect RasterPrintableArea(const GState* graphics, const GMedia* medium) {
  if (!medium) return GRect{0, 0, kLargestSide, kLargestSide};
  return AreaUnder(TransformOf(graphics), true, *medium);
}

bool ClipRasterGraphic(const GRasterGraphic& graphic, const GState* graphics, const GMedia* medium, GRect& source,
                       GRect& destination) {
  GRect area = medium ? AreaUnder(TransformOf(graphics), !graphic.IsPreScaled(), *medium)
                      : GRect{0, 0, kLargestSide, kLargestSide};
  const GClip* clip = graphics ? DynCast<GClip>(graphics->FindKindOf(GClipId)) : nullptr;
  GRect bounds;
  if (clip && clip->GetClipRegion() != kClipOutside && clip->GetBounds(bounds)) {
    GRect both;
    IntersectRectangles(area, both, bounds);
    if (IsEmptyRect(both)) return false;
    area = both;
  }
  const GClipToSingleRectangle areaClip(area, kClipInside, kClipFillWinding, keys::bundle::kClip);
  // An inexact cut (scaled pixels that do not meet the area's edges) still covers the area;
  // the printer's own clip trims what is left over.
  static_cast<void>(graphic.ClipRects(&areaClip, source, destination));
  return !IsEmptyRect(source) && !IsEmptyRect(destination);
}

namespace {

// The page transform of the graphics state when it scales the page (a scale other than 1 and
// not 0); null otherwise.
GTransformAttribute* PageScalingTransform(GState* graphics) {
  if (!graphics) return nullptr;
  auto* transform = DynCast<GTransformAttribute>(graphics->FindKindOf(GTransformAttributeId));
  if (!transform) return nullptr;
  const GReal x = transform->GetScale().GetX();
  const GReal y = transform->GetScale().GetY();
  if (x == GReal(0) || y == GReal(0) || (x == GReal(1) && y == GReal(1))) return nullptr;
  return transform;
}

}  // namespace

GTransformAttribute* ScaledPageTransformFor(const GRasterGraphic& graphic, GState* graphics) {
  return graphic.IsPreScaled() ? PageScalingTransform(graphics) : nullptr;
}

GTransformAttribute* UnscaledPictureTransformFor(const GRasterGraphic& graphic, GState* graphics) {
  return graphic.IsPreScaled() ? nullptr : PageScalingTransform(graphics);
}

std::unique_ptr<GRasterGraphic> PictureReducedToPageScale(const GRasterGraphic& graphic,
                                                          const GTransformAttribute* pageScale) {
  if (!pageScale) return nullptr;
  std::unique_ptr<GRasterGraphic> reduced(new (std::nothrow) GRasterGraphic(graphic));
  if (reduced && !ReduceToPageScale(*reduced, *pageScale)) reduced.reset();
  return reduced;
}

namespace {

struct PrinterSide {
  int16_t low;
  int16_t high;
};

int32_t printerEdge(int16_t edge, GReal scale, int16_t offset) {
  const float v = std::floor((GReal(int32_t(edge)) * scale).ToFloat() + 0.5f) + float(offset);
  if (!(v > -32768.0f)) return -32768;  // also NaN
  return v > 32767.0f ? 32767 : int32_t(v);
}

PrinterSide printerSide(int16_t low, int16_t high, GReal scale, int16_t offset) {
  int32_t a = printerEdge(low, scale, offset);
  int32_t b = printerEdge(high, scale, offset);
  if (b < a) std::swap(a, b);  // a mirroring scale
  if (b == a) {
    if (b < 32767)
      ++b;
    else
      --a;
  }
  return PrinterSide{int16_t(a), int16_t(b)};
}

}  // namespace

GRect PrinterPixelsOf(const GRect& rect, const GTransformAttribute& transform) {
  const GRealPoint scale = transform.GetScale();
  const GPoint16 offset = transform.GetOffset();
  const PrinterSide x = printerSide(rect.left, rect.right, scale.GetX(), offset.x);
  const PrinterSide y = printerSide(rect.top, rect.bottom, scale.GetY(), offset.y);
  return GRect{x.low, y.low, x.high, y.high};
}

bool ReduceToPageScale(GRasterGraphic& graphic, const GTransformAttribute& transform) {
  const float x = std::fabs(transform.GetScale().GetX().ToFloat());
  const float y = std::fabs(transform.GetScale().GetY().ToFloat());
  if (x == 0.0f || y == 0.0f || (x >= 1.0f && y >= 1.0f)) return false;
  const GBitmap bitmap = graphic.GetBitmap();
  const GRect source = graphic.GetSourceRect();
  if (bitmap.IsCompressed()) {
    GBitmap plain;
    if (!ExpandLzwBitmap(bitmap, plain)) return false;
    graphic.SetBitmap(plain, source);
  }
  // Turned a quarter, the page's width lies along the sheet's height.
  const bool turned = transform.GetRotation() % 180 != 0;
  const GRealPoint scale = turned ? GRealPoint(GReal(std::max(x, y)), GReal(std::max(x, y))) : GRealPoint(x, y);
  if (ShrinkToDevice(graphic, scale)) return true;
  if (bitmap.IsCompressed()) graphic.SetBitmap(bitmap, source);
  return false;
}
