// Choosing and linking the stages of a raster pipeline.
#include "engine/graphics/raster_pipeline.h"

#include "engine/graphics/clip.h"
#include "engine/graphics/rect_operations.h"
#include "engine/graphics/row_clip.h"
#include "engine/graphics/row_grey.h"
#include "engine/graphics/row_scale.h"
#include "engine/graphics/row_source.h"

#include <new>

namespace {

// Builds a chain of row stages for one image and answers reads by asking the chain's last stage.
// From a request it compares source and destination areas to decide which scaling, clipping and
// dithering stages go between the bitmap's rows and the encoder; the other constructor takes the
// stages as given. Both pass their stages to Link in data order, since each is connected to the
// one accepted just before it. An empty chain answers with zero sizes and no palette.
uint64_t areaOf(const GRect& r) {
  if (IsEmptyRect(r)) return 0;
  return uint64_t(RectWidth(r)) * uint64_t(RectHeight(r));
}

bool sameSize(const GRect& a, const GRect& b) { return RectWidth(a) == RectWidth(b) && RectHeight(a) == RectHeight(b); }

}  // namespace

// The comparison is strict: 100 source pixels at 8 bits do not outweigh 800 destination pixels,
// but they do outweigh 799.
bool GRasterPipelineBuilder::SourceOutweighs(const GRect& source, uint8_t bitsPerPixel, const GRect& destination) {
  return areaOf(source) * bitsPerPixel > areaOf(destination);
}

void GRasterPipelineBuilder::Link(GRasterStage* stage) {
  if (!stage) return;
  // Ownership is taken at once, so a stage that finds the chain full or whose Init refuses is
  // destroyed on return. The next stage then connects to the last one accepted, and the chain has
  // no gap.
  std::unique_ptr<GRasterStage> owned(stage);
  if (count_ == kMostStages) return;
  owned->SetUpstream(count_ ? stages_[count_ - 1].get() : nullptr);
  if (count_ > 0 && !owned->Init()) return;
  stages_[count_++] = std::move(owned);
}

GRasterPipelineBuilder::GRasterPipelineBuilder(GRasterPipelineRequest request) {
  request.bitmap.SetGreyConverter(request.greyConverter);
  const bool readsGrey = request.rowKind == 0 || request.rowKind == 1 || request.rowKind == 4;
  uint8_t bits = request.bitmap.GetBitsPerPixel();
  // For these row kinds a deeper image counts as 8 bits in the mode 2 test. A 24-bit source of
  // 10000 pixels weighs 80000, not 240000, and so gets no middle stages on a destination of 90000
  // pixels.
  if (readsGrey && bits > 8) bits = 8;
  GRasterStage* source = new (std::nothrow) GBitmapRowSource(request.rowKind, request.source, request.bitmap);
  if (!source) {
    // The pipeline owns the encoder even when it cannot be built, so it must be freed here; the
    // chain stays empty.
    delete request.encoder;
    return;
  }
  // The source has nothing to prepare and always heads the chain.
  static_cast<void>(source->Init());
  Link(source);

  const GRect destination = request.destination ? *request.destination : request.source;
  // Stays the whole destination when there is no clip or the clip gives no bounds. The area tests
  // below use this clipped part, while the stages are built with the full destination.
  GRect clipped = destination;
  GRect bounds;
  if (request.clip && request.clip->GetBounds(bounds)) IntersectRectangles(destination, clipped, bounds);
  const uint64_t destinationArea = areaOf(clipped);
  const uint64_t sourceArea = areaOf(request.source);
  const bool sameAsSource = sameSize(destination, request.source);

  GRasterStage* scaling = nullptr;
  GRasterStage* clipping = nullptr;
  GRasterStage* dithering = nullptr;
  auto scalingStage = [&](bool rectWhenSameSize) -> GRasterStage* {
    if (rectWhenSameSize) return new (std::nothrow) GRasterRectStage(destination);
    return new (std::nothrow) GRasterScaler(destination);
  };
  auto ditherMiddle = [&]() {
    scaling = scalingStage(sameAsSource);
    if (request.clip) clipping = new (std::nothrow) GRasterClipStage(request.clip);
    dithering = new (std::nothrow) GGrayRowStage(destination, request.ditherMatrix, request.greyConverter);
  };
  switch (request.scalingMode) {
    case kPipelineScaleWhenReducing:
      if (sourceArea > destinationArea || request.forceScaling == 1) {
        // With a clip this mode uses the scaler even at equal size; the dithering modes use the
        // rectangle stage at equal size, clip or not.
        scaling = scalingStage(sameAsSource && !request.clip);
        if (request.clip) clipping = new (std::nothrow) GRasterClipStage(request.clip);
      }
      break;
    case kPipelineScaleAndDither:
      ditherMiddle();
      break;
    case kPipelineDitherWhenSmaller:
      if (sourceArea * bits > destinationArea) ditherMiddle();
      break;
    default:
      break;
  }
  if (clipping && request.destination) *request.destination = clipped;
  // Stages not chosen, or not allocated, are null here and Link passes over them.
  Link(scaling);
  Link(clipping);
  Link(dithering);
  Link(request.encoder);
  // The builder's own Init only marks it ready.
  static_cast<void>(GRasterStage::Init());
}

GRasterPipelineBuilder::GRasterPipelineBuilder(const GRasterPipelineStages& stages) {
  if (!stages.source) {
    // Without a source nothing can be linked, but the other stages were handed over and must still
    // be destroyed.
    for (GRasterStage* middle : stages.middle) delete middle;
    delete stages.last;
    return;
  }
  stages.source->SetUpstream(nullptr);
  Link(stages.source);
  for (GRasterStage* middle : stages.middle) Link(middle);
  Link(stages.last);
  static_cast<void>(GRasterStage::Init());
}

// Stages hold plain pointers to their upstream, so the reading end goes first and no stage
// outlives the one it reads from.
GRasterPipelineBuilder::~GRasterPipelineBuilder() {
  while (count_ > 0) stages_[--count_].reset();
}

uint16_t GRasterPipelineBuilder::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                         uint8_t& rowStep) {
  if (count_ == 0) {
    length = 0;
    rowIndex = 0;
    repeatCount = 1;
    rowStep = 1;
    return 0;
  }
  return stages_[count_ - 1]->ReadRow(buffer, rowIndex, length, repeatCount, rowStep);
}

void GRasterPipelineBuilder::SkipRows(uint32_t count) {
  if (count_) stages_[count_ - 1]->SkipRows(count);
}

uint32_t GRasterPipelineBuilder::GetRowBytes() { return count_ ? stages_[count_ - 1]->GetRowBytes() : 0; }

void GRasterPipelineBuilder::GetRectangle(GRect& out) {
  if (count_) {
    stages_[count_ - 1]->GetRectangle(out);
    return;
  }
  out = GRect();
}

uint8_t GRasterPipelineBuilder::GetBitsPerPixel() { return count_ ? stages_[count_ - 1]->GetBitsPerPixel() : 0; }

GPaletteTable* GRasterPipelineBuilder::GetPalette() { return count_ ? stages_[count_ - 1]->GetPalette() : nullptr; }
