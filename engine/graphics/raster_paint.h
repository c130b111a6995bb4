// Raster paints: pens and brushes that fill with a small shared image (pattern and hatched
// brushes, grey patterns) instead of a colour.
#pragma once

#include "engine/graphics/bitmap.h"
#include "engine/graphics/paint.h"

constexpr RWClassID GRasterPaintId = 153;
constexpr RWClassID GRasterPaintImpId = 154;

// The image of a raster paint, shared by the paint's copies.
class GRasterPaintImp : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GRasterPaintImp);
  GRasterPaintImp() = default;
  // Holds a share of the image; tag 0.
  explicit GRasterPaintImp(const GBitmap& bitmap) : bitmap_(bitmap) {}
  // A share of the same image and the same tag, in a new implementation of its own.
  GRasterPaintImp(const GRasterPaintImp& other);
  GRasterPaintImp& operator=(const GRasterPaintImp& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Equal tags and equal images.
  bool IsEqualTo(const MPersistentObject* other) const override;

  const GBitmap& GetBitmap() const { return bitmap_; }
  int16_t GetTag() const { return tag_; }
  void SetTag(int16_t tag) { tag_ = tag; }

  void AddShare() { ++shares_; }
  // True when this was the last share (the caller deletes the object).
  bool ReleaseShare() { return --shares_ <= 0; }
  int32_t GetShares() const { return shares_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GBitmap bitmap_;
  int16_t tag_ = 0;
  int32_t shares_ = 1;
};

class GRasterPaint : public GPaint {
 public:
  TRV_DECLARE_CLASS(GRasterPaint);
  GRasterPaint() = default;
  // A share of the image; first value = first, combined value = first | second.  Without
  // memory for the implementation the paint has none.
  GRasterPaint(const GBitmap& bitmap, int32_t first, int32_t second);
  // Share the implementation and copy both values.
  GRasterPaint(const GRasterPaint& other);
  GRasterPaint& operator=(const GRasterPaint& other);
  ~GRasterPaint() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Equal images and tags (or neither paint has an implementation); the values do not count.
  bool IsEqualTo(const MPersistentObject* other) const override;

  [[nodiscard]] GStatus SendAsPenPaint(GPaintReceiver* generator) override;
  [[nodiscard]] GStatus SendAsBrushPaint(GPaintReceiver* generator) override;

  // The implementation's tag; 0 without one.
  virtual int16_t GetTag() const;
  // A share of the image; a paint without an implementation first gets one with an empty
  // image (and answers an empty image when even that fails).
  virtual GBitmap GetBitmap();
  virtual int32_t GetFirstValue() const { return firstValue_; }
  virtual int32_t GetCombinedValue() const { return combinedValue_; }
  // Sets the implementation's tag, seen by every copy; nothing without an implementation.
  virtual void SetTag(int16_t tag);

  GRasterPaintImp* GetImp() const { return imp_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void Release();

  GRasterPaintImp* imp_ = nullptr;
  int32_t firstValue_ = 0;
  int32_t combinedValue_ = 0;
};
