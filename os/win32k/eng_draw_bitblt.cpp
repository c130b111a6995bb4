// The engine's bit-block transfers: ROP4 blits with source, pattern and mask, copies, and
// stretched copies.  Stretch modes: COLORONCOLOR (and any unknown mode) takes the source pixel
// under each target pixel's centre; when shrinking, BLACKONWHITE ANDs and WHITEONBLACK ORs the
// target values of all the source pixels whose start falls on the target pixel (so one-pixel
// lines survive), and HALFTONE averages them, per byte channel into 8, 24 and 32 bpp (16 bpp
// takes the nearest pixel), and into 1 and 4 bpp as a grey level dithered with the host's
// threshold matrix from the halftone origin.  The colour adjustment is not read.  A mask pixel
// stands for the first source pixel of an area.  Run-length-encoded sources are decoded once a call, only the rows
// the transfer reads; the pixels their data skips leave the target as it was.
#include <algorithm>
#include <new>

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_halftone.h"
#include "os/win32k/eng_packed_source.h"
#include "os/win32k/eng_raster.h"
#include "os/win32k/eng_run_length.h"

namespace engrast {

namespace {

RECTL Ordered(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Where a second bitmap read at an offset from the target rectangle is valid, in target
// coordinates.
RECTL ValidArea(const Target& t, const RECTL& trg, const POINTL& at) {
  return {trg.left - at.x, trg.top - at.y, trg.left - at.x + t.cx, trg.top - at.y + t.cy};
}

// A private copy of a source that is also the target, so that overlapping blits read the
// bits as they were before the call.
struct Snapshot {
  std::vector<BYTE> bits;
  Target view;
};

void TakeSnapshot(const Target& source, Snapshot& snap) {
  size_t rowBytes = (static_cast<size_t>(source.cx) * source.bpp + 7) / 8;
  snap.bits.resize(rowBytes * source.cy);
  for (LONG y = 0; y < source.cy; ++y) {
    std::copy_n(source.Row(y), rowBytes, snap.bits.data() + rowBytes * y);
  }
  snap.view = source;
  snap.view.scan0 = snap.bits.data();
  snap.view.delta = static_cast<ptrdiff_t>(rowBytes);
}

// Maps the decoded pixels of source row sy, column sx on, for target pixels [x0, x1) of a row
// into pixels (indexed from x0), and hands each run the data set to paint(start, end, run).
template <class Paint>
void PaintWrittenRuns(const RunLengthImage& image, LONG sy, LONG sx, LONG x0, LONG x1, const ColourMap& colours,
                      std::vector<ULONG>& pixels, Paint&& paint) {
  const BYTE* row = image.Row(sy) + sx;
  const BYTE* written = image.Written(sy) + sx;
  LONG i = 0;
  const LONG n = x1 - x0;
  while (i < n) {
    while (i < n && !written[i]) ++i;
    LONG start = i;
    for (; i < n && written[i]; ++i) pixels[i] = colours.Map(row[i]);
    if (start < i) paint(x0 + start, x0 + i, pixels.data() + start);
  }
}

bool BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
            POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Target target;
  if (prclTrg == nullptr || !TargetOf(psoTrg, target)) return false;
  BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
  bool masked = fg != bg && psoMask != nullptr;
  if (!masked) bg = fg;
  RECTL trg = Ordered(*prclTrg);
  RECTL area = Intersect(trg, target.Bounds());

  Target source;
  Snapshot snap;
  POINTL srcAt = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  bool usesSource = RopUsesSource(fg) || RopUsesSource(bg);
  bool runLength = usesSource && psoSrc != nullptr && IsRunLengthFormat(psoSrc->iBitmapFormat);
  if (runLength) {
    if (psoSrc->sizlBitmap.cx <= 0 || psoSrc->sizlBitmap.cy <= 0) return false;
    source.cx = psoSrc->sizlBitmap.cx;
    source.cy = psoSrc->sizlBitmap.cy;
    area = Intersect(area, ValidArea(source, trg, srcAt));
  } else if (usesSource) {
    if (!TargetOf(psoSrc, source)) return false;
    if (source.scan0 == target.scan0) {
      TakeSnapshot(source, snap);
      source = snap.view;
    }
    area = Intersect(area, ValidArea(source, trg, srcAt));
  }
  Target mask;
  POINTL maskAt = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  if (masked) {
    if (!TargetOf(psoMask, mask) || mask.bpp != 1) return false;
    area = Intersect(area, ValidArea(mask, trg, maskAt));
  }
  Pattern pattern;
  bool usesPattern = RopUsesPattern(fg) || RopUsesPattern(bg);
  if (usesPattern && !PatternOf(pbo, pptlBrush, target, pattern)) return false;
  if (IsEmpty(area)) return true;

  RunLengthImage decoded;
  if (runLength) {
    if (!decoded.Decode(psoSrc, area.top - trg.top + srcAt.y, area.bottom - trg.top + srcAt.y)) return false;
    source.bpp = decoded.PaletteBits();
  }
  ColourMap colours(usesSource ? source.bpp : target.bpp, target.bpp, pxlo);
  RowPainter painter(target, fg | (bg << 8), usesPattern ? &pattern : nullptr);
  // A source that needs no colour work on each pixel is laid into the painter's row by bytes.
  const PackedSource packed(source.bpp, target.bpp, colours);
  const bool laid = usesSource && !runLength && packed.Usable();
  std::vector<ULONG> pixels(laid ? 0 : static_cast<size_t>(area.right - area.left));
  for (const RECTL& r : engobj::ClipRectangles(pco, area)) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      if (laid) {
        packed.Lay(source.Row(y - trg.top + srcAt.y), r.left - trg.left + srcAt.x, painter.SourceRow(), r.left,
                   r.right - r.left);
        const BYTE* maskRow = masked ? mask.Row(y - trg.top + maskAt.y) : nullptr;
        painter.PaintLaid(y, r.left, r.right, maskRow, r.left - trg.left + maskAt.x);
        continue;
      }
      if (runLength) {
        PaintWrittenRuns(decoded, y - trg.top + srcAt.y, r.left - trg.left + srcAt.x, r.left, r.right, colours, pixels,
                         [&](LONG x0, LONG x1, const ULONG* run) {
                           const BYTE* maskRow = masked ? mask.Row(y - trg.top + maskAt.y) : nullptr;
                           painter.Paint(y, x0, x1, run, maskRow, x0 - trg.left + maskAt.x);
                         });
        continue;
      }
      if (usesSource) {
        const BYTE* row = source.Row(y - trg.top + srcAt.y);
        LONG sx = r.left - trg.left + srcAt.x;
        for (LONG x = r.left; x < r.right; ++x) {
          pixels[x - r.left] = colours.Map(GetPixel(row, sx++, source.bpp));
        }
      }
      const BYTE* maskRow = masked ? mask.Row(y - trg.top + maskAt.y) : nullptr;
      painter.Paint(y, r.left, r.right, usesSource ? pixels.data() : nullptr, maskRow, r.left - trg.left + maskAt.x);
    }
  }
  return true;
}

