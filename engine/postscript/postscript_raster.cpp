// The PostScript generator's raster output: images cut to the printable area and the clip, and
// raster patterns for pens and brushes, each pulled through a row pipeline into a colour space,
// an image or pattern header and blocks of inline data; and the raster operation.
#include "engine/core/attribute_composite.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/color.h"
#include "engine/graphics/lzw_bitmap.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster_clip.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/raster_pipeline.h"
#include "engine/graphics/rect_operations.h"
#include "engine/graphics/row_codec.h"
#include "engine/graphics/row_encoder.h"
#include "engine/graphics/transform.h"
#include "engine/graphics/white_fill.h"
#include "engine/postscript/postscript.h"
#include "engine/postscript/pslib_graphics.h"
#include "engine/postscript/pslib_image.h"
#include "engine/postscript/pslib_procset.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int32_t kPsSpaceGray = 0;
constexpr int32_t kPsSpaceRgb = 1;
// Image data leaves in blocks of under this many bytes (a longer row goes alone).
constexpr size_t kPsBlockSize = 16384;
constexpr int32_t kPsPatternBaseResolution = 150;
constexpr int32_t kPsLargestSide = 32767;
constexpr int32_t kPsRawRows = 0;
constexpr int32_t kPsRunLengthRows = kPslibRunLengthData;
// A ROP4 whose background half (the high byte's upper nibble) is 0xA leaves the page as it is.
constexpr uint16_t kPsBackgroundKeepsPage = 0xA;
// The raster operation that ANDs an image onto the page (a band of the page's graphics).
constexpr uint16_t kPsAndRop = 136;

// Bits per component the procset reads for a pipeline depth; 0 for a depth it cannot take.
int32_t componentDepthOf(uint8_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      return bitsPerPixel;
    case 24:
      return 8;
    default:
      return 0;
  }
}

// Encoded rows as the pipeline gives them, one piece (a row and its repeats) at a time.  When
// the pipeline runs dry before the image's last row, white rows of the right size stand in, so
// that the printer never takes the commands after the image for its data.
class PsRowReader {
 public:
  PsRowReader(GRasterStage& pipeline, uint32_t rowLength, bool runLength, uint8_t white)
      : pipeline_(pipeline), rowLength_(rowLength), runLength_(runLength), white_(white) {
    row_.resize(std::max<uint32_t>(pipeline.GetRowBytes(), 1));
  }

  // Reads the next piece; false, once the pipeline ran dry, when even a blank row cannot be made.
  bool Next() {
    if (!ranDry_ && Read()) return true;
    ranDry_ = true;
    return Blank();
  }
  bool RanDry() const { return ranDry_; }
  const uint8_t* Data() const { return row_.data(); }
  uint32_t Length() const { return length_; }
  // Device rows that one copy of the piece stands for, and its copies.
  uint32_t Rows() const { return rows_; }
  uint32_t Copies() const { return copies_; }

 private:
  bool Read() {
    uint16_t index = 0;
    uint8_t repeat = 0;
    uint8_t step = 0;
    uint16_t status = pipeline_.ReadRow(row_.data(), index, length_, repeat, step);
    if (status == kRasterRowBufferTooSmall) {
      // The encoder held the row back: a buffer of the size it now asks for takes it.
      row_.resize(std::max<size_t>(pipeline_.GetRowBytes(), row_.size() + 1));
      status = pipeline_.ReadRow(row_.data(), index, length_, repeat, step);
    }
    if (status != 0 || length_ == 0 || length_ > row_.size()) return false;
    rows_ = std::max<uint8_t>(step, 1);
    copies_ = std::max<uint8_t>(repeat, 1);
    return true;
  }

  // A white row, run-length encoded when the image is, repeated as long as asked.
  bool Blank() {
    const std::vector<uint8_t> white(rowLength_, white_);
    row_.assign(runLength_ ? PackBitsBound(rowLength_) : rowLength_, white_);
    length_ = runLength_ ? uint32_t(PackBitsEncode(white.data(), white.size(), row_.data())) : rowLength_;
    rows_ = 1;
    copies_ = UINT32_MAX;
    return length_ > 0;
  }

