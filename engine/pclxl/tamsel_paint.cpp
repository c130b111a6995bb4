// The PCL XL generator's paints: colours as RGB or as the device's grey, raster paints as the
// pattern they download (tamsel_raster.cpp), each for the pen or the brush.
#include "engine/pclxl/tamsel.h"

#include "engine/devices/pdl_device.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/raster_paint.h"

namespace {

// Turns pen and brush paints into the printer's current source. Each setter first records the kind
// of source, which PaintPath and BeginScanLines later read to decide on transparency, and then
// writes operators if there is a stream. Colours go out as a colour space followed by a value in
// it; rasters are downloaded as a pattern and then selected by id.
constexpr uint8_t kColorSpaceGray = 1;
constexpr uint8_t kColorSpaceRGB = 2;
// The id every raster paint's pattern is downloaded under.
constexpr int16_t kPaintPatternId = 1;

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// A null paint, or a colour that is not a GRGBColor, gives black (0, 0, 0).
Rgb colourOf(const GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  return colour ? Rgb{colour->GetRed(), colour->GetGreen(), colour->GetBlue()} : Rgb{};
}

// PaintPath counts only the unflagged kind as opaque, so a flagged raster never switches the
// transparency modes by itself.
int32_t rasterKind(const GRasterPaint* paint) {
  return paint && paint->GetCombinedValue() != 0 ? kXLSourceRasterFlagged : kXLSourceRaster;
}

}  // namespace

GGreyConverter GTamsel::GetGreyConverter() const {
  const GPdlDevice* device = GetDocumentDevice();
  const GGreyConverter converter = device ? device->GetGreyConverter() : nullptr;
  return converter ? converter : GrayFromRGB;
}

GStatus GTamsel::SetPenColorPaint(GColorPaint* paint) {
  penSourceKind_ = kXLSourceColour;
  if (!writer_.HasStream()) return TakeWriteError();
  const Rgb c = colourOf(paint);
  // The space is sent with every colour, because a raster sent in between sets its own, possibly
  // with a palette.
  if (colourOutput_) {
    const uint8_t rgb[3] = {c.red, c.green, c.blue};
    writer_.SetColorSpace(kColorSpaceRGB);
    writer_.SetPenSourceRGB(rgb, 3);
  } else {
    writer_.SetColorSpace(kColorSpaceGray);
    writer_.SetPenSourceGray(GetGreyConverter()(c.red, c.green, c.blue));
  }
  return TakeWriteError();
}

GStatus GTamsel::SetBrushColorPaint(GColorPaint* paint) {
  brushSourceKind_ = kXLSourceColour;
  if (!writer_.HasStream()) return TakeWriteError();
  const Rgb c = colourOf(paint);
  if (colourOutput_) {
    const uint8_t rgb[3] = {c.red, c.green, c.blue};
    writer_.SetColorSpace(kColorSpaceRGB);
    writer_.SetBrushSourceRGB(rgb, 3);
  } else {
    writer_.SetColorSpace(kColorSpaceGray);
    writer_.SetBrushSourceGray(GetGreyConverter()(c.red, c.green, c.blue));
  }
  return TakeWriteError();
}

GStatus GTamsel::SetPenRasterPaint(GRasterPaint* paint) {
  penSourceKind_ = rasterKind(paint);
  if (!writer_.HasStream()) return TakeWriteError();
  // DownloadPattern returns 0 for a null paint or empty bitmap; the null source then replaces the
  // previous pen.
  if (DownloadPattern(paint, kPaintPatternId))
    writer_.SetPenSourcePattern(kPaintPatternId);
  else
    writer_.SetPenSourceNull(0);
  return TakeWriteError();
}

GStatus GTamsel::SetBrushRasterPaint(GRasterPaint* paint) {
  brushSourceKind_ = rasterKind(paint);
  if (!writer_.HasStream()) return TakeWriteError();
  // Pen and brush share one pattern id, so the download must come right before the selection.
  if (DownloadPattern(paint, kPaintPatternId))
    writer_.SetBrushSourcePattern(kPaintPatternId);
  else
    writer_.SetBrushSourceNull(0);
  return TakeWriteError();
}
