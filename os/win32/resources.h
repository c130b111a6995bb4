// Resource lookups of the user-mode layer in a module's bundle (os/win32/resource_bundle.h): string
// loading, dialog templates and the images of bitmaps, cursors and icons by id.  A missing
// resource gives 0 or null.
#pragma once

#include "os/win32/resource_bundle.h"
#include "os/win32k/eng_surface.h"

#include <memory>

typedef HANDLE HCURSOR;
typedef HANDLE HICON;

// An id in place of a resource name, as the system passes them.
inline LPCWSTR MAKEINTRESOURCEW(UINT id) { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id & 0xFFFF)); }

// Copies at most cchBufferMax - 1 characters and a NUL; answers the characters copied, 0 for
// a missing string (the buffer then holds an empty string).
INT LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, INT cchBufferMax);
// The template stays valid while the caller holds it, even after the module is freed.
std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE hInstance, UINT id);

// Images decoded from their PNG, 32-bit 0xAARRGGBB pixels in rows from the top.  The name
// must be an id (MAKEINTRESOURCEW); named resources do not exist here.  A bitmap is a GDI
// bitmap (os/win32/gdi.h) that also keeps its decoded image; DeleteObject frees it.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
// Frees a bitmap, as any GDI object (os/win32/gdi.h).
BOOL DeleteObject(HANDLE hObject);
BOOL DestroyCursor(HCURSOR hCursor);
BOOL DestroyIcon(HICON hIcon);

struct Win32Image {
  LONG width = 0;
  LONG height = 0;
  POINTL hotspot{0, 0};  // cursors only
  std::vector<uint32_t> pixels;
};
// The image behind a bitmap, cursor or icon handle, for the layer's drawing; null otherwise.
std::shared_ptr<const Win32Image> ImageOfHandle(HANDLE handle);
// Decodes a PNG; false for anything that is not a whole PNG image.
bool DecodePng(const std::vector<uint8_t>& png, Win32Image& image);