// The source pixels [first, end) along one axis that make one target pixel.
struct SourceSpan {
  LONG first;
  LONG end;
};

// Spans of target pixels [from, to) along an axis: the source s pixels long drawn over d target
// pixels from start.  Nearest pixel takes the source pixel under each target pixel's centre; an
// area read when shrinking takes every source pixel whose start falls on the target pixel.
std::vector<SourceSpan> SourceSpans(LONG from, LONG to, LONG start, int64_t s, int64_t d, bool flip, bool area) {
  std::vector<SourceSpan> spans(static_cast<size_t>(to - from));
  for (LONG x = from; x < to; ++x) {
    int64_t t = x - start;
    SourceSpan span;
    if (area && s > d) {
      span = {static_cast<LONG>(t * s / d), static_cast<LONG>((t + 1) * s / d)};
    } else {
      LONG c = static_cast<LONG>((2 * t + 1) * s / (2 * d));
      span = {c, c + 1};
    }
    if (flip) span = {static_cast<LONG>(s - span.end), static_cast<LONG>(s - span.first)};
    spans[x - from] = span;
  }
  return spans;
}

// How a stretch makes one target pixel of the source pixels under it.
enum class Combine { Nearest, And, Or, Average, Halftone };

Combine CombineOf(ULONG mode, ULONG targetBpp) {
  switch (mode) {
    case BLACKONWHITE:
      return Combine::And;
    case WHITEONBLACK:
      return Combine::Or;
    case HALFTONE:
      if (targetBpp == 1 || targetBpp == 4) return Combine::Halftone;
      // 16-bpp pixels have no byte channels to average: nearest pixel.
      return targetBpp == 16 ? Combine::Nearest : Combine::Average;
    default:
      return Combine::Nearest;
  }
}