  GRasterStage& pipeline_;
  uint32_t rowLength_;
  bool runLength_;
  uint8_t white_;
  std::vector<uint8_t> row_;
  uint32_t length_ = 0;
  uint32_t rows_ = 1;
  uint32_t copies_ = 0;
  bool ranDry_ = false;
};

const GRGBColor* entryOf(const GPaletteTable& palette, size_t index) {
  return index < palette.Count() ? DynCast<GRGBColor>(palette.At(index)) : nullptr;
}

}  // namespace

GStatus GPostScript::DrawRaster(GRasterGraphic* command) {
  if (!command) return TakeOutputStatus();
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  // A picture in the page's units on a scaled page: the page matrix shrinks or enlarges it, so a
  // halftone made at its own size would be resampled into moire.  The picture is reduced to the
  // pixels it covers and halftoned for those.
  const GTransformAttribute* pageScale = UnscaledPictureTransformFor(*command, graphics);
  const std::unique_ptr<GRasterGraphic> reduced = PictureReducedToPageScale(*command, pageScale);
  const GRasterGraphic& picture = reduced ? *reduced : *command;
  GRect source;
  GRect destination;
  if (!ClipRasterGraphic(picture, graphics, currentMedium_, source, destination)) return TakeOutputStatus();
  SelectCoordinateSpace(kPsSpaceDriver);
  // The page matrix scales whatever is drawn by the page scale: a band the device drew at the
  // scaled page's size is drawn, with its clip, under the page transform without that scale, and
  // the scaled transform and the clip in its units are put back for what follows.
  // The clip handler answers the write error it met and clears it: each answer is kept, the
  // first failure being the band's.
  GTransformAttribute* scaled = ScaledPageTransformFor(*command, graphics);
  GAttribute* clip = scaled ? DynCast<GAttribute>(graphics->FindKindOf(GClipId)) : nullptr;
  GStatus status = kStatusOk;
  if (scaled) {
    GTransformAttribute unscaled(*scaled);
    unscaled.SetScale(GRealPoint(GReal(1), GReal(1)));
    WriteTransform(unscaled);
    if (clip) status = FirstFailure(status, clip->SendToHandler(this));
  }
  const GRect printerPixels = pageScale ? PrinterPixelsOf(destination, *pageScale) : destination;
  status = FirstFailure(status, DrawPlacedRaster(picture, source, destination, pageScale ? &printerPixels : nullptr));
  if (scaled) {
    WriteTransform(*scaled);
    if (clip) status = FirstFailure(status, clip->SendToHandler(this));
  }
  return Answer(status);
}

GStatus GPostScript::DrawPlacedRaster(const GRasterGraphic& command, const GRect& source, const GRect& destination,
                                      const GRect* printerPixels) {
  GBitmap bitmap = command.GetBitmap();
  // The mask operations draw 1-bit images as masks in the brush colour: two-colour images are
  // brought down to one bit first.
  if (PslibRopNeedsMask(*writer_) && bitmap.GetBitsPerPixel() >= 1) {
    GBitmap plain = bitmap;
    if (bitmap.IsCompressed() && !ExpandLzwBitmap(bitmap, plain)) return Answer(kStatusPsImageUnreadable);
    plain.ReduceColors(bitmap);
  }
  PsImageRequest request;
  request.bitmap = bitmap;
  request.source = source;
  request.destination = destination;
  request.printerPixels = printerPixels;
  return Answer(DrawImage(request));
}

GStatus GPostScript::DrawImage(const PsImageRequest& request) {
  bool written = false;
  return WriteImage(request, &written);
}

int GPostScript::DownloadRasterPattern(GRasterPaint* paint, int32_t kind) {
  bool written = false;
  static_cast<void>(WritePattern(paint, kind, &written));  // a pattern not written is the answer 0
  return written ? 1 : 0;
}

