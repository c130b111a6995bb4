// Engine brushes: solid colours, hatches and patterns, and the driver's realisation of them,
// which GDI asks for on first use and keeps with the brush.
#include <atomic>
#include <new>

#include "os/win32k/eng_halftone.h"
#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_objects_internal.h"
#include "os/win32k/eng_palette.h"
#include "os/win32k/eng_raster.h"
#include "os/win32k/eng_surface.h"

namespace engobj {

namespace {

LiveSet& LiveBrushes() {
  static LiveSet live;
  return live;
}

// The driver's DrvRealizeBrush.  The host sets it before every drawing call of every job, so it
// is one atomic word rather than a lock that the jobs of every thread would take once a line.
std::atomic<PFN_DrvRealizeBrush> realizeHook{nullptr};

constexpr ULONG kBrushTag = 0x68737262;  // 'brsh'

BrushObject* NewBrush(BrushKind kind, ULONG iSolidColor) {
  auto* brush = new (std::nothrow) BrushObject();
  if (brush == nullptr) return nullptr;
  brush->kind = kind;
  brush->iSolidColor = iSolidColor;
  brush->pvRbrush = nullptr;
  brush->flColorType = 0;
  LiveBrushes().Add(static_cast<BRUSHOBJ*>(brush));
  return brush;
}

// Rows of the six hatch styles, 8 x 8, set bits drawn in the foreground.
const BYTE kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal, top left down
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

BrushObject* AsBrush(BRUSHOBJ* pbo) { return LiveBrushes().Has(pbo) ? static_cast<BrushObject*>(pbo) : nullptr; }

const BYTE* HatchRows(ULONG iHatch) { return kHatches[iHatch < HS_DDI_MAX ? iHatch : 0]; }

// The 8 x 8 one-bit image GDI realises a hatch from, for the realisation only.  The hatch
// lines are 0 bits, which the brush's two-colour translation maps to its entry 0, the
// foreground; the other pixels are 1 bits, entry 1, the background.
class HatchImage {
 public:
  HatchImage() = default;
  HatchImage(const HatchImage&) = delete;
  HatchImage& operator=(const HatchImage&) = delete;
  ~HatchImage() {
    if (locked_ != nullptr) EngUnlockSurface(locked_);
    // A bitmap of our own that nobody else holds: its deletion has nothing to report.
    if (bitmap_ != nullptr) (void)EngDeleteSurface(bitmap_);
  }
  // Null without memory.
  SURFOBJ* Make(ULONG iHatch) {
    bitmap_ = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    locked_ = bitmap_ != nullptr ? EngLockSurface(bitmap_) : nullptr;
    if (locked_ == nullptr) return nullptr;
    const BYTE* rows = HatchRows(iHatch);
    for (LONG y = 0; y < 8; ++y) {
      static_cast<BYTE*>(locked_->pvScan0)[ptrdiff_t(locked_->lDelta) * y] = static_cast<BYTE>(~rows[y]);
    }
    return locked_;
  }

