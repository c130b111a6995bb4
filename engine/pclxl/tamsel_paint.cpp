// The PCL XL generator's paints: colours as RGB or as the device's grey, raster paints as the
// pattern they download (tamsel_raster.cpp), each for the pen or the brush.
#include "engine/pclxl/tamsel.h"

#include "engine/devices/pdl_device.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/raster_paint.h"
#include "engine/pclxl/xl_operators.h"

namespace {

constexpr uint8_t kColorSpaceGray = 1;
constexpr uint8_t kColorSpaceRGB = 2;
// The id every raster paint's pattern is downloaded under.
constexpr int16_t kPaintPatternId = 1;

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

Rgb colourOf(const GColorPaint* paint) {
  const GRGBColor* colour = paint ? DynCast<GRGBColor>(paint->GetColor()) : nullptr;
  return colour ? Rgb{colour->GetRed(), colour->GetGreen(), colour->GetBlue()} : Rgb{};
}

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
  if (!Stream()) return TakeWriteError();
  const Rgb c = colourOf(paint);
  if (colourOutput_) {
    const uint8_t rgb[3] = {c.red, c.green, c.blue};
    XLSetColorSpace(Stream(), kColorSpaceRGB);
    XLSetPenSourceRGB(Stream(), rgb, 3);
  } else {
    XLSetColorSpace(Stream(), kColorSpaceGray);
    XLSetPenSourceGray(Stream(), GetGreyConverter()(c.red, c.green, c.blue));
  }
  return TakeWriteError();
}

GStatus GTamsel::SetBrushColorPaint(GColorPaint* paint) {
  brushSourceKind_ = kXLSourceColour;
  if (!Stream()) return TakeWriteError();
  const Rgb c = colourOf(paint);
  if (colourOutput_) {
    const uint8_t rgb[3] = {c.red, c.green, c.blue};
    XLSetColorSpace(Stream(), kColorSpaceRGB);
    XLSetBrushSourceRGB(Stream(), rgb, 3);
  } else {
    XLSetColorSpace(Stream(), kColorSpaceGray);
    XLSetBrushSourceGray(Stream(), GetGreyConverter()(c.red, c.green, c.blue));
  }
  return TakeWriteError();
}

GStatus GTamsel::SetPenRasterPaint(GRasterPaint* paint) {
  penSourceKind_ = rasterKind(paint);
  if (!Stream()) return TakeWriteError();
  if (DownloadPattern(paint, kPaintPatternId))
    XLSetPenSourcePattern(Stream(), kPaintPatternId);
  else
    XLSetPenSourceNull(Stream(), 0);
  return TakeWriteError();
}

GStatus GTamsel::SetBrushRasterPaint(GRasterPaint* paint) {
  brushSourceKind_ = rasterKind(paint);
  if (!Stream()) return TakeWriteError();
  if (DownloadPattern(paint, kPaintPatternId))
    XLSetBrushSourcePattern(Stream(), kPaintPatternId);
  else
    XLSetBrushSourceNull(Stream(), 0);
  return TakeWriteError();
}
