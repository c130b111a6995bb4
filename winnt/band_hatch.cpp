// The driver's hatch pattern painted into the band at the printer's pattern size.
#include "winnt/band_hatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/attribute_keys.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/graphics/hatch.h"
#include "os/win32k/eng_surface.h"
#include "winnt/band_manager_nt.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_brush.h"

namespace {

// The resolution whose pixels the pattern's own pixels are, with Scale Patterns.
constexpr LONG kPatternResolution = 150;
// The mask's pixels where the fill covers the band.
constexpr ULONG kCovered = 1;
// ROP3 of the destination kept: the band outside the fill.
constexpr ULONG kKeepBand = 0xAA;

// ROP3s of one mask bitmap combined with another: where both are set, and where the first is
// set and the second clear.
constexpr ULONG kBothSet = 0x88;
constexpr ULONG kFirstOnly = 0x22;

// The ROP3 that combines a source with the destination as a ROP2 combines a pen with it (a
// ROP2 r gives pen p over destination d the bit 2p + d of r - 1); bit k of a ROP3 is its
// answer for pattern k >> 2, source (k >> 1) & 1 and destination k & 1.
ULONG SourceRop3(ULONG rop2) {
  if (rop2 < 1 || rop2 > 16) rop2 = R2_COPYPEN;  // anything else copies, as the engine's fills do
  const ULONG table = rop2 - 1;
  ULONG rop3 = 0;
  for (ULONG k = 0; k < 8; ++k) {
    const ULONG source = (k >> 1) & 1, destination = k & 1;
    if ((table >> (2 * source + destination)) & 1) rop3 |= 1u << k;
  }
  return rop3;
}

// An engine bitmap locked for drawing, deleted with its owner.
struct LockedBitmap {
  HSURF bitmap = nullptr;
  SURFOBJ* surface = nullptr;
  LockedBitmap() = default;
  LockedBitmap(const LockedBitmap&) = delete;
  LockedBitmap& operator=(const LockedBitmap&) = delete;
  ~LockedBitmap() {
    if (surface) EngUnlockSurface(surface);
    // A bitmap of our own that nobody else holds: its deletion has nothing to report.
    if (bitmap) (void)EngDeleteSurface(bitmap);
  }
  bool Make(SIZEL size) {
    bitmap = EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    surface = bitmap ? EngLockSurface(bitmap) : nullptr;
    return surface != nullptr;
  }
  uint8_t* Row(LONG y) const { return static_cast<uint8_t*>(surface->pvScan0) + ptrdiff_t(surface->lDelta) * y; }
};

// The band pixels the fill can reach: the path's box within the clip's bounds and the band.
RECTL FillBox(SURFOBJ* band, PATHOBJ* ppo, CLIPOBJ* pco) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(ppo, &bounds);
  RECTL box = {bounds.xLeft >> 4, bounds.yTop >> 4, (bounds.xRight >> 4) + 2, (bounds.yBottom >> 4) + 2};
  box.left = std::max<LONG>(box.left, 0);
  box.top = std::max<LONG>(box.top, 0);
  box.right = std::min(box.right, band->sizlBitmap.cx);
  box.bottom = std::min(box.bottom, band->sizlBitmap.cy);
  if (pco && pco->iDComplexity != DC_TRIVIAL) {
    box.left = std::max(box.left, pco->rclBounds.left);
    box.top = std::max(box.top, pco->rclBounds.top);
    box.right = std::min(box.right, pco->rclBounds.right);
    box.bottom = std::min(box.bottom, pco->rclBounds.bottom);
  }
  return box;
}