GStatus GPostScript::WritePattern(GRasterPaint* paint, int32_t kind, bool* written) {
  *written = false;
  if (!paint) return kStatusOk;
  const GBitmap bitmap = paint->GetBitmap();
  const GRect bounds = bitmap.GetBounds();
  if (bitmap.IsNull() || IsEmptyRect(bounds)) return kStatusOk;
  int32_t factor = 1;
  if (paint->GetFirstValue() != 0 || (scalePatterns_ && paint->GetCombinedValue() == 0)) {
    // Below 150 dpi the pattern keeps its own size rather than shrinking to nothing.
    factor = std::max<int32_t>(resolutionY_ / kPsPatternBaseResolution, 1);
  }
  const int32_t side = std::min<int32_t>(std::min(RectWidth(bounds), RectHeight(bounds)) * factor, kPsLargestSide);
  PsImageRequest request;
  request.bitmap = bitmap;
  request.source = bounds;
  request.destination = GRect{0, 0, int16_t(side), int16_t(side)};
  request.pattern = 1;
  request.transparent = paint->GetCombinedValue() != 0 ? 1 : 0;
  request.patternKind = kind;
  // The printer makes the pattern see-through while the background transparency is set, which
  // the text before may have left: the paint comes before the raster operation of its own
  // drawing, so the transparency that drawing asks for is brought up to date first.
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  const GRasterOperation* operation =
      graphics ? DynCast<GRasterOperation>(graphics->FindByClassId(GRasterOperationId)) : nullptr;
  if (operation && operation->GetRopKind() == kRopForeBack) {
    const int32_t transparency = (operation->GetRop() >> 12) == kPsBackgroundKeepsPage ? 1 : 0;
    if (transparency != writer_->transparency) PslibSetTransparency(*writer_, transparency);
  }
  return WriteImage(request, written);
}

namespace {

// A palette of 256 greys in order, each index its own grey level: the rows are grey levels as
// they stand.
bool IsGreyRamp(const GPaletteTable& palette, uint8_t bitsPerPixel) {
  if (bitsPerPixel != 8 || palette.Count() != 256) return false;
  for (size_t i = 0; i < 256; ++i) {
    const GRGBColor* entry = entryOf(palette, i);
    if (!entry || entry->GetRed() != i || entry->GetGreen() != i || entry->GetBlue() != i) return false;
  }
  return true;
}

}  // namespace

void GPostScript::WriteColourSpace(GPaletteTable* palette, uint8_t bitsPerPixel, int32_t* mapping) {
  // An image ANDed onto the page keeps what is beneath its white only in a device colour space
  // (the printer masks the white level there, not an index): a band of the page held as 8-bit
  // grey, or banded at 1200 dpi, goes as the grey levels its ramp stands for, so that the text
  // sent beneath it stays.
  const bool maskedWhite = writer_->ropCode == kPsAndRop && palette && IsGreyRamp(*palette, bitsPerPixel);
  const bool indexed = palette && bitsPerPixel <= 8 && !maskedWhite;
  // Rows of one component without a palette are grey levels, in colour mode as well: read as
  // RGB they would take three times the data there is.
  const bool grey = colour_ != 1 || (indexed && palette->IsGray()) || (!indexed && bitsPerPixel != 24);
  *mapping = indexed ? 1 : 0;
  if (!indexed) {
    PslibColorSpace(*writer_, grey ? kPsSpaceGray : kPsSpaceRgb);
    return;
  }
  const size_t entries = size_t(1) << bitsPerPixel;
  const size_t components = grey ? 1 : 3;
  std::vector<uint8_t> data(entries * components, 0);
  const GGreyConverter converter = GetGreyConverter();
  for (size_t i = 0; i < entries; ++i) {
    const GRGBColor* entry = entryOf(*palette, i);
    if (!entry) continue;
    if (grey) {
      data[i] = converter(entry->GetRed(), entry->GetGreen(), entry->GetBlue());
      continue;
    }
    data[3 * i] = entry->GetRed();
    data[3 * i + 1] = entry->GetGreen();
    data[3 * i + 2] = entry->GetBlue();
  }
  PslibPalette(*writer_, grey ? kPsSpaceGray : kPsSpaceRgb, data.data(), int32_t(data.size()));
}

