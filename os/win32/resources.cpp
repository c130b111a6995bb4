/*
 * Serves strings, dialog templates and pictures out of a module's resource bundle by numeric id.
 * Strings are copied into the caller's buffer and dialog templates are shared in place, while
 * pictures are decoded from PNG on each load. Decoded cursors and icons go into the handle table
 * as objects that remember their kind, and bitmaps become GDI objects instead. ImageOfHandle leads
 * from either sort of handle back to the pixels.
 */
#include "os/win32/resources.h"

#include "os/win32/gdi_objects.h"
#include "os/win32/handles.h"
#include "os/win32/modules.h"
#include "os/win32/user.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/host_png.h"

#include <algorithm>
#include <cstring>

namespace {

enum class ImageKind { kBitmap, kCursor, kIcon };

// Keeps its kind beside the image so that Destroy can refuse an icon passed to DestroyCursor, and
// the reverse.
class ImageObject : public KernelObject {
 public:
  ImageObject(ImageKind kind, std::shared_ptr<const Win32Image> image) : kind(kind), image(std::move(image)) {}
  ImageKind kind;
  std::shared_ptr<const Win32Image> image;
};

// An id passed as a name: the value lies below 0x10000.
bool IdOf(LPCWSTR name, UINT& id) {
  uintptr_t value = reinterpret_cast<uintptr_t>(name);
  if (value >= 0x10000) return false;
  id = static_cast<UINT>(value);
  return true;
}

HANDLE LoadImage(HINSTANCE module, LPCWSTR name, ImageKind kind) {
  UINT id = 0;
  std::shared_ptr<const ResourceBundle> bundle = ModuleResources(module);
  // Resources are stored by number only, so a name that is a real string pointer is reported as
  // not found.
  if (!bundle || !IdOf(name, id)) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Points into the bundle's own maps; the local shared_ptr to the bundle keeps it valid until
  // decoding is done.
  const std::vector<uint8_t>* png = nullptr;
  POINTL hotspot{0, 0};
  if (kind == ImageKind::kBitmap) {
    auto found = bundle->bitmaps.find(id);
    if (found != bundle->bitmaps.end()) png = &found->second;
  } else if (kind == ImageKind::kIcon) {
    auto found = bundle->icons.find(id);
    if (found != bundle->icons.end()) png = &found->second;
  } else {
    auto found = bundle->cursors.find(id);
    if (found != bundle->cursors.end()) {
      png = &found->second.png;
      hotspot = POINTL{found->second.hotspotX, found->second.hotspotY};
    }
  }
  auto image = std::make_shared<Win32Image>();
  // A picture that does not decode gives the same error as a missing one.
  if (!png || !DecodePng(*png, *image)) {
    EngSetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  image->hotspot = hotspot;
  if (kind == ImageKind::kBitmap) return BitmapOfImage(std::move(image));
  return AddHandle(std::make_shared<ImageObject>(kind, image));
}

BOOL Destroy(HANDLE handle, ImageKind kind) {
  auto object = std::dynamic_pointer_cast<ImageObject>(FindHandle(handle));
  // RemoveHandle comes last, so a handle of the wrong kind stays in the table. Whoever still holds
  // the image from ImageOfHandle keeps it after the handle is gone.
  if (!object || object->kind != kind || !RemoveHandle(handle)) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

INT LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, INT cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return 0;
  // Terminated first, so a missing bundle or string leaves an empty text in the buffer.
  lpBuffer[0] = 0;
  std::shared_ptr<const ResourceBundle> bundle = ModuleResources(hInstance);
  if (!bundle) return 0;
  auto found = bundle->strings.find(uID);
  if (found == bundle->strings.end()) return 0;
  // One unit is kept for the terminator: a 10-unit string in a 6-unit buffer gives 5 units and
  // returns 5.
  size_t count = std::min<size_t>(found->second.size(), static_cast<size_t>(cchBufferMax - 1));
  std::memcpy(lpBuffer, found->second.data(), count * sizeof(char16_t));
  lpBuffer[count] = 0;
  return static_cast<INT>(count);
}

std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE hInstance, UINT id) {
  std::shared_ptr<const ResourceBundle> bundle = ModuleResources(hInstance);
  if (!bundle) return nullptr;
  auto found = bundle->dialogs.find(id);
  if (found == bundle->dialogs.end()) return nullptr;
  // The result points at the template but shares ownership of the whole bundle, so the template
  // stays valid as long as the caller holds it.
  return std::shared_ptr<const DialogTemplate>(bundle, &found->second);
}

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return static_cast<HBITMAP>(LoadImage(hInstance, lpBitmapName, ImageKind::kBitmap));
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (!hInstance) {
    // With no module a system cursor wins; a name that is not one falls through to the ordinary
    // lookup.
    if (HCURSOR system = SystemCursor(lpCursorName)) return system;
  }
  return LoadImage(hInstance, lpCursorName, ImageKind::kCursor);
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) { return LoadImage(hInstance, lpIconName, ImageKind::kIcon); }

BOOL DestroyCursor(HCURSOR hCursor) { return Destroy(hCursor, ImageKind::kCursor); }

BOOL DestroyIcon(HICON hIcon) { return Destroy(hIcon, ImageKind::kIcon); }

std::shared_ptr<const Win32Image> ImageOfHandle(HANDLE handle) {
  if (auto bitmap = FindGdiObject<GdiBitmap>(handle)) return bitmap->image;
  auto object = std::dynamic_pointer_cast<ImageObject>(FindHandle(handle));
  return object ? object->image : nullptr;
}

bool DecodePng(const std::vector<uint8_t>& png, Win32Image& image) {
  HostPngReader reader;
  if (!reader.OpenMemory(png.data(), png.size())) return false;
  // Resources are small pictures; a header claiming more is damaged or hostile.
  if (reader.Width() <= 0 || reader.Height() <= 0 || reader.Width() > 4096 || reader.Height() > 4096) return false;
  // The 4096 limit above caps this buffer at 16,777,216 pixels, or 64 MiB.
  std::vector<uint32_t> pixels(static_cast<size_t>(reader.Width()) * reader.Height());
  if (!reader.Read(4, pixels.data(), reader.Width() * 4)) return false;
  // The image is changed only after the whole read succeeds, so a failed decode leaves it as it
  // was.
  image.width = reader.Width();
  image.height = reader.Height();
  image.pixels = std::move(pixels);
  return true;
}
