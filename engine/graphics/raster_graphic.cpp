// Raster graphics and their clipping arithmetic.
#include "engine/graphics/raster_graphic.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/rect_operations.h"

#include <algorithm>

// Holds a bitmap with the part of it to draw and the rectangle to draw it into, and cuts that pair
// to a clip. ClipRects passes the stored rectangles to ClipRasterRects, which maps the visible
// destination back to whole source pixels and leaves the graphic itself unchanged. Saving and
// restoring share one template for streams and files, so both use the same layout; the size, save
// and restore code must be changed together.
TRV_DEFINE_CLASS(GRasterGraphic, GGraphic);
TRV_DEFINE_CLASS(GPreScaledRasterGraphic, GRasterGraphic);

GRasterGraphic::GRasterGraphic(GRasterGraphicDescription description)
    : GGraphic(description.attributes, 0),
      bitmap_(description.bitmap),
      source_(description.source),
      destination_(description.destination),
      secondBitmap_(description.secondBitmap) {}

GRasterGraphic::GRasterGraphic(const GBitmap& bitmap, const GRect& source, const GRect& destination,
                               const GBitmap& secondBitmap, MPersistentObject* attributes, int32_t key)
    : GGraphic(attributes, key),
      bitmap_(bitmap),
      source_(source),
      destination_(destination),
      secondBitmap_(secondBitmap) {}

GStatus GRasterGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawRaster(this); }

void GRasterGraphic::Prepare() {
  // A bitmap whose copy fails keeps borrowing; Prepare has no status to report it through,
  // and the pixels stay readable for as long as the GDI call lasts.
  if (!bitmap_.MakeDataPrivate()) return;
}

// Returns 1 when the rectangles describe the visible part exactly and 0 when the destination had
// to reach beyond it to keep whole source pixels.
int32_t GRasterGraphic::ClipRects(const GClip* clip, GRect& sourceOut, GRect& destinationOut) const {
  return ClipRasterRects(source_, destination_, clip, sourceOut, destinationOut);
}

namespace {

// Saturates instead of wrapping, so an oversized coordinate stays on its own side of zero.
int16_t toCoordinate(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

}  // namespace

int32_t ClipRasterRects(const GRect& source, const GRect& destination, const GClip* clip, GRect& sourceOut,
                        GRect& destinationOut) {
  // The outputs are cleared before the inputs are read, so a caller must not pass the same
  // rectangle as both. The early returns for nothing to draw rely on these empty values.
  sourceOut = GRect();
  destinationOut = GRect();
  // Rectangles turned inside out by an application count as empty: nothing to draw.
  if (IsEmptyRect(source) || IsEmptyRect(destination)) return 1;
  if (!clip) {
    sourceOut = source;
    destinationOut = destination;
    return 1;
  }
  GRect visible = destination;
  GRect bounds;
  // The second argument receives the intersection. A clip without bounds leaves visible equal to
  // the destination, which the next test takes as uncut.
  if (clip->GetBounds(bounds)) IntersectRectangles(bounds, visible, destination);
  // Bounds say what to keep only for an inside clip; with another region the whole picture goes
  // out. This must precede the empty test, or such a clip lying off the picture would suppress it.
  if (SameRect(visible, destination) || clip->GetClipRegion() != kClipInside) {
    sourceOut = source;
    destinationOut = destination;
    return 1;
  }
  if (IsEmptyRect(visible)) return 1;
  // Neither rectangle is empty here, so the divisors below are not zero. The products need 64
  // bits: 65535 * 65535 is beyond 32 signed bits.
  const int64_t sw = RectWidth(source);
  const int64_t sh = RectHeight(source);
  const int64_t dw = RectWidth(destination);
  const int64_t dh = RectHeight(destination);
  // Left and top round down, right and bottom round up, so partly visible source pixels are kept.
  // With 10 source pixels over a destination 0 to 30 and 10 to 25 visible, left is 100 / 30 = 3
  // and right is (250 + 29) / 30 = 9.
  const int64_t left = (int64_t(visible.left) - destination.left) * sw / dw;
  const int64_t top = (int64_t(visible.top) - destination.top) * sh / dh;
  const int64_t right = ((int64_t(visible.right) - destination.left) * sw + dw - 1) / dw;
  const int64_t bottom = ((int64_t(visible.bottom) - destination.top) * sh + dh - 1) / dh;
  // The part is relative to the source's corner and may be wider than a coordinate (a source
  // from -32768 to 32767), so it stays in 64 bits until the outputs are made.
  int64_t partLeft = std::max<int64_t>(left, 0);
  int64_t partTop = std::max<int64_t>(top, 0);
  int64_t partRight = std::min(right, sw);
  int64_t partBottom = std::min(bottom, sh);
  if (partLeft >= partRight || partTop >= partBottom) partLeft = partTop = partRight = partBottom = 0;
  // The destination is recomputed from the whole pixels chosen, which keeps the picture's scale.
  // In the example pixels 3 to 9 cover 9 to 27, wider than the visible 10 to 25, so the result is
  // 0; had 9 to 27 been visible it would be 1.
  GRect covered{toCoordinate(destination.left + partLeft * dw / sw), toCoordinate(destination.top + partTop * dh / sh),
                toCoordinate(destination.left + partRight * dw / sw),
                toCoordinate(destination.top + partBottom * dh / sh)};
  sourceOut = GRect{toCoordinate(partLeft + source.left), toCoordinate(partTop + source.top),
                    toCoordinate(partRight + source.left), toCoordinate(partBottom + source.top)};
  destinationOut = covered;
  return SameRect(covered, visible) ? 1 : 0;
}

bool GRasterGraphic::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // This test has to come before the cast, which does no checking of its own.
  if (!CommandEquals(other)) return false;
  const GRasterGraphic* graphic = static_cast<const GRasterGraphic*>(other);
  return bitmap_.IsEqualTo(&graphic->bitmap_) && SameRect(source_, graphic->source_) &&
         SameRect(destination_, graphic->destination_) && secondBitmap_.IsEqualTo(&graphic->secondBitmap_);
}

