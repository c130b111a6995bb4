// Scaling stages of a raster pipeline: the scaler that stretches or shrinks rows to the
// destination's size, and its twin for a destination of the source's own size.
#pragma once

#include "engine/graphics/raster_stage.h"

#include <vector>

// Rows pass unchanged; the rectangle becomes the destination.
class GRasterRectStage : public GRasterStage {
 public:
  explicit GRasterRectStage(const GRect& destination) : destination_(destination) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  // The upstream's rows, lent as it lends them.
  GRowLending GetLending() override;
  [[nodiscard]] uint16_t LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  void SkipRows(uint32_t count) override;
  void GetRectangle(GRect& out) override { out = destination_; }

 private:
  GRect destination_;
};

// Vertical scaling as repeat counts (enlarging) or skipped rows (reducing), horizontal
// scaling by a 16.16 walk (1, 4 and 8 bits) or an error accumulator (24 bits).
class GRasterScaler : public GRasterStage {
 public:
  explicit GRasterScaler(const GRect& destination) : destination_(destination) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  void SkipRows(uint32_t count) override;
  [[nodiscard]] int Init() override;
  uint32_t GetRowBytes() override { return rowBytes_; }
  void GetRectangle(GRect& out) override { out = destination_; }

  // One row scaled horizontally from sourceWidth to destinationWidth pixels of the depth; the
  // output holds (bits x destinationWidth + 7) / 8 bytes.  Exposed for the tables of tests.
  static void ScaleRow(const uint8_t* in, uint8_t* out, uint8_t bitsPerPixel, uint32_t sourceWidth,
                       uint32_t destinationWidth);

 private:
  // Output rows the next upstream row stands for (enlarging), or upstream rows it consumes
  // (reducing), advancing the accumulator.
  uint32_t NextEnlargeRepeat();
  uint32_t NextReduceCount();
  [[nodiscard]] uint16_t ReadUpstream(uint8_t* target, uint32_t& length);
  void Deliver(uint8_t* buffer, uint32_t& length);
  // The held row scaled through the column map (8 and 24 bits), as ScaleRow scales it.
  void GatherRow(const uint8_t* in, uint8_t* out) const;

  GRect destination_;
  uint32_t sourceWidth_ = 0;
  uint32_t sourceHeight_ = 0;
  uint32_t destinationWidth_ = 0;
  uint32_t destinationHeight_ = 0;
  uint8_t bitsPerPixel_ = 0;
  bool horizontal_ = false;
  bool vertical_ = false;
  bool ownRow_ = false;
  uint32_t outputBytes_ = 0;
  uint32_t upstreamBytes_ = 0;
  uint32_t accumulator_ = 0;
  uint32_t outputRow_ = 0;
  // Repeats of the held row still to give out: a repeat count is one byte, so a row that
  // stands for more than 255 device rows is given out again.
  uint32_t pendingRepeats_ = 0;
  uint32_t heldLength_ = 0;
  std::vector<uint8_t> row_;
  // Where the output pixels come from: in order, runs of output pixels that take one source
  // pixel, covering the first mappedColumns_ output pixels (the rest are blank); empty where
  // rows are scaled by ScaleRow.
  struct ColumnRun {
    uint32_t source;
    uint32_t count;
  };
  std::vector<ColumnRun> runs_;
  uint32_t longestRun_ = 0;
  uint32_t mappedColumns_ = 0;
};
