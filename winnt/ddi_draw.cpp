// The drawing entries.  A drawing call whose device is found succeeds unless its route fails:
// the device body turns it into engine commands (a complex clip the device does not take is
// first reshaped, or the call refused); a call on another surface goes to the GDI engine's own
// drawing function; a banded page is drawn into the band bitmap with the engine's functions.
// A body that fails (or refuses, except text, which GDI must not draw twice) answers FALSE.
#include "winnt/ddi_entry.h"

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_surface.h"
#include "winnt/ddi_draw_band.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/ddi_draw_route.h"
#include "winnt/ddi_draw_text_bands.h"
#include "winnt/ddi_error.h"
#include "winnt/ddi_guard.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_brush.h"

namespace {

// The device bodies for text, paths and paint answer with an int that is not a plain BOOL. A cast
// would make success of every nonzero answer; PathBodyResult decides which of them count.
BOOL PathResult(int answer) { return PathBodyResult(answer) ? TRUE : FALSE; }

// All bits are set, so the low bits a bitmap's format uses are ones at every depth.
constexpr ULONG kWhiteOnAnyFormat = 0xFFFFFFFF;

// Each entry that asks this asks it before its plain RouteDevice branch, which would otherwise
// take the call with the clip unchanged. The band routes do not need it, since ForEachBandClip
// walks the clip piece by piece.
bool TakesNoComplexClip(GDeviceNT* device, CLIPOBJ* pco) {
  return NeedsClipConversion(pco, device->GetComplexClipFlag());
}

// Inside the PostScript escapes' path bracket a figure is not drawn: it becomes part of the
// path the escapes clip to.  On a banded page too, the device body takes it into the bracket.
bool IntoPathBracket(GDeviceNT& device, DdiRoute route) { return route == RouteBand && device.GetPathDepth() > 0; }

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // For RouteBandOpaque ClassifyDdiCall puts the band bitmap in place of the surface, while
  // TextOutOverBands has to be given the one GDI passed. It is kept here before the guard can
  // change it.
  SURFOBJ* callerSurface = pso;
  return GuardedDeviceEntry<BOOL>(
      pso, KindText, FALSE, TRUE, [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
        // This test stands first because it takes RouteDevice calls away from the plain device
        // branch below. It is also the only branch for RouteBandOpaque: when the other conditions
        // do not hold, that route matches nothing further down and result stays as it came in.
        if ((route == RouteDevice || route == RouteBandOpaque) && device.IsBanding(0) && !device.IsBanding(1) &&
            !device.GetWatermarkMode() && !device.VdpIsFormOpen()) {
          // Banding when needed: the text goes to the device once, over the raster drawn before it
          // and under the raster drawn after it, and its opaque box into every band that holds it.
          result = TextOutOverBands(device, callerSurface, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                                    pptlOrg, mix);
          return;
        }
        if (route == RouteDevice) {
          result = PathResult(
              device.TextOut(surface, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix));
          return;
        }
        // Skipped text leaves result at its starting TRUE, so GDI takes the text as handled and
        // does not draw it again.
        if (route == RouteSkip) return;
        // The scope covers the engine and band branches only, as the device branches have returned
        // by now. It changes GDI's own brush and puts the colour back when the lambda ends: with
        // text black on, 0x0000FF is drawn as 0, while 0xFFFFFF stays white so that white text on
        // a dark ground remains readable.
        TextBlackScope black(device.IsTextBlack(), pboFore);
        if (route == RouteEngine) {
          result = EngTextOut(surface, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
        } else if (route == RouteBand) {
          result =
              TextOutInBand(device, surface, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
        }
      });
}

// The branches are tried in a fixed order: a clip the device does not take, the plain device call,
// the engine, the path bracket, the band. The bracket test must precede RouteBand because it is a
// special case of that route. RouteSkip matches none of them and leaves result TRUE.
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return GuardedDeviceEntry<BOOL>(
      pso, KindDraw, FALSE, TRUE, [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
        if (route == RouteDevice && TakesNoComplexClip(&device, pco)) {
          CosmeticStyleSteps steps;
          // The x and y steps stay at 1, so one pixel advances the style by one step and den is
          // the number of pixels in a style unit. With den 3, a dash of 4 units covers 12 pixels.
          steps.den = CosmeticStyleUnit(device);
          result =
              StrokeThroughComplexClip(ppo, pco, surface, plineattrs, steps, [&](PATHOBJ* pieces, LINEATTRS* line) {
                // No clip is passed, since the pieces have already been cut to it. The attributes
                // must be the ones handed in with the pieces, not plineattrs: a line cut into its
                // dashes needs a solid pen, or it would be dashed twice.
                return device.StrokePath(pieces, nullptr, pxo, pbo, pptlBrushOrg, line, mix);
              });
        } else if (route == RouteDevice) {
          result = PathResult(device.StrokePath(ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix));
        } else if (route == RouteEngine) {
          result = EngStrokePath(surface, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
        } else if (IntoPathBracket(device, route)) {
          // Same body as on the vector route, with no CoverTexts: the figure only extends the clip
          // path and puts no ink on the band.
          result = PathResult(device.StrokePath(ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix));
        } else if (route == RouteBand) {
          // Text goes to the device apart from the raster, so the band manager is told which area
          // this later drawing may cover before it is drawn. The reach is taken with the pen,
          // because a stroke inks beyond its path.
          device.GetBandManager().CoverTexts(PathReach(ppo, plineattrs, true));
          result = StrokePathInBand(device, surface, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
        }
      });
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  return GuardedDeviceEntry<BOOL>(
      pso, KindDraw, FALSE, TRUE, [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
        if (route == RouteDevice && TakesNoComplexClip(&device, pco)) {
          // Unlike a stroke, a fill may come back with a clip of its own, so the lambda must pass
          // on both the outline and the clip it is given.
          result = FillThroughComplexClip(ppo, pco, [&](PATHOBJ* outline, CLIPOBJ* clip) {
            return device.FillPath(outline, clip, pbo, pptlBrushOrg, mix, flOptions);
          });
        } else if (route == RouteDevice) {
          result = PathResult(device.FillPath(ppo, pco, pbo, pptlBrushOrg, mix, flOptions));
        } else if (route == RouteEngine) {
          result = EngFillPath(surface, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
        } else if (IntoPathBracket(device, route)) {
          result = PathResult(device.FillPath(ppo, pco, pbo, pptlBrushOrg, mix, flOptions));
        } else if (route == RouteBand) {
          // A fill inks nothing outside its outline, so the reach is taken without a pen.
          device.GetBandManager().CoverTexts(PathReach(ppo, nullptr, false));
          result = FillPathInBand(device, surface, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
        }
      });
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  return GuardedDeviceEntry<BOOL>(
      pso, KindDraw, FALSE, TRUE, [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
        if (route == RouteDevice && TakesNoComplexClip(&device, pco)) {
          // Two figures through one complex clip: GDI draws them another way, unless the clip hides
          // both.
          if (!ClippedAway(pco, PathReach(ppo, plineattrs, true))) {
            // FALSE alone would not say why; the last error marks this as a refusal. When the clip
            // hides both figures this is passed over and result stays TRUE, as there is nothing to
            // draw.
            SetLastErrorFromStatusCode(kStatusDrawingRefused);
            result = FALSE;
          }
        } else if (route == RouteDevice) {
          result = PathResult(device.StrokeAndFillPath(ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                                       mixFill, flOptions));
        } else if (route == RouteEngine) {
          result = EngStrokeAndFillPath(surface, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                        flOptions);
        } else if (IntoPathBracket(device, route)) {
          result = PathResult(device.StrokeAndFillPath(ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                                       mixFill, flOptions));
        } else if (route == RouteBand) {
          // One reach serves both figures: taken with the pen, it also holds the fill inside the
          // outline.
          device.GetBandManager().CoverTexts(PathReach(ppo, plineattrs, true));
          result = StrokeAndFillPathInBand(device, surface, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg,
                                           mixFill, flOptions);
        }
      });
}

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  // In watermark mode on a banded page the device paints the watermark in its own colour, and
  // only into the band: the call is then classified as a brush call.
  bool watermark = false;
  // The guard calls this to classify the call before it runs the body, and the body then reads the
  // flag set here. Both must go by the same answer, because KindBrush is not a drawing kind to
  // ClassifyDdiCall and KindPaint is.
  auto kindOf = [&](GDeviceNT& device) {
    watermark = device.GetWatermarkMode() && device.IsBanding(0);
    return watermark ? KindBrush : KindPaint;
  };
  return GuardedDeviceEntryOfKind<BOOL>(pso, kindOf, FALSE, TRUE,
                                        [&](GDeviceNT& device, SURFOBJ* surface, DdiRoute route, BOOL& result) {
                                          if (watermark) {
                                            // Outside the band, or without a brush to colour, the
                                            // watermark paints nothing and the call still
                                            // succeeds.
                                            if (route != RouteBand || pbo == nullptr) return;
                                            // The brush belongs to GDI and may serve later calls,
                                            // so its colour is changed for this one paint only and
                                            // put back straight after.
                                            ULONG saved = pbo->iSolidColor;
                                            pbo->iSolidColor = device.GetWatermarkColor();
                                            result = PathResult(device.Paint(pco, pbo, pptlBrushOrg, mix));
                                            pbo->iSolidColor = saved;
                                            // PaintInBand would end the band manager's call
                                            // through ForEachBandClip. This branch goes to the
                                            // device body instead, so it has to end the call
                                            // itself.
                                            device.GetBandManager().EndCall();
                                            return;
                                          }
                                          if (route == RouteDevice || IntoPathBracket(device, route)) {
                                            result = PathResult(device.Paint(pco, pbo, pptlBrushOrg, mix));
                                            return;
                                          }
                                          if (route == RouteEngine)
                                            result = EngPaint(surface, pco, pbo, pptlBrushOrg, mix);
                                          // Without a clip object there are no bounds to report,
                                          // but the paint below still runs.
                                          if (route == RouteBand && pco)
                                            device.GetBandManager().CoverTexts(pco->rclBounds);
                                          if (route == RouteBand)
                                            result = PaintInBand(device, surface, pco, pbo, pptlBrushOrg, mix);
                                        });
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return GuardedDeviceEntry<BOOL>(
      psoTrg, KindDraw, FALSE, TRUE, [&](GDeviceNT& device, SURFOBJ* target, DdiRoute route, BOOL& result) {
        if (route == RouteDevice && TakesNoComplexClip(&device, pco)) {
          auto fill = [&](PATHOBJ* outline, CLIPOBJ* clip, MIX mix, FLONG options) {
            return device.FillPath(outline, clip, pbo, pptlBrush, mix, options);
          };
          // True means the blit was taken as a fill and result is already written, even if it
          // holds FALSE. Only false sends it on to the device's own blit. Rop3ToRop2 is handed
          // over because a fill takes a mix, which not every raster operation can be turned into.
          if (!BitBltAsFill(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, rop4, &GDeviceNT::Rop3ToRop2, fill,
                            &result)) {
            result = device.BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
          }
        } else if (route == RouteDevice) {
          result = device.BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
        } else if (route == RouteEngine) {
          result = device.BitBltOnSurface(target, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                                          pptlBrush, rop4);
        } else if (route == RouteBand && device.GetWatermarkMode()) {
          result = device.BitBlt(psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
          // The device body was called directly, without the band helpers that end the call on
          // their way out.
          device.GetBandManager().EndCall();
        } else if (route == RouteBand) {
          // The rectangle is reported in page pixels, as GDI gave it; BitBltInBand scales a copy
          // of its own. A null rectangle is only passed over here, and BitBltInBand then answers
          // FALSE.
          if (prclTrg) device.GetBandManager().CoverTexts(*prclTrg);
          result = BitBltInBand(device, target, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                                rop4);
        }
      });
}

// There is no complex clip test here: on RouteDevice the clip goes to the device's stretch as it
// is.
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  return GuardedDeviceEntry<BOOL>(
      psoDest, KindDraw, FALSE, TRUE, [&](GDeviceNT& device, SURFOBJ* target, DdiRoute route, BOOL& result) {
        if (route == RouteDevice) {
          result = device.StretchBlt(psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
        }
        if (route == RouteEngine) {
          result = device.StretchBltOnSurface(target, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                              pptlMask, iMode);
        }
        if (route == RouteBand) {
          if (prclDest) device.GetBandManager().CoverTexts(*prclDest);
          // iMode is not passed on: StretchBltInBand stretches with HALFTONE whatever mode GDI
          // asked for.
          result =
              StretchBltInBand(device, target, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask);
        }
      });
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // This is asked before the guard, which would only give the failure value for a destination
  // without a device.
  if (!DeviceOfSurface(psoDest)) {
    // GDI copies from the device into a bitmap of its own: the page holds nothing it could
    // read back, so the copy is white.
    return GuardedEntry<BOOL>(FALSE, [&](BOOL& result) {
      // Only a bitmap can be whitened. A null destination, or a device surface whose device was
      // not found, leaves the FALSE the guard was given.
      if (psoDest && psoDest->iType != STYPE_DEVICE) result = EngEraseSurface(psoDest, prclDest, kWhiteOnAnyFormat);
    });
  }
  return GuardedDeviceEntry<BOOL>(psoDest, KindDraw, FALSE, TRUE,
                                  [&](GDeviceNT& device, SURFOBJ* target, DdiRoute route, BOOL& result) {
                                    if (route == RouteDevice)
                                      result = device.CopyBits(psoSrc, pco, pxlo, prclDest, pptlSrc);
                                    if (route == RouteEngine)
                                      result = device.CopyBitsOnSurface(target, psoSrc, pco, pxlo, prclDest, pptlSrc);
                                    // The area is reported before the copy; with a null rectangle
                                    // CopyBitsInBand answers FALSE.
                                    if (route == RouteBand && prclDest) device.GetBandManager().CoverTexts(*prclDest);
                                    if (route == RouteBand)
                                      result = CopyBitsInBand(device, target, psoSrc, pco, pxlo, prclDest, pptlSrc);
                                  });
}

// Both guard values are FALSE, unlike the drawing entries: TRUE would tell GDI that a realisation
// exists when none was made. As KindBrush is not a drawing kind, brushes are realised even while
// drawing is being ignored.
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  return GuardedDeviceEntry<BOOL>(
      psoTarget, KindBrush, FALSE, FALSE, [&](GDeviceNT& device, SURFOBJ* target, DdiRoute route, BOOL& result) {
        if (route == RouteDevice) result = device.RealizeBrush(pbo, target, psoPattern, psoMask, pxlo, iHatch);
        if (route == RouteEngine) result = device.RealizeBrushOnSurface(pbo, target, psoPattern, psoMask, pxlo, iHatch);
        // HS_DDI_MAX is the bound of GDI's standard hatch numbers, so an iHatch below it names a
        // hatch and anything else is a pattern to realise from psoPattern.
        if (route == RouteBand) {
          // A hatch keeps the device's record on a band as well: the band draws it from there at
          // the printer's pattern size, as the page sent as vectors does.  The engine realises
          // every other brush for its bitmap.
          result = iHatch < HS_DDI_MAX ? RealizeGdiBrush(pbo, psoPattern, pxlo, iHatch)
                                       : device.RealizeBrushOnSurface(pbo, target, psoPattern, psoMask, pxlo, iHatch);
          // Realising a brush ends the band's call state, so the band drawing functions look up
          // their hatch before they set up a clip. Done in the middle of a clipped drawing, this
          // would clear the state under it.
          device.GetBandManager().EndCall();
        }
      });
}
