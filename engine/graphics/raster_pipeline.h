// The raster pipeline builder: chooses and links the stages that bring one image's rows from
// its bitmap to the generator's encoder, and is itself the stage the generator reads.
#pragma once

#include "engine/graphics/bitmap.h"
#include "engine/graphics/raster_stage.h"

#include <memory>

class GClip;
class GDitherMatrix;

// Scaling modes of a request.
constexpr int32_t kPipelineScaleWhenReducing = 0;  // scale only when the source is larger
constexpr int32_t kPipelineScaleAndDither = 1;     // scale to the destination and dither
constexpr int32_t kPipelineDitherWhenSmaller = 2;  // as 1 when the source's bits exceed the area

struct GRasterPipelineRequest {
  GRect source;  // the part of the bitmap to print; cut to the bitmap's bounds
  // On the page; replaced by its clipped part when a clip stage is built.  Null places the
  // image at the source rectangle, unscaled.
  GRect* destination = nullptr;
  const GClip* clip = nullptr;  // the clip in force, or null; not owned
  GBitmap bitmap;
  int32_t rowKind = 0;  // as GBitmap::GetScanLine
  int32_t scalingMode = 0;
  const GDitherMatrix* ditherMatrix = nullptr;
  GRasterStage* encoder = nullptr;  // the last stage; the pipeline owns it
  int32_t forceScaling = 0;         // 1: mode 0 scales even when the source is not larger
  GGreyConverter greyConverter = nullptr;
};

// Explicitly given stages, all owned by the pipeline: a source, up to four middle stages
// (null for none) and a last stage.
struct GRasterPipelineStages {
  GRasterStage* source = nullptr;
  GRasterStage* middle[4] = {};
  GRasterStage* last = nullptr;
};

class GRasterPipelineBuilder : public GRasterStage {
 public:
  explicit GRasterPipelineBuilder(GRasterPipelineRequest request);
  explicit GRasterPipelineBuilder(const GRasterPipelineStages& stages);
  // Destroys the stages, last to first.
  ~GRasterPipelineBuilder() override;

  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  void SkipRows(uint32_t count) override;
  uint32_t GetRowBytes() override;
  void GetRectangle(GRect& out) override;
  uint8_t GetBitsPerPixel() override;
  GPaletteTable* GetPalette() override;

  // The stages in data order; for tests and for generators that look at the chain.
  uint32_t GetStageCount() const { return count_; }
  GRasterStage* GetStage(uint32_t index) const { return index < count_ ? stages_[index].get() : nullptr; }

  // The area rule of mode 2: the source's pixels times its bits exceed the destination's
  // pixels.  Exact in 64-bit arithmetic.
  static bool SourceOutweighs(const GRect& source, uint8_t bitsPerPixel, const GRect& destination);

 private:
  static constexpr uint32_t kMostStages = 6;
  // Links the stage behind the chain when its Init accepts it; destroys it otherwise.
  void Link(GRasterStage* stage);

  std::unique_ptr<GRasterStage> stages_[kMostStages];
  uint32_t count_ = 0;
};
