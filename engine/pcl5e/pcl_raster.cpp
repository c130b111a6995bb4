// The PCL 5e generator's raster transfer: one image or pattern pulled through a row pipeline,
// compressed, gathered into blocks and sent as raster graphics or as a user-defined pattern.
#include "engine/pcl5e/pcl_raster.h"

#include "engine/devices/pdl_device.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/lzw_bitmap.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/row_encoder.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_raster_row.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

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

// A rectangle of job dots in raster dots, `divisor` job dots a raster dot: the edges outwards, so
// that the raster covers every job dot the rectangle did.
GRect inRasterDots(const GRect& r, int32_t divisor) {
  auto down = [divisor](int32_t v) { return int16_t(v >= 0 ? v / divisor : -((-v + divisor - 1) / divisor)); };
  auto up = [divisor](int32_t v) { return int16_t(v >= 0 ? (v + divisor - 1) / divisor : -(-v / divisor)); };
  return GRect{down(r.left), down(r.top), up(r.right), up(r.bottom)};
}

// The grey of a palette image's entry; without a palette a one-bit image's index 0 is black and
// 1 white, and an 8-bit image's index is its grey.
uint8_t entryGrey(const GBitmap& bitmap, size_t index, GGreyConverter converter) {
  const GPaletteTable* palette = bitmap.GetPalette();
  const GRGBColor* colour =
      palette && index < palette->Count() ? dynamic_cast<const GRGBColor*>(palette->At(index)) : nullptr;
  if (colour) return converter(colour->GetRed(), colour->GetGreen(), colour->GetBlue());
  if (bitmap.GetBitsPerPlane() == 1) return index ? 255 : 0;
  return uint8_t(index);
}

// A one- or 8-bit image's source rectangle reduced over blocks of `divisor` x `divisor` pixels
// to the darkest grey of each block, as a 24-bit grey image (blue, green, red equal).  The blocks
// follow the raster's own dots: the source's first pixel lies `phase` job dots into its raster
// dot (its place on the page is not always on one), and the pixels before it in that block are
// white.  Blocks cut from the source's corner would set the marks of a band placed on an odd dot
// a dot left of (or above) their place, and stretch a band of even width over the one more
// raster dot that covers it.  A band
// holds its fills as flat greys, which keep their tone, and a hatch's lines one pixel wide:
// picking one pixel a block keeps or loses such a line by its place (a diagonal on odd dots
// vanishes whole), and so does dithering its average, which falls on the same cells of the
// matrix line after line; the darkest pixel keeps it, one raster dot wide.  A null bitmap for
// any other image or when memory runs out.
GBitmap darkestOfBlocks(const GBitmap& bitmap, const GRect& source, int32_t divisor, GPoint16 phase,
                        GGreyConverter converter) {
  const uint8_t bits = bitmap.GetBitsPerPlane();
  if ((bits != 1 && bits != 8) || bitmap.GetPlanes() != 1 || divisor < 2) return GBitmap();
  if (phase.x < 0 || phase.x >= divisor || phase.y < 0 || phase.y >= divisor) return GBitmap();
  const int32_t sourceWidth = source.right - source.left;
  const int32_t sourceHeight = source.bottom - source.top;
  if (sourceWidth <= 0 || sourceHeight <= 0) return GBitmap();
  const int32_t width = (phase.x + sourceWidth + divisor - 1) / divisor;
  const int32_t height = (phase.y + sourceHeight + divisor - 1) / divisor;
  const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
  uint8_t levels[256];
  for (size_t index = 0; index < (bits == 1 ? 2u : 256u); ++index) levels[index] = entryGrey(bitmap, index, converter);
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(rowBytes) * size_t(height)]());
  std::vector<uint8_t> row;
  std::vector<uint8_t> darkest;
  try {
    row.resize(bitmap.GetRowBytes(source.left, source.right) + 1);
    darkest.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return GBitmap();
  }
  if (!pixels) return GBitmap();
  for (int32_t y = 0; y < height; ++y) {
    std::fill(darkest.begin(), darkest.end(), uint8_t(255));
    const int32_t top = std::max(0, y * divisor - phase.y);
    const int32_t bottom = std::min(sourceHeight, (y + 1) * divisor - phase.y);
    for (int32_t from = top; from < bottom; ++from) {
      if (bitmap.GetScanLine(row.data(), source.left, source.right, source.top + from, kRowKindColor) == 0) {
        return GBitmap();
      }
      const uint8_t* in = row.data();
      for (int32_t x = 0; x < sourceWidth; ++x) {
        const size_t index = bits == 1 ? (in[size_t(x) / 8] >> (7 - x % 8)) & 1 : in[size_t(x)];
        uint8_t& block = darkest[size_t((x + phase.x) / divisor)];
        block = std::min(block, levels[index]);
      }
    }
    uint8_t* out = pixels.get() + size_t(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      out[size_t(x) * 3] = out[size_t(x) * 3 + 1] = out[size_t(x) * 3 + 2] = darkest[size_t(x)];
    }
  }
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = pixels.release();
  description.dataSize = rowBytes * uint32_t(height);
  description.rowAlignment = 4;
  description.bounds = GRect{0, 0, int16_t(width), int16_t(height)};
  description.bitsPerPlane = 24;
  description.planes = 1;
  return GBitmap(description);
}

}  // namespace

