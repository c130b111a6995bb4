// The PCL XL generator's raster output: images cut to the printable area, raster patterns for
// pens and brushes, each pulled through a row pipeline into palettes, a colour space and blocks
// of encoded rows, or into one JPEG stream for a colour photograph.
#include "engine/core/attribute_composite.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/color.h"
#include "engine/graphics/jpeg_encoder.h"
#include "engine/graphics/lzw_bitmap.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_clip.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/rect_operations.h"
#include "engine/graphics/row_encoder.h"
#include "engine/graphics/transform.h"
#include "engine/graphics/white_fill.h"
#include "engine/pclxl/tamsel.h"
#include "engine/pclxl/xl_raster_blocks.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kColorSpaceGray = 1;
constexpr uint8_t kColorSpaceRGB = 2;
constexpr uint8_t kPaletteDepth8 = 2;
// Raw and run-length rows are padded to the printer's default PadBytesMultiple.
constexpr uint16_t kRowMultiple = 4;
constexpr uint16_t kDeltaRowLengthPrefix = 1;
constexpr int32_t kPatternBaseResolution = 150;
constexpr int32_t kLargestSide = 32767;

uint8_t colorDepthOf(uint8_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return 0;
    case 4:
      return 1;
    case 8:
    case 24:
      return 2;
    default:
      return bitsPerPixel;
  }
}

GRasterEncoder* makeEncoder(XLRowEncoder encoder) {
  switch (encoder) {
    case XLRowEncoder::kPackBits:
      return new (std::nothrow) GPackBitsRowEncoder(kRowMultiple, 0);
    case XLRowEncoder::kDeltaRow:
      return new (std::nothrow) GDeltaRowEncoder(kRowMultiple, 0, kDeltaRowLengthPrefix);
    case XLRowEncoder::kAdaptive:
      return new (std::nothrow) GAdaptiveRowEncoder(kRowMultiple, 0);
    case XLRowEncoder::kJpeg:
      return new (std::nothrow) GJpegRowEncoder(1, 0);
    case XLRowEncoder::kRaw:
      return new (std::nothrow) GRawRowEncoder(kRowMultiple, 0);
  }
  return nullptr;
}

const GRGBColor* entryOf(const GPaletteTable& palette, size_t index) {
  return index < palette.Count() ? DynCast<GRGBColor>(palette.At(index)) : nullptr;
}

}  // namespace

GStatus GTamsel::DrawRaster(GRasterGraphic* command) {
  if (!command || !writer_.HasStream()) return TakeWriteError();
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  // A picture in the page's units on a scaled page: the printer shrinks or enlarges what it is
  // sent, so a halftone made at the picture's own size would be resampled into moire.  The
  // picture is reduced to the pixels it covers and halftoned for those.
  const GTransformAttribute* pageScale = UnscaledPictureTransformFor(*command, graphics);
  const std::unique_ptr<GRasterGraphic> reduced = PictureReducedToPageScale(*command, pageScale);
  const GRasterGraphic& picture = reduced ? *reduced : *command;
  GRect source;
  GRect destination;
  if (!ClipRasterGraphic(picture, graphics, pageMedia_, source, destination)) return TakeWriteError();
  // The printer scales whatever it is sent by the page scale: a band the device drew at the
  // scaled page's size goes out, with its clip, under the page transform without that scale,
  // and the scaled transform and the clip in its units are put back for what follows.
  // The handlers answer the write error they met and clear it: each answer is kept, the first
  // failure being the band's.
  GTransformAttribute* scaled = ScaledPageTransformFor(*command, graphics);
  GAttribute* clip = scaled ? DynCast<GAttribute>(graphics->FindKindOf(GClipId)) : nullptr;
  GStatus status = kStatusOk;
  if (scaled) {
    GTransformAttribute unscaled(*scaled);
    unscaled.SetScale(GRealPoint(GReal(1), GReal(1)));
    status = FirstFailure(status, SetTransform(&unscaled));
    if (clip) status = FirstFailure(status, clip->SendToHandler(this));
  }
  const GRect printerPixels = pageScale ? PrinterPixelsOf(destination, *pageScale) : destination;
  imageCut_ = false;
  static_cast<void>(SendRaster(picture.GetBitmap(), source, destination, false, 0,
                               pageScale ? &printerPixels : nullptr));  // nothing to draw is no error
  status = FirstFailure(status, TakeWriteError());
  if (scaled) {
    status = FirstFailure(status, SetTransform(scaled));
    if (clip) status = FirstFailure(status, clip->SendToHandler(this));
  }
  status = FirstFailure(status, TakeWriteError());
  if (IsFailure(status)) return status;
  return imageCut_ ? kStatusXLImageIncomplete : kStatusOk;
}

