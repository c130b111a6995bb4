// Device contexts: the screen's, windows', printers' and memory DCs, their saved states, the mapping from
// logical to device units, the clip rectangle and the device's capabilities.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_debug.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

namespace {

// One mutex guards every field, so size, depth and pixels are read and changed together. The
// bitmap is only a weak reference: the DCs own the pixels, and a size set while a screen DC is
// alive reaches them only after the last such DC is gone.
struct Screen {
  std::mutex lock;
  LONG width = 1024;
  LONG height = 768;
  INT bitsPerPixel = 32;
  std::weak_ptr<GdiBitmap> bitmap;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

std::atomic<GdiWindowSurfaceProc> windowSurfaces{nullptr};

// The screen's pixels live while a DC draws on them.  An 8-bit screen is answered as such to
// GetDeviceCaps while its pixels are kept in 32 bits: nothing drawn on it is read back as
// palette indexes.
std::shared_ptr<GdiBitmap> ScreenBitmap() {
  Screen& screen = TheScreen();
  std::lock_guard<std::mutex> hold(screen.lock);
  // Looking up and creating under the same lock lets two threads that ask at once share one
  // bitmap. If creation fails, the weak reference stays empty and NewDc reports the error.
  std::shared_ptr<GdiBitmap> bitmap = screen.bitmap.lock();
  if (bitmap) return bitmap;
  bitmap = GdiBitmap::CreateUntouched(screen.width, screen.height, true);
  screen.bitmap = bitmap;
  return bitmap;
}

// Works in double, so the product cannot overflow 32 bits, and rounds halves away from zero: 5 * 1
// / 2 gives 3 and -5 * 1 / 2 gives -3. The denominator must not be zero.
LONG Scale(LONG value, LONG numerator, LONG denominator) {
  return static_cast<LONG>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// MM_ISOTROPIC keeps one unit the same size along both axes: the viewport extent is shrunk on
// the axis whose scale is the larger, its sign kept.
void FitIsotropic(GdiState& state) {
  if (state.mapMode != MM_ISOTROPIC || state.windowExt.cx == 0 || state.windowExt.cy == 0) return;
  const double xScale = std::fabs(static_cast<double>(state.viewportExt.cx) / state.windowExt.cx);
  const double yScale = std::fabs(static_cast<double>(state.viewportExt.cy) / state.windowExt.cy);
  // With a window extent of 100 x 100 and a viewport of 200 x 50 the scales are 2 and 0.5, so the
  // viewport becomes 50 x 50. The shrunk extent replaces the one asked for, so a later change of
  // the window extent is fitted from it.
  if (xScale > yScale) {
    const LONG cx = static_cast<LONG>(std::lround(yScale * std::abs(state.windowExt.cx)));
    state.viewportExt.cx = state.viewportExt.cx < 0 ? -cx : cx;
  } else if (yScale > xScale) {
    const LONG cy = static_cast<LONG>(std::lround(xScale * std::abs(state.windowExt.cy)));
    state.viewportExt.cy = state.viewportExt.cy < 0 ? -cy : cy;
  }
}

INT RegionKind(const RECT& r) { return IsEmptyRect(r) ? NULLREGION : SIMPLEREGION; }

std::shared_ptr<GdiDc> NewDc(GdiDcKind kind, std::shared_ptr<GdiBitmap> bitmap) {
  if (!bitmap) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::shared_ptr<GdiDc> dc(new (std::nothrow) GdiDc(kind, std::move(bitmap)));
  if (!dc) EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return dc;
}

// Callers pass null for a DC they may not remove, which turns a wrong kind or window into
// ERROR_INVALID_HANDLE. Only the handle goes here; the object lasts until its last shared_ptr is
// dropped.
BOOL RemoveDc(const std::shared_ptr<GdiDc>& dc) {
  if (!dc) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return RemoveHandle(dc->handle) ? TRUE : FALSE;
}

}  // namespace

GdiDc::GdiDc(GdiDcKind kind, std::shared_ptr<GdiBitmap> bitmap)
    : GdiObject(false), kind(kind), bitmap(std::move(bitmap)) {
  // In this body `bitmap` names the parameter, which has already been moved from; use this->bitmap
  // to reach the member.
  state.pen = FindGdiObject<GdiPen>(GetStockObject(BLACK_PEN));
  state.brush = FindGdiObject<GdiBrush>(GetStockObject(WHITE_BRUSH));
  // A new DC writes in the dialog font: the layer has no system font of its own.
  state.font = FindGdiObject<GdiFont>(GetStockObject(DEFAULT_GUI_FONT));
}

// A memory DC's bitmap goes back to being free for another DC.
GdiDc::~GdiDc() {
  // The stock bitmap is shared by all new memory DCs and so is left alone. Other kinds must not
  // clear the mark either: a window DC may draw on a bitmap that a memory DC still has selected.
  if (kind == GdiDcKind::Memory && !bitmap->stock) bitmap->selected = false;
}

// The result is in the bitmap's own pixels: FromCaller comes last, so the origins stay in the
// device units the caller sees. With window origin 10, window extent 100, viewport extent 50 and
// viewport origin 5, x = 30 gives 20 * 50 / 100 + 5 = 15 before FromCaller.
POINT GdiDc::ToDevice(POINT p) const {
  const GdiState& s = state;
  if (s.mapMode == MM_TEXT) {
    return FromCaller(POINT{p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y});
  }
  return FromCaller(POINT{Scale(p.x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
                          Scale(p.y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y});
}

// Undoes ToDevice in reverse order, so it expects bitmap pixels. Rounding makes the round trip
// inexact when several logical units fall on one pixel.
POINT GdiDc::ToLogical(POINT device) const {
  const GdiState& s = state;
  const POINT p = ToCaller(device);
  if (s.mapMode == MM_TEXT) return POINT{p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
  return POINT{Scale(p.x - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x,
               Scale(p.y - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y};
}

LONG GdiDc::WidthToDevice(LONG logical) const {
  if (state.mapMode == MM_TEXT) return logical;
  return std::abs(Scale(logical, state.viewportExt.cx, state.windowExt.cx));
}

// Keeps the sign of the logical value whatever the signs of the extents, because a font height
// below zero means the em height and one above zero the cell height. At a scale of -2, a height of
// -12 becomes -24.
LONG GdiDc::HeightToDevice(LONG logical) const {
  if (state.mapMode == MM_TEXT) return logical;
  const LONG size = std::abs(Scale(logical, state.viewportExt.cy, state.windowExt.cy));
  return logical < 0 ? -size : size;
}

// Extents of opposite sign mirror an axis, and callers may give corners in any order, so the
// corners are sorted after mapping.
RECT GdiDc::RectToDevice(INT left, INT top, INT right, INT bottom) const {
  POINT a = ToDevice(POINT{left, top});
  POINT b = ToDevice(POINT{right, bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// All the rectangles here are in bitmap pixels. The window's bounds are applied apart from the
// clip, so no clip setting or restored state can widen drawing beyond the client area.
RECT GdiDc::DrawableArea() const {
  RECT area{0, 0, bitmap->bits->sizlBitmap.cx, bitmap->bits->sizlBitmap.cy};
  if (kind == GdiDcKind::Window) area = IntersectRect(area, bounds);
  return state.clipped ? IntersectRect(area, state.clip) : area;
}

// A monochrome bitmap takes white for colours at least half as bright as white, else black.
ULONG GdiDc::DeviceColor(COLORREF color) const {
  const ULONG r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // The weights add up to 100, so the brightness stays within 0 to 255: pure green gives 150 and
  // becomes white, pure red gives 76 and becomes black.
  if (bitmap->bpp == 1) return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 1 : 0;
  // COLORREF has red in the low byte while the pixel has it in bits 16-23, so RGB(1, 2, 3),
  // 0x030201, becomes 0x010203. The flag byte of PALETTERGB drops out.
  return (r << 16) | (g << 8) | b;
}

COLORREF GdiDc::ColorOfPixel(ULONG pixel) const {
  if (bitmap->bpp == 1) return pixel ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
}

std::shared_ptr<GdiDc> FindDc(HDC hdc) { return FindGdiObject<GdiDc>(hdc); }

BOOL GdiHostSetScreen(LONG width, LONG height, INT bitsPerPixel) {
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF || (bitsPerPixel != 32 && bitsPerPixel != 8)) {
    return FALSE;
  }
  Screen& screen = TheScreen();
  std::lock_guard<std::mutex> hold(screen.lock);
  screen.width = width;
  screen.height = height;
  screen.bitsPerPixel = bitsPerPixel;
  return TRUE;
}

void GdiHostSetWindowSurfaceProc(GdiWindowSurfaceProc proc) { windowSurfaces.store(proc); }

HDC GdiHostCreateWindowDc(HWND hWnd, HBITMAP surface, const RECT* client) {
  auto bitmap = FindGdiObject<GdiBitmap>(surface);
  // A client rectangle of zero width or height is accepted; its DC simply has nowhere to draw.
  if (!hWnd || !bitmap || !client || client->right < client->left || client->bottom < client->top) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<GdiDc> dc = NewDc(GdiDcKind::Window, std::move(bitmap));
  if (!dc) return nullptr;
  // Window and bounds are set before AddGdiObject, so nobody can find the DC by its handle while
  // they are still unset.
  dc->window = hWnd;
  dc->bounds = *client;
  return static_cast<HDC>(AddGdiObject(dc));
}

HDC GetDC(HWND hWnd) {
  if (!hWnd) return static_cast<HDC>(AddGdiObject(NewDc(GdiDcKind::Screen, ScreenBitmap())));
  // Loaded once, so the null test and the call use the same procedure even if the host replaces it
  // meanwhile.
  const GdiWindowSurfaceProc proc = windowSurfaces.load();
  HBITMAP surface = nullptr;
  RECT client{0, 0, 0, 0};
  if (!proc || !proc(hWnd, &surface, &client)) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return GdiHostCreateWindowDc(hWnd, surface, &client);
}

INT ReleaseDC(HWND hWnd, HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  // Memory and printer DCs are refused here and belong to DeleteDC, which in turn refuses screen
  // and window DCs.
  const bool made = dc && (dc->kind == GdiDcKind::Screen || dc->kind == GdiDcKind::Window) && dc->window == hWnd;
  return RemoveDc(made ? dc : nullptr);
}

HDC CreateCompatibleDC(HDC hdc) {
  // The given DC is only checked for being valid; nothing is copied from it, and null is accepted.
  if (hdc && !FindDc(hdc)) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HDC>(AddGdiObject(NewDc(GdiDcKind::Memory, StockBitmap())));
}

BOOL DeleteDC(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  return RemoveDc(dc && (dc->kind == GdiDcKind::Memory || dc->kind == GdiDcKind::Printer) ? dc : nullptr);
}

INT SaveDC(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || (dc->printer && dc->printer->failSave)) return 0;
  // Only the state is saved; the selected bitmap belongs to the DC itself and is not brought back
  // by RestoreDC. The answer is the new depth, which serves as the level to restore, counted from
  // 1.
  dc->saved.push_back(dc->state);
  return static_cast<INT>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, INT nSavedDC) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  const INT depth = static_cast<INT>(dc->saved.size());
  // With three saved states, -1 means level 3 and -3 level 1, while -4 gives 0 and is refused.
  const INT level = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > depth) return FALSE;
  dc->state = dc->saved[level - 1];
  // Drops the restored level along with all newer ones: restoring level 2 of 3 leaves one saved
  // state.
  dc->saved.resize(level - 1);
  return TRUE;
}

INT SetGraphicsMode(HDC hdc, INT iMode) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)) return 0;
  INT old = dc->state.graphicsMode;
  dc->state.graphicsMode = iMode;
  return old;
}

INT SetMapMode(HDC hdc, INT iMode) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || (iMode != MM_TEXT && iMode != MM_ISOTROPIC)) return 0;
  INT old = dc->state.mapMode;
  dc->state.mapMode = iMode;
  // The reset to 1 x 1 means that a later switch to MM_ISOTROPIC starts at one unit per pixel, not
  // with old extents.
  if (iMode == MM_TEXT) {
    dc->state.windowExt = SIZE{1, 1};
    dc->state.viewportExt = SIZE{1, 1};
  }
  return old;
}

BOOL SetWindowOrgEx(HDC hdc, INT x, INT y, LPPOINT lppt) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->state.windowOrg;
  dc->state.windowOrg = POINT{x, y};
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, INT x, INT y, LPPOINT lppt) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->state.viewportOrg;
  dc->state.viewportOrg = POINT{x, y};
  return TRUE;
}

