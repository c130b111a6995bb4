// Pens, brushes, bitmaps and stock objects; selecting and deleting them; the live count.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_debug.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<size_t> liveObjects{0};

// The classic Windows scheme, so that pictures drawn with system colours do not depend on the host.
constexpr COLORREF kSystemColors[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

template <class T, class... Args>
std::shared_ptr<T> MakeStock(Args&&... args) {
  auto object = std::make_shared<T>(std::forward<Args>(args)..., true);
  object->handle = AddHandle(object);
  return object;
}

std::shared_ptr<GdiObject> StockObject(INT i) {
  // Made once and never deleted; DeleteObject leaves them.
  static const std::shared_ptr<GdiObject> whiteBrush = MakeStock<GdiBrush>(RGB(255, 255, 255), false);
  static const std::shared_ptr<GdiObject> blackBrush = MakeStock<GdiBrush>(RGB(0, 0, 0), false);
  static const std::shared_ptr<GdiObject> nullBrush = MakeStock<GdiBrush>(RGB(0, 0, 0), true);
  static const std::shared_ptr<GdiObject> whitePen = MakeStock<GdiPen>(PS_SOLID, 0, RGB(255, 255, 255));
  static const std::shared_ptr<GdiObject> blackPen = MakeStock<GdiPen>(PS_SOLID, 0, RGB(0, 0, 0));
  static const std::shared_ptr<GdiObject> nullPen = MakeStock<GdiPen>(PS_NULL, 0, RGB(0, 0, 0));
  switch (i) {
    case WHITE_BRUSH:
      return whiteBrush;
    case BLACK_BRUSH:
      return blackBrush;
    case NULL_BRUSH:
      return nullBrush;
    case WHITE_PEN:
      return whitePen;
    case BLACK_PEN:
      return blackPen;
    case NULL_PEN:
      return nullPen;
    case DEFAULT_GUI_FONT:
      return DefaultGuiFont();
    default:
      return nullptr;
  }
}

// Copies rows padded to 16 bits into the bitmap's rows.
void CopyMonochromeBits(const GdiBitmap& bitmap, const BYTE* bits) {
  const LONG cx = bitmap.bits->sizlBitmap.cx;
  const size_t source = ((static_cast<size_t>(cx) + 15) / 16) * 2;
  const size_t used = (static_cast<size_t>(cx) + 7) / 8;
  auto* scan0 = static_cast<BYTE*>(bitmap.bits->pvScan0);
  for (LONG y = 0; y < bitmap.bits->sizlBitmap.cy; ++y) {
    std::memcpy(scan0 + y * bitmap.bits->lDelta, bits + y * source, used);
  }
}

}  // namespace

GdiObject::GdiObject(bool stock) : stock(stock) {
  if (!stock) ++liveObjects;
}

GdiObject::~GdiObject() {
  if (!stock) --liveObjects;
}

GdiBitmap::GdiBitmap(HSURF surface, SURFOBJ* bits, ULONG bpp, bool stock)
    : GdiObject(stock), surface(surface), bits(bits), bpp(bpp) {}

GdiBitmap::~GdiBitmap() {
  EngUnlockSurface(bits);
  EngDeleteSurface(surface);
  if (mapped) munmap(mapped, mappedSize);
}

std::shared_ptr<GdiBitmap> GdiBitmap::Create(LONG width, LONG height, ULONG bpp, bool stock) {
  if (width <= 0 || height <= 0 || (bpp != 1 && bpp != 32)) return nullptr;
  HSURF surface = EngCreateBitmap(SIZEL{width, height}, 0, bpp == 1 ? BMF_1BPP : BMF_32BPP, BMF_TOPDOWN, nullptr);
  if (!surface) return nullptr;
  SURFOBJ* bits = EngLockSurface(surface);
  if (!bits) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  std::shared_ptr<GdiBitmap> bitmap(new (std::nothrow) GdiBitmap(surface, bits, bpp, stock));
  if (!bitmap) {
    EngUnlockSurface(bits);
    EngDeleteSurface(surface);
    return nullptr;
  }
  // A new bitmap is white in a monochrome bitmap and black in a colour one, as GDI leaves them.
  if (bpp == 1) std::memset(bits->pvBits, 0xFF, bits->cjBits);
  return bitmap;
}

std::shared_ptr<GdiBitmap> GdiBitmap::CreateUntouched(LONG width, LONG height, bool stock) {
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  // Pages of an anonymous mapping read as zero (black) and are given memory on first write: a
  // heap block of the screen's size would be zeroed whole at each GetDC(NULL), only to be
  // measured with and freed.
  const size_t rowBytes = size_t(width) * 4;
  const size_t size = rowBytes * size_t(height);
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pixels == MAP_FAILED) return nullptr;
  HSURF surface = EngCreateBitmap(SIZEL{width, height}, LONG(rowBytes), BMF_32BPP, BMF_TOPDOWN, pixels);
  SURFOBJ* bits = surface ? EngLockSurface(surface) : nullptr;
  std::shared_ptr<GdiBitmap> bitmap(bits ? new (std::nothrow) GdiBitmap(surface, bits, 32, stock) : nullptr);
  if (!bitmap) {
    if (bits) EngUnlockSurface(bits);
    if (surface) EngDeleteSurface(surface);
    munmap(pixels, size);
    return nullptr;
  }
  bitmap->mapped = pixels;
  bitmap->mappedSize = size;
  return bitmap;
}

HANDLE AddGdiObject(const std::shared_ptr<GdiObject>& object) {
  if (!object) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  object->handle = AddHandle(object);
  return object->handle;
}

