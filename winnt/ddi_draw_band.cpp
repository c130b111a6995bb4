// Drawing into the band bitmap with the engine's own functions.
#include "winnt/ddi_draw_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "os/win32k/eng_surface.h"
#include "winnt/band_hatch.h"
#include "winnt/band_manager_nt.h"
#include "winnt/ddi_draw_clip.h"
#include "winnt/device_nt.h"
#include "winnt/gdi_path.h"
#include "winnt/gdi_pen.h"
#include "winnt/glyph_dropout.h"
#include "winnt/glyph_forms.h"
#include "winnt/text_ink_box.h"

namespace {

// Ends the band manager's per-call state however the call leaves.
struct BandCall {
  GBandManagerNT& band;
  ~BandCall() { band.EndCall(); }
};

// The path scaled into band coordinates when the band is scaled, else the path itself.
PATHOBJ* BandPath(GBandManagerNT& band, PATHOBJ* ppo, PathOwner& owner) {
  if (!band.IsScaling()) return ppo;
  owner.path = band.BandScaledPath(ppo);
  return owner.path;
}

// A geometric pen's width and dashes, which are in page pixels, at the scale the band is drawn
// at: the scaled page's lines keep the thickness the printer gives them when they go as
// vectors.  A cosmetic pen stays one pixel wide.
struct BandLine {
  LINEATTRS attributes{};
  std::vector<FLOAT_LONG> style;
};

LINEATTRS* BandLineAttributes(GBandManagerNT& band, LINEATTRS* given, BandLine& held) {
  if (given == nullptr || !band.IsScaling() || (given->fl & LA_GEOMETRIC) == 0) return given;
  const float scale = std::sqrt(band.GetScaleX().ToFloat() * band.GetScaleY().ToFloat());
  held.attributes = *given;
  held.attributes.elWidth.e = given->elWidth.e * scale;
  if (given->pstyle != nullptr && given->cstyle > 0) {
    held.style.assign(given->pstyle, given->pstyle + given->cstyle);
    for (FLOAT_LONG& length : held.style) length.e *= scale;
    held.attributes.pstyle = held.style.data();
  }
  return &held.attributes;
}

// A cosmetic styled line on a scaled band.  GDI steps a cosmetic style by the pixels it draws,
// and a scaled band's pixels are the sheet's, not the page's: left to the engine, the dashes of
// a half-size page would come out as long as the whole page's.  The line is cut into its dashes
// here instead, measured in page pixels as GDI measures them (along each piece's longer axis,
// `unit` page pixels a style unit), and the dashes are drawn solid.
class CosmeticDashes {
 public:
  CosmeticDashes(const LINEATTRS& given, LONG unit, float scaleX, float scaleY, const RECTL& reach)
      : scaleX_(std::fabs(scaleX)), scaleY_(std::fabs(scaleY)), reach_(reach) {
    const ULONG count = given.cstyle;
    for (int pass = 0; pass < (count % 2 != 0 ? 2 : 1); ++pass) {
      for (ULONG i = 0; i < count; ++i)
        lengths_.push_back(double(std::clamp<LONG>(given.pstyle[i].l, 0, 32767)) * unit);
    }
    for (double length : lengths_) period_ += length;
    startGap_ = (given.fl & LA_STARTGAP) != 0;
    // The style state: whole units in the high word, pixels into the unit in the low word.
    const ULONG state = ULONG(given.elStyleState.l);
    position_ = period_ > 0 ? std::fmod(double(state >> 16) * unit + double(state & 0xFFFF), period_) : 0;
    solid_ = given;
    solid_.fl &= ~(LA_STYLED | LA_STARTGAP | LA_ALTERNATE);
    solid_.pstyle = nullptr;
    solid_.cstyle = 0;
  }

  // Whether the style draws anything but a solid line; false leaves the line to the engine.
  bool Dashed() const { return period_ > 0 && scaleX_ > 0 && scaleY_ > 0; }

  // The dashes of the path (band coordinates) as a path of open figures; null without memory.
  PATHOBJ* Cut(PATHOBJ* ppo) {
    out_ = EngCreatePath();
    if (out_ == nullptr) return nullptr;
    try {
      PATHOBJ_vEnumStart(ppo);
      PATHDATA record{};
      BOOL more = TRUE;
      bool startNext = true;
      POINTFIX first{}, last{};
      bool open = false;
      while (more && ok_) {
        more = PATHOBJ_bEnum(ppo, &record);
        if (record.count == 0 || record.pptfx == nullptr) continue;
        ULONG i = 0;
        if ((record.flags & PD_BEGINSUBPATH) || startNext || !open) {
          first = last = record.pptfx[0];
          open = true;
          drawing_ = false;
          i = 1;
        }
        if (record.flags & PD_BEZIERS) {
          for (; i + 3 <= record.count; i += 3) {
            Curve(last, record.pptfx + i);
            last = record.pptfx[i + 2];
          }
        } else {
          for (; i < record.count; ++i) {
            Line(last, record.pptfx[i]);
            last = record.pptfx[i];
          }
        }
        if (record.flags & PD_CLOSEFIGURE) {
          Line(last, first);
          last = first;
        }
        startNext = (record.flags & PD_ENDSUBPATH) != 0;
      }
    } catch (const std::bad_alloc&) {
      ok_ = false;
    }
    if (ok_) return out_;
    EngDeletePath(out_);
    return nullptr;
  }

  LINEATTRS* Solid() { return &solid_; }

 private:
  bool On(size_t entry) const { return ((entry % 2) == 0) != startGap_; }

  // A curve in pieces of a few pixels at most: the style only needs where its dashes fall.
  void Curve(POINTFIX from, const POINTFIX* control) {
    const double x[4] = {double(from.x), double(control[0].x), double(control[1].x), double(control[2].x)};
    const double y[4] = {double(from.y), double(control[0].y), double(control[1].y), double(control[2].y)};
    double hull = 0;
    for (int i = 0; i < 3; ++i) hull += std::fabs(x[i + 1] - x[i]) + std::fabs(y[i + 1] - y[i]);
    const int pieces = int(std::clamp(std::ceil(hull / (16.0 * 4.0)), 1.0, 256.0));
    POINTFIX at = from;
    for (int k = 1; k <= pieces; ++k) {
      const double t = double(k) / pieces, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      const POINTFIX next{FIX(std::lround(a * x[0] + b * x[1] + c * x[2] + d * x[3])),
                          FIX(std::lround(a * y[0] + b * y[1] + c * y[2] + d * y[3]))};
      Line(at, next);
      at = next;
    }
  }

