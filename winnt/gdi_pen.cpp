// Pen translation.
#include "winnt/gdi_pen.h"

#include "engine/graphics/cap_joint.h"
#include "engine/graphics/pen.h"

#include <memory>
#include <new>

namespace {

// Callers pass 1 as low for widths and 0 for dash lengths, so a zero or negative width becomes 1
// and a negative dash becomes 0; the upper end is 32767 for both.
int16_t Limit(int64_t value, int64_t low) {
  if (value < low) return int16_t(low);
  if (value > 0x7FFF) return 0x7FFF;
  return int16_t(value);
}

LONG FloatToLong(FLOATL value) {
  FLOATOBJ f;
  FLOATOBJ_SetFloat(&f, value);
  return FLOATOBJ_GetLong(&f);
}

// The width of a geometric pen from its real width, of a cosmetic one from the integer.
int16_t PenWidth(const LINEATTRS& la) {
  // The cosmetic width is the low 16 bits read as signed: 0x10003 gives 3, while 0xFFFF gives -1,
  // which the limit raises to 1.
  int64_t width = (la.fl & LA_GEOMETRIC) ? FloatToLong(la.elWidth.e) : int64_t(int16_t(la.elWidth.l & 0xFFFF));
  return Limit(width, 1);
}

// With a start gap the style begins with its last entry (the gap GDI wants first), and the
// pattern is offset by that entry's length.
GPen* MakeDashed(std::unique_ptr<int16_t[]> dashes, uint32_t count, bool startGap, int16_t width, GPaint* paint) {
  int16_t offset = 0;
  if (startGap && count > 1) {
    int16_t last = dashes[count - 1];
    // Runs from the end down so that each entry is read before it is overwritten: {10, 5, 2, 4}
    // becomes {4, 10, 5, 2} with offset 4.
    for (uint32_t i = count - 1; i > 0; --i) dashes[i] = dashes[i - 1];
    dashes[0] = last;
    offset = last;
  } else if (startGap && count == 1) {
    offset = dashes[0];
  }
  GPen* pen = new (std::nothrow) GDashedPen(dashes.get(), int32_t(count), width, paint, offset, 0);
  // The array is let go only once a pen holds it; when the allocation fails, the unique_ptr still
  // frees it.
  if (pen) dashes.release();
  return pen;
}

}  // namespace

GPen* MakeGdiPen(GPaint* paint, const LINEATTRS* la, LONG resolutionX, LONG resolutionY) {
  if (!paint || !la) return new (std::nothrow) GNoPen;
  // An alternate pen needs no style array, so its flag is tested here too; otherwise an empty
  // style would make it solid.
  if ((la->fl & LA_ALTERNATE) == 0 && (la->cstyle == 0 || !la->pstyle)) {
    return new (std::nothrow) GPen(PenWidth(*la), paint, 0);
  }
  if (la->fl & LA_ALTERNATE) {
    std::unique_ptr<int16_t[]> dashes(new (std::nothrow) int16_t[1]);
    if (!dashes) return nullptr;
    dashes[0] = 1;
    return MakeDashed(std::move(dashes), 1, false, Limit(int16_t(la->elWidth.l & 0xFFFF), 1), paint);
  }
  const uint32_t count = la->cstyle;
  std::unique_ptr<int16_t[]> dashes(new (std::nothrow) int16_t[count]);
  if (!dashes) return nullptr;
  const bool startGap = (la->fl & LA_STARTGAP) != 0;
  if (la->fl & LA_GEOMETRIC) {
    for (uint32_t i = 0; i < count; ++i) dashes[i] = Limit(FloatToLong(la->pstyle[i].e), 0);
    return MakeDashed(std::move(dashes), count, startGap, PenWidth(*la), paint);
  }
  // A cosmetic style counts in the units GDI is told of.
  (void)resolutionY;
  const int64_t unit = CosmeticStyleStep(resolutionX);
  // The unit is 64 bits wide, so the product cannot overflow before it is limited to 0..32767.
  for (uint32_t i = 0; i < count; ++i) dashes[i] = Limit(unit * la->pstyle[i].l, 0);
  return MakeDashed(std::move(dashes), count, startGap, 1, paint);
}

// Repeats the choices and limits of MakeGdiPen, so the sum is of the lengths the pen really gets;
// a change to either must be made in both. The start gap only reorders entries and leaves the sum
// alone.
double GdiPenDashPeriod(const LINEATTRS* la, LONG resolutionX) {
  if (!la) return 0;
  double sum = 0;
  uint32_t count = 0;
  if (la->fl & LA_ALTERNATE) {
    sum = 1;
    count = 1;
  } else if (la->cstyle != 0 && la->pstyle) {
    count = la->cstyle;
    const int64_t unit = CosmeticStyleStep(resolutionX);
    for (uint32_t i = 0; i < count; ++i) {
      sum += (la->fl & LA_GEOMETRIC) ? Limit(FloatToLong(la->pstyle[i].e), 0) : Limit(unit * la->pstyle[i].l, 0);
    }
  }
  if (sum <= 0) return 0;
  // With an odd count, dashes and gaps swap roles on the second pass, so {3, 1, 2} repeats after
  // 12, not 6, and an alternate pen after 2.
  return count % 2 ? 2 * sum : sum;
}

GJoint* MakeGdiJoin(const LINEATTRS* la) {
  if (!la) return nullptr;
  switch (la->iJoin) {
    case JOIN_ROUND:
      return new (std::nothrow) GJoint(kJointRound, 0);
    case JOIN_BEVEL:
      return new (std::nothrow) GJoint(kJointBevel, 0);
    case JOIN_MITER:
      return new (std::nothrow) GMiterJoint(GReal(la->eMiterLimit), 0);
    default:
      return new (std::nothrow) GJoint(kJointNone, 0);
  }
}

// A null result means either no line attributes or no memory; any style other than square or round
// ends flat.
GCap* MakeGdiCap(const LINEATTRS* la) {
  if (!la) return nullptr;
  switch (la->iEndCap) {
    case ENDCAP_SQUARE:
      return new (std::nothrow) GCap(kCapSquare, 0);
    case ENDCAP_ROUND:
      return new (std::nothrow) GCap(kCapRound, 0);
    default:
      return new (std::nothrow) GCap(kCapFlat, 0);
  }
}