// The hatch laid over the box: one bit a band pixel, 0 on the lines, repeated from the hatch's
// origin.  Each of the eight pattern rows is laid out once and copied to the rows it covers.
bool LayHatch(const BandHatch& hatch, const RECTL& box, LockedBitmap* tile) {
  const SIZEL size = {box.right - box.left, box.bottom - box.top};
  if (!tile->Make(size)) return false;
  const size_t rowBytes = size_t(tile->surface->lDelta);
  // A cell of a page at another size may cover a share of pixels that is not whole: the
  // pattern's pixels are laid along the band at their exact size, each band pixel taking the
  // one its left (or top) edge lies in.
  const double period = 8 * hatch.cell;
  auto cellOf = [&](LONG at) {
    double into = std::fmod(double(at), period);
    if (into < 0) into += period;
    return std::min<LONG>(LONG(into / hatch.cell), 7);
  };
  std::vector<uint8_t> laid;
  try {
    laid.assign(8 * rowBytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (LONG row = 0; row < 8; ++row) {
    uint8_t* out = laid.data() + size_t(row) * rowBytes;
    const uint8_t bits = hatch.rows[row];
    for (LONG x = 0; x < size.cx; ++x) {
      const LONG column = cellOf(box.left + x - hatch.origin.x);
      if ((bits >> (7 - column)) & 1) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
  for (LONG y = 0; y < size.cy; ++y) {
    const LONG row = cellOf(box.top + y - hatch.origin.y);
    std::memcpy(tile->Row(y), laid.data() + size_t(row) * rowBytes, rowBytes);
  }
  return true;
}

}  // namespace

double HatchCell(LONG resolution, bool scalePatterns, float pageScale) {
  if (!scalePatterns) return 1;
  // Band pixels are the sheet's: a reduced or enlarged page puts its hatch lines as far apart as
  // it puts everything else, as the printer does when it scales the page sent as vectors.
  const float scale = std::isfinite(pageScale) ? std::fabs(pageScale) : 1.0f;
  const float cell = float(resolution / kPatternResolution) * std::min(scale, 64.0f);
  return cell >= 1.0f ? double(cell) : 1.0;
}

bool BandHatchOf(GDeviceNT& device, BRUSHOBJ* pbo, const POINTL* pptlBrushOrg, BandHatch* hatch) {
  if (pbo == nullptr || pbo->iSolidColor != BRUSHOBJ_NOT_SOLID) return false;
  const void* record = pbo->pvRbrush ? pbo->pvRbrush : BRUSHOBJ_pvGetRbrush(pbo);
  int32_t style = 0;
  if (!record || !RealizedHatchOf(record, &style, &hatch->colours[0], &hatch->colours[1])) return false;
  hatch->rows = GHatchPattern::PatternBytes(style);
  LONG x = 0, y = 0;
  device.GetDrawingResolution(&x, &y);
  int16_t scale = 1;
  if (!devmode::GetSetting(device.GetJobSettings(), keys::document::kScalePatterns, scale)) scale = 1;  // on by default
  const GBandManagerNT& bands = device.GetBandManager();
  const float scaleX = bands.GetScaleX().ToFloat();
  const float scaleY = bands.GetScaleY().ToFloat();
  hatch->cell = HatchCell(y, scale == 1, scaleY);
  const LONG bandTop = bands.GetBandIndex() > 0 ? bands.GetBandHeight() * LONG(bands.GetBandIndex() - 1) : 0;
  const POINTL brush = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
  // The brush origin is a page pixel: on a scaled band it lies where the page's drawing does.
  hatch->origin =
      POINTL{LONG(std::lround(float(brush.x) * scaleX)), LONG(std::lround(float(brush.y) * scaleY)) - bandTop};
  return true;
}

BOOL FillHatchInBand(const BandHatch& hatch, SURFOBJ* band, PATHOBJ* ppo, CLIPOBJ* pco, MIX mix, FLONG flOptions) {
  if (band == nullptr || ppo == nullptr || hatch.rows == nullptr || !(hatch.cell >= 1)) return FALSE;
  RECTL box = FillBox(band, ppo, pco);
  if (box.left >= box.right || box.top >= box.bottom) return TRUE;
  // Where the fill covers the band, in a mask that reaches the box.
  LockedBitmap mask;
  if (!mask.Make(SIZEL{box.right, box.bottom})) return FALSE;
  RECTL cleared = box;
  BRUSHOBJ covered = {kCovered, nullptr, 0};
  if (!EngEraseSurface(mask.surface, &cleared, 0) ||
      !EngFillPath(mask.surface, ppo, pco, &covered, nullptr, 0x0D0D, flOptions)) {
    return FALSE;
  }
  LockedBitmap tile;
  if (!LayHatch(hatch, box, &tile)) return FALSE;
  ULONG colours[2] = {hatch.colours[0], hatch.colours[1]};
  XLATEOBJ translation{};
  translation.flXlate = XO_TABLE;
  translation.cEntries = 2;
  translation.pulXlate = colours;
  POINTL from = {0, 0};
  POINTL maskAt = {box.left, box.top};
  auto paint = [&](SURFOBJ* where, ULONG rop3) {
    return EngBitBlt(band, tile.surface, where, pco, &translation, &box, &from, &maskAt, nullptr, nullptr,
                     ROP4((kKeepBand << 8) | rop3));
  };
  // GDI paints a hatch's lines by the mix's foreground operation and its background by the
  // background one: a transparent background mode (R2_NOP) leaves what lies under the gaps.
  const ULONG foreground = mix & 0xFF;
  const ULONG backgroundCode = (mix >> 8) & 0xFF;
  const ULONG lines = SourceRop3(foreground);
  const ULONG background = SourceRop3(backgroundCode >= 1 && backgroundCode <= 16 ? backgroundCode : foreground);
  if (lines == background) return paint(mask.surface, lines);
  // Each part through a mask of its own: the fill's cover where the hatch has that part.
  auto part = [&](ULONG rop3, ULONG combine) {
    if (rop3 == kKeepBand) return TRUE;
    LockedBitmap only;
    if (!only.Make(SIZEL{box.right, box.bottom})) return FALSE;
    RECTL area = box;
    POINTL at = {box.left, box.top};
    if (!EngCopyBits(only.surface, mask.surface, nullptr, nullptr, &area, &at) ||
        !EngBitBlt(only.surface, tile.surface, nullptr, nullptr, nullptr, &area, &from, nullptr, nullptr, nullptr,
                   ROP4((combine << 8) | combine))) {
      return FALSE;
    }
    return paint(only.surface, rop3);
  };
  return part(lines, kFirstOnly) && part(background, kBothSet) ? TRUE : FALSE;
}