// Extents change only in MM_ISOTROPIC; zero extents are refused, as they would divide by zero.
BOOL SetWindowExtEx(HDC hdc, INT x, INT y, LPSIZE lpsz) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  // The old extent is handed out before the checks, so the caller gets it even when the change is
  // ignored or refused.
  if (lpsz) *lpsz = dc->state.windowExt;
  if (dc->state.mapMode != MM_ISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->state.windowExt = SIZE{x, y};
  FitIsotropic(dc->state);
  return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, INT x, INT y, LPSIZE lpsz) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  if (lpsz) *lpsz = dc->state.viewportExt;
  if (dc->state.mapMode != MM_ISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->state.viewportExt = SIZE{x, y};
  FitIsotropic(dc->state);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT lppt, INT c) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || (!lppt && c > 0)) return FALSE;
  // ToLogical takes bitmap pixels, so the caller's device point is first converted with
  // FromCaller. A count of zero or less succeeds and touches nothing.
  for (INT i = 0; i < c; ++i) lppt[i] = dc->ToLogical(dc->FromCaller(lppt[i]));
  return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, INT c) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || (!lppt && c > 0)) return FALSE;
  for (INT i = 0; i < c; ++i) lppt[i] = dc->ToCaller(dc->ToDevice(lppt[i]));
  return TRUE;
}

