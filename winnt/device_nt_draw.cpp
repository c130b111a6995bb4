// The NT device's drawing bodies: GDI's paths, brushes, pens, clips and bitmap transfers become
// graphic commands with their graphics bundles, executed through the peripheral tree (text has
// a file of its own).
// A drawing the device cannot turn into commands (a brush it cannot realise, a source it
// cannot read) is refused with an error, so that GDI draws it another way: nothing is ever
// reported as drawn that the page will not show.  A drawing the clip hides entirely is drawn
// by sending nothing.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/clip_page.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/path_graphic.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"
#include "os/win32k/eng_draw.h"
#include "winnt/cosmetic_dashes.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/ddi_error.h"
#include "winnt/ddi_order.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_bits.h"
#include "winnt/gdi_brush.h"
#include "winnt/gdi_clip.h"
#include "winnt/gdi_path.h"
#include "winnt/gdi_pen.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr MIX kNoMix = 0xFFFF;
// The ROP3 that keeps the destination.
constexpr ULONG kKeepDestination = 0xAA;
// In the banding modes GDI hands out colours as indices of the device's palette: a solid brush
// goes on with its index turned into the colour (GDI's own brush is left as it is).
BRUSHOBJ* WithSolidColour(const GDeviceNT& device, BRUSHOBJ* pbo, BRUSHOBJ* scratch) {
  if (!pbo || pbo->iSolidColor == BRUSHOBJ_NOT_SOLID) return pbo;
  *scratch = *pbo;
  scratch->iSolidColor = device.MapPaletteIndex(pbo->iSolidColor);
  return scratch;
}

// Job settings that keep pages for later: a booklet, manual duplex (both asked for), a display
// list.
constexpr int32_t kManualDuplexKeys[2] = {keys::document::kDuplex, keys::options::kManualDuplex};

// The refusal of a drawing: GDI is told to draw it another way.
constexpr int kRefused = 0;
int RefuseDrawing() {
  SetLastErrorFromStatusCode(kStatusDrawingRefused);
  return kRefused;
}

// Memory ran out before the drawing was made: the call fails, and says why.
BOOL FailForMemory() {
  SetLastErrorFromStatusCode(kStatusNoMemory);
  return FALSE;
}

// Paths are carried in 16-bit device coordinates.  One that reaches beyond this range is cut to
// the page, widened on every side by what its pen may mark past its outline (with room for
// miter joins), before its points are narrowed: holding a far point at the range's end would
// move the part of the shape that is on the page.
constexpr LONG kUncutReach = 16384;

// DrawCosmeticDashes left the path to the pen's own dashes.
constexpr int kNotCut = 2;

RECTL CutReach(SIZEL page, const LINEATTRS* line) {
  double width = 1.0;
  if (line && (line->fl & LA_GEOMETRIC)) width = std::max(1.0, double(line->elWidth.e));
  const LONG margin = LONG(std::min(16384.0, 1024.0 + 6.0 * width));
  constexpr LONG kEnd = 30000;
  return RECTL{std::max(-kEnd, -margin), std::max(-kEnd, -margin), std::min(kEnd, std::max<LONG>(0, page.cx) + margin),
               std::min(kEnd, std::max<LONG>(0, page.cy) + margin)};
}

// Whether a ROP3 reads its pattern (the brush).
bool RopReadsPattern(uint8_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

// A brush or pen GDI passed that the device could not make into a paint: nothing of it would
// print.
bool LostPaint(const GGraphicBundle& bundle, const BRUSHOBJ* fill, const BRUSHOBJ* pen) {
  return (fill && IsA<GNoBrush>(bundle.GetBrush())) || (pen && IsA<GNoPen>(bundle.GetPen()));
}

// The device's colour mode when the printer prints colour (colour mode setting 0); grey output
// and monochrome printers have other modes.
constexpr int kColorModeColour = 1;

bool AreStoredPages(GAttributeComposite* settings) {
  int16_t value = 0;
  if (devmode::GetSetting(settings, keys::document::kBooklet, value) && value != 0) return true;
  int16_t first = 0;
  int16_t second = 0;
  if (devmode::GetSetting(settings, kManualDuplexKeys[0], first) &&
      devmode::GetSetting(settings, kManualDuplexKeys[1], second) && first && second) {
    return true;
  }
  return devmode::GetSetting(settings, keys::document::kReverseOrder, value) && value != 0;
}

}  // namespace

