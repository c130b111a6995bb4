// The PCL 5e generator's raster transfer: one image or pattern pulled through a row pipeline,
// compressed, gathered into blocks and sent as raster graphics or as a user-defined pattern.
#include "engine/pcl5e/pcl_raster.h"

#include "engine/graphics/clip.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/lzw_bitmap.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/row_encoder.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_raster_row.h"
#include "engine/devices/pdl_device.h"

#include <algorithm>

namespace {

bool isEmpty(const GRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The image with its LZW data expanded; the image as it was when the data cannot be expanded
// to the size it announces.
GBitmap expandLzw(const GBitmap& bitmap) {
  GBitmap expanded;
  return ExpandLzwBitmap(bitmap, expanded) ? expanded : bitmap;
}

// Whether the clip leaves more than its bounding rectangle to decide, or the destination
// reaches outside it: then the pipeline must cut the image itself.
bool clipCutsDestination(const GClip* clip, const GRect& destination) {
  if (!clip) return false;
  GRect bounds;
  if (clip->GetClipRegion() != kClipInside || !clip->GetBounds(bounds)) return true;
  return destination.left < bounds.left || destination.top < bounds.top || destination.right > bounds.right ||
         destination.bottom > bounds.bottom;
}

}  // namespace

GGreyConverter GPcl5e::GetGreyConverter() const {
  const GPdlDevice* device = GetDocumentDevice();
  const GGreyConverter converter = device ? device->GetGreyConverter() : nullptr;
  return converter ? converter : GrayFromRGB;
}

const GDitherMatrix* GPcl5e::GetDitherMatrix() {
  GDitherMatrix* matrix = nullptr;
  if (FindDitherMatrix(resolutionX_, resolutionY_, &matrix) != kStatusOk) return nullptr;
  return matrix;
}

GStatus GPcl5e::DrawRaster(const GPcl5eRasterRequest& request) {
  if (!writer_.HasStream()) return kStatusNoStream;
  if (isEmpty(request.destination) || request.bitmap.IsNull()) return TakeWriteError();
  GBitmap bitmap = request.bitmap.IsCompressed() ? expandLzw(request.bitmap) : request.bitmap;
  const uint8_t depth = bitmap.GetBitsPerPixel();

  GRasterPipelineRequest pipe;
  pipe.source = request.source;
  GRect destination = request.destination;
  pipe.destination = &destination;
  pipe.clip = request.clip;
  pipe.bitmap = bitmap;
  pipe.ditherMatrix = GetDitherMatrix();
  pipe.greyConverter = GetGreyConverter();
  if (colourMode_ == kPclColourMonochrome) {
    pipe.rowKind = request.preScaled ? kRowKindGreyInverted : kRowKindGreyNegative;
    pipe.scalingMode = (depth == 1 || depth == 4) ? !request.preScaled : kPipelineScaleAndDither;
    pipe.forceScaling = 1;
  } else {
    pipe.rowKind = colourMode_ == kPclColourColour ? kRowKindColorSwapped : kRowKindGrey;
    pipe.scalingMode = kPipelineScaleWhenReducing;
    pipe.forceScaling = request.asPattern;
  }
  if (!pipe.forceScaling && clipCutsDestination(request.clip, request.destination)) pipe.forceScaling = 1;
  // Mode 1 dithers, and dithering without a matrix has nothing to compare grey with.
  if (pipe.scalingMode != kPipelineScaleWhenReducing && !pipe.ditherMatrix) return TakeWriteError();

  int32_t method = kPclRasterPackBits;
  GRasterEncoder* encoder = nullptr;
  GAdaptiveRowEncoder* adaptive = nullptr;
  if (request.asPattern) {
    encoder = new GRawRowEncoder(1, 0);
  } else if (colourMode_ == kPclColourMonochrome) {
    encoder = new GPackBitsRowEncoder(1, 0);
  } else {
    const GRect bounds = bitmap.GetBounds();
    const uint32_t rowBytes = uint32_t(std::max(0, bounds.right - bounds.left)) * depth / 8;
    GPdlDevice* device = GetDocumentDevice();
    if (rowBytes > kPclAdaptiveRowLimit || (device && device->IsBanding(0))) {
      method = depth == 1 ? kPclRasterPackBits : kPclRasterDeltaRow;
      encoder = depth == 1 ? static_cast<GRasterEncoder*>(new GPackBitsRowEncoder(1, 0))
                           : new GDeltaRowEncoder(1, 0, 0);
    } else {
      method = kPclRasterAdaptive;
      encoder = adaptive = new GAdaptiveRowEncoder(1, 0);
    }
  }
  pipe.encoder = encoder;
  const int32_t forceScaling = pipe.forceScaling;
  GRasterPipelineBuilder pipeline(pipe);
  // An encoder that found nothing to encode was dropped by the builder: nothing to send.
  if (pipeline.GetStageCount() < 2 || pipeline.GetStage(pipeline.GetStageCount() - 1) != encoder)
    return TakeWriteError();

  GRect output;
  pipeline.GetRectangle(output);
  const uint8_t bitsPerPixel = pipeline.GetBitsPerPixel();
  if (isEmpty(output) || bitsPerPixel == 0) return TakeWriteError();
  if (colourMode_ != kPclColourMonochrome) (void)SetRasterPalette(pipeline.GetPalette(), bitsPerPixel, request.asPattern);

  if (StartRasterTransfer(request, destination, output, bitsPerPixel, method, forceScaling) != kStatusOk) {
    return TakeWriteError();
  }
  const int32_t width = output.right - output.left;
  const int32_t height = output.bottom - output.top;
  GPcl5eRowWriter writer(*this, pipeline, request.asPattern ? kPclRowsPattern : method,
                         request.asPattern ? (uint32_t(bitsPerPixel) * uint32_t(width) + 7) / 8 : 0, adaptive);
  writer.Run(uint32_t(height));
  writer_.Template("#1B*rC");
  cursorXUnknown_ = 1;
  cursorYUnknown_ = 1;
  return TakeWriteError();
}

GStatus GPcl5e::StartRasterTransfer(const GPcl5eRasterRequest& request, const GRect& destination,
                                    const GRect& output, uint8_t bitsPerPixel, int32_t method,
                                    int32_t forceScaling) {
  const int32_t width = output.right - output.left;
  const int32_t height = output.bottom - output.top;
  if (request.asPattern) {
    LeaveGL2(0);
    if (colourMode_ == kPclColourMonochrome) {
      writer_.Template("#1b*c%fA%A0G#1b*c%fB7+8/iC*12+%A0W#14#00#01#00%fC%I2%fB%I2%fD%I2%fD%I2",
                       {request.patternId, width, height, resolutionX_});
    } else {
      writer_.Template("#1b*c%fA%A0G#1b*c%fBE*7+8/iC*8+%A0W#01#00%fE%H1#00%fC%I2%fB%I2",
                       {request.patternId, width, height, resolutionX_, bitsPerPixel});
    }
    return writer_.PeekError();
  }
  const int32_t left = logicalPage_ || !currentMedia_ ? destination.left
                                                       : destination.left - currentMedia_->GetPrintableOrigin().x;
  SetCursor(int16_t(left), destination.top, 1, 1);
  if (presentationPending_) {
    presentationPending_ = 0;
    writer_.Template("#1B*r0F");
  }
  if (colourMode_ == kPclColourMonochrome) {
    writer_.Template("#1B*r%fB%A0s1A", {0, width});
  } else if (forceScaling) {
    writer_.Template("#1B*r%fB%A0s%fC%A0t1A", {0, width, height});
  } else {
    writer_.Template("#1B*t%f720D*A/%F1h%f720E*A/%F1V#1B*r%fB%A0s%fC%A0t3A",
                     {resolutionX_, width, height, destination.right - destination.left,
                      destination.bottom - destination.top});
  }
  switch (method) {
    case kPclRasterDeltaRow:
      writer_.Template("#1B*b3M");
      break;
    case kPclRasterAdaptive:
      writer_.Template("#1B*b5M");
      break;
    default:
      writer_.Template("#1B*b2M");
      break;
  }
  return writer_.PeekError();
}

int GPcl5e::DownloadPaintPattern(GRasterPaint* paint, int16_t id, uint8_t* printMode) {
  if (!paint) return 0;
  GBitmap bitmap = paint->GetBitmap();
  const GRect bounds = bitmap.GetBounds();
  if (bitmap.IsNull() || isEmpty(bounds)) return 0;
  int32_t factor = 1;
  if (paint->GetFirstValue() || (rasterFlag_ && paint->GetCombinedValue() == 0)) {
    factor = int16_t(resolutionY_ / (colourMode_ == kPclColourMonochrome ? 150 : 300));
    if (factor < 1) factor = 1;  // below 150 dpi the pattern keeps its own size
  }
  const int32_t side =
      std::min((bounds.right - bounds.left) * factor, (bounds.bottom - bounds.top) * factor);
  if (colourMode_ == kPclColourColour && bitmap.GetBitsPerPixel() >= 8) {
    GBitmap reduced;
    bitmap.ReduceColors(reduced);
    if (!reduced.IsNull()) bitmap = reduced;
  }
  GPcl5eRasterRequest request;
  request.bitmap = bitmap;
  request.source = bitmap.GetBounds();
  request.destination = GRect{0, 0, int16_t(std::min(side, 32767)), int16_t(std::min(side, 32767))};
  request.asPattern = 1;
  request.patternId = id;
  // The transfer hands its write error over; keep it for the operation that called us.
  writer_.Fail(DrawRaster(request));
  if (printMode) *printMode = gl2_.printModeSent;
  return 1;
}
