// The rectangle-reducing filter: holds runs of plain filled rectangles and cuts them against each
// other so that no area is painted twice where the result stays the same (an opaque rectangle
// hides what it covers, two XOR rectangles of one colour cancel, an XOR rectangle over black
// becomes a copy of its colour).  The held rectangles go on as one composite of non-overlapping
// rectangles just before the next command that is not such a rectangle.
#pragma once

#include "engine/core/peripheral.h"

#include <cstdint>
#include <list>
#include <vector>

constexpr RWClassID GReducingFilterId = 1112;

// At most this many rectangles are held; a rectangle arriving at the limit flushes them.
constexpr int16_t kReducingFilterLimit = 1000;

// A rectangle with ordered or unordered edges, in 32-bit device units.
struct GReducingBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Rectangles overlap when they share two units or more in both directions: a shared edge of one
// unit is left alone.
bool ReducingBoxesOverlap(const GReducingBox& a, const GReducingBox& b);

// One held rectangle, with what its rebuilt bundle needs.
struct GPendingRectangle {
  GReducingBox box;
  int32_t clipGiven = 0;
  GReducingBox clip;
  int32_t clipRegion = 0;
  int32_t clipRule = 0;
  GCountedHandle brush;
  GCountedHandle pen;
  // Whether the brush paints with one colour, and whether that colour's 24 RGB bits are known.
  int32_t colorPaint = 0;
  int32_t colorKnown = 0;
  uint32_t color = 0;
  int16_t mixCode = 0;
  uint16_t rop = 0;
  int32_t ropKind = 0;
  GCountedHandle fillMode;
  GCountedHandle joint;
};

class GReducingFilter : public GPeripheral {
 public:
  TRV_DECLARE_CLASS(GReducingFilter);
  GReducingFilter() : GReducingFilter(RWCString("GReducingFilter"), nullptr, nullptr, 0) {}
  GReducingFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // The peripheral part; the copy holds no rectangles.
  GReducingFilter(const GReducingFilter& other);
  GReducingFilter& operator=(const GReducingFilter&) = delete;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GCountedHandle ExecuteCommand(GCountedHandle& handle) override;
  void ApplyAttributes(GAttributeComposite*) override {}
  [[nodiscard]] GStatus SendChangedAttributes(int32_t) override { return kStatusOk; }
  uint32_t GetPageFlags() override { return 0; }
  // Also drops what is held.
  void Reset() override;

  // The mix code 1-16 of a raster operation: its two-operand function with the source at 0.
  static int16_t MixCode(uint16_t rop);
  // Whether the command is a rectangle the filter may hold.
  static bool Qualifies(GCommand& command);

  int32_t GetPendingCount() const { return pendingCount_; }
  const std::list<GPendingRectangle>& GetPending() const { return pending_; }

 private:
  enum class AddResult { kPlaced, kFlushNow };

  template <class Stream>
  void RestoreFields(Stream& stream);
  // Holds the rectangle's attributes; false when it cannot be held after all.
  bool MakePending(GCommand& command, GPendingRectangle& made) const;
  AddResult Add(GPendingRectangle& added);
  void Append(const GPendingRectangle& rectangle);
  // A composite of the held rectangles rebuilt as commands, in order; the list is emptied.
  GCommand* Flush();
  void Forget();

  std::list<GPendingRectangle> pending_;
  // 32 bits: the pieces of one merge can take the count past the limit.
  int32_t pendingCount_ = 0;
};