  // One edge: its length in page pixels along its longer axis walks the style; the stretches
  // that lie on a dash and within reach of the band are drawn.
  void Line(POINTFIX a, POINTFIX b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double along =
        std::fabs(dx) >= std::fabs(dy) ? std::fabs(dx) / 16.0 / scaleX_ : std::fabs(dy) / 16.0 / scaleY_;
    if (!(along > 0)) return;
    // The part of the edge within reach (Liang-Barsky): the rest only moves the style on.
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(a.x) - reach_.left * 16.0, reach_.right * 16.0 - a.x, double(a.y) - reach_.top * 16.0,
                         reach_.bottom * 16.0 - a.y};
    for (int k = 0; k < 4 && t0 <= t1; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) t1 = -1;
      } else if (p[k] < 0) {
        t0 = std::max(t0, q[k] / p[k]);
      } else {
        t1 = std::min(t1, q[k] / p[k]);
      }
    }
    if (t0 > t1) {
      Advance(along);
      EndDash();
      return;
    }
    Advance(along * t0);
    if (t0 > 0) EndDash();
    double t = t0;
    while (t < t1 && ok_) {
      // The entry the position lies in and where it ends; the position stays below the period.
      size_t entry = 0;
      double end = lengths_[0];
      while (position_ >= end && entry + 1 < lengths_.size()) end += lengths_[++entry];
      const double remaining = std::max(end - position_, 0.0);
      const double left = (t1 - t) * along;
      const double next = remaining < left ? t + remaining / along : t1;
      if (On(entry)) {
        if (!drawing_) Begin(Point(a, dx, dy, t));
        Extend(Point(a, dx, dy, next));
      } else {
        EndDash();
      }
      // Reaching the entry's end lands on it exactly, so that every turn moves to the next one.
      position_ = remaining < left ? std::fmod(end, period_) : std::fmod(position_ + left, period_);
      if (!(remaining > 0) && !(left > 0)) break;
      t = next;
    }
    if (t1 < 1) {
      Advance(along * (1 - t1));
      EndDash();
    }
  }

  static POINTFIX Point(POINTFIX a, double dx, double dy, double t) {
    return POINTFIX{FIX(std::lround(a.x + dx * t)), FIX(std::lround(a.y + dy * t))};
  }
  void Advance(double pixels) { position_ = std::fmod(position_ + pixels, period_); }
  void Begin(POINTFIX at) {
    ok_ = ok_ && PATHOBJ_bMoveTo(out_, at) != FALSE;
    drawing_ = true;
  }
  void Extend(POINTFIX to) { ok_ = ok_ && PATHOBJ_bPolyLineTo(out_, &to, 1) != FALSE; }
  void EndDash() { drawing_ = false; }

  std::vector<double> lengths_;
  double period_ = 0;
  double position_ = 0;
  bool startGap_ = false;
  float scaleX_, scaleY_;
  RECTL reach_;
  LINEATTRS solid_{};
  PATHOBJ* out_ = nullptr;
  bool drawing_ = false;
  bool ok_ = true;
};

// Whether the line is a cosmetic one with a style of its own (not the one-pixel alternation).
bool CosmeticStyled(const LINEATTRS* la) {
  return la != nullptr && (la->fl & LA_GEOMETRIC) == 0 && (la->fl & LA_ALTERNATE) == 0 && (la->fl & LA_STYLED) &&
         la->pstyle != nullptr && la->cstyle > 0;
}

}  // namespace

BOOL ForEachBandClip(GBandManagerNT& band, CLIPOBJ* pco, const std::function<BOOL(CLIPOBJ*)>& draw) {
  BandCall call{band};
  try {
    GBandClipIterator pieces(band, pco);
    BOOL result = TRUE;
    while (CLIPOBJ* clip = pieces.Next()) {
      if (!draw(clip)) result = FALSE;
    }
    return pieces.Failed() ? FALSE : result;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

TextBlackScope::TextBlackScope(int textBlack, BRUSHOBJ* pboFore) {
  if (!textBlack || pboFore == nullptr) return;
  brush_ = pboFore;
  saved_ = pboFore->iSolidColor;
  if (saved_ != 0xFFFFFF) pboFore->iSolidColor = 0;
}

TextBlackScope::~TextBlackScope() {
  if (brush_ != nullptr) brush_->iSolidColor = saved_;
}

namespace {

// The path and attributes a stroke draws on the band: a cosmetic styled line on a scaled band
// becomes its dashes, drawn solid.  False without memory.
bool BandStroke(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ** path, LINEATTRS** attributes, LONG styleUnit,
                PathOwner& dashes, std::unique_ptr<CosmeticDashes>& cut) {
  if (styleUnit <= 0 || !band.IsScaling() || pso == nullptr || !CosmeticStyled(*attributes)) return true;
  // Dashes beyond the band draw nothing: they are not made.
  const RECTL reach = {-2, -2, pso->sizlBitmap.cx + 2, pso->sizlBitmap.cy + 2};
  cut.reset(new (std::nothrow)
                CosmeticDashes(**attributes, styleUnit, band.GetScaleX().ToFloat(), band.GetScaleY().ToFloat(), reach));
  if (!cut) return false;
  if (!cut->Dashed()) return true;
  dashes.path = cut->Cut(*path);
  if (dashes.path == nullptr) return false;
  *path = dashes.path;
  *attributes = cut->Solid();
  return true;
}

// The style state a stroke starts from.  The engine leaves a cosmetic line's state where the line
// ends; each clip piece of a band draws the whole line again and must start where GDI's one
// stroke starts, or the pieces after the first would put their dashes where the style stood at
// the line's end.
class StyleStart {
 public:
  explicit StyleStart(LINEATTRS* line) : line_(line), state_(line ? line->elStyleState : FLOAT_LONG{}) {}
  void Restore() {
    if (line_) line_->elStyleState = state_;
  }

 private:
  LINEATTRS* line_;
  FLOAT_LONG state_;
};

}  // namespace

BOOL StrokePathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix, LONG styleUnit) {
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, ppo, scaled);
  if (path == nullptr) return FALSE;
  BandLine line;
  LINEATTRS* attributes = BandLineAttributes(band, plineattrs, line);
  PathOwner dashes{nullptr};
  std::unique_ptr<CosmeticDashes> cut;
  if (!BandStroke(band, pso, &path, &attributes, styleUnit, dashes, cut)) return FALSE;
  StyleStart start(attributes);
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    start.Restore();
    return EngStrokePath(pso, path, clip, pxo, pbo, pptlBrushOrg, attributes, mix);
  });
}

BOOL FillPathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    MIX mix, FLONG flOptions, const BandHatch* hatch) {
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, ppo, scaled);
  if (path == nullptr) return FALSE;
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return hatch ? FillHatchInBand(*hatch, pso, path, clip, mix, flOptions)
                 : EngFillPath(pso, path, clip, pbo, pptlBrushOrg, mix, flOptions);
  });
}

BOOL StrokeAndFillPathInBand(GBandManagerNT& band, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                             MIX mixFill, FLONG flOptions, const BandHatch* hatch, LONG styleUnit) {
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, ppo, scaled);
  if (path == nullptr) return FALSE;
  BandLine line;
  LINEATTRS* attributes = BandLineAttributes(band, plineattrs, line);
  PathOwner dashes{nullptr};
  std::unique_ptr<CosmeticDashes> cut;
  PATHOBJ* outline = path;
  LINEATTRS* outlineAttributes = attributes;
  if (!BandStroke(band, pso, &outline, &outlineAttributes, styleUnit, dashes, cut)) return FALSE;
  StyleStart start(outlineAttributes);
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    start.Restore();
    if (!hatch && outline == path) {
      return EngStrokeAndFillPath(pso, path, clip, pxo, pboStroke, attributes, pboFill, pptlBrushOrg, mixFill,
                                  flOptions);
    }
    const BOOL filled = hatch ? FillHatchInBand(*hatch, pso, path, clip, mixFill, flOptions)
                              : EngFillPath(pso, path, clip, pboFill, pptlBrushOrg, mixFill, flOptions);
    return filled && EngStrokePath(pso, outline, clip, pxo, pboStroke, pptlBrushOrg, outlineAttributes, mixFill)
               ? TRUE
               : FALSE;
  });
}

// The brush is realised before the band's clip is set up: a realisation ends a band call.
BOOL FillPathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    MIX mix, FLONG flOptions) {
  BandHatch hatch;
  const bool hatched = BandHatchOf(device, pbo, pptlBrushOrg, &hatch);
  return FillPathInBand(device.GetBandManager(), pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions,
                        hatched ? &hatch : nullptr);
}

BOOL StrokeAndFillPathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
                             MIX mixFill, FLONG flOptions) {
  BandHatch hatch;
  const bool hatched = BandHatchOf(device, pboFill, pptlBrushOrg, &hatch);
  return StrokeAndFillPathInBand(device.GetBandManager(), pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                 pptlBrushOrg, mixFill, flOptions, hatched ? &hatch : nullptr,
                                 CosmeticStyleUnit(device));
}

BOOL PaintInBand(GDeviceNT& device, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  BandHatch hatch;
  const bool hatched = BandHatchOf(device, pbo, pptlBrushOrg, &hatch);
  return PaintInBand(device.GetBandManager(), pso, pco, pbo, pptlBrushOrg, mix, hatched ? &hatch : nullptr);
}

