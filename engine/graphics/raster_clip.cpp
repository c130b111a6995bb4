// Raster graphics cut to the printable area and the clip's bounds.
#include "engine/graphics/raster_clip.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/media.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/rect_operations.h"
#include "engine/graphics/transform.h"

namespace {

constexpr int16_t kLargestSide = 32767;

int16_t sideOf(int16_t printable, GReal scale) {
  if (scale == GReal(0)) scale = GReal(1);
  const GReal side = GReal(int32_t(printable)) / scale;
  if (side < GReal(0)) return kLargestSide;
  if (side > GReal(int32_t(kLargestSide))) return kLargestSide;
  return int16_t(side.ToLong());
}

}  // namespace

GRect RasterPrintableArea(const GState* graphics, const GMedia* medium) {
  if (!medium) return GRect{0, 0, kLargestSide, kLargestSide};
  const GTransformAttribute* transform =
      graphics ? DynCast<GTransformAttribute>(graphics->FindKindOf(GTransformAttributeId)) : nullptr;
  const GRealPoint scale = transform ? transform->GetScale() : GRealPoint(GReal(1), GReal(1));
  const GPoint16 printable = medium->GetPrintableSize();
  return GRect{0, 0, sideOf(printable.x, scale.GetX()), sideOf(printable.y, scale.GetY())};
}

bool ClipRasterGraphic(const GRasterGraphic& graphic, const GState* graphics, const GMedia* medium, GRect& source,
                       GRect& destination) {
  GRect area = RasterPrintableArea(graphic.IsPreScaled() ? nullptr : graphics, medium);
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

GTransformAttribute* ScaledPageTransformFor(const GRasterGraphic& graphic, GState* graphics) {
  if (!graphic.IsPreScaled() || !graphics) return nullptr;
  auto* transform = DynCast<GTransformAttribute>(graphics->FindKindOf(GTransformAttributeId));
  if (!transform) return nullptr;
  const GReal x = transform->GetScale().GetX();
  const GReal y = transform->GetScale().GetY();
  if (x == GReal(0) || y == GReal(0) || (x == GReal(1) && y == GReal(1))) return nullptr;
  return transform;
}
