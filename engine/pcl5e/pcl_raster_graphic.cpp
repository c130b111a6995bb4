// Image commands on the PCL 5e generator: the clip of the graphics state split into single
// rectangles, the page transform applied, and the image cut to the printable area before it
// becomes a raster transfer.
#include "engine/core/attribute_composite.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/raster_clip.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_raster.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace {

int16_t toCoordinate(GReal value) {
  const float v = value.ToFloat();
  if (!(v > -32768.0f)) return -32768;  // also NaN
  if (v > 32767.0f) return 32767;
  return int16_t(v);
}

GRect intersection(const GRect& a, const GRect& b) {
  GRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return GRect{};
  return r;
}

bool isEmpty(const GRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

GStatus GPcl5e::DrawRaster(GRasterGraphic* command) {
  if (!command) return kStatusOk;
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  // A picture in the page's units on a reduced page keeps, scaled to the sheet's pixels, one
  // pixel of each few: it is averaged down to those pixels first.
  const std::unique_ptr<GRasterGraphic> reduced =
      PictureReducedToPageScale(*command, UnscaledPictureTransformFor(*command, graphics));
  if (reduced) command = reduced.get();
  const GClip* clip = graphics ? DynCast<GClip>(graphics->FindKindOf(GClipId)) : nullptr;
  const GClipToRectangle* rectangles = DynCast<GClipToRectangle>(clip);
  if (!rectangles || rectangles->Count() < 2) return DrawRasterClipped(command, clip);
  for (const GRect& rectangle : rectangles->GetRectangles()) {
    GClipToSingleRectangle single(rectangle, clip->GetClipRegion(), clip->GetFillRule());
    GStatus status = DrawRasterClipped(command, &single);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

GStatus GPcl5e::DrawRasterClipped(GRasterGraphic* command, const GClip* clip) {
  LeaveGL2(kPclRasterMask);
  SelectRasterPaint(gl2_.brushPaintKind, kPaintRoleBrush);
  const int32_t preScaled = command->IsPreScaled();
  const GPcl5ePageTransform transform = GetPageTransform();
  const GReal sx = transform.scale.GetX();
  const GReal sy = transform.scale.GetY();
  const int32_t ox = transform.offset.x;
  const int32_t oy = transform.offset.y;

  // The printable area in the graphic's own coordinates.
  const GPoint16 origin = currentMedia_ ? currentMedia_->GetPrintableOrigin() : GPoint16{};
  const GPoint16 size = currentMedia_ ? currentMedia_->GetPrintableSize() : GPoint16{32767, 32767};
  GRect page;
  page.left = toCoordinate(GReal(int32_t(origin.x) - ox));
  page.top = toCoordinate(GReal(int32_t(origin.y) - oy));
  if (preScaled) {
    page.right = toCoordinate(GReal(int32_t(origin.x) + size.x - ox));
    page.bottom = toCoordinate(GReal(int32_t(origin.y) + size.y - oy));
  } else {
    page.right = toCoordinate(GReal(int32_t(size.x)) / sx + GReal(int32_t(origin.x) - ox));
    page.bottom = toCoordinate(GReal(int32_t(size.y)) / sy + GReal(int32_t(origin.y) - oy));
  }
  if (page.right < page.left) std::swap(page.left, page.right);
  if (page.bottom < page.top) std::swap(page.top, page.bottom);

  GRect area = page;
  GRect bounds;
  if (clip && clip->GetClipRegion() == kClipInside && clip->GetBounds(bounds)) {
    area = intersection(bounds, page);
    if (isEmpty(area)) return TakeWriteError();
  }
  const GClipToRectangle areaClip(area, kClipInside, kClipFillNotGiven);
  GRect source;
  GRect destination;
  // The source is cut to whole pixels and the destination to where those pixels land, which
  // may reach past the area by a part of a pixel; the pipeline's clip trims that.  Stretching
  // the cut pixels over the visible part alone would change the picture's scale: a picture
  // reaching past the printable area or a clip came out narrower, moved by up to a pixel.
  (void)command->ClipRects(&areaClip, source, destination);
  if (isEmpty(source) || isEmpty(destination)) return TakeWriteError();

  auto move = [&](GRect& r) {
    if (preScaled) {
      r = GRect{int16_t(r.left + ox), int16_t(r.top + oy), int16_t(r.right + ox), int16_t(r.bottom + oy)};
      return;
    }
    r = GRect{toCoordinate(GReal(int32_t(r.left)) * sx + GReal(ox)),
              toCoordinate(GReal(int32_t(r.top)) * sy + GReal(oy)),
              toCoordinate(GReal(int32_t(r.right)) * sx + GReal(ox)),
              toCoordinate(GReal(int32_t(r.bottom)) * sy + GReal(oy))};
  };
  move(destination);
  move(area);
  if (isEmpty(area)) return TakeWriteError();

  const GClipToRectangle movedClip(area, kClipInside, kClipFillNotGiven);
  GPcl5eRasterRequest request;
  request.bitmap = command->GetBitmap();
  request.clip = &movedClip;
  request.source = source;
  request.destination = destination;
  request.preScaled = preScaled;
  return DrawRaster(request);
}
