// The band route of the drawing entries: the engine's drawing functions paint the call into
// the band bitmap, through the band manager's clipping and, on a scaled page, its scaling.
#pragma once

#include <functional>

#include "os/win32k/eng_draw.h"

class GBandManagerNT;
class GDeviceNT;
struct BandHatch;

// Calls draw once for each piece of the clip inside the current band: the clip itself limited
// to the band when nothing is scaled and it is simple or already inside, else a rectangle clip
// per run of the scaled rectangles.  Answers FALSE when a draw does; restores the clip.
BOOL ForEachBandClip(GBandManagerNT& band, CLIPOBJ* pco, const std::function<BOOL(CLIPOBJ*)>& draw);

// The black-text rule: while it lives, the foreground brush of text is black unless white.
class TextBlackScope {
 public:
  TextBlackScope(int textBlack, BRUSHOBJ* pboFore);
  ~TextBlackScope();
  TextBlackScope(const TextBlackScope&) = delete;
  TextBlackScope& operator=(const TextBlackScope&) = delete;

 private:
  BRUSHOBJ* brush_ = nullptr;
  ULONG saved_ = 0;
};

// Route 2 bodies; the surface is the band surface the classifier put in place.  A style unit
// (page pixels, above 0) cuts a cosmetic styled line on a scaled band into dashes as long as
// the page's.
BOOL StrokePathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix, LONG styleUnit = 0);
// With a hatch, the fill paints it instead of the brush.
BOOL FillPathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    MIX mix, FLONG flOptions, const BandHatch* hatch = nullptr);
BOOL StrokeAndFillPathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                             MIX mixFill, FLONG flOptions, const BandHatch* hatch = nullptr, LONG styleUnit = 0);
// The same on the device's band: a hatch brush that the device realised fills at the printer's
// pattern size.
BOOL FillPathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    MIX mix, FLONG flOptions);
BOOL StrokeAndFillPathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                             MIX mixFill, FLONG flOptions);
// and its cosmetic styled lines keep the page's dash lengths on a scaled band.
BOOL StrokePathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
// Page pixels of a cosmetic style unit on the device.
LONG CosmeticStyleUnit(GDeviceNT& device);
// With a hatch, the region is painted with it instead of the brush.
BOOL PaintInBand(GBandManagerNT& band, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 const BandHatch* hatch = nullptr);
// The same on the device's band: a hatch brush that the device realised paints at the printer's
// pattern size, as the fills do.
BOOL PaintInBand(GDeviceNT& device, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// On a scaled page the text becomes a stencil blitted at the page's scale.
BOOL TextOutInBand(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
// A blit of a hatch alone (no source, no mask) over the target rectangle (page coordinates):
// the rectangle filled with the hatch through the clip, its lines under the ROP4's foreground,
// its gaps under the background.  False, with nothing drawn, when either half of the ROP4 reads
// the source; *result is FALSE without memory.
bool HatchBltInBand(GBandManagerNT& band, SURFOBJ* pso, CLIPOBJ* pco, const RECTL& target, ROP4 rop4,
                    const BandHatch& hatch, BOOL* result);
// A hatch brush the device realised goes as HatchBltInBand; the rest through GDI's blit.
BOOL BitBltInBand(GDeviceNT& device, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL StretchBltInBand(GDeviceNT& device, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask);
BOOL CopyBitsInBand(GDeviceNT& device, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    POINTL* pptlSrc);
