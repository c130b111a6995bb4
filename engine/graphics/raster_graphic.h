// Raster graphics: a bitmap's source rectangle placed on a rectangle of the page, and the
// arithmetic that tells a generator which part of the source an inside clip leaves visible.
#pragma once

#include "engine/core/real.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/graphic.h"

class GClip;

constexpr RWClassID GRasterGraphicId = 604;
constexpr RWClassID GPreScaledRasterGraphicId = 609;

// The record the GDI translation fills for one bit-block transfer.
struct GRasterGraphicDescription {
  GBitmap bitmap;
  MPersistentObject* attributes = nullptr;  // a graphics bundle or null; the graphic holds it
  GRect source;
  GRect destination;
  GBitmap secondBitmap;
};

class GRasterGraphic : public GGraphic {
 public:
  TRV_DECLARE_CLASS(GRasterGraphic);
  GRasterGraphic() = default;
  explicit GRasterGraphic(GRasterGraphicDescription description);
  GRasterGraphic(const GBitmap& bitmap, const GRect& source, const GRect& destination, const GBitmap& secondBitmap,
                 MPersistentObject* attributes, int32_t key);
  // Shares the attributes and both bitmaps.
  GRasterGraphic(const GRasterGraphic& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
  // Copies pixels the bitmap only borrows, so that the graphic outlives the GDI call; the
  // second bitmap is left as it is.
  void Prepare() override;
  virtual int32_t IsPreScaled() const { return 0; }

  GBitmap GetBitmap() const { return bitmap_; }
  // Carried along (stored, copied, compared); nothing reads its pixels.
  GBitmap GetSecondBitmap() const { return secondBitmap_; }
  GRect GetSourceRect() const { return source_; }
  GRect GetDestinationRect() const { return destination_; }
  // Draws another image (the same picture at another size, say) in the same place.
  void SetBitmap(const GBitmap& bitmap, const GRect& source) {
    bitmap_ = bitmap;
    source_ = source;
  }

  // Sets the outputs to the source part that remains visible inside the clip (null: none) and
  // the destination it covers; answers 1 when they describe the visible area exactly or there
  // is nothing to clip, 0 when the scaled source pixels do not fall on the clip's edges.
  // Empty outputs mean nothing is visible.
  int32_t ClipRects(const GClip* clip, GRect& sourceOut, GRect& destinationOut) const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GBitmap bitmap_;
  GRect source_;
  GRect destination_;
  GBitmap secondBitmap_;
};

// Makes the graphic's image no larger than it lands on the device: when drawing shrinks the page
// by `scale` (an N-up cell, say), a source with more pixels than its destination covers there
// is reduced to that many, so that no pixel is sent that the printer would throw away.  Colour
// images (24 bits, 16 and 32 read as 24) are averaged to colour; 4- and 8-bit images through
// their palette, to 8-bit grey when all their colours are grey and to colour otherwise; 1-bit
// images stay 1-bit line art whose lines are kept.  Answers false, the graphic unchanged, for
// other images, for one that needs no reduction, and when memory runs out.
bool ShrinkToDevice(GRasterGraphic& graphic, const GRealPoint& scale);

// An image already at the device's resolution; generators draw it like any raster graphic.
class GPreScaledRasterGraphic : public GRasterGraphic {
 public:
  TRV_DECLARE_CLASS(GPreScaledRasterGraphic);
  GPreScaledRasterGraphic() = default;
  explicit GPreScaledRasterGraphic(GRasterGraphicDescription description) : GRasterGraphic(std::move(description)) {}
  GPreScaledRasterGraphic(const GBitmap& bitmap, const GRect& source, const GRect& destination,
                          const GBitmap& secondBitmap, MPersistentObject* attributes, int32_t key)
      : GRasterGraphic(bitmap, source, destination, secondBitmap, attributes, key) {}
  GPreScaledRasterGraphic(const GPreScaledRasterGraphic& other) = default;
  int32_t IsPreScaled() const override { return 1; }
};

// The source and destination parts of a clipped raster: the arithmetic of ClipRects for any
// pair of rectangles.
int32_t ClipRasterRects(const GRect& source, const GRect& destination, const GClip* clip, GRect& sourceOut,
                        GRect& destinationOut);
