// A test upstream for row stages: hands out given rows with given repeat counts over a
// rectangle and depth of the test's choosing.
#pragma once

#include "engine/graphics/raster_stage.h"

#include <algorithm>
#include <cstring>
#include <vector>

class FakeRowSource : public GRasterStage {
 public:
  FakeRowSource(int16_t width, uint8_t bitsPerPixel, std::vector<std::vector<uint8_t>> rows,
                std::vector<uint8_t> repeats = {})
      : rows_(std::move(rows)), repeats_(std::move(repeats)), bitsPerPixel_(bitsPerPixel) {
    rect_.right = width;
    rect_.bottom = static_cast<int16_t>(rows_.size());
    for (const auto& row : rows_) maxRow_ = std::max<uint32_t>(maxRow_, row.size());
  }

  uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    rowIndex = static_cast<uint16_t>(next_);
    repeatCount = 1;
    rowStep = 1;
    if (next_ >= rows_.size()) {
      length = 0;
      return 0;
    }
    const std::vector<uint8_t>& row = rows_[next_];
    if (!row.empty()) std::memcpy(buffer, row.data(), row.size());
    length = static_cast<uint32_t>(row.size());
    if (next_ < repeats_.size()) repeatCount = repeats_[next_];
    ++next_;
    return 0;
  }
  uint32_t GetRowBytes() override { return maxRow_; }
  void GetRectangle(GRect& out) override { out = rect_; }
  uint8_t GetBitsPerPixel() override { return bitsPerPixel_; }
  void SetHeight(int16_t height) { rect_.bottom = height; }

 private:
  std::vector<std::vector<uint8_t>> rows_;
  std::vector<uint8_t> repeats_;
  uint8_t bitsPerPixel_;
  GRect rect_;
  uint32_t maxRow_ = 0;
  size_t next_ = 0;
};

// Links a stage to an upstream and initialises it, as the pipeline builder does.
inline int LinkStage(GRasterStage& stage, GRasterStage& upstream) {
  stage.SetUpstream(&upstream);
  return stage.Init();
}
