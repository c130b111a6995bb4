// The recording printer DC: a page bitmap that drawing reaches as on any DC, and a log of the
// escapes and of every drawing and text call in the order made, each with its coordinates in
// the page's pixels and the font and colours it drew with, for tests of what a document-event
// handler did to an application's printer DC.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_debug.h"

#include <algorithm>
#include <new>

namespace {

std::shared_ptr<GdiDc> FindPrinterDc(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || !dc->printer) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

// The font as drawn: its height and width in the page's pixels.
LOGFONTW ResolvedFont(const GdiDc& dc) {
  LOGFONTW lf = dc.state.font->logFont;
  lf.lfHeight = dc.HeightToDevice(lf.lfHeight);
  lf.lfWidth = dc.WidthToDevice(lf.lfWidth < 0 ? -lf.lfWidth : lf.lfWidth);
  return lf;
}

}  // namespace

GdiPrinterCall NewPrinterCall(const GdiDc& dc, const char* name) {
  GdiPrinterCall call;
  call.name = name;
  call.font = ResolvedFont(dc);
  call.textColor = dc.state.textColor;
  call.backColor = dc.state.backColor;
  call.backMode = dc.state.backMode;
  call.textAlign = dc.state.textAlign;
  call.penColor = dc.state.pen->style == PS_NULL ? CLR_INVALID : dc.state.pen->color;
  call.brushColor = dc.state.brush->hollow ? CLR_INVALID : dc.state.brush->color;
  call.clip = dc.DrawableArea();
  call.graphicsMode = dc.state.graphicsMode;
  call.windowOrg = dc.state.windowOrg;
  call.viewportOrg = dc.state.viewportOrg;
  call.savedStates = static_cast<INT>(dc.saved.size());
  return call;
}

void RecordPrinterCall(GdiDc& dc, GdiPrinterCall&& call) {
  if (!dc.printer) return;
  dc.printer->calls.push_back(std::move(call));
  if (dc.printer->outlet) static_cast<void>(dc.printer->outlet(dc.printer->outletContext, dc.printer->calls.back()));
}

HDC GdiHostCreatePrinterDc(LONG width, LONG height, INT dpi, INT bitsPerPixel) {
  if (dpi <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<GdiBitmap> page = GdiBitmap::Create(width, height, static_cast<ULONG>(bitsPerPixel));
  std::unique_ptr<GdiPrinterLog> log(new (std::nothrow) GdiPrinterLog);
  if (!page || !log) {
    EngSetLastError(width > 0 && height > 0 ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Paper is white whatever the depth.
  if (bitsPerPixel == 32) std::fill_n(static_cast<BYTE*>(page->bits->pvBits), page->bits->cjBits, BYTE(0xFF));
  std::shared_ptr<GdiDc> dc(new (std::nothrow) GdiDc(GdiDcKind::Printer, std::move(page)));
  if (!dc) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  log->dpi = dpi;
  dc->printer = std::move(log);
  return static_cast<HDC>(AddGdiObject(dc));
}

BOOL GdiHostSetEscapeAnswer(HDC hdc, INT escape, INT answer) {
  std::shared_ptr<GdiDc> dc = FindPrinterDc(hdc);
  if (!dc) return FALSE;
  dc->printer->answers[escape] = answer;
  return TRUE;
}

BOOL GdiHostSetPrinterOutlet(HDC hdc, GdiPrinterOutlet outlet, void* context) {
  std::shared_ptr<GdiDc> dc = FindPrinterDc(hdc);
  if (!dc) return FALSE;
  dc->printer->outlet = outlet;
  dc->printer->outletContext = outlet ? context : nullptr;
  return TRUE;
}

BOOL GdiHostFailSaveDc(HDC hdc, BOOL fail) {
  std::shared_ptr<GdiDc> dc = FindPrinterDc(hdc);
  if (!dc) return FALSE;
  dc->printer->failSave = fail != FALSE;
  return TRUE;
}

BOOL GdiHostGetPrinterCalls(HDC hdc, std::vector<GdiPrinterCall>* calls) {
  std::shared_ptr<GdiDc> dc = FindPrinterDc(hdc);
  if (!dc || !calls) return FALSE;
  try {
    *calls = dc->printer->calls;
  } catch (const std::bad_alloc&) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

BOOL GdiHostSavePrinterPagePng(HDC hdc, const char* path) {
  std::shared_ptr<GdiDc> dc = FindPrinterDc(hdc);
  return dc ? SaveSurfacePng(*dc->bitmap, path) : FALSE;
}

// Only a printer's DC takes escapes; what it answers is what the test set for the code, 0 (not
// supported) otherwise.
INT ExtEscape(HDC hdc, INT iEscape, INT cjInput, LPCSTR lpInData, INT cjOutput, LPSTR lpOutData) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData) || (cjOutput > 0 && !lpOutData)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!dc->printer) return 0;
  GdiPrinterCall call = NewPrinterCall(*dc, "ExtEscape");
  call.escape = iEscape;
  call.input.assign(reinterpret_cast<const BYTE*>(lpInData), reinterpret_cast<const BYTE*>(lpInData) + cjInput);
  call.outputSize = cjOutput;
  dc->printer->calls.push_back(std::move(call));
  if (dc->printer->outlet) return dc->printer->outlet(dc->printer->outletContext, dc->printer->calls.back());
  auto answer = dc->printer->answers.find(iEscape);
  return answer == dc->printer->answers.end() ? 0 : answer->second;
}
