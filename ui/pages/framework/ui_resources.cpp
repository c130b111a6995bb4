// The built-in UI module's shared helpers: resource module, messages, strings, control texts,
// control bitmaps and the standard names of saved custom sizes.
#include "ui/pages/framework/ui_resources.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/custom_size.h"
#include "engine/core/form_tray.h"
#include "engine/devices/device_help.h"
#include "engine/services/string_convert.h"
#include "os/win32/code_page.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/framework/ui_context.h"

#include <climits>
#include <string>

namespace {

// "That text can't be used because this computer's code page cannot hold some of its
// characters." and "Warning".
constexpr UINT kBeyondCodePageMessage = 13603;
constexpr UINT kBeyondCodePageCaption = 13601;

struct SizeName {
  const char16_t* name;
  int16_t code;
};

// Searched in both directions. Each name and each code must occur once, or the two lookups would
// no longer undo each other.
constexpr SizeName kSizeNames[] = {
    {u"A6", 57}, {u"B5 (ISO)", 56}, {u"Double Post Card", 41}, {u"16K", 43}, {u"8K", 44}, {u"Executive (JIS)", 42},
};

// A memory DC over the window DC's mapping with a bitmap selected, released in reverse.
class SelectedBitmap {
 public:
  // The object owns the bitmap from here on, even when no DC can be made. A null bitmap, as a
  // failed load gives, is accepted and leaves ok() false.
  SelectedBitmap(HDC windowDc, HBITMAP bitmap, INT mapMode) : bitmap_(bitmap) {
    if (bitmap_ == nullptr) return;
    dc_ = CreateCompatibleDC(windowDc);
    if (dc_ == nullptr) return;
    SetMapMode(dc_, mapMode);
    previous_ = SelectObject(dc_, bitmap_);
  }
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  // GDI does not delete a bitmap that is still selected into a DC, so the previous object goes
  // back first.
  ~SelectedBitmap() {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    if (dc_ != nullptr) DeleteDC(dc_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  bool ok() const { return dc_ != nullptr && previous_ != nullptr; }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bitmap_;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

class SolidBrush {
 public:
  explicit SolidBrush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
  SolidBrush(const SolidBrush&) = delete;
  SolidBrush& operator=(const SolidBrush&) = delete;
  ~SolidBrush() {
    if (brush_ != nullptr) DeleteObject(brush_);
  }
  HBRUSH get() const { return brush_; }

 private:
  HBRUSH brush_;
};

HBITMAP LoadModuleBitmap(UINT id) { return LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(id)); }

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) == 0) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// The DC has no call that only reads its mapping mode; setting one answers the old.
INT MapModeOf(HDC dc) {
  INT mode = SetMapMode(dc, MM_TEXT);
  SetMapMode(dc, mode);
  return mode;
}

// BitBlt takes logical units while a bitmap's size is in pixels. In MM_TEXT the size comes out
// unchanged; in a metric mode it is scaled and the height turns negative, because y runs upwards
// there.
SIZE ToLogical(HDC dc, SIZE size) {
  POINT extent{size.cx, size.cy};
  DPtoLP(dc, &extent, 1);
  return SIZE{extent.x, extent.y};
}

// Floods the region of the top-left pixel's colour with the brush's colour.
bool FloodTopLeft(HDC dc, COLORREF colour) {
  SolidBrush brush(colour);
  if (brush.get() == nullptr) return false;
  HGDIOBJ previous = SelectObject(dc, brush.get());
  // Only the area connected to the corner is filled; pixels of the same colour enclosed elsewhere
  // in the picture keep theirs.
  BOOL filled = ExtFloodFill(dc, 0, 0, GetPixel(dc, 0, 0), FLOODFILLSURFACE);
  SelectObject(dc, previous);
  return filled != FALSE;
}

void DrawPlain(HDC windowDc, HBITMAP bitmap, SIZE size, POINT at) {
  SelectedBitmap image(windowDc, bitmap, MapModeOf(windowDc));
  if (!image.ok()) return;
  SIZE logical = ToLogical(image.dc(), size);
  BitBlt(windowDc, at.x, at.y, logical.cx, logical.cy, image.dc(), 0, 0, SRCCOPY);
}

// The picture is composed off screen and reaches the window in one copy, so the cleared background
// does not flash up first. The flood's result is not checked: if it fails, the bitmap is drawn
// with its own background.
void DrawOnButtonFace(HDC windowDc, HBITMAP bitmap, SIZE size, POINT at, SIZE client) {
  INT mapMode = MapModeOf(windowDc);
  SelectedBitmap image(windowDc, bitmap, mapMode);
  SelectedBitmap canvas(windowDc, CreateCompatibleBitmap(windowDc, client.cx, client.cy), mapMode);
  if (!image.ok() || !canvas.ok()) return;
  RECT whole{0, 0, client.cx, client.cy};
  FillButtonFace(canvas.dc(), whole);
  FloodTopLeft(image.dc(), GetSysColor(COLOR_BTNFACE));
  BitBlt(canvas.dc(), at.x, at.y, size.cx, size.cy, image.dc(), 0, 0, SRCCOPY);
  BitBlt(windowDc, 0, 0, client.cx, client.cy, canvas.dc(), 0, 0, SRCCOPY);
}

// The mask is white where the window shows through and black where the bitmap does. It is loaded
// when maskId is given, else made from the bitmap's top-left region. The mixing happens in a third
// bitmap, and the window receives only the finished picture.
void DrawTransparent(HDC windowDc, HBITMAP bitmap, UINT maskId, SIZE size, POINT at) {
  INT mapMode = MapModeOf(windowDc);
  SelectedBitmap image(windowDc, bitmap, mapMode);
  HBITMAP maskBitmap = maskId != 0 ? LoadModuleBitmap(maskId) : CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  SelectedBitmap mask(windowDc, maskBitmap, mapMode);
  SelectedBitmap work(windowDc, CreateCompatibleBitmap(windowDc, size.cx, size.cy), mapMode);
  if (!image.ok() || !mask.ok() || !work.ok()) return;
  if (maskId == 0) {
    // The key colour marks the top-left region; copied into one bit a pixel, the source's
    // background colour becomes white and everything else black.
    if (!FloodTopLeft(image.dc(), kMaskKeyColour)) return;
    COLORREF background = SetBkColor(image.dc(), kMaskKeyColour);
    BitBlt(mask.dc(), 0, 0, size.cx, size.cy, image.dc(), 0, 0, SRCCOPY);
    SetBkColor(image.dc(), background);
  }
  // A monochrome mask blitted into colour takes white from the background, black from the text.
  SetBkColor(work.dc(), RGB(255, 255, 255));
  SetTextColor(work.dc(), RGB(0, 0, 0));
  BitBlt(work.dc(), 0, 0, size.cx, size.cy, windowDc, at.x, at.y, SRCCOPY);
  // With a window byte 0x0F and an image byte 0x35 the first XOR gives 0x3A. Under white mask bits
  // it stays so, and the last XOR gives back 0x0F, the window; under black ones it becomes 0, and
  // the last XOR gives 0x35, the image.
  BitBlt(work.dc(), 0, 0, size.cx, size.cy, image.dc(), 0, 0, SRCINVERT);
  BitBlt(work.dc(), 0, 0, size.cx, size.cy, mask.dc(), 0, 0, SRCAND);
  BitBlt(work.dc(), 0, 0, size.cx, size.cy, image.dc(), 0, 0, SRCINVERT);
  BitBlt(windowDc, at.x, at.y, size.cx, size.cy, work.dc(), 0, 0, SRCCOPY);
}

}  // namespace

