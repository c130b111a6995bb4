// Bitmaps saved as PNG files a person can look at, and PNG files read as bitmaps, through
// libpng's simplified interface.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/host_png.h"

#include <png.h>

BOOL SaveBitmapPng(HBITMAP hbm, const char* path) {
  auto bitmap = FindGdiObject<GdiBitmap>(hbm);
  if (!bitmap) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return SaveSurfacePng(*bitmap, path);
}

BOOL SaveSurfacePng(const GdiBitmap& bitmap, const char* path) {
  if (!path) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SURFOBJ& bits = *bitmap.bits;
  const LONG cx = bits.sizlBitmap.cx, cy = bits.sizlBitmap.cy;
  // Monochrome rows are widened to bytes so that every picture is written one way.
  std::vector<BYTE> pixels(static_cast<size_t>(cx) * cy * 3);
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(bits.pvScan0) + y * bits.lDelta;
    for (LONG x = 0; x < cx; ++x) {
      BYTE* out = &pixels[(static_cast<size_t>(y) * cx + x) * 3];
      if (bitmap.bpp == 1) {
        const BYTE v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFF : 0x00;
        out[0] = out[1] = out[2] = v;
        continue;
      }
      out[0] = row[4 * x];
      out[1] = row[4 * x + 1];
      out[2] = row[4 * x + 2];
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(cx);
  image.height = static_cast<png_uint_32>(cy);
  image.format = PNG_FORMAT_BGR;
  if (!png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr)) {
    EngSetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  return TRUE;
}

HBITMAP LoadBitmapPng(const char* path) {
  HostPngReader png;
  if (!png.OpenFile(path)) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Larger pictures than the screen can hold are refused before any memory is taken for them.
  if (png.Width() <= 0 || png.Height() <= 0 || png.Width() > 0x7FFF || png.Height() > 0x7FFF) {
    EngSetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto bitmap = GdiBitmap::Create(png.Width(), png.Height(), 32);
  if (!bitmap) {
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!png.Read(4, bitmap->bits->pvScan0, bitmap->bits->lDelta)) {
    EngSetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // GDI bitmaps carry no alpha: the fourth byte is kept zero as in every other bitmap.
  for (LONG y = 0; y < bitmap->bits->sizlBitmap.cy; ++y) {
    BYTE* row = static_cast<BYTE*>(bitmap->bits->pvScan0) + y * bitmap->bits->lDelta;
    for (LONG x = 0; x < bitmap->bits->sizlBitmap.cx; ++x) row[4 * x + 3] = 0;
  }
  return static_cast<HBITMAP>(AddGdiObject(bitmap));
}
