// The clip stage of a raster pipeline: keeps the part of each row, and the rows, inside an
// inside clip's bounding rectangle.
#pragma once

#include "engine/graphics/raster_stage.h"

class GClip;

class GRasterClipStage : public GRasterStage {
 public:
  // The clip is not owned and must outlive the stage.
  explicit GRasterClipStage(const GClip* clip) : clip_(clip) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  // Drops the stage (0) without upstream or clip, for a clip that is not an inside clip or has
  // no bounds, and when the bounds leave the rows empty or whole.
  [[nodiscard]] int Init() override;
  uint32_t GetRowBytes() override { return rowBytes_; }
  void GetRectangle(GRect& out) override { out = clipped_; }

  // Exposed for the tables of tests.
  uint32_t GetBitShift() const { return bitShift_; }
  uint8_t GetLastByteMask() const { return lastByteMask_; }
  uint32_t GetOutputRowBytes() const { return outputBytes_; }

 private:
  const GClip* clip_;
  GRect clipped_;
  uint32_t topOffset_ = 0;
  uint32_t byteOffset_ = 0;
  uint32_t bitShift_ = 0;
  uint32_t outputBytes_ = 0;
  uint8_t lastByteMask_ = 0;
  bool started_ = false;
};