void GDeviceNT::GetDrawingResolution(LONG* x, LONG* y) {
  GetResolution(x, y);
  if (*x > 0 && *y > 0) return;
  int16_t sx = 0;
  int16_t sy = 0;
  GAttributeComposite* settings = GetJobSettings();
  *x = devmode::GetSetting(settings, keys::resolution::kX, sx) ? sx : 0;
  *y = devmode::GetSetting(settings, keys::resolution::kY, sy) ? sy : 0;
}

SIZEL GDeviceNT::PagePrintableSize() {
  if (!pagePrintableSizeKnown_) {
    pagePrintableSize_ = GetPrintableSurfaceSize();
    pagePrintableSizeKnown_ = true;
  }
  return pagePrintableSize_;
}

GClip* GDeviceNT::GetClip(CLIPOBJ* pco) {
  // A clip the PostScript escapes set clips what the device draws while it lasts, within GDI's
  // own clip: the drawing keeps to both, as it does on a banded page.  A band is not such a
  // drawing: its pixels were each drawn under GDI's own clip, those made before the escapes
  // too, and its figures never reached the escapes' path.  Under that clip (empty, or made of
  // other figures) the band would lose what it holds.
  GClip* escapeClip = sendingBand_ ? nullptr : DynCast<GClip>(GetClipAttribute());
  if (escapeClip) {
    if (GClip* within = EscapeClipWithin(*escapeClip, pco)) return within;
  }
  GClip* clip = MakeGdiClip(pco, GetComplexClipFlag(), clipShift_);
  const GRealPoint scale = GetPageScale();
  if (IsA<GClipToPage>(clip) && IsPageScaled() && scale.GetX() < GReal(1) && scale.GetY() < GReal(1)) {
    // GDI clips to the surface, which on a reduced page (emulated margins, a smaller or N-up
    // page) is smaller than the printer's: a mark past the page's edge would print beyond
    // where the page stops.  The clip is the printable area's rectangle instead, the device's
    // bounds GDI clips a DC to.  An enlarged page reaches past the sheet, whose own printable
    // area is the tighter clip.
    const SIZEL size = PagePrintableSize();
    GClip* surface = new (std::nothrow) GClipToRectangle(OrderedDeviceRect(RECTL{0, 0, size.cx, size.cy}), kClipInside,
                                                         kClipFillEvenOdd, keys::bundle::kClip);
    if (surface) {
      delete clip;
      clip = surface;
    }
  }
  return clip;
}

// While the watermark is drawn, every fill is its grey pattern, whatever GDI's brush.  A hatch
// under a transparent background mode (the mix's background R2_NOP) leaves its gaps alone.
GBrush* GDeviceNT::MakeBrush(BRUSHOBJ* pbo, POINTL*, MIX mix) {
  if (GetWatermarkMode()) return MakeWatermarkBrush(GetWatermarkColor());
  BRUSHOBJ scratch;
  BRUSHOBJ* brush = WithSolidColour(*this, pbo, &scratch);
  if (((mix >> 8) & 0xFF) == R2_NOP) {
    if (GBrush* hatch = MakeSeeThroughHatchBrush(brush, ScalesPatterns())) return hatch;
  }
  return MakeGdiBrush(brush, 0);
}

bool GDeviceNT::ScalesPatterns() {
  int16_t scalePatterns = 1;  // on by default
  if (!devmode::GetSetting(GetJobSettings(), keys::document::kScalePatterns, scalePatterns)) scalePatterns = 1;
  return scalePatterns == 1;
}

// GDI inks a hatch's lines with the foreground mix and the lines' colour on every pixel under
// them, and its gaps with the background mix and the background colour (R2_NOP: left alone).
// The PCL printers apply one ROP3 to the whole pattern, and print a see-through pattern by
// letting every white pixel of it through, the white dots of a grey halftone with the gaps, and
// only where the ROP3 reads the pattern at all.  Such a hatch goes in the passes PlanHatchPasses
// works out.  PostScript prints the lines as a mask in their colour and copies only.
HatchPlan GDeviceNT::HatchPlanFor(BRUSHOBJ* pbo, MIX mix) {
  HatchPlan plan;
  plan.pass[0] = HatchPass{HatchInk::kAsRealised, ULONG(mix & 0xFF), ULONG((mix >> 8) & 0xFF)};
  plan.count = 1;
  if (!pbo || IsPostScript() || GetWatermarkMode()) return plan;
  BRUSHOBJ scratch;
  ULONG lines = 0, gaps = 0;
  if (!HatchColoursOf(WithSolidColour(*this, pbo, &scratch), &lines, &gaps)) return plan;
  return PlanHatchPasses(mix & 0xFF, (mix >> 8) & 0xFF, lines, gaps);
}