GStatus GPostScript::WriteImage(const PsImageRequest& request, bool* written) {
  *written = false;
  if (request.bitmap.IsNull() || IsEmptyRect(request.bitmap.GetBounds()) || IsEmptyRect(request.source) ||
      IsEmptyRect(request.destination)) {
    return kStatusOk;
  }
  GBitmap bitmap = request.bitmap;
  // Compressed data gives no rows: an image whose data does not expand is not drawn, and the
  // failure is the answer rather than a blank image.
  if (bitmap.IsCompressed() && !ExpandLzwBitmap(request.bitmap, bitmap)) return kStatusPsImageUnreadable;

  const bool colour = colour_ == 1;
  const bool dither =
      !colour && !preRenderingEnhance_ && resolutionX_ != 1200 && resolutionY_ != 1200 && ditherMatrix_ != nullptr;
  const bool runLength = !request.pattern && compressImages_ == 1;
  const int32_t compression = runLength ? kPsRunLengthRows : kPsRawRows;
  GRasterEncoder* encoder = runLength ? static_cast<GRasterEncoder*>(new (std::nothrow) GPackBitsRowEncoder(1, 0))
                                      : static_cast<GRasterEncoder*>(new (std::nothrow) GRawRowEncoder(1, 0));
  if (!encoder) return kStatusNoMemory;
  // The halftone's dots are the printer's own when they are made for the pixels the picture
  // covers; the image still fills the destination in page units.
  GRect placed = dither && request.printerPixels ? *request.printerPixels : request.destination;
  GRasterPipelineRequest pipe;
  pipe.source = request.source;
  pipe.destination = &placed;
  pipe.bitmap = bitmap;
  pipe.rowKind = colour ? kRowKindColorSwapped : kRowKindGrey;
  pipe.scalingMode = dither ? kPipelineDitherWhenSmaller : kPipelineScaleWhenReducing;
  pipe.ditherMatrix = dither ? ditherMatrix_ : nullptr;
  pipe.encoder = encoder;
  pipe.greyConverter = GetGreyConverter();
  GRasterPipelineBuilder pipeline(pipe);
  // An encoder with nothing to encode was left out by the builder: nothing to draw.
  if (pipeline.GetStageCount() < 2 || pipeline.GetStage(pipeline.GetStageCount() - 1) != encoder) return kStatusOk;
  GRect rows;
  pipeline.GetRectangle(rows);
  const uint8_t bitsPerPixel = pipeline.GetBitsPerPixel();
  const int32_t depth = componentDepthOf(bitsPerPixel);
  if (IsEmptyRect(rows)) return kStatusOk;
  if (depth == 0) return kStatusPsImageUnreadable;
  const uint32_t height = uint32_t(RectHeight(rows));
  const uint32_t rowLength = (uint32_t(RectWidth(rows)) * bitsPerPixel + 7) / 8;
  // A palette indexes the rows (WriteColourSpace maps them) up to 8 bits a pixel.
  PsRowReader reader(pipeline, rowLength, runLength,
                     WhiteFillByte(pipeline.GetPalette(), bitsPerPixel, pipeline.GetPalette() && bitsPerPixel <= 8));
  // The first row is read before anything is written: an image without readable rows leaves
  // nothing on the page.
  if (!reader.Next() || reader.RanDry()) return kStatusPsImageUnreadable;

  int32_t mapping = 0;
  WriteColourSpace(pipeline.GetPalette(), bitsPerPixel, &mapping);
  PslibMoveOrLine(*writer_, request.destination.left, request.destination.top);
  PslibImageHeader header;
  header.mapping = mapping;
  header.depth = depth;
  header.width = RectWidth(rows);
  header.height = int32_t(height);
  header.destinationWidth = RectWidth(request.destination);
  header.destinationHeight = RectHeight(request.destination);
  if (request.pattern) {
    PslibPatternBegin(*writer_, header, request.transparent);
  } else {
    PslibImageBegin(*writer_, header);
    PslibSetDataLength(*writer_, 0);
    PslibImageData(*writer_, 0, int32_t(height), compression);
    PslibBeginData(*writer_, false);
  }
  // Once the output has failed the rows are not worth encoding: the printer gets none of them.
  if (PslibFailed(*writer_)) return writer_->error;
  *written = true;

  std::vector<uint8_t> block;
  block.reserve(std::max<size_t>(kPsBlockSize, reader.Length()));
  uint32_t copiesLeft = reader.Copies();
  uint32_t sent = 0;
  while (sent < height && !PslibFailed(*writer_)) {
    uint32_t blockRows = 0;
    while (sent + blockRows < height) {
      if (copiesLeft == 0) {
        if (!reader.Next()) break;
        copiesLeft = reader.Copies();
      }
      if (!block.empty() && block.size() + reader.Length() >= kPsBlockSize) break;
      block.insert(block.end(), reader.Data(), reader.Data() + reader.Length());
      blockRows += std::min(reader.Rows(), height - sent - blockRows);
      --copiesLeft;
    }
    if (blockRows == 0) break;
    WriteImageBlock(block, sent, blockRows, request.pattern != 0);
    block.clear();
    sent += blockRows;
  }
  if (PslibFailed(*writer_)) return writer_->error;
  if (!request.pattern) PslibEndData(*writer_, compression, true);
  if (request.pattern) {
    PslibPatternEnd(*writer_);
  } else {
    PslibImageEnd(*writer_);
  }
  return reader.RanDry() || sent < height ? kStatusPsImageUnreadable : kStatusOk;
}

