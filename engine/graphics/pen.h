// Pens: how outlines are stroked (width and paint), no pen at all, and dashed pens.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/counted.h"
#include "engine/graphics/paint.h"

constexpr RWClassID GPenId = 201;
constexpr RWClassID GNoPenId = 202;
constexpr RWClassID GDashedPenId = 203;

class GPen : public GGraphicAttribute {
 public:
  TRV_DECLARE_CLASS(GPen);
  // Width 1, no paint, key 0.
  GPen() : width_(1) {}
  // Takes a counted reference to the paint (none when null).
  GPen(int16_t width, GPaint* paint, int32_t key);
  // Key, serial, changed flag and width; the paint is shared.
  GPen(const GPen& other) = default;
  // The same, and afterwards the pen holds exactly the source's paint (or none).
  GPen& operator=(const GPen& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Keys, widths and paints (both none, or both held and equal).
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWClassID GetAttributeType() const override { return GPenId; }
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  virtual void SetWidth(int16_t width) { width_ = width; }
  // Takes a counted reference to the new paint and releases the old one.
  virtual void SetPaint(GPaint* paint);
  virtual int16_t GetWidth() const { return width_; }
  // The paint without a new reference; may be null.
  virtual GPaint* GetPaint() const;

 protected:
  explicit GPen(int16_t width) : width_(width) {}
  // The pen part of equality, for the pen classes.
  bool PenPartEqual(const GPen& other) const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int16_t width_ = 0;
  GCountedHandle paint_;
};

// No outline: width 0 and no paint.
class GNoPen : public GPen {
 public:
  TRV_DECLARE_CLASS(GNoPen);
  GNoPen() : GPen(int16_t(0)) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The pen conditions, and this pen holds no paint.
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
};

class GDashedPen : public GPen {
 public:
  TRV_DECLARE_CLASS(GDashedPen);
  GDashedPen() : GPen(int16_t(0)) {}
  // Takes ownership of the dash array (from new int16_t[]); the count is 0 when it is null.
  GDashedPen(int16_t* dashes, int32_t count, int16_t width, GPaint* paint, int16_t offset, int32_t key);
  // A fresh copy of the dash array.
  GDashedPen(const GDashedPen& other);
  GDashedPen& operator=(const GDashedPen& other);
  ~GDashedPen() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The pen conditions, equal counts and offsets, and every dash length equal.
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // The array itself, not a copy; null when there are no dashes.
  const int16_t* GetDashes() const { return dashes_; }
  int32_t GetDashCount() const { return count_; }
  int16_t GetDashOffset() const { return offset_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void CopyDashesFrom(const GDashedPen& other);

  int16_t* dashes_ = nullptr;
  int32_t count_ = 0;
  int16_t offset_ = 0;
};