// The 20 bytes are the 4-byte version and two rectangles of four 16-bit sides: 4 + 2 * 8. A field
// added to SaveFields must be counted here too.
RWspace GRasterGraphic::binaryStoreSize() const {
  return GGraphic::binaryStoreSize() + rwStoreSize(&bitmap_) + rwStoreSize(&secondBitmap_) + 20;
}

namespace {

template <class Stream>
void saveRect(Stream& stream, const GRect& r) {
  stream << r.left << r.top << r.right << r.bottom;
}

template <class Stream>
void restoreRect(Stream& stream, GRect& r) {
  stream >> r.left >> r.top >> r.right >> r.bottom;
}

}  // namespace

// The version goes first so that the reader can check it before it touches the rest. The order
// here must match RestoreFields.
template <class Stream>
void GRasterGraphic::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, &bitmap_);
  saveRect(stream, source_);
  saveRect(stream, destination_);
  rwSaveObject(stream, &secondBitmap_);
}

template <class Stream>
void GRasterGraphic::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  if (!rwRestoreInto(stream, bitmap_)) return;
  GRect source;
  GRect destination;
  restoreRect(stream, source);
  restoreRect(stream, destination);
  // The rectangles are read into locals and stored only once the reads have succeeded, so a
  // truncated stream leaves the old pair. The first bitmap has been restored by then and is not
  // rolled back.
  if (rwFailed(stream)) return;
  source_ = source;
  destination_ = destination;
  if (!rwRestoreInto(stream, secondBitmap_)) return;
}

void GRasterGraphic::saveGuts(RWvostream& stream) const {
  GGraphic::saveGuts(stream);
  SaveFields(stream);
}

void GRasterGraphic::saveGuts(RWFile& file) const {
  GGraphic::saveGuts(file);
  SaveFields(file);
}

// The base part is read first because saveGuts writes it first.
void GRasterGraphic::restoreGuts(RWvistream& stream) {
  GGraphic::restoreGuts(stream);
  RestoreFields(stream);
}

void GRasterGraphic::restoreGuts(RWFile& file) {
  GGraphic::restoreGuts(file);
  RestoreFields(file);
}