BOOL StrokePathInBand(GDeviceNT& device, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  return StrokePathInBand(device.GetBandManager(), pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix,
                          CosmeticStyleUnit(device));
}

LONG CosmeticStyleUnit(GDeviceNT& device) {
  LONG x = 0, y = 0;
  device.GetDrawingResolution(&x, &y);
  return CosmeticStyleStep(x);
}

BOOL PaintInBand(GBandManagerNT& band, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 const BandHatch* hatch) {
  // A hatch fills the region's outline at the printer's pattern size, as a fill of the same
  // figure does.
  if (hatch != nullptr && pco != nullptr && pco->iDComplexity != DC_TRIVIAL) {
    PathOwner outline{CLIPOBJ_ppoGetPath(pco)};
    if (outline.path == nullptr) return FALSE;
    return FillPathInBand(band, pso, outline.path, pco, pbo, pptlBrushOrg, mix, FP_ALTERNATEMODE, hatch);
  }
  bool solid = pbo != nullptr && pbo->iSolidColor != 0xFFFFFFFF;
  if (!band.IsScaling() || !solid || pco == nullptr || band.GetFurtherClip()) {
    return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) { return EngPaint(pso, clip, pbo, pptlBrushOrg, mix); });
  }
  // A solid paint of a scaled page: the region's outline, scaled, filled through its bounds.
  RECTL bounds = pco->rclBounds;
  band.ScaleRect(&bounds);
  if (!band.ClampToBand(&bounds)) return TRUE;
  PathOwner outline{CLIPOBJ_ppoGetPath(pco)};
  if (outline.path == nullptr) return FALSE;
  PathOwner scaled{nullptr};
  PATHOBJ* path = BandPath(band, outline.path, scaled);
  ClipOwner clip{MakeRectangleClip(bounds)};
  if (path == nullptr || clip.clip == nullptr) return FALSE;
  BOOL result = EngFillPath(pso, path, clip.clip, pbo, pptlBrushOrg, mix, FP_ALTERNATEMODE);
  band.EndCall();
  return result;
}

namespace {

// The memory of a string's stencil at the sheet's size, kept from one string to the next: a
// line's stencil is some hundred kilobytes, and a fresh block each string cost a reduced page
// its zeroing, then its whitening, then the first touch of its pages.  Lent to one stencil at a
// time; a stencil larger than kKeptStencilBytes has memory of its own, which goes with it.
struct StencilMemory {
  std::vector<BYTE> bits;
  bool lent = false;
};
constexpr size_t kKeptStencilBytes = size_t(4) << 20;
thread_local StencilMemory tStencilMemory;

// A source stretched to the scaled size of its transfer, in the band's format, so that the
// blit reads it one to one.  The translation is applied in the stretch.
struct ScaledSource {
  HSURF surface = nullptr;
  SURFOBJ* locked = nullptr;
  bool borrowed = false;  // its bits are the kept stencil memory
  ScaledSource() = default;
  ScaledSource(const ScaledSource&) = delete;
  ScaledSource& operator=(const ScaledSource&) = delete;
  ~ScaledSource() { Release(); }
  void Release() {
    if (locked) EngUnlockSurface(locked);
    if (surface) EngDeleteSurface(surface);
    if (borrowed) tStencilMemory.lent = false;
    locked = nullptr;
    surface = nullptr;
    borrowed = false;
  }
};

// Lays one row of the scaled stencil in a format of `Bytes` a pixel: pixel x takes the stencil
// row's pixel columns[x] (none where it is negative: the pixel stays white).
template <size_t Bytes>
void GatherBytes(const BYTE* from, const std::vector<LONG>& columns, BYTE* to) {
  for (size_t x = 0; x < columns.size(); ++x) {
    if (columns[x] >= 0) std::memcpy(to + x * Bytes, from + size_t(columns[x]) * Bytes, Bytes);
  }
}

// The same in a format of `bits` a pixel, the first pixel of a byte in its high bits.
void GatherRow(const BYTE* from, const std::vector<LONG>& columns, BYTE* to, ULONG bits) {
  switch (bits) {
    case 8:
      return GatherBytes<1>(from, columns, to);
    case 16:
      return GatherBytes<2>(from, columns, to);
    case 24:
      return GatherBytes<3>(from, columns, to);
    case 32:
      return GatherBytes<4>(from, columns, to);
    default:
      break;
  }
  const LONG perByte = LONG(8 / bits);
  const unsigned mask = (1u << bits) - 1;
  for (LONG x = 0; x < LONG(columns.size()); ++x) {
    const LONG sx = columns[size_t(x)];
    if (sx < 0) continue;
    const unsigned fromShift = unsigned(perByte - 1 - sx % perByte) * bits;
    const unsigned toShift = unsigned(perByte - 1 - x % perByte) * bits;
    const unsigned value = (unsigned(from[sx / perByte]) >> fromShift) & mask;
    BYTE& into = to[x / perByte];
    into = BYTE((unsigned(into) & ~(mask << toShift)) | (value << toShift));
  }
}

// For each pixel of the scaled span [first, end) of the coordinates [from, to), the coordinate
// (less `from`) whose own one-pixel span the band scales onto it: the same cut to whole pixels
// that every rectangle of the page takes.
template <typename ScaleSpan>
std::vector<LONG> SpanMap(LONG from, LONG to, LONG first, LONG end, ScaleSpan span) {
  std::vector<LONG> map(size_t(std::max<LONG>(end - first, 0)), -1);
  for (LONG v = from; v < to; ++v) {
    const std::pair<LONG, LONG> onto = span(v);
    for (LONG d = std::max(onto.first, first); d < std::min(onto.second, end); ++d) map[size_t(d - first)] = v - from;
  }
  return map;
}

// The stencil of the page box `box` at the band's scale, the size of `target` (the box scaled).
// Each band pixel takes the stencil pixel the band's scale puts it under, so that a glyph lands
// where the page's scale puts it whatever else the string holds.  A stretch of the whole box
// onto its scaled corners would scale the string by the ratio of their widths cut to pixels,
// which is not the page's: over a line that moves a glyph by up to a pixel, and a line's last
// glyph then lies a pixel off where it lies when more follows it.
bool StencilAtBandScale(GBandManagerNT& band, SURFOBJ* stencil, const RECTL& box, const RECTL& target,
                        ScaledSource* copy) {
  const ULONG bits = EngBitsPerPixel(stencil->iBitmapFormat);
  const SIZEL size = {target.right - target.left, target.bottom - target.top};
  if (bits == 0 || size.cx <= 0 || size.cy <= 0) return false;
  const std::vector<LONG> columns = SpanMap(box.left, box.right, target.left, target.right, [&](LONG x) {
    RECTL r = {x, 0, x + 1, 0};
    band.ScaleRect(&r);
    return std::make_pair(r.left, r.right);
  });
  const std::vector<LONG> rows = SpanMap(box.top, box.bottom, target.top, target.bottom, [&](LONG y) {
    RECTL r = {0, y, 0, y + 1};
    band.ScaleRect(&r);
    return std::make_pair(r.top, r.bottom);
  });
  copy->surface = EngCreateBitmap(size, 0, stencil->iBitmapFormat, BMF_TOPDOWN, nullptr);
  copy->locked = copy->surface ? EngLockSurface(copy->surface) : nullptr;
  if (!copy->locked) return false;
  SURFOBJ* scaled = copy->locked;
  std::fill_n(static_cast<BYTE*>(scaled->pvBits), scaled->cjBits, BYTE{0xFF});  // white in every format
  const auto* from = static_cast<const BYTE*>(stencil->pvScan0);
  auto* to = static_cast<BYTE*>(scaled->pvScan0);
  const size_t rowBytes = (size_t(size.cx) * bits + 7) / 8;
  for (LONG y = 0; y < size.cy; ++y) {
    BYTE* row = to + ptrdiff_t(y) * scaled->lDelta;
    if (rows[size_t(y)] < 0) continue;
    // A row under the same stencil row as the one above is the same row.
    if (y > 0 && rows[size_t(y)] == rows[size_t(y) - 1]) {
      std::memcpy(row, row - scaled->lDelta, rowBytes);
      continue;
    }
    GatherRow(from + ptrdiff_t(rows[size_t(y)]) * stencil->lDelta, columns, row, bits);
  }
  return true;
}

// A 28.4 coordinate times a scale, rounded, moved by an offset (28.4) and held within 32 bits.
FIX PlacedFix(FIX v, double scale, double offset) {
  return FIX(std::clamp(std::round(double(v) * scale) + offset, -2147483648.0, 2147483647.0));
}

// The pixels of a stencil: black is every bit of the pixel clear, in every format.
class StencilPixels {
 public:
  StencilPixels(SURFOBJ* stencil, ULONG bits) : stencil_(stencil), bits_(bits) {}
  bool Inked(LONG x, LONG y) const {
    const BYTE* p = At(x, y);
    if (bits_ < 8) return (unsigned(*p) & (Mask() >> Shift(x))) == 0;
    return std::all_of(p, p + bits_ / 8, [](BYTE b) { return b == 0; });
  }
  void Ink(LONG x, LONG y) {
    BYTE* p = At(x, y);
    if (bits_ < 8) {
      *p = BYTE(unsigned(*p) & ~(Mask() >> Shift(x)));
    } else {
      std::fill_n(p, bits_ / 8, BYTE{0});
    }
  }
  // Pixels [x0, x1) of row y.
  void InkRun(LONG y, LONG x0, LONG x1) {
    if (bits_ >= 8) {
      std::fill_n(At(x0, y), size_t(x1 - x0) * (bits_ / 8), BYTE{0});
      return;
    }
    const LONG perByte = LONG(8 / bits_);
    for (; x0 < x1 && x0 % perByte != 0; ++x0) Ink(x0, y);
    for (; x1 > x0 && x1 % perByte != 0; --x1) Ink(x1 - 1, y);
    if (x0 < x1) std::fill_n(At(x0, y), size_t(x1 - x0) / size_t(perByte), BYTE{0});
  }