// An image's blocks continue one data stream; each pattern block comes with its own rows and
// length and ends its data.
void GPostScript::WriteImageBlock(const std::vector<uint8_t>& block, uint32_t startRow, uint32_t rows, bool pattern) {
  const int32_t length = int32_t(block.size());
  if (!pattern) {
    PslibWriteData(*writer_, block.data(), length);
    return;
  }
  PslibSetDataLength(*writer_, length);
  PslibPatternData(*writer_, int32_t(startRow), int32_t(rows), kPsRawRows);
  PslibBeginData(*writer_, false);
  PslibWriteData(*writer_, block.data(), length);
  PslibEndData(*writer_, kPsRawRows, true);
}

GStatus GPostScript::SetPenRasterPaint(GRasterPaint* paint) {
  bool written = false;
  const GStatus status = WritePattern(paint, kPsPenPattern, &written);
  if (written) {
    PslibPenPattern(*writer_);
  } else {
    PslibPenNull(*writer_);
  }
  return Answer(status);
}

GStatus GPostScript::SetBrushRasterPaint(GRasterPaint* paint) {
  bool written = false;
  const GStatus status = WritePattern(paint, kPsBrushPattern, &written);
  if (written) {
    PslibBrushPattern(*writer_);
  } else {
    PslibBrushNull(*writer_);
  }
  return Answer(status);
}

// Only a foreground and background pair is sent; no coordinate switch is owed.
GStatus GPostScript::SetRasterOperation(GRasterOperation* attribute) {
  if (!attribute) return TakeOutputStatus();
  if (attribute->GetRopKind() == kRopForeBack) {
    const uint16_t rop = attribute->GetRop();
    PslibSetRop(*writer_, uint16_t(rop & 0xFF));
    PslibSetTransparency(*writer_, (rop >> 12) == kPsBackgroundKeepsPage ? 1 : 0);
  }
  attribute->SetChanged(0);
  return TakeOutputStatus();
}