int ShowMessageBox(HWND owner, const RWWString& text, const RWWString& caption, UINT type) {
  return MessageBoxW(owner, text.data(), caption.data(), type);
}

// The conversion runs without an output buffer, just for the flag it sets when a character has no
// place in the code page. Empty text fits; a conversion that fails counts as not fitting.
bool FitsCodePage(const RWWString& text) {
  const std::u16string& wide = text.std();
  if (wide.empty() || wide.size() > INT_MAX) return true;
  BOOL usedDefault = FALSE;
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
  return bytes > 0 && !usedDefault;
}

void RefuseBeyondCodePage(HWND owner) {
  ShowMessageBox(owner, ResourceString(kBeyondCodePageMessage), ResourceString(kBeyondCodePageCaption),
                 MB_OK | MB_ICONEXCLAMATION);
}

// The code is cut to 16 bits before the test. For example, 8, 16, 50 and 52 answer 1, while 7, 17
// and 51 answer 0.
int IsSimplexOnlySize(int32_t code) {
  uint16_t size = uint16_t(code);
  return (size >= 8 && size <= 16) || size == 50 || size == 52 ? 1 : 0;
}

// Equal text is not written again, because an edit control answers a write with a change
// notification and loses its caret position.
void SetControlText(HWND dialog, int control, const RWWString& text) {
  HWND item = GetDlgItem(dialog, control);
  if (item == nullptr) return;
  // The whole text is read, so that a long text is not taken for a shorter one it starts with.
  INT length = GetWindowTextLengthW(item);
  // The extra unit is for the terminator. GetWindowTextW answers a count without it, so after the
  // second resize the comparison sees the text alone.
  std::u16string shown(size_t(length > 0 ? length : 0) + 1, u'\0');
  shown.resize(size_t(GetWindowTextW(item, &shown[0], INT(shown.size()))));
  if (shown == text.std()) return;
  SetWindowTextW(item, text.data());
}

