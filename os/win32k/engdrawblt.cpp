// The engine's bit-block transfers: ROP4 blits with source, pattern and mask, copies, and
// stretched copies (nearest pixel; halftoning is left to the printer, so HALFTONE stretches
// as COLORONCOLOR does).  Run-length-encoded sources are decoded once a call, only the rows
// the transfer reads; the pixels their data skips leave the target as it was.
#include <algorithm>
#include <new>

#include "os/win32k/engdraw.h"
#include "os/win32k/engrast.h"
#include "os/win32k/engrunlength.h"

namespace engrast {

namespace {

// Carries out blits and stretched copies on surfaces. Each call resolves its surfaces, narrows the
// drawing area to what can be drawn, then walks the clip rectangles row by row, mapping source
// pixels to target colours and passing them to a RowPainter. A source that shares the target's
// bits is copied first, and a run-length source is decoded first. The exported functions at the
// end wrap BitBlt and StretchBlt in Guarded.
RECTL Ordered(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Where a second bitmap read at an offset from the target rectangle is valid, in target
// coordinates.
RECTL ValidArea(const Target& t, const RECTL& trg, const POINTL& at) {
  // A target rectangle at left 10 read from offset 3 in a bitmap 20 wide is valid for x 7 to 26: x
  // 7 reads column 0.
  return {trg.left - at.x, trg.top - at.y, trg.left - at.x + t.cx, trg.top - at.y + t.cy};
}

// A private copy of a source that is also the target, so that overlapping blits read the
// bits as they were before the call.
struct Snapshot {
  // view.scan0 points into these bytes, so the snapshot must outlive each copy of the view, and
  // bits must not be resized after it is set.
  std::vector<BYTE> bits;
  Target view;
};

void TakeSnapshot(const Target& source, Snapshot& snap) {
  // Just the bytes that hold pixels, without row padding: 10 pixels at 1 bit take 2 bytes.
  size_t rowBytes = (static_cast<size_t>(source.cx) * source.bpp + 7) / 8;
  snap.bits.resize(rowBytes * source.cy);
  for (LONG y = 0; y < source.cy; ++y) {
    std::copy_n(source.Row(y), rowBytes, snap.bits.data() + rowBytes * y);
  }
  snap.view = source;
  snap.view.scan0 = snap.bits.data();
  // Rows are stored top first and packed, so delta is positive whatever the source's row order.
  snap.view.delta = static_cast<ptrdiff_t>(rowBytes);
}

// Maps the decoded pixels of source row sy, column sx on, for target pixels [x0, x1) of a row
// into pixels (indexed from x0), and hands each run the data set to paint(start, end, run).
template <class Paint>
void PaintWrittenRuns(const RunLengthImage& image, LONG sy, LONG sx, LONG x0, LONG x1,
                      const ColourMap& colours, std::vector<ULONG>& pixels, Paint&& paint) {
  const BYTE* row = image.Row(sy) + sx;
  const BYTE* written = image.Written(sy) + sx;
  LONG i = 0;
  const LONG n = x1 - x0;
  while (i < n) {
    while (i < n && !written[i]) ++i;
    LONG start = i;
    for (; i < n && written[i]; ++i) pixels[i] = colours.Map(row[i]);
    // With x0 = 10 and written flags 0 1 1 0 1, this paints [11, 13) and [14, 15). Each run points
    // at its own first pixel; unset pixels at the row's end give an empty run and no call.
    if (start < i) paint(x0 + start, x0 + i, pixels.data() + start);
  }
}

// Applies a ROP4 to the target rectangle. Pixels for which the source or mask has no data are cut
// from the area rather than treated as errors. False means an argument could not be used; an area
// clipped to nothing is a success.
bool BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
            RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
            ROP4 rop4) {
  Target target;
  if (prclTrg == nullptr || !TargetOf(psoTrg, target)) return false;
  // The low byte is the operation where the mask bit is set, the high byte where it is clear:
  // 0xAACC copies the source through the mask and keeps the target elsewhere.
  BYTE fg = static_cast<BYTE>(rop4), bg = static_cast<BYTE>(rop4 >> 8);
  bool masked = fg != bg && psoMask != nullptr;
  // Without a mask, or when both operations are equal, the low byte applies everywhere, so a
  // source or pattern needed just by the high byte is not asked for.
  if (!masked) bg = fg;
  RECTL trg = Ordered(*prclTrg);
  RECTL area = Intersect(trg, target.Bounds());

  Target source;
  Snapshot snap;
  POINTL srcAt = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  bool usesSource = RopUsesSource(fg) || RopUsesSource(bg);
  bool runLength = usesSource && psoSrc != nullptr && IsRunLengthFormat(psoSrc->iBitmapFormat);
  // Compressed rows cannot be addressed by a row step, so just the size is taken here; the pixel
  // depth follows from decoding.
  if (runLength) {
    if (psoSrc->sizlBitmap.cx <= 0 || psoSrc->sizlBitmap.cy <= 0) return false;
    source.cx = psoSrc->sizlBitmap.cx;
    source.cy = psoSrc->sizlBitmap.cy;
    area = Intersect(area, ValidArea(source, trg, srcAt));
  } else if (usesSource) {
    if (!TargetOf(psoSrc, source)) return false;
    // The copy is made when both surfaces start at the same top row; painting in place would read
    // pixels already overwritten.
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
  // Tested after the arguments, so that unusable ones fail even when nothing would be drawn, and
  // before the decoding, which would be wasted.
  if (IsEmpty(area)) return true;

  RunLengthImage decoded;
  if (runLength) {
    // Just the source rows behind the area: for a target top of 10, an area of 12 to 15 and source
    // offset 0, rows 2 up to but not including 5.
    if (!decoded.Decode(psoSrc, area.top - trg.top + srcAt.y, area.bottom - trg.top + srcAt.y)) return false;
    source.bpp = decoded.PaletteBits();
  }
  // Must follow the decoding, which sets source.bpp for a run-length source.
  ColourMap colours(usesSource ? source.bpp : target.bpp, target.bpp, pxlo);
  RowPainter painter(target, fg | (bg << 8), usesPattern ? &pattern : nullptr);
  // Indexed from the left edge of a clip rectangle, so it relies on ClipRectangles staying within
  // the area.
  std::vector<ULONG> pixels(static_cast<size_t>(area.right - area.left));
  for (const RECTL& r : engobj::ClipRectangles(pco, area)) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      if (runLength) {
        PaintWrittenRuns(decoded, y - trg.top + srcAt.y, r.left - trg.left + srcAt.x, r.left, r.right,
                         colours, pixels, [&](LONG x0, LONG x1, const ULONG* run) {
                           const BYTE* maskRow = masked ? mask.Row(y - trg.top + maskAt.y) : nullptr;
                           // The mask column follows the start of the run, not of the clip
                           // rectangle.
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
      painter.Paint(y, r.left, r.right, usesSource ? pixels.data() : nullptr, maskRow,
                    r.left - trg.left + maskAt.x);
    }
  }
  return true;
}

// Stretches the source rectangle over the destination by nearest pixel. The scale comes from the
// full rectangles; clipping just limits which pixels are painted, so a clipped stretch shows the
// same pixels as a whole one.
bool StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask) {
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
  // Reversing one rectangle mirrors the image; reversing both cancels out. Ordered has lost the
  // direction, so the caller's rectangles are compared.
  bool flipX = (prclDest->right < prclDest->left) != (prclSrc->right < prclSrc->left);
  bool flipY = (prclDest->bottom < prclDest->top) != (prclSrc->bottom < prclSrc->top);
  // Source pixels outside the source bitmap are never read: such a request draws nothing.
  if (src.left < 0 || src.top < 0 || src.right > source.cx || src.bottom > source.cy) return false;
  Target mask;
  POINTL maskAt = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
  bool masked = psoMask != nullptr;
  if (masked) {
    if (!TargetOf(psoMask, mask) || mask.bpp != 1) return false;
    // The mask is laid over the source rectangle, one mask pixel to a source pixel before
    // stretching, so it must cover that rectangle's full size from maskAt on.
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
  int64_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  int64_t sw = src.right - src.left, sh = src.bottom - src.top;
  auto sourceColumn = [&](LONG x) {
    int64_t t = x - dst.left;
    // Samples at the centre of the target pixel. From 2 columns to 4 this gives 0, 0, 1, 1; from 4
    // to 2 it gives 1, 3. The result stays below sw because t is below dw.
    LONG s = static_cast<LONG>((2 * t + 1) * sw / (2 * dw));
    return flipX ? sw - 1 - s : s;
  };
  auto sourceRow = [&](LONG y) {
    int64_t t = y - dst.top;
    LONG s = static_cast<LONG>((2 * t + 1) * sh / (2 * dh));
    return flipY ? sh - 1 - s : s;
  };
  RECTL area = Intersect(dst, target.Bounds());
  if (IsEmpty(area)) return true;
  RunLengthImage decoded;
  if (runLength) {
    // Rows are decoded for the full source rectangle, even when clipping hides part of the target.
    if (!decoded.Decode(psoSrc, src.top, src.bottom)) return false;
    source.bpp = decoded.PaletteBits();
  }
  ColourMap colours(source.bpp, target.bpp, pxlo);
  // Where a mask or the run-length data leaves a pixel unset, the target keeps its own.
  const bool keepsTarget = masked || runLength;
  // 0xCC copies the source where a maskBits bit is set; 0xAA keeps the target where it is clear.
  RowPainter painter(target, keepsTarget ? 0xAACC : 0xCCCC, nullptr);
  std::vector<ULONG> pixels(static_cast<size_t>(area.right - area.left));
  std::vector<BYTE> maskBits((pixels.size() + 7) / 8 + 1);
  for (const RECTL& r : engobj::ClipRectangles(pco, area)) {
    std::vector<LONG> columns(static_cast<size_t>(r.right - r.left));
    // The column mapping is the same for every row, so it is worked out once per clip rectangle.
    for (LONG x = r.left; x < r.right; ++x) columns[x - r.left] = sourceColumn(x);
    for (LONG y = r.top; y < r.bottom; ++y) {
      LONG sy = sourceRow(y);
      // Bits are only ever cleared below, so each row must start with all of them set.
      if (keepsTarget) std::fill(maskBits.begin(), maskBits.end(), BYTE{0xFF});
      if (runLength) {
        const BYTE* row = decoded.Row(src.top + sy);
        const BYTE* written = decoded.Written(src.top + sy);
        for (size_t i = 0; i < columns.size(); ++i) {
          LONG sx = src.left + columns[i];
          pixels[i] = colours.Map(row[sx]);
          // The leftmost pixel is the highest bit: i = 10 clears 0x20 in byte 1. The colour stored
          // for an unset pixel is then never painted.
          if (!written[sx]) maskBits[i >> 3] &= static_cast<BYTE>(~(0x80 >> (i & 7)));
        }
      } else {
        const BYTE* row = source.Row(src.top + sy);
        for (size_t i = 0; i < columns.size(); ++i) {
          pixels[i] = colours.Map(GetPixel(row, src.left + columns[i], source.bpp));
        }
      }
      if (masked) {
        const BYTE* maskRow = mask.Row(maskAt.y + sy);
        for (size_t i = 0; i < columns.size(); ++i) {
          // Clears bits in the same row mask as the run-length data, so a pixel is painted only if
          // both allow it.
          if (!GetPixel(maskRow, maskAt.x + columns[i], 1)) maskBits[i >> 3] &= static_cast<BYTE>(~(0x80 >> (i & 7)));
        }
      }
      // maskBits starts at r.left, hence mask column 0, unlike in BitBlt, where the caller's own
      // mask is read.
      painter.Paint(y, r.left, r.right, pixels.data(), keepsTarget ? maskBits.data() : nullptr, 0);
    }
  }
  return true;
}

}  // namespace

}  // namespace engrast

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4) {
  return engrast::Guarded([&] {
    return engrast::BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                           pptlBrush, rop4);
  });
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc) {
  // Both bytes are 0xCC, plain source copy, so neither mask nor brush is needed.
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr,
                   nullptr, 0xCCCC);
}

// The unnamed arguments have no effect on the result.
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc,
                   POINTL* pptlMask, ULONG) {
  return engrast::Guarded([&] {
    return engrast::StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask);
  });
}