bool GDeviceNT::IsGdiMix(const HatchPlan& plan, MIX mix) {
  return plan.count == 1 && plan.pass[0].ink == HatchInk::kAsRealised && plan.pass[0].rop2 == (mix & 0xFFu) &&
         plan.pass[0].background == ((mix >> 8) & 0xFFu);
}

GGraphicBundle* GDeviceNT::MakeHatchPassBundle(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                               const HatchPass& pass) {
  const MIX mix = MIX((pass.background << 8) | pass.rop2);
  if (pass.ink == HatchInk::kAsRealised) {
    return MakeGraphicBundle(pco, pbo, pptlBrushOrg, nullptr, nullptr, nullptr, nullptr, mix);
  }
  BRUSHOBJ scratch;
  GBrush* ink = MakeHatchInkBrush(WithSolidColour(*this, pbo, &scratch), pass.ink, ScalesPatterns());
  if (!ink) return nullptr;
  GGraphicBundle* bundle = MakeGraphicBundle(pco, nullptr, pptlBrushOrg, nullptr, nullptr, nullptr, nullptr, mix);
  if (!bundle) {
    delete ink;
    return nullptr;
  }
  delete bundle->TakeBrush();
  bundle->SetBrush(ink);
  return bundle;
}

GBrush* GDeviceNT::MakeTextBrush(BRUSHOBJ* pbo) {
  if (GetWatermarkMode()) return MakeWatermarkBrush(GetWatermarkColor());
  BRUSHOBJ scratch;
  return MakeGdiBrush(WithSolidColour(*this, pbo, &scratch), IsTextBlack());
}

GPen* GDeviceNT::MakePen(BRUSHOBJ* pbo, LINEATTRS* plineattrs, XFORMOBJ*) {
  BRUSHOBJ scratch;
  GPaint* paint = MakeGdiBrushPaint(WithSolidColour(*this, pbo, &scratch), 0);
  if (!paint) return new (std::nothrow) GNoPen;
  LONG x = 0;
  LONG y = 0;
  GetDrawingResolution(&x, &y);
  GPen* pen = MakeGdiPen(paint, plineattrs, x, y);
  if (!pen) delete paint;
  return pen;
}

GJoint* GDeviceNT::MakeJoin(LINEATTRS* plineattrs) { return MakeGdiJoin(plineattrs); }

GCap* GDeviceNT::MakeCap(LINEATTRS* plineattrs) { return MakeGdiCap(plineattrs); }

int GDeviceNT::ExecuteGraphic(GCommand* command) {
  GStatus status = ExecuteCommand(command);
  if (status == 0) return 1;
  SetLastErrorFromStatus(status);
  SetJobState(kJobFailed);
  return -1;
}