// Reads the source pixel (x, y) in the target's values, and whether it is set at all (pixels a
// run-length source skips are not).
class StretchSource {
 public:
  StretchSource(const Target& source, const RunLengthImage* decoded, const ColourMap& colours)
      : source_(source), decoded_(decoded), colours_(colours) {}
  bool Read(LONG x, LONG y, ULONG& value) const {
    if (decoded_ != nullptr) {
      if (!decoded_->Written(y)[x]) return false;
      value = colours_.Map(decoded_->Row(y)[x]);
      return true;
    }
    value = colours_.Map(GetPixel(source_.Row(y), x, source_.bpp));
    return true;
  }

 private:
  const Target& source_;
  const RunLengthImage* decoded_;
  const ColourMap& colours_;
};

// One target pixel of the source pixels of the two spans; false when none of them is set.
// level reads the grey level (0 to 255) of a target value for halftoning.
template <class Level>
bool CombinePixels(const StretchSource& source, Combine combine, const SourceSpan& columns, const SourceSpan& rows,
                   LONG srcLeft, LONG srcTop, Level&& level, ULONG& result) {
  ULONG value = 0;
  uint64_t count = 0;
  ULONG all = ~0u, any = 0;
  uint64_t sums[4] = {0, 0, 0, 0};
  for (LONG y = rows.first; y < rows.end; ++y) {
    for (LONG x = columns.first; x < columns.end; ++x) {
      if (!source.Read(srcLeft + x, srcTop + y, value)) continue;
      ++count;
      all &= value;
      any |= value;
      if (combine == Combine::Halftone) {
        sums[0] += level(value);
      } else {
        for (int i = 0; i < 4; ++i) sums[i] += (value >> (8 * i)) & 0xFF;
      }
    }
  }
  if (count == 0) return false;
  switch (combine) {
    case Combine::And:
      result = all;
      return true;
    case Combine::Or:
      result = any;
      return true;
    case Combine::Nearest:
      result = value;
      return true;
    case Combine::Halftone:
      result = static_cast<ULONG>((sums[0] + count / 2) / count);
      return true;
    case Combine::Average:
      result = 0;
      for (int i = 0; i < 4; ++i) result |= static_cast<ULONG>((sums[i] + count / 2) / count) << (8 * i);
      return true;
  }
  return false;
}

