// Engine transforms: a 2 x 2 matrix and an offset, applied to points in either direction.
#include <cmath>
#include <new>

#include "os/win32k/eng_font_internal.h"
#include "os/win32k/eng_host_objects.h"

namespace engobj {

namespace {

// Keeps the engine's transform objects and applies them to points. Creation enters an object in a
// live set and deletion takes it out and frees it. The other calls look the pointer up there
// first, so one that is not in the set is refused before its matrix is read. Points are worked in
// double and rounded to LONG at the end.
LiveSet& LiveXforms() {
  static LiveSet live;
  return live;
}

// Halves go away from zero: 2.5 gives 3, -2.5 gives -3. The clamp keeps the conversion to LONG in
// range, so 3e9 becomes 2147483647.
LONG Round(double v) { return static_cast<LONG>(std::lround(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0))); }

}  // namespace

XformObject* AsXform(XFORMOBJ* pxo) { return LiveXforms().Has(pxo) ? static_cast<XformObject*>(pxo) : nullptr; }

}  // namespace engobj

XFORMOBJ* EngHostCreateXform(const XFORML* pxform) {
  if (pxform == nullptr) return nullptr;
  auto* xform = new (std::nothrow) engobj::XformObject();
  if (xform == nullptr) return nullptr;
  xform->ulReserved = 0;
  xform->m = *pxform;
  engobj::LiveXforms().Add(static_cast<XFORMOBJ*>(xform));
  return xform;
}

void EngHostDeleteXform(XFORMOBJ* pxo) {
  engobj::XformObject* xform = engobj::AsXform(pxo);
  if (xform == nullptr) return;
  engobj::LiveXforms().Remove(pxo);
  delete xform;
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  engobj::XformObject* xform = engobj::AsXform(pxo);
  // An unknown object answers as identity and leaves *pxform unwritten.
  if (xform == nullptr) return GX_IDENTITY;
  const XFORML& m = xform->m;
  if (pxform != nullptr) *pxform = m;
  // The widest kind is tested first: a scale of 2 with an offset answers GX_SCALE, not GX_OFFSET.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
  XFORML m{};
  const ULONG kind = XFORMOBJ_iGetXform(pxo, &m);
  // The kind cannot tell an unknown object from a true identity, so the lookup is repeated; for an
  // unknown one the output stays unwritten.
  if (pxfo == nullptr || engobj::AsXform(pxo) == nullptr) return kind;
  FLOATOBJ_SetFloat(&pxfo->eM11, m.eM11);
  FLOATOBJ_SetFloat(&pxfo->eM12, m.eM12);
  FLOATOBJ_SetFloat(&pxfo->eM21, m.eM21);
  FLOATOBJ_SetFloat(&pxfo->eM22, m.eM22);
  FLOATOBJ_SetFloat(&pxfo->eDx, m.eDx);
  FLOATOBJ_SetFloat(&pxfo->eDy, m.eDy);
  return kind;
}

// Points are rows multiplied by the matrix: x' = x M11 + y M21 + Dx, y' = x M12 + y M22 + Dy.
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  engobj::XformObject* xform = engobj::AsXform(pxo);
  if (xform == nullptr || (cPoints != 0 && (pvIn == nullptr || pvOut == nullptr))) return FALSE;
  const XFORML& m = xform->m;
  bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22;
  double det = a * d - b * c;
  // A singular matrix has no inverse, so this fails even for zero points.
  if (inverse && det == 0) return FALSE;
  if (iMode > XF_INV_FXTOL) return FALSE;
  // 28.4 input is scaled down before the offset is subtracted, and 28.4 output is scaled up after
  // it is added, so the offset itself is in whole units.
  double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both coordinates are read before the result is stored, so input and output may be the same
    // array.
    double x = in[i].x * inScale, y = in[i].y * inScale, rx, ry;
    if (inverse) {
      x -= m.eDx;
      y -= m.eDy;
      // With M11 = M22 = 2 and Dx = 5, x 3 maps to 11, and back to (11 - 5) * 2 / 4 = 3.
      rx = (x * d - y * c) / det;
      ry = (y * a - x * b) / det;
    } else {
      rx = x * a + y * c + m.eDx;
      ry = x * b + y * d + m.eDy;
    }
    out[i] = {engobj::Round(rx * outScale), engobj::Round(ry * outScale)};
  }
  return TRUE;
}