int GDeviceNT::DrawPath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboPen, LINEATTRS* plineattrs,
                        BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  if (CheckCallOrder(kOrderDraw) != 0) return 0;
  // POSTSCRIPT_IGNORE: the application's own PostScript draws this part.
  if (ignoreDrawing_) return 1;
  const bool inBracket = GetPathDepth() > 0;
  if (!inBracket && ppo && pboPen && IsCosmeticStyled(plineattrs)) {
    const int drawn = DrawCosmeticDashes(ppo, pco, pxo, pboPen, plineattrs, pboFill, pptlBrushOrg, mix, flOptions);
    if (drawn != kNotCut) return drawn;
  }
  // A hatch may take other passes than the one GDI asks for: the fill is drawn apart from the
  // pen, whose mix stays GDI's.
  HatchPlan plan;
  plan.pass[0] = HatchPass{HatchInk::kAsRealised, ULONG(mix & 0xFF), ULONG((mix >> 8) & 0xFF)};
  plan.count = 1;
  if (!inBracket && pboFill) plan = HatchPlanFor(pboFill, mix);
  const bool hatchPasses = !IsGdiMix(plan, mix);
  if (hatchPasses && pboPen) {
    int drawn = DrawPath(ppo, pco, pxo, nullptr, nullptr, pboFill, pptlBrushOrg, mix, flOptions);
    if (drawn == 1) drawn = DrawPath(ppo, pco, pxo, pboPen, plineattrs, nullptr, pptlBrushOrg, mix, 0);
    return drawn;
  }
  // Nothing to draw: the mix leaves the page as it is under the lines and the gaps.
  if (plan.count == 0) return 1;
  GCountedHandle bundle;
  // The passes before the last, drawn first.
  GCountedHandle before[3];
  int beforeCount = 0;
  auto setFillMode = [flOptions](GGraphicBundle* made) {
    if (flOptions & FP_ALTERNATEMODE) {
      made->SetFillMode(new (std::nothrow) GFillMode(kFillAlternate, 0));
    } else if (flOptions & FP_WINDINGMODE) {
      made->SetFillMode(new (std::nothrow) GFillMode(kFillWinding, 0));
    }
  };
  if (!inBracket) {
    if (ppo && ClippedAway(pco, PathReach(ppo, plineattrs, pboPen != nullptr))) return 1;
    const HatchPass& last = plan.pass[plan.count - 1];
    GGraphicBundle* made = hatchPasses
                               ? MakeHatchPassBundle(pco, pboFill, pptlBrushOrg, last)
                               : MakeGraphicBundle(pco, pboFill, pptlBrushOrg, pboPen, nullptr, plineattrs, pxo, mix);
    if (hatchPasses && !made) return FailForMemory();
    if (made) {
      bundle = GCountedHandle(made);
      if (LostPaint(*made, last.ink == HatchInk::kAsRealised ? pboFill : nullptr, pboPen)) return RefuseDrawing();
      setFillMode(made);
    }
    for (int i = 0; i + 1 < plan.count; ++i) {
      GGraphicBundle* pass = MakeHatchPassBundle(pco, pboFill, pptlBrushOrg, plan.pass[i]);
      if (!pass) return FailForMemory();
      before[beforeCount++] = GCountedHandle(pass);
      setFillMode(pass);
    }
  }
  PATHOBJ* cut = nullptr;
  LONG resolutionX = 0;
  LONG resolutionY = 0;
  GetDrawingResolution(&resolutionX, &resolutionY);
  const double dashPeriod = pboPen ? GdiPenDashPeriod(plineattrs, resolutionX) : 0;
  if (ppo && !PathLiesWithin(ppo, RECTL{-kUncutReach, -kUncutReach, kUncutReach, kUncutReach})) {
    bool failed = false;
    cut = PathWithinReach(ppo, CutReach(GetSurfaceSize(), plineattrs), &failed, dashPeriod);
    if (failed) return FailForMemory();
  }
  GGraphic* passes[3] = {};
  for (int i = 0; i < beforeCount; ++i) passes[i] = GdiPathToGraphic(cut ? cut : ppo, before[i].Get(), false);
  GGraphic* graphic = GdiPathToGraphic(cut ? cut : ppo, bundle.Get(), dashPeriod > 0);
  if (cut) EngDeletePath(cut);
  for (int i = 0; i < beforeCount; ++i) {
    if (!graphic || !passes[i]) continue;
    GGraphic* pass = passes[i];
    passes[i] = nullptr;
    if (ExecuteGraphic(pass) != 1) {
      for (GGraphic* left : passes) delete left;
      delete graphic;
      return -1;
    }
  }
  for (GGraphic* left : passes) delete left;
  if (!graphic) return 1;
  if (inBracket) {
    GPathGraphic* open = GetOpenPath();
    if (!open) {
      delete graphic;
      return 1;
    }
    graphic->Prepare();
    open->AddChild(graphic);
    return 1;
  }
  return ExecuteGraphic(graphic);
}