INT IntersectClipRect(HDC hdc, INT left, INT top, INT right, INT bottom) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return ERROR;
  RECT r = dc->RectToDevice(left, top, right, bottom);
  // The clip is kept in bitmap pixels, so later changes of origin or extent do not move it. The
  // first call takes the rectangle as it is, and later ones can only narrow it.
  dc->state.clip = dc->state.clipped ? IntersectRect(dc->state.clip, r) : r;
  dc->state.clipped = true;
  // Judged by the whole drawable area, so a clip lying wholly outside the bitmap or the client
  // area answers NULLREGION.
  return RegionKind(dc->DrawableArea());
}

INT GetDeviceCaps(HDC hdc, INT index) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return 0;
  // A window DC answers the screen's size and depth, not those of the bitmap behind it. Other
  // indexes fall through to the switch below.
  if (dc->kind == GdiDcKind::Screen || dc->kind == GdiDcKind::Window) {
    Screen& screen = TheScreen();
    std::lock_guard<std::mutex> hold(screen.lock);
    if (index == HORZRES) return screen.width;
    if (index == VERTRES) return screen.height;
    if (index == BITSPIXEL) return screen.bitsPerPixel;
  }
  switch (index) {
    case HORZRES:
      return dc->bitmap->bits->sizlBitmap.cx;
    case VERTRES:
      return dc->bitmap->bits->sizlBitmap.cy;
    case BITSPIXEL:
      return static_cast<INT>(dc->bitmap->bpp);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dc->printer ? dc->printer->dpi : 96;
    default:
      return 0;
  }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.textColor;
  // Dropping the high byte removes the PALETTERGB flag and keeps a stored colour from ever
  // equalling CLR_INVALID, the failure answer.
  dc->state.textColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetTextColor(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  return dc ? dc->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.backColor;
  dc->state.backColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetBkColor(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  return dc ? dc->state.backColor : CLR_INVALID;
}

INT SetBkMode(HDC hdc, INT mode) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  // Zero can stand for failure because the two accepted modes are 1 and 2.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  INT old = dc->state.backMode;
  dc->state.backMode = mode;
  return old;
}

INT GetBkMode(HDC hdc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  return dc ? dc->state.backMode : 0;
}