// The rectangle is given in device pixels whereas FillRect takes logical units, so both corners go
// through the DC's mapping first.
void FillButtonFace(HDC dc, const RECT& rect) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  DPtoLP(dc, corners, 2);
  RECT logical{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  SolidBrush brush(GetSysColor(COLOR_BTNFACE));
  if (brush.get() == nullptr) return;
  FillRect(dc, &logical, brush.get());
}

void GetBitmapRect(UINT bitmapId, RECT& rect) {
  rect = RECT{0, 0, 0, 0};
  HBITMAP bitmap = LoadModuleBitmap(bitmapId);
  if (bitmap == nullptr) return;
  SIZE size = BitmapSize(bitmap);
  DeleteObject(bitmap);
  rect = RECT{0, 0, size.cx, size.cy};
}

// In a client area of 100 by 40 a bitmap of 32 by 32 goes to (34, 4) when centred both ways, to
// (0, 4) with vertical centring alone and to (34, 0) with horizontal centring alone. A bitmap
// larger than the area gets a negative offset and is cut on both sides.
void DrawControlBitmap(HWND window, UINT bitmapId, UINT maskId, int alignment, int mode) {
  RECT client{0, 0, 0, 0};
  if (!GetClientRect(window, &client)) return;
  HBITMAP bitmap = LoadModuleBitmap(bitmapId);
  if (bitmap == nullptr) return;
  SIZE size = BitmapSize(bitmap);
  SIZE clientSize{client.right - client.left, client.bottom - client.top};
  POINT at{(clientSize.cx - size.cx) / 2, (clientSize.cy - size.cy) / 2};
  if (alignment == kAlignVerticalCentre) at.x = 0;
  if (alignment == kAlignHorizontalCentre) at.y = 0;
  WindowDc windowDc(window);
  if (windowDc.dc() == nullptr) {
    DeleteObject(bitmap);
    return;
  }
  // The helpers below own the bitmap from here on.
  if (mode == kDrawOnButtonFace) return DrawOnButtonFace(windowDc.dc(), bitmap, size, at, clientSize);
  if (mode == kDrawTransparent) return DrawTransparent(windowDc.dc(), bitmap, maskId, size, at);
  DrawPlain(windowDc.dc(), bitmap, size, at);
}

int16_t SizeCodeOfName(const RWWString& name) {
  for (const SizeName& entry : kSizeNames) {
    if (name.std() == entry.name) return entry.code;
  }
  return 0;
}

const char16_t* SizeNameOfCode(int32_t code) {
  for (const SizeName& entry : kSizeNames) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

namespace {

// Saved custom sizes carry the ids from 16384 on.
constexpr int16_t kFirstCustomSizeId = 16384;

RWWString WideName(const GCustomMediaSize& size) { return RWWString::fromAscii(size.GetName().data()); }

}  // namespace

// A saved size that bears a table name is answered as that code: id 16385 named A6 gives 57, while
// a name outside the table leaves 16385. Codes below 16384 and ids without a saved size pass
// through unchanged.
int16_t MapCustomSizeToCode(GUIContext* context, int16_t code) {
  if (code < kFirstCustomSizeId || context == nullptr) return code;
  GCustomPaperSizeFeature customSizes(context);
  GCustomMediaSize* size = customSizes.FindById(code);
  if (size == nullptr) return code;
  int16_t standard = SizeCodeOfName(WideName(*size));
  return standard != 0 ? standard : code;
}

// The first saved size with the name wins: with two called A6, code 57 gives the first one's id,
// so mapping the second to its code and back does not return to it. The answer is 0 when the code
// or a matching size is missing.
int16_t MapCodeToCustomSize(GUIContext* context, int16_t code) {
  const char16_t* name = SizeNameOfCode(code);
  if (name == nullptr || context == nullptr || context->GetSettings() == nullptr) return 0;
  int16_t id = 0;
  deviceutil::ForEachChild(context->GetSettings()->FindByKey(keys::settings::kCustomSizes),
                           [&](MPersistentObject* child) {
                             const GCustomMediaSize* size = DynCast<GCustomMediaSize>(child);
                             if (size != nullptr && WideName(*size).std() == name) id = size->GetId();
                             return id == 0;
                           });
  return id;
}

// A missing context or table counts as empty. The cast relies on FindTyped, which is given the
// type id, to answer only an object of that type.
int IsFormToTrayTableEmpty(GUIContext* context) {
  if (context == nullptr) return 1;
  auto* table = static_cast<GFormToTrayDatabase*>(
      context->GetSettingsCursor().FindTyped(keys::settings::kFormToTrayDatabase, GFormToTrayDatabaseId));
  return table == nullptr || !table->HasAssignments() ? 1 : 0;
}