 private:
  HBITMAP bitmap_ = nullptr;
  SURFOBJ* locked_ = nullptr;
};

}  // namespace engobj

void EngHostSetRealizeBrush(PFN_DrvRealizeBrush pfn) { engobj::realizeHook.store(pfn, std::memory_order_release); }

BRUSHOBJ* EngHostCreateSolidBrush(ULONG iSolidColor) { return engobj::NewBrush(engobj::BrushKind::Solid, iSolidColor); }

BRUSHOBJ* EngHostCreateHatchBrush(ULONG iHatch, ULONG fore, ULONG back, SURFOBJ* psoTarget) {
  if (iHatch >= HS_DDI_MAX) return nullptr;
  ULONG colours[2] = {fore, back};
  XLATEOBJ* xlate = EngHostCreateXlate(0, PAL_RGB, PAL_RGB, colours, 2);
  if (xlate == nullptr) return nullptr;
  engobj::BrushObject* brush = engobj::NewBrush(engobj::BrushKind::Hatch, BRUSHOBJ_NOT_SOLID);
  if (brush == nullptr) {
    EngHostDeleteXlate(xlate);
    return nullptr;
  }
  brush->hatch = iHatch;
  brush->fore = fore;
  brush->back = back;
  brush->hatchXlate = xlate;
  brush->target = psoTarget;
  return brush;
}

BRUSHOBJ* EngHostCreatePatternBrush(SURFOBJ* psoPattern, XLATEOBJ* pxlo, SURFOBJ* psoTarget) {
  if (psoPattern == nullptr || psoPattern->pvScan0 == nullptr) return nullptr;
  engobj::BrushObject* brush = engobj::NewBrush(engobj::BrushKind::Pattern, BRUSHOBJ_NOT_SOLID);
  if (brush == nullptr) return nullptr;
  brush->hatch = HS_DDI_MAX;
  brush->pattern = psoPattern;
  brush->xlate = pxlo;
  brush->target = psoTarget;
  return brush;
}

BRUSHOBJ* EngHostCreateHalftoneBrush(ULONG rgb, SURFOBJ* psoTarget) {
  const ULONG format = psoTarget != nullptr ? psoTarget->iBitmapFormat : BMF_24BPP;
  const ULONG bpp = engrast::FormatBits(format);
  if (bpp != 1 && bpp != 4) return EngHostCreateSolidBrush(engrast::RgbToTarget(rgb, bpp != 0 ? bpp : 24));
  const ULONG level = engrast::RgbToTarget(rgb, 8);
  constexpr LONG side = engrast::kHalftoneSide;
  HSURF bitmap = EngCreateBitmap(SIZEL{side, side}, 0, format, BMF_TOPDOWN, nullptr);
  SURFOBJ* pattern = bitmap != nullptr ? EngLockSurface(bitmap) : nullptr;
  engobj::BrushObject* brush =
      pattern != nullptr ? engobj::NewBrush(engobj::BrushKind::Pattern, BRUSHOBJ_NOT_SOLID) : nullptr;
  if (brush == nullptr) {
    if (pattern != nullptr) EngUnlockSurface(pattern);
    // A bitmap of our own that nobody else holds: its deletion has nothing to report.
    if (bitmap != nullptr) (void)EngDeleteSurface(bitmap);
    return nullptr;
  }
  for (LONG y = 0; y < side; ++y) {
    BYTE* row = static_cast<BYTE*>(pattern->pvScan0) + ptrdiff_t(pattern->lDelta) * y;
    for (LONG x = 0; x < side; ++x) {
      engrast::PutPixel(row, x, bpp, engrast::HalftonePixel(level, bpp, engrast::HalftoneThreshold(x, y, 0, 0)));
    }
  }
  brush->hatch = HS_DDI_MAX;
  brush->pattern = pattern;
  brush->ownPattern = bitmap;
  brush->target = psoTarget;
  return brush;
}

void EngHostDeleteBrush(BRUSHOBJ* pbo) {
  engobj::BrushObject* brush = engobj::AsBrush(pbo);
  if (brush == nullptr) return;
  engobj::LiveBrushes().Remove(pbo);
  EngFreeMem(brush->pvRbrush);
  EngFreeMem(brush->pending);
  EngHostDeleteXlate(brush->hatchXlate);
  if (brush->ownPattern != nullptr) {
    EngUnlockSurface(brush->pattern);
    (void)EngDeleteSurface(brush->ownPattern);  // our own bitmap: nothing to report
  }
  delete brush;
}

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  engobj::BrushObject* brush = engobj::AsBrush(pbo);
  if (brush == nullptr || !brush->realising) return nullptr;
  EngFreeMem(brush->pending);
  brush->pending = EngAllocMem(FL_ZERO_MEMORY, cj, engobj::kBrushTag);
  return brush->pending;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  if (pbo->pvRbrush != nullptr) return pbo->pvRbrush;
  engobj::BrushObject* brush = engobj::AsBrush(pbo);
  // A solid brush has nothing to realise; a brush already being realised must not recurse.
  if (brush == nullptr || brush->kind == engobj::BrushKind::Solid || brush->realising) {
    return nullptr;
  }
  const PFN_DrvRealizeBrush hook = engobj::realizeHook.load(std::memory_order_acquire);
  if (hook == nullptr) return nullptr;
  const bool hatch = brush->kind == engobj::BrushKind::Hatch;
  XLATEOBJ* xlate = hatch ? brush->hatchXlate : brush->xlate;
  engobj::HatchImage hatchImage;
  SURFOBJ* pattern = hatch ? hatchImage.Make(brush->hatch) : brush->pattern;
  if (pattern == nullptr) return nullptr;
  brush->realising = true;
  BOOL ok = hook(pbo, brush->target, pattern, nullptr, xlate, brush->hatch);
  brush->realising = false;
  // Only memory the driver took from us for this brush can become its realisation.
  if (!ok || brush->pending == nullptr) {
    EngFreeMem(brush->pending);
    brush->pending = nullptr;
    return nullptr;
  }
  pbo->pvRbrush = brush->pending;
  brush->pending = nullptr;
  return pbo->pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo == nullptr ? BRUSHOBJ_NOT_SOLID : pbo->iSolidColor; }