 private:
  BYTE* At(LONG x, LONG y) const {
    return static_cast<BYTE*>(stencil_->pvScan0) + ptrdiff_t(y) * stencil_->lDelta + size_t(x) * bits_ / 8;
  }
  unsigned Mask() const { return bits_ < 8 ? ((1u << bits_) - 1) << (8 - bits_) : 0xFF; }
  unsigned Shift(LONG x) const { return bits_ < 8 ? unsigned(size_t(x) * bits_ % 8) : 0u; }

  SURFOBJ* stencil_;
  ULONG bits_;
};

// A white bitmap of the stencil's size and format in copy; false without memory.
bool WhiteStencil(SIZEL size, ULONG format, ScaledSource* copy) {
  // Rows padded to 32 bits, as the engine pads a bitmap's own.
  const uint64_t rowBytes = (uint64_t(size.cx) * EngBitsPerPixel(format) + 31) / 32 * 4;
  const uint64_t total = rowBytes * uint64_t(size.cy);
  if (!tStencilMemory.lent && total <= kKeptStencilBytes && size.cx > 0 && size.cy > 0) {
    try {
      if (tStencilMemory.bits.size() < total) tStencilMemory.bits.resize(size_t(total));
      copy->surface = EngCreateBitmap(size, LONG(rowBytes), format, BMF_TOPDOWN, tStencilMemory.bits.data());
      copy->borrowed = copy->surface != nullptr;
      tStencilMemory.lent = copy->borrowed;
    } catch (const std::bad_alloc&) {
      copy->surface = nullptr;
    }
  }
  if (!copy->surface) copy->surface = EngCreateBitmap(size, 0, format, BMF_TOPDOWN, nullptr);
  copy->locked = copy->surface ? EngLockSurface(copy->surface) : nullptr;
  if (!copy->locked) return false;
  std::fill_n(static_cast<BYTE*>(copy->locked->pvBits), copy->locked->cjBits, BYTE{0xFF});  // white in every format
  return true;
}

// The string's bars (its extra rectangles) filled black into the stencil of `area`; false
// without memory.
bool FillBars(GBandManagerNT& band, const RECTL* prclExtra, const RECTL& area, SURFOBJ* stencil, CLIPOBJ* clip,
              const RECTL& reach) {
  PathOwner bars{EngCreatePath()};
  if (bars.path == nullptr) return false;
  for (const RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) {
    RECTL bar = *r;
    band.ScaleRect(&bar);
    if (!AddRectangle(bars.path, bar.left - area.left, bar.top - area.top, bar.right - area.left,
                      bar.bottom - area.top)) {
      return false;
    }
  }
  bool failed = false;
  PathOwner within{PathWithinReach(bars.path, reach, &failed)};
  if (failed) return false;
  BRUSHOBJ black = {0, nullptr, 0};
  return EngFillPath(stencil, within.path ? within.path : bars.path, clip, &black, nullptr, 0x0D0D, FP_WINDINGMODE) !=
         FALSE;
}

// Where a glyph's origin lands in a stencil of `area` (28.4 units of it, whole numbers).  A
// PCL 5e printer is sent each place scaled and cut to a dot, as every rectangle's corner is,
// moves its cursor there and draws the font from it: the origin is cut.  A PostScript or PCL
// XL printer is sent GDI's places under a scaled matrix and draws each glyph where the scale
// puts it, between dots (`exactOrigins`): set at the cut place, 2-up and 4-up pages' lines ended
// up to 2 dots left of the printer's.
struct GlyphPlacer {
  GBandManagerNT& band;
  bool exactOrigins;
  const RECTL& area;
  double sx, sy;
  POINTL shiftBefore, shiftAfter;