bool StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, POINTL* pptlHTOrg,
                RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  Target target, source;
  if (prclDest == nullptr || prclSrc == nullptr || psoSrc == nullptr) return false;
  if (!TargetOf(psoDest, target)) return false;
  const bool runLength = IsRunLengthFormat(psoSrc->iBitmapFormat);
  if (runLength) {
    source.cx = psoSrc->sizlBitmap.cx;
    source.cy = psoSrc->sizlBitmap.cy;
    if (source.cx <= 0 || source.cy <= 0) return false;
  } else if (!TargetOf(psoSrc, source)) {
    return false;
  }
  RECTL dst = Ordered(*prclDest), src = Ordered(*prclSrc);
  if (IsEmpty(dst) || IsEmpty(src)) return true;
  bool flipX = (prclDest->right < prclDest->left) != (prclSrc->right < prclSrc->left);
  bool flipY = (prclDest->bottom < prclDest->top) != (prclSrc->bottom < prclSrc->top);
  // Source pixels outside the source bitmap are never read: such a request draws nothing.
  if (src.left < 0 || src.top < 0 || src.right > source.cx || src.bottom > source.cy) return false;
  Target mask;
  POINTL maskAt = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  bool masked = psoMask != nullptr;
  if (masked) {
    if (!TargetOf(psoMask, mask) || mask.bpp != 1) return false;
    if (maskAt.x < 0 || maskAt.y < 0 || maskAt.x + (src.right - src.left) > mask.cx ||
        maskAt.y + (src.bottom - src.top) > mask.cy) {
      return false;
    }
  }
  Snapshot snap;
  if (!runLength && source.scan0 == target.scan0) {
    TakeSnapshot(source, snap);
    source = snap.view;
  }
  RECTL area = Intersect(dst, target.Bounds());
  if (IsEmpty(area)) return true;
  RunLengthImage decoded;
  if (runLength) {
    if (!decoded.Decode(psoSrc, src.top, src.bottom)) return false;
    source.bpp = decoded.PaletteBits();
  }
  const Combine combine = CombineOf(iMode, target.bpp);
  // Halftoning reads grey levels: the source's own greys when no translation names the
  // target's colours, else the levels of the target's values.
  const bool plainGreys = pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0;
  const bool levelsOnly = combine == Combine::Halftone && plainGreys;
  ColourMap colours(source.bpp, levelsOnly ? 8 : target.bpp, levelsOnly ? nullptr : pxlo);
  // A 32-bit target keeps 24 bits of colour: its largest level is white, not a shift past the word.
  const ULONG largest = target.bpp >= 32 ? 0xFFFFFF : (1u << target.bpp) - 1;
  auto level = [&](ULONG value) { return levelsOnly ? value : value * 255 / largest; };
  const POINTL htOrg = pptlHTOrg != nullptr ? *pptlHTOrg : POINTL{0, 0};
  StretchSource reader(source, runLength ? &decoded : nullptr, colours);
  // Where a mask or the run-length data leaves a pixel unset, the target keeps its own.
  const bool keepsTarget = masked || runLength;
  RowPainter painter(target, keepsTarget ? 0xAACC : 0xCCCC, nullptr);
  const int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
  const bool areas = combine != Combine::Nearest;
  // Each target pixel one source pixel in the target's colours (the nearest pixel, or an
  // enlargement, where every area is one pixel): the source rows are gathered through a column
  // map, and a row that repeats the source row of the one before is painted from what was laid.
  const PackedSource packed(source.bpp, target.bpp, colours);
  const bool onePixelEach = combine == Combine::Nearest || (combine != Combine::Halftone && sw <= dw && sh <= dh);
  if (onePixelEach && !keepsTarget && packed.Usable()) {
    std::vector<LONG> columnMap;
    for (const RECTL& r : engobj::ClipRectangles(pco, area)) {
      std::vector<SourceSpan> columns = SourceSpans(r.left, r.right, dst.left, sw, dw, flipX, areas);
      std::vector<SourceSpan> rows = SourceSpans(r.top, r.bottom, dst.top, sh, dh, flipY, areas);
      columnMap.resize(columns.size());
      for (size_t i = 0; i < columns.size(); ++i) columnMap[i] = src.left + columns[i].first;
      LONG laidRow = -1;
      for (LONG y = r.top; y < r.bottom; ++y) {
        const LONG sy = src.top + rows[y - r.top].first;
        if (sy != laidRow) {
          packed.Gather(source.Row(sy), columnMap.data(), painter.SourceRow(), r.left, r.right - r.left);
          laidRow = sy;
        }
        painter.PaintLaid(y, r.left, r.right, nullptr, 0);
      }
    }
    return true;
  }
  std::vector<ULONG> pixels(static_cast<size_t>(area.right - area.left));
  std::vector<BYTE> maskBits((pixels.size() + 7) / 8 + 1);
  auto clearBit = [&](size_t i) { maskBits[i >> 3] &= static_cast<BYTE>(~(0x80 >> (i & 7))); };
  for (const RECTL& r : engobj::ClipRectangles(pco, area)) {
    std::vector<SourceSpan> columns = SourceSpans(r.left, r.right, dst.left, sw, dw, flipX, areas);
    std::vector<SourceSpan> rows = SourceSpans(r.top, r.bottom, dst.top, sh, dh, flipY, areas);
    for (LONG y = r.top; y < r.bottom; ++y) {
      const SourceSpan& rowSpan = rows[y - r.top];
      if (keepsTarget) std::fill(maskBits.begin(), maskBits.end(), BYTE{0xFF});
      for (size_t i = 0; i < columns.size(); ++i) {
        ULONG value = 0;
        bool set = areas ? CombinePixels(reader, combine, columns[i], rowSpan, src.left, src.top, level, value)
                         : reader.Read(src.left + columns[i].first, src.top + rowSpan.first, value);
        if (!set) {
          clearBit(i);
          continue;
        }
        if (combine == Combine::Halftone) {
          LONG x = r.left + static_cast<LONG>(i);
          value = HalftonePixel(value, target.bpp, HalftoneThreshold(x, y, htOrg.x, htOrg.y));
        }
        pixels[i] = value;
      }
      if (masked) {
        // A mask pixel stands for its source pixel: the first of a shrunk area.
        const BYTE* maskRow = mask.Row(maskAt.y + rowSpan.first);
        for (size_t i = 0; i < columns.size(); ++i) {
          if (!GetPixel(maskRow, maskAt.x + columns[i].first, 1)) clearBit(i);
        }
      }
      painter.Paint(y, r.left, r.right, pixels.data(), keepsTarget ? maskBits.data() : nullptr, 0);
    }
  }
  return true;
}

}  // namespace

}  // namespace engrast

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return engrast::Guarded([&] {
    return engrast::BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  });
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*,
                   POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  return engrast::Guarded([&] {
    return engrast::StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  });
}
