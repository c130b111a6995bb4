// Clips to rectangles: to one rectangle, or to the union of a list of them (a complex clip
// region enumerated as rectangles).
#pragma once

#include "engine/graphics/clip.h"

#include <vector>

constexpr RWClassID GClipToRectangleId = 501;
constexpr RWClassID GClipToSingleRectangleId = 504;

class GClipToSingleRectangle : public GClip {
 public:
  TRV_DECLARE_CLASS(GClipToSingleRectangle);
  GClipToSingleRectangle() = default;
  GClipToSingleRectangle(const GRect& rectangle, int32_t region, int32_t rule, int32_t key = 0)
      : GClip(region, rule, key), rectangle_(rectangle) {}
  GClipToSingleRectangle(const GClipToSingleRectangle& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The rectangle; always true.
  bool GetBounds(GRect& bounds) const override;

  const GRect& GetRectangle() const { return rectangle_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GRect rectangle_;
};

class GClipToRectangle : public GClip {
 public:
  // A longer list cannot be stored (8 bytes a rectangle in a 32-bit size) and is not restored.
  static constexpr uint32_t kMaxRectangles = 0x1FFFFFFE;

  TRV_DECLARE_CLASS(GClipToRectangle);
  GClipToRectangle() = default;
  GClipToRectangle(const GRect& rectangle, int32_t region, int32_t rule, int32_t key = 0)
      : GClip(region, rule, key), rectangles_(1, rectangle) {}
  // Copies of the rectangles, in order.
  GClipToRectangle(const std::vector<GRect>& rectangles, int32_t region, int32_t rule, int32_t key = 0)
      : GClip(region, rule, key), rectangles_(rectangles) {}
  GClipToRectangle(const GClipToRectangle& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The union of the rectangles; false for an empty list, which bounds nothing.
  bool GetBounds(GRect& bounds) const override;

  uint32_t Count() const { return uint32_t(rectangles_.size()); }
  // The rectangle at the index; all zero when the index is not below the count.
  void GetRectangle(GRect& rectangle, uint32_t index) const;
  const std::vector<GRect>& GetRectangles() const { return rectangles_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  std::vector<GRect> rectangles_;
};