std::shared_ptr<GdiBitmap> StockBitmap() {
  static const std::shared_ptr<GdiBitmap> bitmap = [] {
    auto made = GdiBitmap::Create(1, 1, 1, true);
    if (made) made->handle = AddHandle(made);
    return made;
  }();
  return bitmap;
}

HBITMAP BitmapOfImage(std::shared_ptr<const Win32Image> image) {
  auto bitmap = GdiBitmap::Create(image->width, image->height, 32);
  if (!bitmap) return nullptr;
  auto* scan0 = static_cast<BYTE*>(bitmap->bits->pvScan0);
  for (LONG y = 0; y < image->height; ++y) {
    // 0xAARRGGBB pixels become the bitmap's 0x00RRGGBB: GDI bitmaps carry no alpha.
    auto* row = reinterpret_cast<uint32_t*>(scan0 + y * bitmap->bits->lDelta);
    for (LONG x = 0; x < image->width; ++x)
      row[x] = image->pixels[static_cast<size_t>(y) * image->width + x] & 0xFFFFFF;
  }
  bitmap->image = std::move(image);
  return static_cast<HBITMAP>(AddGdiObject(bitmap));
}

RECT IntersectRect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

size_t GdiHostLiveObjects() { return liveObjects.load(); }

HPEN CreatePen(INT iStyle, INT cWidth, COLORREF color) {
  if (iStyle != PS_SOLID && iStyle != PS_DASH && iStyle != PS_DOT && iStyle != PS_NULL) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<GdiPen> pen(new (std::nothrow) GdiPen(iStyle, cWidth < 0 ? 0 : cWidth, color, false));
  return static_cast<HPEN>(AddGdiObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::shared_ptr<GdiBrush> brush(new (std::nothrow) GdiBrush(color, false, false));
  return static_cast<HBRUSH>(AddGdiObject(brush));
}

HGDIOBJ GetStockObject(INT i) {
  std::shared_ptr<GdiObject> object = StockObject(i);
  return object ? object->handle : nullptr;
}

HBITMAP CreateBitmap(INT nWidth, INT nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nPlanes != 1 || nBitCount != 1) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = GdiBitmap::Create(nWidth, nHeight, 1);
  if (!bitmap) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpBits) CopyMonochromeBits(*bitmap, static_cast<const BYTE*>(lpBits));
  return static_cast<HBITMAP>(AddGdiObject(bitmap));
}

// Of the format of the bitmap selected in the DC: a new memory DC's bitmap is monochrome, so
// its compatible bitmaps are too.
HBITMAP CreateCompatibleBitmap(HDC hdc, INT cx, INT cy) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || cx < 0 || cy < 0) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (cx == 0 || cy == 0) return static_cast<HBITMAP>(AddGdiObject(GdiBitmap::Create(1, 1, 1)));
  return static_cast<HBITMAP>(AddGdiObject(GdiBitmap::Create(cx, cy, dc->bitmap->bpp)));
}

INT GetObjectW(HANDLE h, INT c, PVOID pv) {
  auto bitmap = FindGdiObject<GdiBitmap>(h);
  if (!bitmap) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!pv) return sizeof(BITMAP);
  if (c < static_cast<INT>(sizeof(BITMAP))) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const LONG width = bitmap->bits->sizlBitmap.cx;
  BITMAP info{};
  info.bmWidth = width;
  info.bmHeight = bitmap->bits->sizlBitmap.cy;
  info.bmWidthBytes = bitmap->bpp == 1 ? ((width + 15) / 16) * 2 : width * 4;
  info.bmPlanes = 1;
  info.bmBitsPixel = static_cast<WORD>(bitmap->bpp);
  std::memcpy(pv, &info, sizeof info);
  return sizeof(BITMAP);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  std::shared_ptr<KernelObject> object = FindHandle(h);
  if (!dc || !object) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (auto pen = std::dynamic_pointer_cast<GdiPen>(object)) {
    HGDIOBJ old = dc->state.pen->handle;
    dc->state.pen = pen;
    return old;
  }
  if (auto brush = std::dynamic_pointer_cast<GdiBrush>(object)) {
    HGDIOBJ old = dc->state.brush->handle;
    dc->state.brush = brush;
    return old;
  }
  if (auto font = std::dynamic_pointer_cast<GdiFont>(object)) {
    HGDIOBJ old = dc->state.font->handle;
    dc->state.font = font;
    return old;
  }
  auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(object);
  // Only memory DCs take bitmaps, one DC a bitmap; the stock one may be in any number.
  if (!bitmap || dc->kind != GdiDcKind::Memory || (bitmap->selected && bitmap != dc->bitmap)) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGDIOBJ old = dc->bitmap->handle;
  // The stock bitmap is in the memory DCs of every thread at once and is never marked.
  if (!dc->bitmap->stock) dc->bitmap->selected = false;
  dc->bitmap = bitmap;
  if (!bitmap->stock) bitmap->selected = true;
  return old;
}

BOOL DeleteObject(HGDIOBJ hObject) {
  auto object = FindGdiObject<GdiObject>(hObject);
  if (!object || std::dynamic_pointer_cast<GdiDc>(object)) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->stock) return TRUE;
  auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(object);
  if (bitmap && bitmap->selected) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A pen, brush or font still selected lives on with its DC until it is replaced there.
  return RemoveHandle(hObject) ? TRUE : FALSE;
}

DWORD GetSysColor(INT nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<INT>(sizeof kSystemColors / sizeof kSystemColors[0])) return 0;
  return kSystemColors[nIndex];
}
