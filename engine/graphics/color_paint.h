// The colour paint: a paint that owns one colour (in practice an RGB colour), or none.
#pragma once

#include "engine/graphics/color.h"
#include "engine/graphics/paint.h"

constexpr RWClassID GColorPaintId = 152;

class GColorPaint : public GPaint {
 public:
  TRV_DECLARE_CLASS(GColorPaint);
  GColorPaint() = default;
  // Takes ownership of the colour (key 0).
  explicit GColorPaint(GColor* color) : color_(color) {}
  // Key and serial of the source, and a copy of its colour.
  GColorPaint(const GColorPaint& other);
  GColorPaint& operator=(const GColorPaint& other);
  ~GColorPaint() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Keys equal and, when both hold a colour, equal colours; a paint without a colour equals
  // any paint of the same key.
  bool IsEqualTo(const MPersistentObject* other) const override;

  [[nodiscard]] GStatus SendAsPenPaint(GPaintReceiver* generator) override;
  [[nodiscard]] GStatus SendAsBrushPaint(GPaintReceiver* generator) override;

  // Takes ownership of the colour and destroys the one held before (unless it is the same
  // object); answers the new colour.
  virtual GColor* SetColor(GColor* color);
  // The colour itself, not a copy; may be null.
  virtual GColor* GetColor() const { return color_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GColor* color_ = nullptr;
};