GStatus GTamsel::DrawRaster(const GBitmap& bitmap, const GRect& source, const GRect& destination, int32_t patternFlag,
                            int16_t patternId) {
  static_cast<void>(SendRaster(bitmap, source, destination, patternFlag != 0, patternId));
  return TakeWriteError();
}

int GTamsel::DownloadPattern(GRasterPaint* paint, int16_t patternId) {
  if (!paint || !writer_.HasStream()) return 0;
  const GBitmap bitmap = paint->GetBitmap();
  const GRect bounds = bitmap.GetBounds();
  if (bitmap.IsNull() || IsEmptyRect(bounds)) return 0;
  int32_t factor = 1;
  if (paint->GetFirstValue() || (scalePatterns_ && paint->GetCombinedValue() == 0)) {
    // Below 150 dpi the pattern keeps its own size rather than shrinking to nothing.
    factor = std::max<int32_t>(resolutionY_ / kPatternBaseResolution, 1);
  }
  const int32_t side = std::min<int32_t>(std::min(RectWidth(bounds), RectHeight(bounds)) * factor, kLargestSide);
  const GRect destination{0, 0, int16_t(side), int16_t(side)};
  return SendRaster(bitmap, bounds, destination, true, patternId) ? 1 : 0;
}

int16_t GTamsel::GetEffectiveImageCompression() {
  if (imageCompression_ != 0 && imageCompression_ != 1 && !IsProtocolAtLeast(2, 1)) return 1;
  return imageCompression_;
}

bool GTamsel::SendRaster(const GBitmap& bitmap, const GRect& source, const GRect& destination, bool pattern,
                         int16_t patternId, const GRect* printerPixels) {
  if (!writer_.HasStream() || bitmap.IsNull() || IsEmptyRect(bitmap.GetBounds()) || IsEmptyRect(source) ||
      IsEmptyRect(destination))
    return false;
  GBitmap plain = bitmap;
  // Compressed data read as rows would come out blank: an image that does not expand is not drawn.
  if (bitmap.IsCompressed() && !ExpandLzwBitmap(bitmap, plain)) return false;
  const int16_t compression = GetEffectiveImageCompression();
  const bool photograph =
      !pattern && compression == 512 && colourOutput_ && XLIsPhotograph(plain, source, compressionMode_);
  const XLImageEncoding encoding = XLEncodingFor(compression, pattern, photograph);
  if (SendImage(plain, source, destination, pattern, patternId, encoding, printerPixels)) return true;
  // JPEG compression fails before anything is written: the image then goes out as delta rows.
  return encoding.encoder == XLRowEncoder::kJpeg &&
         SendImage(plain, source, destination, pattern, patternId, XLEncodingFor(4, false, false), printerPixels);
}

uint8_t GTamsel::SendColourSpace(GPaletteTable* palette, uint8_t bitsPerPixel) {
  const bool colour = colourOutput_ != 0;
  const uint8_t space = colour ? kColorSpaceRGB : kColorSpaceGray;
  // A palette indexes at most 8 bits: the entries of a deeper image are its own colours.
  if (!palette || bitsPerPixel == 24 || bitsPerPixel > 8) {
    writer_.SetColorSpace(space);
    return 0;
  }
  const size_t entries = size_t(1) << bitsPerPixel;
  std::vector<uint8_t> data(entries * (colour ? 3 : 1), 0);
  const GGreyConverter grey = GetGreyConverter();
  for (size_t i = 0; i < entries && i < palette->Count(); ++i) {
    const GRGBColor* entry = entryOf(*palette, i);
    if (!entry) continue;
    if (colour) {
      data[3 * i] = entry->GetRed();
      data[3 * i + 1] = entry->GetGreen();
      data[3 * i + 2] = entry->GetBlue();
    } else {
      data[i] = grey(entry->GetRed(), entry->GetGreen(), entry->GetBlue());
    }
  }
  writer_.SetColorSpacePalette(space, kPaletteDepth8, data.data(), uint16_t(data.size()));
  return 1;
}

