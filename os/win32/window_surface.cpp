// Where windows' pixels are: every top-level window keeps a 32-bit bitmap of its size, made
// when something first draws on it and made anew when the window's size changed; a child's
// client area lies inside its top-level window's bitmap.  The GDI layer asks here for the
// bitmap and area of a window DC (GdiHostSetWindowSurfaceProc).
#include "os/win32/window_table.h"

namespace {

// The top-level window's bitmap, of the window's size; null without memory.
HBITMAP SurfaceOf(Window& top) {
  RECT client = top.ClientRect();
  LONG width = std::max<LONG>(client.right, 1), height = std::max<LONG>(client.bottom, 1);
  if (top.surface) {
    BITMAP info{};
    if (GetObjectW(top.surface, sizeof info, &info) && info.bmWidth == width && info.bmHeight == height) {
      return top.surface;
    }
    DeleteObject(top.surface);
    top.surface = nullptr;
  }
  HDC screen = GetDC(nullptr);
  top.surface = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  return top.surface;
}

BOOL SurfaceOfWindow(HWND hwnd, HBITMAP* surface, RECT* client) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || !surface || !client) return FALSE;
  RECT size = window->ClientRect();
  POINT offset{0, 0};
  std::shared_ptr<Window> top = window;
  while (top->parent) {
    offset.x += top->rect.left;
    offset.y += top->rect.top;
    std::shared_ptr<Window> parent = FindWindowObject(top->parent);
    if (!parent) return FALSE;
    top = parent;
  }
  *surface = SurfaceOf(*top);
  *client = RECT{offset.x, offset.y, offset.x + size.right, offset.y + size.bottom};
  return *surface ? TRUE : FALSE;
}

}  // namespace

void InstallWindowSurfaces() { GdiHostSetWindowSurfaceProc(SurfaceOfWindow); }

void FreeWindowSurface(Window& window) {
  if (!window.surface) return;
  DeleteObject(window.surface);
  window.surface = nullptr;
}

HBITMAP UserHostWindowBitmap(HWND hWnd) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || window->parent) return nullptr;
  InstallWindowSurfaces();
  return SurfaceOf(*window);
}
