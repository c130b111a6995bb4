// The base of the vector shapes: the figure's points, its bounds, and the start, end and corner
// points that arcs, chords, pies and rounded rectangles use.
#pragma once

#include "engine/graphics/graphic.h"
#include "engine/graphics/point_list.h"

constexpr RWClassID GShapeGraphicId = 651;

// Arc directions.
constexpr int32_t kArcCounterClockwise = 1;
constexpr int32_t kArcClockwise = 2;

class GShapeGraphic : public GGraphic {
 public:
  TRV_DECLARE_ABSTRACT(GShapeGraphic);
  explicit GShapeGraphic(MPersistentObject* attributes = nullptr, int32_t key = 0);
  GShapeGraphic(const GRect& bounds, MPersistentObject* attributes = nullptr, int32_t key = 0);
  GShapeGraphic(const GPointList& points, MPersistentObject* attributes = nullptr, int32_t key = 0);
  GShapeGraphic(const GRect& bounds, const GPointList& points, MPersistentObject* attributes = nullptr,
                int32_t key = 0);
  GShapeGraphic(const GRect& bounds, const GPointList& points, int32_t direction,
                MPersistentObject* attributes = nullptr, int32_t key = 0);
  GShapeGraphic(const GRect& bounds, int32_t direction, MPersistentObject* attributes = nullptr, int32_t key = 0);
  // Shares the attributes; the points are copied when the source owns them and referred to
  // otherwise.  The bounds are copied but computed afresh when asked for.
  GShapeGraphic(const GShapeGraphic& other);
  GShapeGraphic& operator=(const GShapeGraphic&) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Copies referred points into own storage.
  void Prepare() override;

  // The bounds rectangle, computed from the points the first time when it was not given.
  virtual GRect GetBounds();

  const GPoint16* GetStartPoint() const { return &start_; }
  const GPoint16* GetEndPoint() const { return &end_; }
  const GPoint16* GetCornerSize() const { return &corner_; }
  void SetStartPoint(const GPoint16& point) { start_ = point; }
  void SetEndPoint(const GPoint16& point) { end_ = point; }
  void SetCornerSize(const GPoint16& size) { corner_ = size; }
  int32_t GetArcDirection() const { return direction_; }
  int32_t SetArcDirection(int32_t direction) { return direction_ = direction; }
  uint32_t GetPointCount() const { return points_.Count(); }
  uint32_t GetBezierCount() const { return points_.Count() / 3; }
  // The point at the index, or null when the index is not below the point count.
  const GPoint16* GetPoint(uint32_t index) const { return points_.At(index); }
  const GPointList& GetPointList() const { return points_; }
  int32_t AreBoundsValid() const { return boundsValid_; }

 protected:
  // Whether the start point is the figure's first point (and so part of its bounds); figures
  // that continue from the current position, and closed outlines, have none.
  virtual bool HasStartPoint() const { return false; }
  // For the constructors of concrete figures.
  GPointList& MutablePoints() { return points_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t direction_ = kArcClockwise;
  GPointList points_;
  int32_t boundsValid_ = 0;
  GRect bounds_;
  GPoint16 start_;
  GPoint16 end_;
  GPoint16 corner_;
};

// The concrete figures: each stores its own version after the shape part and nothing else.
class GFigureGraphic : public GShapeGraphic {
 public:
  using GShapeGraphic::GShapeGraphic;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
};

// The smallest rectangle holding both (signed 16-bit comparisons).
GRect UniteRects(const GRect& a, const GRect& b);