bool GTamsel::SendImage(const GBitmap& bitmap, const GRect& source, const GRect& destination, bool pattern,
                        int16_t patternId, const XLImageEncoding& encoding, const GRect* printerPixels) {
  const bool colour = colourOutput_ != 0;
  const bool halftone = !colour && !enhancement_ && resolutionX_ != 1200 && resolutionY_ != 1200 && ditherMatrix_;
  GRasterEncoder* encoder = makeEncoder(encoding.encoder);
  if (!encoder) return false;
  // The halftone's dots are the printer's own when they are made for the pixels the picture
  // covers; the image still fills the destination in page units.
  GRect placed = halftone && printerPixels ? *printerPixels : destination;
  GRasterPipelineRequest request;
  request.source = source;
  request.destination = &placed;
  request.bitmap = bitmap;
  request.rowKind = colour ? kRowKindColorSwapped : kRowKindGrey;
  request.scalingMode = halftone ? kPipelineDitherWhenSmaller : kPipelineScaleWhenReducing;
  request.ditherMatrix = halftone ? ditherMatrix_ : nullptr;
  request.encoder = encoder;
  request.greyConverter = GetGreyConverter();
  GRasterPipelineBuilder pipeline(request);
  // An encoder that found nothing to encode was dropped by the builder: nothing to send.
  if (pipeline.GetStageCount() < 2 || pipeline.GetStage(pipeline.GetStageCount() - 1) != encoder) return false;
  GRect output;
  pipeline.GetRectangle(output);
  const uint8_t bitsPerPixel = pipeline.GetBitsPerPixel();
  if (IsEmptyRect(output) || bitsPerPixel == 0) return false;
  const uint32_t width = uint32_t(RectWidth(output));
  const uint32_t height = uint32_t(RectHeight(output));

  std::vector<uint8_t> jpeg;
  uint32_t jpegLength = 0;
  if (encoding.encoder == XLRowEncoder::kJpeg) {
    GJpegRowEncoder* compressor = static_cast<GJpegRowEncoder*>(encoder);
    jpeg.resize(GJpegRowEncoder::GetOutputBufferSize(width, height));
    compressor->SetOutputBuffer(jpeg.data(), jpeg.size());
    uint16_t index = 0;
    uint8_t repeat = 0;
    uint8_t step = 0;
    if (pipeline.ReadRow(nullptr, index, jpegLength, repeat, step) != 0 || jpegLength == 0) return false;
  }

  const uint8_t mapping = SendColourSpace(pipeline.GetPalette(), bitsPerPixel);
  const uint8_t depth = colorDepthOf(bitsPerPixel);
  const uint16_t destinationWidth = uint16_t(RectWidth(destination));
  const uint16_t destinationHeight = uint16_t(RectHeight(destination));
  writer_.SetCursorSInt16(destination.left, destination.top);
  if (pattern) {
    writer_.BeginRastPatternUInt16(mapping, depth, uint16_t(width), uint16_t(height), destinationWidth,
                                   destinationHeight, patternId, 0);
  } else {
    writer_.BeginImageUInt16(mapping, depth, uint16_t(width), uint16_t(height), destinationWidth, destinationHeight);
  }
  if (encoding.encoder == XLRowEncoder::kJpeg) {
    writer_.ReadImageUInt16(0, uint16_t(height), encoding.compressMode);
    writer_.EmbeddedData(jpegLength);
    writer_.RawBytes(jpeg.data(), jpegLength);
  } else {
    if (encoding.encoder == XLRowEncoder::kAdaptive) static_cast<GAdaptiveRowEncoder*>(encoder)->ResetSeedRow();
    XLRasterBlockWriter blocks(writer_, pipeline, pattern, encoding.compressMode);
    // The interpreter counts the rows BeginImage announced: a pipeline that stops early leaves
    // the rest white rather than the job without its end.
    const uint32_t sent = blocks.Run(height);
    if (sent < height) {
      blocks.PadRows(sent, height, width, bitsPerPixel,
                     WhiteFillByte(pipeline.GetPalette(), bitsPerPixel, mapping != 0));
      imageCut_ = true;
    }
  }
  if (pattern)
    writer_.EndRastPattern();
  else
    writer_.EndImage();
  return true;
}