// GDI lays a cosmetic pen's style in steps along each line's major axis, the printers along its
// length: the dashes go as GDI lays them, each an open line of the pen without its style.  A
// filled figure is filled first, as GDI fills it before the stroke.  The dashes of a far path
// are laid within the reach a path is cut to; the style steps over the rest at once.
int GDeviceNT::DrawCosmeticDashes(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboPen, LINEATTRS* plineattrs,
                                  BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  LONG x = 0;
  LONG y = 0;
  GetResolution(&x, &y);
  CosmeticStyleSteps steps;
  steps.den = CosmeticStyleStep(x);
  bool failed = false;
  PATHOBJ* dashes = CosmeticDashPath(ppo, plineattrs, steps, CutReach(GetSurfaceSize(), plineattrs), &failed);
  if (failed) return FailForMemory();
  if (!dashes) return kNotCut;
  int drawn = 1;
  if (pboFill) drawn = DrawPath(ppo, pco, pxo, nullptr, nullptr, pboFill, pptlBrushOrg, mix, flOptions);
  LINEATTRS solid = *plineattrs;
  solid.fl &= ~FLONG(LA_STYLED | LA_STARTGAP);
  solid.cstyle = 0;
  solid.pstyle = nullptr;
  if (drawn == 1) drawn = DrawPath(dashes, pco, pxo, pboPen, &solid, nullptr, pptlBrushOrg, mix, 0);
  EngDeletePath(dashes);
  return drawn;
}

int GDeviceNT::StrokePath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          LINEATTRS* plineattrs, MIX mix) {
  if (StrokesAsOutline(pbo, mix)) {
    if (CheckCallOrder(kOrderDraw) != 0) return 0;
    if (ignoreDrawing_) return 1;
    return StrokeAsOutline(ppo, pco, pbo, pptlBrushOrg, plineattrs, mix);
  }
  return DrawPath(ppo, pco, pxo, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0);
}

int GDeviceNT::FillPath(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  return DrawPath(ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions);
}