  GlyphPlacer(GBandManagerNT& bands, bool exact, const RECTL& stencilArea)
      : band(bands),
        exactOrigins(exact),
        area(stencilArea),
        sx(bands.GetScaleX().ToFloat()),
        sy(bands.GetScaleY().ToFloat()),
        shiftBefore{0, 0},
        shiftAfter{0, 0} {
    band.GetScaledShift(&shiftBefore, &shiftAfter);
  }
  void Offset(POINTL at, double* dx, double* dy) const {
    if (exactOrigins) {
      const double x = (double(at.x) + shiftBefore.x) * sx - shiftAfter.x;
      const double y = (double(at.y) + shiftBefore.y) * sy - shiftAfter.y;
      *dx = std::round((x - area.left) * 16);
      *dy = std::round((y - area.top) * 16);
      return;
    }
    RECTL origin = {at.x, at.y, at.x, at.y};
    band.ScaleRect(&origin);
    *dx = (double(origin.left) - area.left) * 16;
    *dy = (double(origin.top) - area.top) * 16;
  }
};

// The figures as a path of closed polygons: filled, they ink what the outlines they were
// flattened from ink.  Null without memory.
PATHOBJ* FiguresPath(const std::vector<DropoutFigure>& figures) {
  PathOwner path{EngCreatePath()};
  if (path.path == nullptr) return nullptr;
  try {
    std::vector<POINTFIX> rest;
    for (const DropoutFigure& figure : figures) {
      if (figure.empty()) continue;
      rest.assign(figure.begin() + 1, figure.end());
      if (!PATHOBJ_bMoveTo(path.path, figure.front()) ||
          (!rest.empty() && !PATHOBJ_bPolyLineTo(path.path, rest.data(), ULONG(rest.size()))) ||
          !PATHOBJ_bCloseFigure(path.path)) {
        return nullptr;
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  PATHOBJ* made = path.path;
  path.path = nullptr;
  return made;
}

// The way down to whole dots of a 28.4 value.
int64_t WholeDots(int64_t v) { return v >= 0 ? v / 16 : -((-v + 15) / 16); }

// Calls joined(i, j) for each two of the boxes (left, top, right, bottom, edges included) that
// meet where meet(a, b) says so.  Sorted along the axis the boxes spread over most, a string's
// neighbours are compared; false, with the pairs left unsaid, when boxes lie over one another
// along it (many glyphs set on one place) beyond a few comparisons each, so that the work stays
// bounded.
template <typename Box, typename Meet, typename Joined>
bool ForEachMeeting(const std::vector<Box>& boxes, Meet meet, Joined joined) {
  if (boxes.size() < 2) return true;
  int64_t minX = boxes[0].left, maxX = boxes[0].left, minY = boxes[0].top, maxY = boxes[0].top;
  for (const Box& b : boxes) {
    minX = std::min(minX, b.left);
    maxX = std::max(maxX, b.left);
    minY = std::min(minY, b.top);
    maxY = std::max(maxY, b.top);
  }
  const bool alongX = maxX - minX >= maxY - minY;
  const auto low = [&](const Box& b) { return alongX ? b.left : b.top; };
  const auto high = [&](const Box& b) { return alongX ? b.right : b.bottom; };
  const auto crossLow = [&](const Box& b) { return alongX ? b.top : b.left; };
  const auto crossHigh = [&](const Box& b) { return alongX ? b.bottom : b.right; };
  std::vector<size_t> order(boxes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return low(boxes[a]) < low(boxes[b]); });
  size_t comparisons = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const Box& a = boxes[order[i]];
    for (size_t j = i + 1; j < order.size() && low(boxes[order[j]]) <= high(a); ++j) {
      if (++comparisons > 8 * boxes.size()) return false;
      const Box& b = boxes[order[j]];
      if (crossLow(b) <= crossHigh(a) && crossLow(a) <= crossHigh(b) && meet(a, b)) joined(order[i], order[j]);
    }
  }
  return true;
}

// The string drawn whole into the stencil of `area`: its figures (its outlines flattened where
// they stand) filled by the winding rule, or `within` (its path cut to the reach) where it
// reaches past the stencil, its bars, and the thin strokes the fill drops kept, as a font's
// rasteriser keeps them, in one scan of the whole string.  False without memory.
bool StencilOfFigures(GBandManagerNT& band, const std::vector<DropoutFigure>& figures, PATHOBJ* within,
                      const RECTL* prclExtra, ULONG format, const RECTL& area, const RECTL& reach, ScaledSource* copy) {
  const SIZEL size = {area.right - area.left, area.bottom - area.top};
  if (!WhiteStencil(size, format, copy)) return false;
  ClipOwner clip{MakeRectangleClip({0, 0, size.cx, size.cy})};
  if (clip.clip == nullptr) return false;
  BRUSHOBJ black = {0, nullptr, 0};
  PathOwner lines{nullptr};
  if (within == nullptr) {
    lines.path = FiguresPath(figures);
    if (lines.path == nullptr) return false;
  }
  // A glyph's outline fills by the winding rule, as its font draws it.
  if (!EngFillPath(copy->locked, within ? within : lines.path, clip.clip, &black, nullptr, 0x0D0D, FP_WINDINGMODE)) {
    return false;
  }
  if (!FillBars(band, prclExtra, area, copy->locked, clip.clip, reach)) return false;
  // The centre fill drops a stem or bar thinner than a pixel that runs between two centres; the
  // font's rasteriser, the printer's among them, keeps it.
  const ULONG bits = EngBitsPerPixel(format);
  if (bits == 0 || bits > 32) return true;
  StencilPixels pixels(copy->locked, bits);
  return KeepThinStrokes(
      figures, size, [&](LONG x, LONG y) { return pixels.Inked(x, y); }, [&](LONG x, LONG y) { pixels.Ink(x, y); });
}

// How the string's glyphs drew from their kept forms.
enum class FormsResult { kDrawn, kNoOutline, kFailed, kWholeString };

// The string drawn into the stencil from its glyphs' kept forms: each glyph's outline scaled to
// the sheet and flattened once for its font, glyph and page scale, and filled and scanned for
// its thin strokes once for each sixteenth of a dot it is set at; each placement then paints
// the glyph's runs at its dots and inks its thin stretches where the string's other ink leaves
// both neighbours white, line by line in the order a scan of the whole string meets them.  That
// draws what filling and scanning the string's outlines at once draws, as long as no two glyphs
// wind opposite ways; glyphs that meet (cross a line of centres at places that meet) are filled
// and scanned together.  A glyph whose outline reaches past the stencil, lies too far out, or
// has curve points that round another way where it stands than any kept form tells, and a
// string whose glyphs wind both ways, or whose contours touch on a line of centres where the
// scan's order tells what is kept, are drawn whole (kWholeString); nothing was made then.
FormsResult StencilFromForms(GBandManagerNT& band, STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra, ULONG format,
                             const GlyphPlacer& placer, const RECTL& reach, const RECTL& shown, RECTL* made,
                             ScaledSource* copy) {
  const SIZEL whole = {placer.area.right - placer.area.left, placer.area.bottom - placer.area.top};
  *made = placer.area;
  // Only the part of the stencil the band shows is made, with some pixels of room around it:
  // a glyph's ink and the thin strokes its neighbours keep lie within a pixel of its outline, so
  // a glyph that lies wholly beyond the room inks nothing shown and is left out, and what the
  // cut leaves at the room's edge stays out of sight.  An enlarged page's lines run a third past
  // the sheet, and a string that crosses a band is played in each.
  constexpr LONG kRoom = 8;
  const RECTL part = {std::max<LONG>(shown.left - placer.area.left - kRoom, 0),
                      std::max<LONG>(shown.top - placer.area.top - kRoom, 0),
                      std::min<LONG>(shown.right - placer.area.left + kRoom, whole.cx),
                      std::min<LONG>(shown.bottom - placer.area.top + kRoom, whole.cy)};
  if (part.left >= part.right || part.top >= part.bottom) return FormsResult::kWholeString;
  const SIZEL size = {part.right - part.left, part.bottom - part.top};
  const int64_t ox = part.left, oy = part.top;
  const ULONG bits = EngBitsPerPixel(format);
  if (bits == 0 || bits > 32) return FormsResult::kWholeString;
  GlyphFormCache& cache = band.GetGlyphForms();
  GlyphFormCache::Key key = GlyphFormCache::FontKey(pfo, band.GetScaleX().ToFloat(), band.GetScaleY().ToFloat());
  struct Placed {
    std::shared_ptr<const GlyphRaster> raster;
    int64_t x, y;                      // whole dots
    int64_t left, top, right, bottom;  // its outline's bounds where it stands, 28.4
    GlyphShape* shape;
    int64_t exactX, exactY;  // where it stands, 28.4
    uint32_t halves;
  };
  // Every glyph, for a scan of the whole string; those left out have no raster.
  std::vector<Placed> placed;
  size_t leftOut = 0;
  // Glyphs whose crossings of every line of centres lie apart are scanned by the string's scan
  // as each alone: on each line the count comes back to 0 between them.  Glyphs that meet so
  // are filled and scanned together, from their kept flattenings, as one: the glyphs so joined
  // go to *groups, left empty when no two meet.  False when the meetings are too many to look
  // for.
  const auto JoinMeeting = [](const std::vector<Placed>* glyphs, std::vector<Placed>* groups) {
    std::vector<size_t> group(glyphs->size());
    for (size_t i = 0; i < group.size(); ++i) group[i] = i;
    const auto root = [&](size_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    bool joined = false;
    const auto meet = [](const Placed& a, const Placed& b) {
      return ExtentsMeet(*a.raster, *b.raster, b.x - a.x, b.y - a.y);
    };
    if (!ForEachMeeting(*glyphs, meet, [&](size_t i, size_t j) {
          group[root(j)] = root(i);
          joined = true;
        })) {
      return false;
    }
    if (!joined) return true;
    std::vector<std::vector<size_t>> members(glyphs->size());
    for (size_t i = 0; i < glyphs->size(); ++i) members[root(i)].push_back(i);
    std::vector<Placed> drawn;
    for (const std::vector<size_t>& together : members) {
      if (together.empty()) continue;
      Placed first = (*glyphs)[together.front()];
      if (together.size() > 1) {
        std::vector<std::vector<POINTFIX>> figures;
        for (size_t i : together) {
          const Placed& g = (*glyphs)[i];
          for (std::vector<POINTFIX>& figure :
               g.shape->Figures(FIX(g.exactX - first.x * 16), FIX(g.exactY - first.y * 16), g.halves)) {
            figures.push_back(std::move(figure));
          }
        }
        auto raster = std::make_shared<GlyphRaster>();
        if (!RasterOfFigures(figures, raster.get())) throw std::bad_alloc();
        first.raster = std::move(raster);
      }
      drawn.push_back(std::move(first));
    }
    *groups = std::move(drawn);
    return true;
  };
  FormsResult result = FormsResult::kDrawn;
  uint8_t rowSigns = 0, columnSigns = 0;
  bool touching = false;
  try {
    // Room for an ordinary string's glyphs at once (the count is the caller's: held to a bound).
    if (pstro != nullptr) placed.reserve(std::min<size_t>(pstro->cGlyphs, 4096));
    ForEachGlyph(pstro, [&](HGLYPH hg, POINTL at) {
      key.glyph = hg;
      GlyphShape* shape = cache.Find(key);
      if (shape == nullptr) {
        PVOID answer = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, &answer) != 1 || answer == nullptr ||
            static_cast<GLYPHDATA*>(answer)->gdf.ppo == nullptr) {
          result = FormsResult::kNoOutline;
          return false;
        }
        std::unique_ptr<GlyphShape> made =
            GlyphShape::Make(static_cast<GLYPHDATA*>(answer)->gdf.ppo, placer.sx, placer.sy);
        if (!made) {
          result = FormsResult::kFailed;
          return false;
        }
        shape = cache.Keep(key, std::move(made));
      }
      double dx = 0, dy = 0;
      placer.Offset(at, &dx, &dy);
      constexpr double kFarOff = double(1 << 28);
      if (shape->Huge() || !(std::fabs(dx) < kFarOff && std::fabs(dy) < kFarOff)) {
        result = FormsResult::kWholeString;
        return false;
      }
      const int64_t x = int64_t(dx), y = int64_t(dy);
      const RECTFX& b = shape->Bounds();
      // As the whole string's path is held to the reach: by its points' whole dots.
      if (((b.xLeft + x) >> 4) < reach.left || ((b.xRight + x) >> 4) >= reach.right ||
          ((b.yTop + y) >> 4) < reach.top || ((b.yBottom + y) >> 4) >= reach.bottom) {
        result = FormsResult::kWholeString;
        return false;
      }
      uint32_t halves = 0;
      if (!shape->HalfUnitRounding(FIX(x), FIX(y), &halves)) {
        result = FormsResult::kWholeString;
        return false;
      }
      const int64_t wholeX = WholeDots(x), wholeY = WholeDots(y);
      if (((b.xRight + x) >> 4) < part.left || ((b.xLeft + x) >> 4) >= part.right ||
          ((b.yBottom + y) >> 4) < part.top || ((b.yTop + y) >> 4) >= part.bottom) {
        placed.push_back(
            {nullptr, wholeX, wholeY, b.xLeft + x, b.yTop + y, b.xRight + x, b.yBottom + y, shape, x, y, halves});
        ++leftOut;
        return true;
      }
      std::shared_ptr<const GlyphRaster> raster = shape->Raster(int(x - wholeX * 16), int(y - wholeY * 16), halves);
      if (raster == nullptr) {
        result = FormsResult::kFailed;
        return false;
      }
      cache.Grown(key);
      placed.push_back({std::move(raster), wholeX, wholeY, b.xLeft + x, b.yTop + y, b.xRight + x, b.yBottom + y, shape,
                        x, y, halves});
      return true;
    });
    const bool everyGlyph = result == FormsResult::kDrawn;
    std::vector<Placed> kept;
    if (everyGlyph && leftOut > 0) {
      kept.reserve(placed.size() - leftOut);
      for (const Placed& glyph : placed) {
        if (glyph.raster != nullptr) kept.push_back(glyph);
      }
    }
    const std::vector<Placed>& shownGlyphs = leftOut > 0 ? kept : placed;
    std::vector<Placed> joined;
    if (everyGlyph && !JoinMeeting(&shownGlyphs, &joined)) result = FormsResult::kWholeString;
    const std::vector<Placed>& drawn = joined.empty() ? shownGlyphs : joined;
    for (const Placed& glyph : drawn) {
      rowSigns |= glyph.raster->rowSigns;
      columnSigns |= glyph.raster->columnSigns;
      touching = touching || glyph.raster->touching;
    }
    if (result == FormsResult::kDrawn && (rowSigns == 3 || columnSigns == 3 || touching)) {
      result = FormsResult::kWholeString;
    }
    if (everyGlyph && result == FormsResult::kWholeString) {
      // Every glyph stands within the stencil with its kept flattening: the whole string's scan
      // takes those figures, as flattening each outline again would make them.
      std::vector<DropoutFigure> figures;
      for (const Placed& glyph : placed) {
        for (DropoutFigure& figure : glyph.shape->Figures(FIX(glyph.exactX), FIX(glyph.exactY), glyph.halves)) {
          figures.push_back(std::move(figure));
        }
      }
      cache.Trim();
      return StencilOfFigures(band, figures, nullptr, prclExtra, format, placer.area, reach, copy)
                 ? FormsResult::kDrawn
                 : FormsResult::kFailed;
    }
    if (result != FormsResult::kDrawn || !WhiteStencil(size, format, copy)) {
      cache.Trim();
      return result == FormsResult::kDrawn ? FormsResult::kFailed : result;
    }
    *made = {placer.area.left + part.left, placer.area.top + part.top, placer.area.left + part.right,
             placer.area.top + part.bottom};
    StencilPixels pixels(copy->locked, bits);
    for (const Placed& glyph : drawn) {
      const int64_t gx = glyph.x - ox, gy = glyph.y - oy;
      for (const GlyphRaster::Run& run : glyph.raster->runs) {
        const int64_t row = run.y + gy;
        const int64_t x0 = std::max<int64_t>(run.x0 + gx, 0), x1 = std::min<int64_t>(run.x1 + gx, size.cx);
        if (row >= 0 && row < size.cy && x0 < x1) pixels.InkRun(LONG(row), LONG(x0), LONG(x1));
      }
    }
    ClipOwner clip{MakeRectangleClip({0, 0, size.cx, size.cy})};
    const RECTL partReach = {reach.left - part.left, reach.top - part.top, reach.right - part.left,
                             reach.bottom - part.top};
    if (clip.clip == nullptr || !FillBars(band, prclExtra, *made, copy->locked, clip.clip, partReach)) {
      cache.Trim();
      return FormsResult::kFailed;
    }
    // The thin stretches across the rows, then down the columns; each line's in the order they
    // lie along it, as the scan meets them.  A neighbour off the stencil counts as inked.
    struct Stretch {
      int64_t line, start, right, pixel;
      bool operator<(const Stretch& other) const {
        return line != other.line ? line < other.line : start < other.start;
      }
    };
    std::vector<Stretch> rows, columns;
    for (const Placed& glyph : drawn) {
      const int64_t gx = glyph.x - ox, gy = glyph.y - oy;
      for (const ThinStretch& s : glyph.raster->acrossRows) {
        rows.push_back({s.line + gy, s.start + gx * 16, s.right + gx, s.pixel + gx});
      }
      for (const ThinStretch& s : glyph.raster->acrossColumns) {
        columns.push_back({s.line + gx, s.start + gy * 16, s.right + gy, s.pixel + gy});
      }
    }
    cache.Trim();
    std::sort(rows.begin(), rows.end());
    std::sort(columns.begin(), columns.end());
    for (const Stretch& s : rows) {
      if (s.line < 0 || s.line >= size.cy) continue;
      const auto taken = [&](int64_t u) { return u < 0 || u >= size.cx || pixels.Inked(LONG(u), LONG(s.line)); };
      if (taken(s.right - 1) || taken(s.right)) continue;
      pixels.Ink(LONG(s.pixel), LONG(s.line));
    }
    for (const Stretch& s : columns) {
      if (s.line < 0 || s.line >= size.cx) continue;
      const auto taken = [&](int64_t u) { return u < 0 || u >= size.cy || pixels.Inked(LONG(s.line), LONG(u)); };
      if (taken(s.right - 1) || taken(s.right)) continue;
      pixels.Ink(LONG(s.line), LONG(s.pixel));
    }
  } catch (const std::bad_alloc&) {
    cache.Trim();
    return FormsResult::kFailed;
  }
  return FormsResult::kDrawn;
}

// The string drawn black on white at the sheet's size into a stencil of `area` (band pixels), as
// a printer draws a scaled page: each glyph's outline scaled by the page's scale and set where
// the page's scale puts GDI's origin for it (GlyphPlacer), and its bars scaled as rectangles.
// Glyph images hinted at the page's size and then magnified would put stems and edges where no
// drawing at the sheet's size puts them: a line's end could move by two pixels.  Reduced by
// sampling, they sit where the samples fall, not where the outline does: taking the page pixel
// under each dot's right edge set a glyph up to half a dot left of its outline, a dot short of
// where the printer ends a line.  The fill keeps strokes thinner than a pixel as a font's
// rasteriser does, so that small text keeps its hairlines.  The glyphs come from their kept
// forms where they can (StencilFromForms); else the string's outlines are filled and scanned
// at once.  False, with nothing made, when a glyph has no outline (a face of bitmaps only) or
// memory runs out.
bool StencilAtSheetSize(GBandManagerNT& band, STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra, ULONG format,
                        bool exactOrigins, const RECTL& area, const RECTL& shown, RECTL* made, ScaledSource* copy) {
  const SIZEL size = {area.right - area.left, area.bottom - area.top};
  if (pfo == nullptr || size.cx <= 0 || size.cy <= 0) return false;
  const GlyphPlacer placer(band, exactOrigins, area);
  // A glyph set far off the stencil (a font's parts spread over the coordinate range) is cut to
  // it first, so that its fill costs no more than the stencil's pixels.
  const RECTL reach = {-2, -2, size.cx + 2, size.cy + 2};
  switch (StencilFromForms(band, pstro, pfo, prclExtra, format, placer, reach, shown, made, copy)) {
    case FormsResult::kDrawn:
      return true;
    case FormsResult::kNoOutline:
    case FormsResult::kFailed:
      copy->Release();
      return false;
    case FormsResult::kWholeString:
      copy->Release();
      break;
  }
  *made = area;
  const double sx = placer.sx, sy = placer.sy;
  PathOwner glyphs{EngCreatePath()};
  if (glyphs.path == nullptr) return false;
  // One flattening of each outline serves the fill and the scan, unless the string reaches past
  // the stencil: its path is then cut to the reach, which flattens its curves its own way.
  std::vector<DropoutFigure> figures;
  const bool placed = ForEachGlyph(pstro, [&](HGLYPH hg, POINTL at) {
    PVOID answer = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, &answer) != 1 || answer == nullptr) return false;
    PATHOBJ* outline = static_cast<GLYPHDATA*>(answer)->gdf.ppo;
    if (outline == nullptr) return false;
    double dx = 0, dy = 0;
    placer.Offset(at, &dx, &dy);
    const auto place = [&](POINTFIX p) { return POINTFIX{PlacedFix(p.x, sx, dx), PlacedFix(p.y, sy, dy)}; };
    return AppendMappedPath(glyphs.path, outline, place) && FlattenedFigures(outline, place, &figures);
  });
  if (!placed) return false;
  bool failed = false;
  PathOwner within{PathWithinReach(glyphs.path, reach, &failed)};
  if (failed) return false;
  return StencilOfFigures(band, figures, within.path, prclExtra, format, area, reach, copy);
}

// The string drawn black on white at the page's size into `stencil`, a bitmap of the page box
// `box`; FALSE when the engine fails to draw it.
BOOL StencilAtPageSize(SURFOBJ* stencil, STROBJ* pstro, FONTOBJ* pfo, const RECTL* prclExtra, const RECTL& box) {
  std::fill_n(static_cast<BYTE*>(stencil->pvBits), stencil->cjBits, BYTE{0xFF});  // white in every format
  std::vector<GLYPHPOS> glyphs;
  auto shifted = [&](const GLYPHPOS* from, ULONG count) {
    glyphs.assign(from, from + count);
    for (GLYPHPOS& g : glyphs) g.ptl = {g.ptl.x - box.left, g.ptl.y - box.top};
  };
  std::vector<RECTL> extra;
  for (const RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom) != 0; ++r) {
    extra.push_back({r->left - box.left, r->top - box.top, r->right - box.left, r->bottom - box.top});
  }
  extra.push_back({0, 0, 0, 0});
  BRUSHOBJ black = {0, nullptr, 0};
  BOOL drawn = TRUE;
  auto draw = [&](const GLYPHPOS* from, ULONG count, bool withExtra) {
    shifted(from, count);
    STROBJ batch = *pstro;
    batch.cGlyphs = count;
    batch.pgp = glyphs.data();
    if (!EngTextOut(stencil, &batch, pfo, nullptr, withExtra ? extra.data() : nullptr, nullptr, &black, nullptr,
                    nullptr, 0x0D0D)) {
      drawn = FALSE;
    }
  };
  if (pstro->pgp != nullptr) {
    draw(pstro->pgp, pstro->cGlyphs, true);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    bool first = true;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* batch = nullptr;
      more = STROBJ_bEnum(pstro, &count, &batch);
      if (batch != nullptr) draw(batch, count, first);
      first = false;
    }
  }
  return drawn;
}

