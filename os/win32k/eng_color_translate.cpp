// Engine colour translations: a table from source indices to target colours, or none.
#include <algorithm>
#include <atomic>
#include <new>

#include "os/win32k/eng_host_objects.h"
#include "os/win32k/eng_objects_internal.h"

namespace engobj {

namespace {

LiveSet& LiveXlates() {
  static LiveSet live;
  return live;
}

}  // namespace

XlateObject* AsXlate(XLATEOBJ* pxlo) { return LiveXlates().Has(pxlo) ? static_cast<XlateObject*>(pxlo) : nullptr; }

}  // namespace engobj

XLATEOBJ* EngHostCreateXlate(FLONG flXlate, USHORT iSrcType, USHORT iDstType, const ULONG* pulTable, ULONG c) {
  if (pulTable == nullptr && c != 0) return nullptr;
  auto* xlate = new (std::nothrow) engobj::XlateObject();
  if (xlate == nullptr) return nullptr;
  try {
    xlate->table.assign(pulTable, pulTable + c);
  } catch (const std::bad_alloc&) {
    delete xlate;
    return nullptr;
  }
  static std::atomic<ULONG> serial{0};
  xlate->iUniq = ++serial;
  xlate->flXlate = flXlate | (c != 0 ? XO_TABLE : 0);
  xlate->iSrcType = iSrcType;
  xlate->iDstType = iDstType;
  xlate->cEntries = c;
  xlate->pulXlate = c != 0 ? xlate->table.data() : nullptr;
  engobj::LiveXlates().Add(static_cast<XLATEOBJ*>(xlate));
  return xlate;
}

void EngHostDeleteXlate(XLATEOBJ* pxlo) {
  engobj::XlateObject* xlate = engobj::AsXlate(pxlo);
  if (xlate == nullptr) return;
  engobj::LiveXlates().Remove(pxlo);
  delete xlate;
}

// A driver may hand us a copy of the public record (the band stencil does), so the table is
// read through the public fields; an index beyond the table gives colour 0.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate != nullptr) {
    return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
  }
  return iColor;
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  if (pxlo == nullptr || !(pxlo->flXlate & XO_TABLE)) return nullptr;
  return pxlo->pulXlate;
}

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (pxlo == nullptr || pxlo->pulXlate == nullptr) return 0;
  if (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE) return 0;
  if (pPal == nullptr) return pxlo->cEntries;
  ULONG n = std::min(cPal, pxlo->cEntries);
  std::copy_n(pxlo->pulXlate, n, pPal);
  return n;
}