int GDeviceNT::StrokeAndFillPath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                 BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  // GDI fills the figure and then strokes it, each with the mix.
  if (StrokesAsOutline(pboStroke, mixFill)) {
    const int filled = DrawPath(ppo, pco, pxo, nullptr, nullptr, pboFill, pptlBrushOrg, mixFill, flOptions);
    if (filled != 1) return filled;
    return StrokeAsOutline(ppo, pco, pboStroke, pptlBrushOrg, plineattrs, mixFill);
  }
  return DrawPath(ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

// The region itself is the figure: its outline filled under the page (or the escape clip).
int GDeviceNT::Paint(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (CheckCallOrder(kOrderDraw) != 0) return 0;
  if (ignoreDrawing_) return 1;
  if (!pco) return 1;
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(pco);
  if (!outline) return 1;
  int result = DrawPath(outline, nullptr, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, 0);
  EngDeletePath(outline);
  return result;
}

GBitmap GDeviceNT::MakeSourceBitmap(SURFOBJ* psoSrc, XLATEOBJ* pxlo, bool flipY, bool flipX, bool* borrowed) {
  *borrowed = false;
  borrowedSourceUniq_ = 0;
  if (!psoSrc) return GBitmap();
  // A translation into the device's indexed palette names palette entries; the bitmap's
  // palette wants their colours.
  XLATEOBJ mappedTranslation;
  std::vector<ULONG> mappedEntries;
  if (pxlo && (pxlo->iDstType & PAL_INDEXED) && paletteTable_ && pxlo->cEntries > 0 && pxlo->cEntries <= (1u << 8)) {
    mappedEntries.resize(pxlo->cEntries);
    for (ULONG i = 0; i < pxlo->cEntries; ++i) mappedEntries[i] = MapPaletteIndex(XLATEOBJ_iXlate(pxlo, i));
    mappedTranslation = *pxlo;
    mappedTranslation.flXlate = XO_TABLE;
    mappedTranslation.iDstType = USHORT(PAL_BGR);
    mappedTranslation.pulXlate = mappedEntries.data();
    pxlo = &mappedTranslation;
  }
  const ULONG uniq = psoSrc->iUniq;
  if (uniq != 0 && !flipX && cachedRaster_ && uniq == cachedRasterUniq_) {
    const GBitmap* cached = static_cast<const GBitmap*>(cachedRaster_);
    std::unique_ptr<GPaletteTable> palette(MakeTranslationPalette(pxlo, SourceBitsPerPixel(psoSrc->iBitmapFormat)));
    if (SourceBitmapMatches(*cached, psoSrc, palette.get(), flipY)) return *cached;
  }
  const bool cameBack = uniq != 0 && uniq == lastSourceUniq_;
  ReleaseCachedRaster();
  lastSourceUniq_ = uniq;
  GSourceBitmapRequest request;
  request.flipX = flipX;
  request.flipY = flipY;
  // Colour images of stored pages are kept compressed, as grey unless the printer prints
  // colour; the conversion reads the source at once and keeps nothing of it.
  const bool stored = SourceBitsPerPixel(psoSrc->iBitmapFormat) >= 16 && GetRenderMode() != kRenderDirect &&
                      AreStoredPages(GetJobSettings());
  // A cached bitmap outlives the call, and so does one that banding or a held page keeps.  Most
  // pictures are drawn once, so a directly rendered source is read in place the first time
  // and copied for the cache only when the same source comes back; copying every picture cost
  // more than rendering it.
  // A finished band is different at every transfer and read once: it is borrowed, and copied
  // only should a stage keep it (ExecuteTransfer), never for the cache.
  const bool keptAnyway = !sendingBand_ && (IsBanding(0) || GetRenderMode() != kRenderDirect);
  const bool cacheable = uniq != 0 && !flipX && !stored && !sendingBand_ && (cameBack || keptAnyway);
  request.copyPixels = !stored && (cacheable || keptAnyway);
  GBitmap bitmap = MakeGdiSourceBitmap(psoSrc, pxlo, request);
  if (bitmap.IsNull()) return bitmap;
  if (stored) {
    return MakeStoredPageBitmap(bitmap,
                                GetColorMode() == kColorModeColour ? StoredPageColour::kKeep : StoredPageColour::kGrey);
  }
  if (cacheable) {
    cachedRaster_ = new (std::nothrow) GBitmap(bitmap);
    cachedRasterUniq_ = cachedRaster_ ? uniq : 0;
  }
  const GBitmapImp* imp = bitmap.GetImp();
  *borrowed = imp && !imp->OwnsData();
  borrowedSourceUniq_ = *borrowed && uniq != 0 && !flipX ? uniq : 0;
  return bitmap;
}

BOOL GDeviceNT::ExecuteTransfer(GCommand* command, const GBitmap& bitmap, bool borrowed) {
  GStatus status = ExecuteCommand(command);
  // Only this call's handle left means nobody kept the pixels; otherwise they are copied while
  // GDI's bits are still there.
  GBitmapImp* imp = bitmap.GetImp();
  const ULONG cacheUniq = borrowedSourceUniq_;
  borrowedSourceUniq_ = 0;
  if (borrowed && imp && imp->GetShares() > 1) {
    if (!imp->MakeDataPrivate()) {
      if (status == 0) status = kStatusNoMemory;
    } else if (cacheUniq != 0 && !cachedRaster_) {
      // Copied after all: the copy serves the source's next transfer as well.
      cachedRaster_ = new (std::nothrow) GBitmap(bitmap);
      cachedRasterUniq_ = cachedRaster_ ? cacheUniq : 0;
    }
  }
  if (status == 0) return TRUE;
  SetLastErrorFromStatus(status);
  SetJobState(kJobFailed);
  return FALSE;
}

BOOL GDeviceNT::BitBlt(SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                       POINTL*, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (CheckCallOrder(kOrderDraw) != 0) return FALSE;
  // A finished band holds what was drawn before the flag was set: it is sent all the same.
  if (ignoreDrawing_ && !sendingBand_) return TRUE;
  if (!prclTrg) return TRUE;
  const RECTL target = {std::min(prclTrg->left, prclTrg->right), std::min(prclTrg->top, prclTrg->bottom),
                        std::max(prclTrg->left, prclTrg->right), std::max(prclTrg->top, prclTrg->bottom)};
  if (ClippedAway(pco, target)) return TRUE;
  RunLengthSourceCopy expanded;
  SURFOBJ* given = psoSrc;
  psoSrc = expanded.Expand(psoSrc);
  if (given && !psoSrc) return FailForMemory();
  const SourceUse use = psoSrc ? ClassifySource(psoSrc) : SourceUse::Draw;
  if (use == SourceUse::Refuse) return RefuseDrawing();
  if (use == SourceUse::Nothing) return TRUE;
  // Without a source or mask a ROP4 whose background keeps the page (0xAA) takes the brush as
  // its mask: a hatch's gaps are left alone, as under the background mix R2_NOP.
  const bool gapsKept = !psoSrc && ((rop4 >> 8) & 0xFF) == kKeepDestination && (rop4 & 0xFF) != kKeepDestination;
  GGraphicBundle* bundle = MakeGraphicBundle(pco, pbo, pptlBrush, nullptr, nullptr, nullptr, nullptr,
                                             gapsKept ? MIX((R2_NOP << 8) | R2_COPYPEN) : kNoMix);
  if (!bundle) return FailForMemory();
  GCountedHandle heldBundle(bundle);
  const bool readsPattern = RopReadsPattern(uint8_t(rop4)) || RopReadsPattern(uint8_t(rop4 >> 8));
  if (readsPattern && LostPaint(*bundle, pbo, nullptr)) return RefuseDrawing();
  const GRect destination = OrderedDeviceRect(*prclTrg);
  if (psoSrc) {
    bundle->SetRasterOperation(MakeRop3Operation(uint16_t(rop4 & 0xFFFF)));
    const int64_t x = pptlSrc ? pptlSrc->x : 0;
    const int64_t y = pptlSrc ? pptlSrc->y : 0;
    const GRect source = OrderedDeviceRect(x, y, x + (int64_t(prclTrg->right) - prclTrg->left),
                                           y + (int64_t(prclTrg->bottom) - prclTrg->top));
    bool borrowed = false;
    GBitmap bitmap = MakeSourceBitmap(psoSrc, pxlo, false, false, &borrowed);
    if (bitmap.IsNull()) return FailForMemory();
    // Only a band of the device's own surface is already at device size; an application's
    // image on a scaled page is in the page's coordinates, which the page transform scales.
    GRasterGraphic* graphic =
        IsBanding(0) ? new (std::nothrow) GPreScaledRasterGraphic(bitmap, source, destination, GBitmap(), bundle, 0)
                     : new (std::nothrow) GRasterGraphic(bitmap, source, destination, GBitmap(), bundle, 0);
    if (!graphic) return FailForMemory();
    return ExecuteTransfer(graphic, bitmap, borrowed);
  }
  bundle->SetRasterOperation(MakeRop3Operation(uint16_t(rop4 & 0xFFFF)));
  // Blackness without a brush: the rectangle is filled black.
  if ((rop4 & 0xFFFF) == 0 && !pbo && IsA<GNoBrush>(bundle->GetBrush())) {
    GColor* black = new (std::nothrow) GRGBColor(0, 0, 0, 255);
    GColorPaint* paint = black ? new (std::nothrow) GColorPaint(black) : nullptr;
    if (!paint) delete black;
    GBrush* brush = paint ? new (std::nothrow) GBrush(paint, 0) : nullptr;
    if (paint && !brush) delete paint;
    if (brush) {
      delete bundle->TakeBrush();
      bundle->SetBrush(brush);
    }
  }
  // A hatch laid through its lines with the gaps kept takes the passes of a fill under the same
  // ROP2, when its ROP3 is one of pattern and page alone.
  ULONG rop2 = 0;
  if (gapsKept && !Rop3ToRop2(rop4 & 0xFF, &rop2)) rop2 = 0;
  const MIX hatchMix = MIX((R2_NOP << 8) | rop2);
  const HatchPlan plan = rop2 ? HatchPlanFor(pbo, hatchMix) : HatchPlan{};
  if (rop2 != 0 && !IsGdiMix(plan, hatchMix)) {
    for (int i = 0; i < plan.count; ++i) {
      GGraphicBundle* pass = MakeHatchPassBundle(pco, pbo, pptlBrush, plan.pass[i]);
      if (!pass) return FailForMemory();
      GCountedHandle heldPass(pass);
      GRectangleGraphic* drawn = new (std::nothrow) GRectangleGraphic(destination, pass);
      if (!drawn) return FailForMemory();
      if (ExecuteGraphic(drawn) != 1) return FALSE;
    }
    return TRUE;
  }
  GRectangleGraphic* rectangle = new (std::nothrow) GRectangleGraphic(destination, bundle);
  if (!rectangle) return FailForMemory();
  return ExecuteGraphic(rectangle) == 1;
}

BOOL GDeviceNT::StretchBlt(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*,
                           RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  if (CheckCallOrder(kOrderDraw) != 0) return FALSE;
  if (ignoreDrawing_) return TRUE;
  if (!psoSrc || !prclDest || !prclSrc) return TRUE;
  const RECTL target = {std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                        std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
  if (ClippedAway(pco, target)) return TRUE;
  RunLengthSourceCopy expanded;
  psoSrc = expanded.Expand(psoSrc);
  if (!psoSrc) return FailForMemory();
  const SourceUse use = ClassifySource(psoSrc);
  if (use == SourceUse::Refuse) return RefuseDrawing();
  if (use == SourceUse::Nothing) return TRUE;
  GGraphicBundle* bundle = MakeGraphicBundle(pco, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoMix);
  if (!bundle) return FailForMemory();
  GCountedHandle heldBundle(bundle);
  bundle->SetRasterOperation(MakeRop3Operation(psoMask ? 0xAACC : 0xCCCC));
  const bool flipX = prclDest->right < prclDest->left;
  const bool flipY = prclDest->bottom < prclDest->top;
  const GRect destination = OrderedDeviceRect(*prclDest);
  GRect source = OrderedDeviceRect(*prclSrc);
  // The source part moves with the mirrored image: what was at the right is now at the left.
  const int32_t width = psoSrc->sizlBitmap.cx;
  const int32_t height = psoSrc->sizlBitmap.cy;
  if (flipX)
    source = OrderedDeviceRect(width - int64_t(source.right), source.top, width - int64_t(source.left), source.bottom);
  if (flipY)
    source =
        OrderedDeviceRect(source.left, height - int64_t(source.bottom), source.right, height - int64_t(source.top));
  bool borrowed = false;
  GBitmap bitmap = MakeSourceBitmap(psoSrc, pxlo, flipY, flipX, &borrowed);
  if (bitmap.IsNull()) return FailForMemory();
  // The stretched image is in the page's coordinates, scaled page or not: the page transform
  // gives it its place and size.
  GRasterGraphic* graphic = new (std::nothrow) GRasterGraphic(bitmap, source, destination, GBitmap(), bundle, 0);
  if (!graphic) return FailForMemory();
  return ExecuteTransfer(graphic, bitmap, borrowed);
}

BOOL GDeviceNT::CopyBits(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  if (CheckCallOrder(kOrderDraw) != 0) return FALSE;
  if (ignoreDrawing_) return TRUE;
  if (!psoSrc || !prclDest) return TRUE;
  const RECTL target = {std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                        std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
  if (ClippedAway(pco, target)) return TRUE;
  RunLengthSourceCopy expanded;
  psoSrc = expanded.Expand(psoSrc);
  if (!psoSrc) return FailForMemory();
  const SourceUse use = ClassifySource(psoSrc);
  if (use == SourceUse::Refuse) return RefuseDrawing();
  if (use == SourceUse::Nothing) return TRUE;
  GGraphicBundle* bundle = MakeGraphicBundle(pco, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoMix);
  if (!bundle) return FailForMemory();
  GCountedHandle heldBundle(bundle);
  bundle->SetRasterOperation(MakeRop3Operation(0xCCCC));
  const GRect destination = OrderedDeviceRect(*prclDest);
  const int64_t x = pptlSrc ? pptlSrc->x : 0;
  const int64_t y = pptlSrc ? pptlSrc->y : 0;
  const GRect source = OrderedDeviceRect(x, y, x + (int64_t(destination.right) - destination.left),
                                         y + (int64_t(destination.bottom) - destination.top));
  bool borrowed = false;
  GBitmap bitmap = MakeSourceBitmap(psoSrc, pxlo, false, false, &borrowed);
  if (bitmap.IsNull()) return FailForMemory();
  GRasterGraphic* graphic = new (std::nothrow) GRasterGraphic(bitmap, source, destination, GBitmap(), bundle, 0);
  if (!graphic) return FailForMemory();
  return ExecuteTransfer(graphic, bitmap, borrowed);
}

BOOL GDeviceNT::RealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  if (CheckCallOrder(kOrderRealizeBrush) != 0) return FALSE;
  return RealizeGdiBrush(pbo, psoPattern, pxlo, iHatch);
}

// The surface variants: GDI draws on a surface that is not the device's (a band bitmap or
// another engine bitmap), so the engine does the work.
BOOL GDeviceNT::BitBltOnSurface(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                ROP4 rop4) {
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL GDeviceNT::StretchBltOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                    POINTL* pptlMask, ULONG iMode) {
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

BOOL GDeviceNT::CopyBitsOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                  POINTL* pptlSrc) {
  return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

// The engine realises brushes for its own bitmaps.
BOOL GDeviceNT::RealizeBrushOnSurface(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }
