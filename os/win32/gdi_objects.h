// Inside the user-mode layer: the GDI objects behind the handles of os/win32/gdi.h (pens,
// brushes, bitmaps over engine surfaces, device contexts with their saved states) and the
// colour rules shared by the drawing calls.
#pragma once

#include "os/win32/gdi.h"
#include "os/win32/handles.h"
#include "os/win32k/eng_font_objects.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GdiObject : public KernelObject {
 public:
  explicit GdiObject(bool stock);
  ~GdiObject() override;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HANDLE handle = nullptr;
  const bool stock;
};

class GdiPen : public GdiObject {
 public:
  GdiPen(INT style, INT width, COLORREF color, bool stock)
      : GdiObject(stock), style(style), width(width), color(color) {}
  const INT style;
  const INT width;
  const COLORREF color;
};

class GdiBrush : public GdiObject {
 public:
  GdiBrush(COLORREF color, bool hollow, bool stock) : GdiObject(stock), color(color), hollow(hollow) {}
  const COLORREF color;
  const bool hollow;  // NULL_BRUSH: paints nothing
};

// A bitmap of 1 or 32 bits per pixel, top-down, held locked for its whole life.
class GdiBitmap : public GdiObject {
 public:
  GdiBitmap(HSURF surface, SURFOBJ* bits, ULONG bpp, bool stock);
  ~GdiBitmap() override;
  // Null without memory or for a size that is not positive.
  static std::shared_ptr<GdiBitmap> Create(LONG width, LONG height, ULONG bpp, bool stock = false);
  // A 32-bit bitmap, black, whose pixels take memory only where something is drawn: the
  // screen's, which most DCs on it only measure with.  Null without memory.
  static std::shared_ptr<GdiBitmap> CreateUntouched(LONG width, LONG height, bool stock);
  const HSURF surface;
  SURFOBJ* const bits;
  const ULONG bpp;
  bool selected = false;  // a bitmap is selected into one DC at a time
  // The decoded image of a bitmap loaded from a module's resources.
  std::shared_ptr<const Win32Image> image;
  // The pixels' pages of an untouched bitmap, unmapped with it.
  void* mapped = nullptr;
  size_t mappedSize = 0;
};

// A font realised for one height in device pixels, with the cell metrics GDI reports: ascent
// and descent are the font's Windows ascender and descender scaled to the em and rounded.
struct GdiRealFont {
  FONTOBJ* font = nullptr;
  LONG em = 0;
  LONG ascent = 0;
  LONG descent = 0;
  LONG aveWidth = 0;  // the font's average character width at this em
  std::string file;   // the font file it was made from
  unsigned face = 0;  // the face's index in a collection file
  // The engine hands out a font's glyph (bits or outline) in one buffer that the next request
  // replaces, and a realisation serves every DC that selects its logical font, on any thread:
  // glyphs are asked for and used under this lock.
  std::shared_ptr<std::mutex> glyphLock;
};

// A logical font; its realisations are made on first use and kept for the font's life.
class GdiFont : public GdiObject {
 public:
  GdiFont(const LOGFONTW& logFont, bool stock) : GdiObject(stock), logFont(logFont) {}
  ~GdiFont() override;
  const LOGFONTW logFont;
  // deviceHeight is lfHeight in device units, its sign kept; null when the font file cannot be
  // read or without memory.
  const GdiRealFont* Realise(LONG deviceHeight);
  // The fallback face of that index (GdiHostFallbackFile) in the font's weight and slant at the
  // em of a realisation, for the letters its own face lacks; null when it is the font's own
  // face, or missing on this host.
  const GdiRealFont* RealiseFallback(size_t index, LONG em);

 private:
  // A realisation of the file's face at the em, in `scratch`; null when it cannot be made.
  GdiRealFont* RealiseImage(const std::string& path, unsigned face, LONG em);

  std::mutex lock;
  // A deque: a realisation handed out stays where it is when more are made.
  std::deque<std::pair<LONG, GdiRealFont>> realised;
  // Keyed by fallback index and em; a face missing on the host is kept with a null font.
  std::deque<std::pair<std::pair<size_t, LONG>, GdiRealFont>> fallbacks;
  GdiRealFont scratch;
};

// The number of fallback faces, and the file of the one of that index in the font's weight and
// slant.
size_t GdiHostFallbackCount();
std::string GdiHostFallbackFile(const LOGFONTW& lf, size_t index);
// The index of that fallback's face in its file (a collection holds several).
unsigned GdiHostFallbackFace(size_t index);