// Text on a scaled page: the glyphs are drawn black on white into a bitmap of the box they ink
// (with the bars), which is then blitted as a stencil: where it is black the foreground brush
// is painted, elsewhere the band stays as it is.  The stencil is drawn at the sheet's size; for a
// face without outlines at the page's, and scaled into the band.
BOOL TextAsStencil(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg) {
  RECTL box = StringInkBox(pstro, pfo, prclExtra);
  SIZEL size = {box.right - box.left, box.bottom - box.top};
  if (prclOpaque != nullptr) {
    BitBltInBand(device, pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg, 0xF0F0);
  }
  if (size.cx <= 0 || size.cy <= 0) return TRUE;
  GBandManagerNT& band = device.GetBandManager();
  RECTL target = box;
  band.ScaleRect(&target);
  // Drawn at the sheet's size an outline may reach past the scaled box of its page-size image
  // by the hinting's shift and a pixel's cut: some pixels of room around it.
  const LONG room = LONG(std::ceil(std::max(band.GetScaleX().ToFloat(), band.GetScaleY().ToFloat()))) + 2;
  target = {target.left - room, target.top - room, target.right + room, target.bottom + room};
  // GDI plays the call once for every band of the page: a string that lands in another band
  // draws nothing here, and making and stretching its stencil cost a booklet page most of its time.
  RECTL reach = target;
  if (!band.ClampToBand(&reach)) return TRUE;
  // Every piece of the blit's clip lies within the band and within GDI's clip bounds, scaled.
  RECTL shown = reach;
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) {
    RECTL bounds = pco->rclBounds;
    band.ScaleRect(&bounds);
    shown = {std::max(shown.left, bounds.left), std::max(shown.top, bounds.top), std::min(shown.right, bounds.right),
             std::min(shown.bottom, bounds.bottom)};
    if (shown.left >= shown.right || shown.top >= shown.bottom) return TRUE;
  }
  POINTL from = {0, 0};
  POINTL brushOrigin = {0, 0};
  ScaledSource scaled;
  auto blit = [&]() {
    return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
      return device.BitBltOnSurface(pso, scaled.locked, nullptr, clip, nullptr, &target, &from, nullptr, pboFore,
                                    &brushOrigin, 0xB8B8);
    });
  };
  const bool scaledByPrinter = device.IsPostScript() != 0 || device.IsXL() != 0;
  RECTL made = target;
  if (StencilAtSheetSize(band, pstro, pfo, prclExtra, pso->iBitmapFormat, scaledByPrinter, target, shown, &made,
                         &scaled)) {
    target = made;
    return blit();
  }
  scaled.Release();
  HSURF stencil = EngCreateBitmap(size, 0, pso->iBitmapFormat, BMF_TOPDOWN, nullptr);
  SURFOBJ* locked = stencil ? EngLockSurface(stencil) : nullptr;
  if (locked == nullptr) {
    if (stencil) EngDeleteSurface(stencil);
    return FALSE;
  }
  const BOOL drawn = StencilAtPageSize(locked, pstro, pfo, prclExtra, box);
  target = box;
  BOOL blitted = FALSE;
  if (band.ScaleRect(&target) && StencilAtBandScale(band, locked, box, target, &scaled)) {
    blitted = blit();
  } else {
    blitted =
        BitBltInBand(device, pso, locked, nullptr, pco, nullptr, &box, &from, nullptr, pboFore, &brushOrigin, 0xB8B8);
  }
  EngUnlockSurface(locked);
  EngDeleteSurface(stencil);
  return drawn && blitted;
}

}  // namespace

