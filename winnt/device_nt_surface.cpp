// The NT device's surface: the device-managed surface GDI draws on, with the calls it hooks,
// the band manager in the render modes that draw through a bitmap, and the finished bands.
#include "engine/filters/scale_filter.h"
#include "winnt/ddi_error.h"
#include "winnt/ddi_order.h"
#include "winnt/device_nt.h"

HSURF GDeviceNT::EnableSurface() {
  if (CheckCallOrder(kOrderEnableSurface)) return nullptr;
  bool banding = IsBanding(0);
  FLONG hooks = banding ? kBandingSurfaceHooks : kDirectSurfaceHooks;
  ULONG format = GetSurfaceFormat();
  SIZEL size = GetSurfaceSize();
  // No medium even for the locale's default paper: GDI hears why instead of a bare failure.
  if (size.cx <= 0 || size.cy <= 0) {
    SetLastErrorFromStatusCode(kStatusInvalidParameter);
    return nullptr;
  }
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(this), size, format);
  if (!surface) return nullptr;
  if (!EngAssociateSurface(surface, engineDevice_, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  surface_ = surface;
  SetPageReady(0);
  SetInPage(0);
  pdevState_ = kPdevSurfaceEnabled;
  if (banding) {
    bandManager_.Init(this, engineDevice_, size, format, singleBand_);
    bandManager_.SetPrintableSize(GetPrintableSurfaceSize());
  }
  surfaceBands_ = banding && bandManager_.IsBandingNeeded() ? 1 : 0;
  if (surfaceBands_) EngMarkBandingSurface(surface_);
  return surface_;
}

void GDeviceNT::DisableSurface() {
  if (CheckCallOrder(kOrderDisableSurface) || !surface_) return;
  EngDeleteSurface(surface_);
  surface_ = nullptr;
  bool handedOver = GetJobState() == kJobHandedOver && pdevState_ == kPdevSurfaceEnabled;
  SetJobState(kJobIdle);
  pdevState_ = handedOver ? kPdevEnabled : kPdevCompleted;
  // The render mode may have changed hands in a reset since the bitmap was made.
  bandManager_.Destroy();
  surfaceBands_ = 0;
}

SIZEL GDeviceNT::SheetReachOfPage() {
  // Only a page sent whole as raster: with graphics alone as raster the texts go as text, and
  // what the bands hold under them goes with them, wherever they stand.
  if (GetRenderMode() != kRenderAlwaysBand || !IsPageScaled()) return SIZEL{0, 0};
  // A colour band is judged whole by the PCL XL colour printer's encoder (a photograph goes as
  // JPEG, other pictures as delta rows): its pixels past the sheet decide how the part on the
  // sheet is sent, so they stay as the page draws them.
  if (GetSurfaceFormat() == BMF_24BPP) return SIZEL{0, 0};
  const GRealPoint scale = GetPageScale();
  if (!(scale.GetX() > GReal(1)) && !(scale.GetY() > GReal(1))) return SIZEL{0, 0};
  // The page is enlarged by the scale-page stage alone when its scale is the page's: the stage
  // moves the page by its offset, and the sheet shows the enlarged page from minus that offset
  // to the printable size beyond.  Any other stage's scale or move is not known here, so such
  // a page keeps all of its bitmap.
  GPeripheral* tree = GetPeripheralTree();
  const auto* stage = tree ? DynCast<GScalePageFilter>(tree->FindByClassId(GScalePageFilterId)) : nullptr;
  if (!stage || !stage->IsActive() || stage->GetScale() != scale.GetX() || stage->GetScale() != scale.GetY()) {
    return SIZEL{0, 0};
  }
  const SIZEL printable = GetPrintableSurfaceSize();
  const GPoint16 offset = stage->GetOffset();
  // A few pixels to spare: the stages cut the raster at the sheet's edge themselves, so what
  // the bands send past it is never printed; a cut a pixel short would lose a row.
  constexpr LONG kSpare = 8;
  const SIZEL reach = {printable.cx - offset.x + kSpare, printable.cy - offset.y + kSpare};
  if (printable.cx <= 0 || printable.cy <= 0 || reach.cx <= 0 || reach.cy <= 0) return SIZEL{0, 0};
  return reach;
}

BOOL GDeviceNT::IsBandPending(SIZEL* size, POINTL* origin) {
  uint32_t index = bandManager_.GetBandIndex();
  if (size) *size = SIZEL{bandManager_.GetBitmapSize().cx, bandManager_.GetBandHeight()};
  if (origin) *origin = POINTL{0, index ? bandManager_.GetBandHeight() * LONG(index - 1) : 0};
  return TRUE;
}

int GDeviceNT::SendBand(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target, POINTL* sourcePoint,
                        ULONG rop4) {
  struct Sending {
    bool& flag;
    explicit Sending(bool& band) : flag(band) { flag = true; }
    ~Sending() { flag = false; }
  } sending(sendingBand_);
  // The band's ink is black.  The transfer's raster operation reads no brush, but a generator
  // that prints a one-bit band as a mask paints it in the current brush, which would otherwise
  // be whatever drew last (a watermark's grey pattern).
  BRUSHOBJ ink = {};
  ink.iSolidColor = 0;
  return BitBlt(source, nullptr, clip, translation, target, sourcePoint, nullptr, &ink, nullptr, rop4);
}
