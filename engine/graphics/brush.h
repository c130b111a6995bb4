// Brushes: how areas are filled (a paint), and no fill at all.
#pragma once

#include "engine/core/attribute.h"
#include "engine/core/counted.h"
#include "engine/graphics/paint.h"

constexpr RWClassID GBrushId = 251;
constexpr RWClassID GNoBrushId = 252;

class GBrush : public GGraphicAttribute {
 public:
  TRV_DECLARE_CLASS(GBrush);
  GBrush() = default;
  // Takes a counted reference to the paint (none when null).
  GBrush(GPaint* paint, int32_t key);
  // Key, serial and changed flag; the paint is shared.
  GBrush(const GBrush& other) = default;
  // The same, and afterwards the brush holds exactly the source's paint (or none).
  GBrush& operator=(const GBrush& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Keys and paints (both none, or both held and equal).
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWClassID GetAttributeType() const override { return GBrushId; }
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;

  // Takes a counted reference to the new paint and releases the old one.
  virtual void SetPaint(GPaint* paint);
  // The paint without a new reference; may be null.
  virtual GPaint* GetPaint() const;

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GCountedHandle paint_;
};

// No fill.
class GNoBrush : public GBrush {
 public:
  TRV_DECLARE_CLASS(GNoBrush);
  GNoBrush() = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Keys only: a no-brush's paint does not count.
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
};
