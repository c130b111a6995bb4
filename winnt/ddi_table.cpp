// The DDI function table handed to GDI, in the order GDI receives it.
#include "winnt/ddi_entry.h"

namespace {

template <class Function>
PFN Entry(Function* function) {
  // The cast drops the function's signature, so the compiler cannot notice an index paired with
  // the wrong entry. Check each pair by eye when adding a row.
  return reinterpret_cast<PFN>(function);
}

// The array's size is fixed by kDdiFunctionCount. A surplus row does not compile, but a missing
// one leaves a zero-filled element with a null function at the end, so change the count together
// with the rows.
DRVFN kDdiFunctions[kDdiFunctionCount] = {
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvRealizeBrush, Entry(&DrvRealizeBrush)},
    {INDEX_DrvStrokePath, Entry(&DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&DrvStrokeAndFillPath)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvTextOut, Entry(&DrvTextOut)},
    {INDEX_DrvDestroyFont, Entry(&DrvDestroyFont)},
    {INDEX_DrvFontManagement, Entry(&DrvFontManagement)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvDrawEscape, Entry(&DrvDrawEscape)},
    {INDEX_DrvStartBanding, Entry(&DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&DrvNextBand)},
    {INDEX_DrvDitherColor, Entry(&DrvDitherColor)},
};

}  // namespace

// The caller gets the static array itself, not a copy: it must not be freed, and its length has to
// come from kDdiFunctionCount.
DRVFN* DdiFunctionTable() { return kDdiFunctions; }