uint16_t GPcl5e::GetRasterResolution() const { return std::min(resolutionY_, kPclRasterResolutionLimit); }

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

  GRasterPipelineRequest pipe;
  pipe.source = request.source;
  GRect destination = request.destination;
  pipe.destination = &destination;
  pipe.clip = request.clip;
  int32_t preScaled = request.preScaled;
  // Past the printer's finest raster resolution an image is made at that one: the cursor still
  // goes to the job's dot, the rows hold one raster dot per `divisor` of them.
  const int32_t divisor = request.asPattern ? 1 : std::max(1, resolutionY_ / GetRasterResolution());
  GRect clipBounds;
  std::unique_ptr<GClipToRectangle> rasterClip;
  if (divisor > 1) {
    destination = inRasterDots(destination, divisor);
    if (request.clip && request.clip->GetClipRegion() == kClipInside && request.clip->GetBounds(clipBounds)) {
      rasterClip =
          std::make_unique<GClipToRectangle>(inRasterDots(clipBounds, divisor), kClipInside, kClipFillNotGiven);
      pipe.clip = rasterClip.get();
    }
    // An image drawn dot for dot (a band of the page) is reduced here, then dithered.
    const GRect& from = request.source;
    const GRect& to = request.destination;
    if (from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top) {
      const GPoint16 phase{int16_t(to.left - destination.left * divisor), int16_t(to.top - destination.top * divisor)};
      const GBitmap reduced = darkestOfBlocks(bitmap, from, divisor, phase, GetGreyConverter());
      if (!reduced.IsNull()) {
        bitmap = reduced;
        pipe.source = reduced.GetBounds();
        preScaled = 0;
      }
    }
  }
  const uint8_t depth = bitmap.GetBitsPerPixel();
  pipe.bitmap = bitmap;
  pipe.ditherMatrix = GetDitherMatrix();
  pipe.greyConverter = GetGreyConverter();
  if (colourMode_ == kPclColourMonochrome) {
    pipe.rowKind = preScaled ? kRowKindGreyInverted : kRowKindGreyNegative;
    pipe.scalingMode = (depth == 1 || depth == 4) ? !preScaled : kPipelineScaleAndDither;
    pipe.forceScaling = 1;
  } else {
    pipe.rowKind = colourMode_ == kPclColourColour ? kRowKindColorSwapped : kRowKindGrey;
    pipe.scalingMode = kPipelineScaleWhenReducing;
    pipe.forceScaling = request.asPattern;
  }
  if (!pipe.forceScaling && clipCutsDestination(pipe.clip, destination)) pipe.forceScaling = 1;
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
      encoder =
          depth == 1 ? static_cast<GRasterEncoder*>(new GPackBitsRowEncoder(1, 0)) : new GDeltaRowEncoder(1, 0, 0);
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
  if (colourMode_ != kPclColourMonochrome)
    (void)SetRasterPalette(pipeline.GetPalette(), bitsPerPixel, request.asPattern);

  // The cursor goes to the job's dot where the first raster dot lies.
  const GRect placed = divisor > 1 ? GRect{int16_t(destination.left * divisor), int16_t(destination.top * divisor),
                                           int16_t(destination.right * divisor), int16_t(destination.bottom * divisor)}
                                   : destination;
  if (StartRasterTransfer(request, placed, output, bitsPerPixel, method, forceScaling) != kStatusOk) {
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

GStatus GPcl5e::StartRasterTransfer(const GPcl5eRasterRequest& request, const GRect& destination, const GRect& output,
                                    uint8_t bitsPerPixel, int32_t method, int32_t forceScaling) {
  const int32_t width = output.right - output.left;
  const int32_t height = output.bottom - output.top;
  if (request.asPattern) {
    LeaveGL2(0);
    if (colourMode_ == kPclColourMonochrome) {
      writer_.Template("#1b*c%fA%A0G#1b*c%fB7+8/iC*12+%A0W#14#00#01#00%fC%I2%fB%I2%fD%I2%fD%I2",
                       {request.patternId, width, height, GetRasterResolution()});
    } else {
      writer_.Template("#1b*c%fA%A0G#1b*c%fBE*7+8/iC*8+%A0W#01#00%fE%H1#00%fC%I2%fB%I2",
                       {request.patternId, width, height, resolutionX_, bitsPerPixel});
    }
    return writer_.PeekError();
  }
  const int32_t left =
      logicalPage_ || !currentMedia_ ? destination.left : destination.left - currentMedia_->GetPrintableOrigin().x;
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
    writer_.Template(
        "#1B*t%f720D*A/%F1h%f720E*A/%F1V#1B*r%fB%A0s%fC%A0t3A",
        {resolutionX_, width, height, destination.right - destination.left, destination.bottom - destination.top});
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
  float factor = 1;
  if (paint->GetFirstValue() || (rasterFlag_ && paint->GetCombinedValue() == 0)) {
    // A monochrome pattern is printed at its header's resolution, the raster one.
    const int32_t resolution = colourMode_ == kPclColourMonochrome ? GetRasterResolution() : resolutionY_;
    factor = float(int16_t(resolution / (colourMode_ == kPclColourMonochrome ? 150 : 300)));
    // On a reduced or enlarged page the hatch lines lie as far apart as the page's scale puts
    // everything else, as they do where the printer scales the page itself: a pattern pixel
    // may then cover a share of dots that is not whole, and the pattern is laid over the dots
    // its scaled size covers.
    factor *= std::min(std::fabs(GetPageScale().GetY().ToFloat()), 64.0f);
    if (!(factor >= 1)) factor = 1;  // below 150 dpi the pattern keeps its own size
  }
  const int32_t side = std::min(int32_t(std::lround(float(bounds.right - bounds.left) * factor)),
                                int32_t(std::lround(float(bounds.bottom - bounds.top) * factor)));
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