BOOL TextOutInBand(GDeviceNT& device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  GBandManagerNT& band = device.GetBandManager();
  if (band.IsScaling() && pstro != nullptr) {
    return TextAsStencil(device, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg);
  }
  if (band.GetFurtherClip()) {
    // Under the escapes' clip path the text is drawn once for each piece both clips leave.
    return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
      return EngTextOut(pso, pstro, pfo, clip, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    });
  }
  BandCall call{band};
  CLIPOBJ* clip = pco;
  if (!band.ClipToBand(&clip)) return TRUE;
  return EngTextOut(pso, pstro, pfo, clip, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

namespace {

// The foreground operation of a ROP4 that puts the source on the band as it is.
constexpr ROP4 kSourceCopy = 0xCC;

// With `average`, a source reduced to fewer pixels averages the pixels each band pixel covers,
// as a picture sent to the printer on a reduced page is averaged down to the sheet's pixels: a
// pixel picked from each few would keep one of every two of a fine checkerboard, all black.
bool StretchSource(SURFOBJ* band, SURFOBJ* source, XLATEOBJ* pxlo, const RECTL& unscaled, POINTL from,
                   const RECTL& scaled, bool average, ScaledSource* copy) {
  SIZEL size = {scaled.right - scaled.left, scaled.bottom - scaled.top};
  if (size.cx <= 0 || size.cy <= 0) return false;
  copy->surface = EngCreateBitmap(size, 0, band->iBitmapFormat, BMF_TOPDOWN, nullptr);
  copy->locked = copy->surface ? EngLockSurface(copy->surface) : nullptr;
  if (!copy->locked) return false;
  RECTL whole = {0, 0, size.cx, size.cy};
  RECTL read = {from.x, from.y, from.x + unscaled.right - unscaled.left, from.y + unscaled.bottom - unscaled.top};
  const bool reduced = size.cx < read.right - read.left || size.cy < read.bottom - read.top;
  return EngStretchBlt(copy->locked, source, nullptr, nullptr, pxlo, nullptr, nullptr, &whole, &read, nullptr,
                       average && reduced ? HALFTONE : COLORONCOLOR) != FALSE;
}

}  // namespace

bool HatchBltInBand(GBandManagerNT& band, SURFOBJ* pso, CLIPOBJ* pco, const RECTL& target, ROP4 rop4,
                    const BandHatch& hatch, BOOL* result) {
  ULONG foreground = 0, background = 0;
  if (!GDeviceNT::Rop3ToRop2(rop4 & 0xFF, &foreground) || !GDeviceNT::Rop3ToRop2((rop4 >> 8) & 0xFF, &background)) {
    return false;
  }
  const RECTL box = {std::min(target.left, target.right), std::min(target.top, target.bottom),
                     std::max(target.left, target.right), std::max(target.top, target.bottom)};
  PathOwner outline{EngCreatePath()};
  if (outline.path == nullptr || !AddRectangle(outline.path, box.left, box.top, box.right, box.bottom)) {
    *result = FALSE;
    return true;
  }
  *result = FillPathInBand(band, pso, outline.path, pco, nullptr, nullptr, MIX((background << 8) | foreground),
                           FP_ALTERNATEMODE, &hatch);
  return true;
}

BOOL BitBltInBand(GDeviceNT& device, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  GBandManagerNT& band = device.GetBandManager();
  if (prclTrg == nullptr) return FALSE;
  // A hatch laid over the rectangle is the device's hatch at the printer's pattern size, as a
  // fill or a paint of the same box draws it, not GDI's 8 x 8 hatch a band pixel a pattern pixel.
  if (psoSrc == nullptr && psoMask == nullptr && pbo != nullptr) {
    BandHatch hatch;
    BOOL result = FALSE;
    if (BandHatchOf(device, pbo, pptlBrush, &hatch) &&
        HatchBltInBand(band, psoTrg, pco, *prclTrg, rop4, hatch, &result))
      return result;
  }
  RECTL target = *prclTrg;
  bool scaled = band.ScaleRect(&target) != 0;
  ScaledSource copy;
  if (scaled && psoSrc != nullptr && pptlSrc != nullptr) {
    // On a scaled page the source is stretched first; a mask cannot follow it and is dropped.
    if ((rop4 & 0xFF) != ((rop4 >> 8) & 0xFF)) rop4 = (rop4 & 0xFF) * 0x101;
    // A picture copied onto the band is averaged down; a source that only steers the operation
    // (a stencil of text, a mask) keeps its pixels as they are.
    const bool picture = (rop4 & 0xFF) == kSourceCopy;
    if (!StretchSource(psoTrg, psoSrc, pxlo, *prclTrg, *pptlSrc, target, picture, &copy)) return TRUE;
    psoSrc = copy.locked;
    pxlo = nullptr;
    psoMask = nullptr;
    pptlMask = nullptr;
  }
  POINTL origin = {0, 0};
  POINTL* sourcePoint = copy.locked ? &origin : pptlSrc;
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return device.BitBltOnSurface(psoTrg, psoSrc, psoMask, clip, pxlo, &target, sourcePoint, pptlMask, pbo, pptlBrush,
                                  rop4);
  });
}

BOOL StretchBltInBand(GDeviceNT& device, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask) {
  GBandManagerNT& band = device.GetBandManager();
  if (prclDest == nullptr) return FALSE;
  RECTL dest = *prclDest;
  band.ScaleRect(&dest);
  return ForEachBandClip(band, pco, [&](CLIPOBJ* clip) {
    return device.StretchBltOnSurface(psoDest, psoSrc, psoMask, clip, pxlo, pca, pptlHTOrg, &dest, prclSrc, pptlMask,
                                      HALFTONE);
  });
}

BOOL CopyBitsInBand(GDeviceNT& device, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    POINTL* pptlSrc) {
  GBandManagerNT& band = device.GetBandManager();
  if (prclDest == nullptr) return FALSE;
  // On a scaled band the copy is a picture drawn smaller or larger: it goes as a source copy,
  // stretched (and averaged when reduced) to the rectangle it covers in the band.
  if (band.IsScaling() && psoSrc != nullptr && pptlSrc != nullptr) {
    return BitBltInBand(device, psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                        0xCCCC);
  }
  RECTL dest = *prclDest;
  band.ScaleRect(&dest);
  return ForEachBandClip(
      band, pco, [&](CLIPOBJ* clip) { return device.CopyBitsOnSurface(psoDest, psoSrc, clip, pxlo, &dest, pptlSrc); });
}