struct GdiState {
  std::shared_ptr<GdiPen> pen;
  std::shared_ptr<GdiBrush> brush;
  std::shared_ptr<GdiFont> font;
  UINT textAlign = TA_LEFT | TA_TOP;
  INT charExtra = 0;  // logical
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backColor = RGB(255, 255, 255);
  INT backMode = OPAQUE;
  INT graphicsMode = GM_COMPATIBLE;
  INT mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  bool clipped = false;
  RECT clip{0, 0, 0, 0};  // device units, when clipped
  POINT current{0, 0};    // logical
};

enum class GdiDcKind { Memory, Screen, Window, Printer };

// What a printer DC keeps besides its page: the calls made on it and the test's escape answers.
struct GdiPrinterLog {
  INT dpi = 0;
  std::vector<GdiPrinterCall> calls;
  std::map<INT, INT> answers;
  GdiPrinterOutlet outlet = nullptr;
  void* outletContext = nullptr;
  bool failSave = false;
};

// A DC draws on the pixels of its bitmap.  Its device units are the bitmap's pixels; a window's
// DC has its client area somewhere inside a bitmap that holds more than that window, so its
// device origin sits at the client area's corner and it draws nowhere outside the client area.
class GdiDc : public GdiObject {
 public:
  GdiDc(GdiDcKind kind, std::shared_ptr<GdiBitmap> bitmap);
  ~GdiDc() override;
  const GdiDcKind kind;
  std::shared_ptr<GdiBitmap> bitmap;
  HWND window = nullptr;
  std::unique_ptr<GdiPrinterLog> printer;  // a printer DC's only
  // A window DC's client area in bitmap pixels; left at zero by the other kinds.
  RECT bounds{0, 0, 0, 0};
  GdiState state;
  std::vector<GdiState> saved;

  // Logical units to bitmap pixels and back.
  POINT ToDevice(POINT logical) const;
  POINT ToLogical(POINT device) const;
  // Bitmap pixels as the caller's device units (relative to the client area) and back.
  POINT ToCaller(POINT device) const { return POINT{device.x - bounds.left, device.y - bounds.top}; }
  POINT FromCaller(POINT caller) const { return POINT{caller.x + bounds.left, caller.y + bounds.top}; }
  // A logical length along x in device units (pen widths).
  LONG WidthToDevice(LONG logical) const;
  // The logical rectangle in device units, left above right and top above bottom.
  RECT RectToDevice(INT left, INT top, INT right, INT bottom) const;
  // A logical length along y in device units (font heights), its sign kept.
  LONG HeightToDevice(LONG logical) const;
  // Where drawing may reach: the bitmap cut to the clip rectangle.
  RECT DrawableArea() const;
  // The colour as a pixel value of the bitmap.
  ULONG DeviceColor(COLORREF color) const;
  COLORREF ColorOfPixel(ULONG pixel) const;
};

std::shared_ptr<GdiDc> FindDc(HDC hdc);
template <class T>
std::shared_ptr<T> FindGdiObject(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}
// Puts the object in the handle table; the handle or null without memory.
HANDLE AddGdiObject(const std::shared_ptr<GdiObject>& object);
// The stock 1 x 1 monochrome bitmap of a new memory DC.
std::shared_ptr<GdiBitmap> StockBitmap();
// The stock DEFAULT_GUI_FONT: the dialog face at 8 points on a 96-dpi screen.
std::shared_ptr<GdiObject> DefaultGuiFont();
// A record of a call on the DC with the state it draws with, and its addition to a printer DC's
// log (other DCs keep none).  Callers fill in what is the call's own.
GdiPrinterCall NewPrinterCall(const GdiDc& dc, const char* name);
void RecordPrinterCall(GdiDc& dc, GdiPrinterCall&& call);
// The bitmap's pixels as an 8-bit RGB PNG file.
BOOL SaveSurfacePng(const GdiBitmap& bitmap, const char* path);
// How much wider than its font draws them the DC's font asks its glyphs to be (lfWidth).
double WidthFactorOf(const GdiDc& dc, const GdiRealFont& real);
// A bitmap made from a decoded image (32 bpp), kept with it; null without memory.
HBITMAP BitmapOfImage(std::shared_ptr<const Win32Image> image);
// The rectangle cut to another; empty rectangles are left with right <= left or bottom <= top.
RECT IntersectRect(const RECT& a, const RECT& b);
inline bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
