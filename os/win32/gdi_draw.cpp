// The drawing calls of a DC, each made into one or more calls of the engine's Eng functions on
// the DC's bitmap, with the DC's clip as an engine clip object.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_debug.h"
#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"

#include <algorithm>
#include <new>

namespace {

// A MIX holds the foreground mix in its low byte and the background mix in the next, so both are
// set to copy the brush colour.
constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);

// The owners here free their engine object on each way out of a function. They must not be copied,
// since both copies would delete the same object.
struct ClipOwner {
  CLIPOBJ* p = nullptr;
  ~ClipOwner() {
    if (p) EngDeleteClip(p);
  }
};

struct BrushOwner {
  BRUSHOBJ* p = nullptr;
  ~BrushOwner() {
    if (p) EngHostDeleteBrush(p);
  }
};

struct PathOwner {
  PATHOBJ* p = nullptr;
  ~PathOwner() {
    if (p) EngDeletePath(p);
  }
};

struct XlateOwner {
  XLATEOBJ* p = nullptr;
  ~XlateOwner() {
    if (p) EngHostDeleteXlate(p);
  }
};

// The DC's drawable area as an engine clip; false without memory.  Empty tells that the area is
// empty, so nothing is drawn and the call still succeeds.
bool MakeClip(const GdiDc& dc, ClipOwner& clip, bool& empty) {
  // The clip object is made even for an empty area, so callers test the result first and `empty`
  // second. If setting the region fails, the owner still frees the clip.
  RECT area = dc.DrawableArea();
  empty = IsEmptyRect(area);
  clip.p = EngCreateClip();
  return clip.p && EngHostSetClipRegion(clip.p, &area, 1);
}

// The ternary operation's index sits in bits 16 to 23 of a GDI code. A ROP4 wants one index for
// the foreground and one for the background, and without a mask both are the same: PATCOPY,
// 0x00F00021, gives 0xF0F0.
ROP4 Rop4Of(DWORD rop) {
  const ULONG rop3 = (rop >> 16) & 0xFF;
  return (rop3 << 8) | rop3;
}

// The index is a truth table whose bit number is made of pattern (4), source (2) and destination
// (1). The source matters when the bits with source set, shifted down by two, differ from those
// with it clear (0x33). SRCCOPY, 0xCC, gives 0x33 against 0, so it does; PATCOPY, 0xF0, gives 0x30
// twice, so it does not.
bool UsesSource(DWORD rop) {
  const ULONG rop3 = (rop >> 16) & 0xFF;
  return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}

// Engine paths take 28.4 fixed point, sixteen units a pixel: pixel 5 becomes 80.
POINTFIX Fix(POINT p) { return POINTFIX{p.x * 16, p.y * 16}; }

// A figure through device points as an engine path.
bool MakePath(const std::vector<POINT>& points, bool closed, PathOwner& path) {
  path.p = EngCreatePath();
  // No points give an empty path and success; only a failed allocation is an error here.
  if (!path.p || points.empty()) return path.p != nullptr;
  std::vector<POINTFIX> rest;
  for (size_t i = 1; i < points.size(); ++i) rest.push_back(Fix(points[i]));
  if (!PATHOBJ_bMoveTo(path.p, Fix(points[0]))) return false;
  // A single point leaves nothing to join, so the polyline call is left out.
  if (!rest.empty() && !PATHOBJ_bPolyLineTo(path.p, rest.data(), static_cast<ULONG>(rest.size()))) return false;
  return !closed || PATHOBJ_bCloseFigure(path.p);
}

// Draws with the DC's selected pen through points that are already in device units. A null pen or
// an empty clip counts as success.
BOOL Stroke(GdiDc& dc, const std::vector<POINT>& devicePoints, bool closed) {
  const GdiPen& pen = *dc.state.pen;
  if (pen.style == PS_NULL) return TRUE;
  ClipOwner clip;
  bool empty = false;
  if (!MakeClip(dc, clip, empty)) return FALSE;
  if (empty) return TRUE;
  PathOwner path;
  BrushOwner brush;
  brush.p = EngHostCreateSolidBrush(dc.DeviceColor(pen.color));
  if (!brush.p || !MakePath(devicePoints, closed, path)) return FALSE;
  LINEATTRS line{};
  // Cosmetic styles in pixels as a display counts them: a dot three pixels on and three off, a
  // dash eighteen on and six off.
  FLOAT_LONG style[2];
  // These lengths take effect only if the array is attached to the line attributes below, which
  // happens for dots and dashes alone.
  style[0].l = pen.style == PS_DOT ? 3 : 18;
  style[1].l = pen.style == PS_DOT ? 3 : 6;
  const LONG width = dc.WidthToDevice(pen.width);
  // Width is judged after conversion to device pixels. A pen wider than one pixel becomes a
  // geometric line with round joins and ends, and its dot or dash style is dropped, so it is drawn
  // solid.
  if (width > 1) {
    line.fl = LA_GEOMETRIC;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.elWidth.e = static_cast<FLOATL>(width);
    line.eMiterLimit = 10.0f;
  } else if (pen.style == PS_DOT || pen.style == PS_DASH) {
    line.fl = LA_STYLED;
    line.cstyle = 2;
    // The attributes keep only a pointer, so the array has to live until EngStrokePath returns; it
    // is therefore declared outside this branch.
    line.pstyle = style;
  }
  POINTL origin{0, 0};
  return EngStrokePath(dc.bitmap->bits, path.p, clip.p, nullptr, brush.p, &origin, &line, kCopyPen);
}

// Takes a rectangle in device units and paints it with one solid colour. No source surface is
// passed on, so the operation must be one that does not read a source.
BOOL PaintRect(GdiDc& dc, const RECT& device, COLORREF color, ROP4 rop4) {
  if (IsEmptyRect(device)) return TRUE;
  ClipOwner clip;
  bool empty = false;
  if (!MakeClip(dc, clip, empty)) return FALSE;
  if (empty) return TRUE;
  BrushOwner brush;
  brush.p = EngHostCreateSolidBrush(dc.DeviceColor(color));
  if (!brush.p) return FALSE;
  RECTL target = device;
  POINTL origin{0, 0};
  return EngBitBlt(dc.bitmap->bits, nullptr, nullptr, clip.p, nullptr, &target, nullptr, nullptr, brush.p, &origin,
                   rop4);
}

BOOL FillWithBrush(GdiDc& dc, const RECT& device, const GdiBrush& brush) {
  // A hollow brush paints nothing, and that is success, so callers can go on to draw an outline.
  if (brush.hollow) return TRUE;
  return PaintRect(dc, device, brush.color, Rop4Of(PATCOPY));
}

// A copy of part of a colour bitmap in one bit a pixel: the source DC's background colour
// becomes white, every other colour black, as GDI turns colour into monochrome.
std::shared_ptr<GdiBitmap> MonochromeCopy(const GdiDc& source, const RECT& area) {
  // The area must lie inside the source bitmap, as the loops below read it without a check; the
  // callers cut or test it first. Rows are read as 32-bit pixels, so the source must not be
  // monochrome.
  auto copy = GdiBitmap::Create(area.right - area.left, area.bottom - area.top, 1);
  if (!copy) return nullptr;
  const ULONG back = source.DeviceColor(source.state.backColor);
  const SURFOBJ& from = *source.bitmap->bits;
  const SURFOBJ& to = *copy->bits;
  for (LONG y = area.top; y < area.bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(from.pvScan0) + y * from.lDelta);
    BYTE* out = static_cast<BYTE*>(to.pvScan0) + (y - area.top) * to.lDelta;
    // The row is cleared because the loop only sets bits. Its length is rounded up to whole bytes:
    // ten pixels take two.
    std::fill(out, out + (to.sizlBitmap.cx + 7) / 8, BYTE(0));
    for (LONG x = area.left; x < area.right; ++x) {
      // The top byte of a pixel is no part of its colour and is masked off. The leftmost pixel is
      // the highest bit: offset 10 sets 0x20 in byte 1.
      if ((row[x] & 0xFFFFFF) == back) out[(x - area.left) >> 3] |= BYTE(0x80 >> ((x - area.left) & 7));
    }
  }
  return copy;
}

// The source of a transfer in the target's format: either the source bitmap with a colour
// translation (monochrome into colour takes the target's text and background colours), or a
// monochrome copy of the area.  Source points are moved into the copy.
struct TransferSource {
  // Shared, so that a fresh monochrome copy lives as long as this structure, while an unconverted
  // source is merely referred to.
  std::shared_ptr<GdiBitmap> bitmap;
  XlateOwner xlate;
  RECT area{0, 0, 0, 0};
};

bool PrepareSource(const GdiDc& target, const GdiDc& source, const RECT& area, TransferSource& out) {
  out.area = area;
  // With equal depths the pixels go over unchanged, and the translation stays null.
  if (source.bitmap->bpp == target.bitmap->bpp) {
    out.bitmap = source.bitmap;
    return true;
  }
  if (source.bitmap->bpp == 1) {
    // Bit 0 takes the text colour and bit 1 the background colour, both from the target DC. The
    // opposite direction, below, looks at the source DC's background instead.
    ULONG table[2] = {target.DeviceColor(target.state.textColor), target.DeviceColor(target.state.backColor)};
    out.xlate.p = EngHostCreateXlate(XO_TABLE, PAL_INDEXED, PAL_BGR, table, 2);
    out.bitmap = source.bitmap;
    return out.xlate.p != nullptr;
  }
  out.bitmap = MonochromeCopy(source, area);
  // The copy starts at its own origin, so an area of (10, 5, 30, 15) becomes (0, 0, 20, 10).
  out.area = RECT{0, 0, area.right - area.left, area.bottom - area.top};
  return out.bitmap != nullptr;
}

// Cuts a transfer of equal size so that its source lies inside the source bitmap.
bool CutToSource(RECT& target, POINT& from, const SIZEL& size) {
  // A source start left of or above the bitmap moves both sides by the same amount, which keeps
  // pixels aligned: from.x of -3 with target.left of 10 gives 0 and 13.
  const LONG dx = std::max(0, -from.x), dy = std::max(0, -from.y);
  target.left += dx;
  target.top += dy;
  from.x += dx;
  from.y += dy;
  // This uses the values already moved above. If the start lies beyond the bitmap, the remaining
  // width is zero or negative, the target comes out empty and the result is false.
  target.right = std::min(target.right, target.left + (size.cx - from.x));
  target.bottom = std::min(target.bottom, target.top + (size.cy - from.y));
  return !IsEmptyRect(target);
}

// The common end of PatBlt, BitBlt and StretchBlt: target and source start are in device units,
// and pixels go over one to one, without scaling.
BOOL Transfer(GdiDc& dc, RECT target, GdiDc* source, POINT from, DWORD rop) {
  ClipOwner clip;
  bool empty = false;
  if (!MakeClip(dc, clip, empty)) return FALSE;
  if (empty || IsEmptyRect(target)) return TRUE;
  BrushOwner brush;
  brush.p = EngHostCreateSolidBrush(dc.DeviceColor(dc.state.brush->color));
  if (!brush.p) return FALSE;
  POINTL origin{0, 0};
  // An operation that ignores the source takes the brush-only way even when a source DC was given,
  // so the source's size cannot cut the target.
  if (!source || !UsesSource(rop)) {
    return EngBitBlt(dc.bitmap->bits, nullptr, nullptr, clip.p, nullptr, &target, nullptr, nullptr, brush.p, &origin,
                     Rop4Of(rop));
  }
  // Nothing of the source left to copy is not an error.
  if (!CutToSource(target, from, source->bitmap->bits->sizlBitmap)) return TRUE;
  TransferSource prepared;
  // Computed from the target after the cut, so it has the same size and lies inside the source
  // bitmap, as PrepareSource needs.
  RECT area{from.x, from.y, from.x + (target.right - target.left), from.y + (target.bottom - target.top)};
  if (!PrepareSource(dc, *source, area, prepared)) return FALSE;
  POINTL start{prepared.area.left, prepared.area.top};
  return EngBitBlt(dc.bitmap->bits, prepared.bitmap->bits, nullptr, clip.p, prepared.xlate.p, &target, &start, nullptr,
                   brush.p, &origin, Rop4Of(rop));
}

// Adds the call to a printer DC's log, with its points and rectangle in device units.
void Record(GdiDc& dc, const char* name, std::vector<POINT> points, const RECT& rect, DWORD rop = 0,
            const GdiBrush* brush = nullptr) {
  // Recording does not replace drawing: the callers go on to draw on the DC's bitmap as well.
  if (!dc.printer) return;
  GdiPrinterCall call = NewPrinterCall(dc, name);
  call.points = std::move(points);
  call.rect = rect;
  call.rop = rop;
  // CLR_INVALID marks a hollow brush. Without a brush the field keeps what NewPrinterCall gave it.
  if (brush) call.brushColor = brush->hollow ? CLR_INVALID : brush->color;
  RecordPrinterCall(dc, std::move(call));
}

// Stands in the record of calls that are described by their points alone.
constexpr RECT kNoRect{0, 0, 0, 0};

}  // namespace

INT FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  auto brush = FindGdiObject<GdiBrush>(hbr);
  if (!dc || !brush || !lprc) return FALSE;
  const RECT r = dc->RectToDevice(lprc->left, lprc->top, lprc->right, lprc->bottom);
  // Recorded before painting, so the call is in the log even if the engine then fails.
  Record(*dc, "FillRect", {}, r, 0, brush.get());
  return FillWithBrush(*dc, r, *brush);
}

INT FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  auto brush = FindGdiObject<GdiBrush>(hbr);
  if (!dc || !brush || !lprc) return FALSE;
  const RECT r = dc->RectToDevice(lprc->left, lprc->top, lprc->right, lprc->bottom);
  Record(*dc, "FrameRect", {}, r, 0, brush.get());
  if (IsEmptyRect(r)) return TRUE;
  // Each side is one device pixel thick whatever the mapping. The upright sides leave out the
  // corner pixels: for (0, 0, 10, 5) the rows are 0 and 4, and the uprights cover rows 1 to 3.
  const RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                        {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
  for (const RECT& side : sides) {
    if (!FillWithBrush(*dc, side, *brush)) return FALSE;
  }
  return TRUE;
}

// The outline runs on the rectangle's first and last rows and columns, inside right and bottom.
BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  const RECT r = dc->RectToDevice(left, top, right, bottom);
  Record(*dc, "Rectangle", {}, r);
  if (IsEmptyRect(r)) return TRUE;
  // The fill covers the whole rectangle, edge included, and must come first so that the outline
  // lies on top. With a null pen the fill stays visible up to the edge.
  if (!FillWithBrush(*dc, r, *dc->state.brush)) return FALSE;
  // Device right and bottom are exclusive, so (0, 0, 10, 5) has its corners at (0, 0), (9, 0), (9,
  // 4) and (0, 4).
  const std::vector<POINT> outline = {
      {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
  return Stroke(*dc, outline, true);
}

BOOL Polygon(HDC hdc, const POINT* apt, INT cpt) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  std::vector<POINT> points;
  for (INT i = 0; i < cpt; ++i) points.push_back(dc->ToDevice(apt[i]));
  Record(*dc, "Polygon", points, kNoRect);
  // A hollow brush skips the fill and leaves just the outline.
  if (!dc->state.brush->hollow) {
    ClipOwner clip;
    bool empty = false;
    if (!MakeClip(*dc, clip, empty)) return FALSE;
    PathOwner path;
    BrushOwner brush;
    brush.p = EngHostCreateSolidBrush(dc->DeviceColor(dc->state.brush->color));
    if (!brush.p || !MakePath(points, true, path)) return FALSE;
    POINTL origin{0, 0};
    // Alternate mode fills by the even-odd rule, so the centre of a five-pointed star drawn in one
    // stroke stays unfilled.
    if (!empty && !EngFillPath(dc->bitmap->bits, path.p, clip.p, brush.p, &origin, kCopyPen, FP_ALTERNATEMODE)) {
      return FALSE;
    }
  }
  return Stroke(*dc, points, true);
}

BOOL MoveToEx(HDC hdc, INT x, INT y, LPPOINT lppt) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  // The old position has to be handed out before it is overwritten. It is kept in logical units
  // and converted only when LineTo draws.
  if (lppt) *lppt = dc->state.current;
  dc->state.current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, INT x, INT y) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return FALSE;
  // Both ends use the mapping in force now, so a mapping changed since MoveToEx moves the start
  // too. The record holds both points, which is why MoveToEx needs none of its own.
  const std::vector<POINT> line = {dc->ToDevice(dc->state.current), dc->ToDevice(POINT{x, y})};
  Record(*dc, "LineTo", line, kNoRect);
  // The position advances before the stroke, hence even when the stroke fails.
  dc->state.current = POINT{x, y};
  return Stroke(*dc, line, false);
}

// The frame's pixels of the checkerboard through its top left corner inverted, so that drawing it
// twice takes it away.
BOOL DrawFocusRect(HDC hdc, const RECT* lprc) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || !lprc) return FALSE;
  const RECT r = dc->RectToDevice(lprc->left, lprc->top, lprc->right, lprc->bottom);
  Record(*dc, "DrawFocusRect", {}, r);
  for (LONG y = r.top; y < r.bottom; ++y) {
    const bool edgeRow = y == r.top || y == r.bottom - 1;
    // Between the first and last rows only the two end columns are visited: from 0 to 10 the step
    // is 9. The minimum of 1 keeps the loop moving when the frame is one pixel wide and the step
    // would be 0.
    for (LONG x = r.left; x < r.right; x += edgeRow ? 1 : std::max<LONG>(1, r.right - 1 - r.left)) {
      if ((x - r.left + y - r.top) % 2 != 0) continue;
      // Exclusive-or with white flips every colour bit. The loops visit each pixel once, as a
      // second visit would undo the first.
      if (!PaintRect(*dc, RECT{x, y, x + 1, y + 1}, RGB(255, 255, 255), Rop4Of(PATINVERT))) return FALSE;
    }
  }
  return TRUE;
}

BOOL PatBlt(HDC hdc, INT x, INT y, INT w, INT h, DWORD rop) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  // There is no source DC here, so operations that need one are refused.
  if (!dc || UsesSource(rop)) return FALSE;
  const RECT target = dc->RectToDevice(x, y, x + w, y + h);
  Record(*dc, "PatBlt", {}, target, rop);
  return Transfer(*dc, target, nullptr, POINT{0, 0}, rop);
}

BOOL BitBlt(HDC hdc, INT x, INT y, INT cx, INT cy, HDC hdcSrc, INT x1, INT y1, DWORD rop) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  std::shared_ptr<GdiDc> source = hdcSrc ? FindDc(hdcSrc) : nullptr;
  if (!dc || (UsesSource(rop) && !source)) return FALSE;
  const RECT target = dc->RectToDevice(x, y, x + cx, y + cy);
  // Only the start is converted by the source DC's mapping; the size comes from the target, so
  // differing mappings do not scale the picture.
  const POINT from = source ? source->ToDevice(POINT{x1, y1}) : POINT{0, 0};
  Record(*dc, "BitBlt", {}, target, rop);
  return Transfer(*dc, target, source.get(), from, rop);
}

// Stretched into a scratch bitmap of the target's format (mirrored when the signs of the
// widths or heights differ), which is then transferred with the raster operation.
BOOL StretchBlt(HDC hdcDest, INT xDest, INT yDest, INT wDest, INT hDest, HDC hdcSrc, INT xSrc, INT ySrc, INT wSrc,
                INT hSrc, DWORD rop) {
  std::shared_ptr<GdiDc> dc = FindDc(hdcDest);
  std::shared_ptr<GdiDc> source = FindDc(hdcSrc);
  if (!dc || !source) return FALSE;
  // Corners are converted unsorted, because their order is needed below to detect mirroring.
  POINT a = dc->ToDevice(POINT{xDest, yDest}), b = dc->ToDevice(POINT{xDest + wDest, yDest + hDest});
  POINT s = source->ToDevice(POINT{xSrc, ySrc}), t = source->ToDevice(POINT{xSrc + wSrc, ySrc + hSrc});
  const RECT target{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  Record(*dc, "StretchBlt", {}, target, rop);
  // Equal positive sizes, compared in logical units, need no scratch bitmap. This way cuts a
  // source that overhangs its bitmap, while the scaled way below refuses it.
  if (wDest == wSrc && hDest == hSrc && wDest > 0 && hDest > 0) return Transfer(*dc, target, source.get(), s, rop);
  RECT area{std::min(s.x, t.x), std::min(s.y, t.y), std::max(s.x, t.x), std::max(s.y, t.y)};
  const SIZEL& size = source->bitmap->bits->sizlBitmap;
  if (IsEmptyRect(target) || IsEmptyRect(area)) return TRUE;
  if (area.left < 0 || area.top < 0 || area.right > size.cx || area.bottom > size.cy) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TransferSource prepared;
  // Conversion comes before stretching, so the scratch bitmap already has the target's depth and
  // Transfer passes it through without translation.
  if (!PrepareSource(*dc, *source, area, prepared)) return FALSE;
  auto scratch = GdiBitmap::Create(target.right - target.left, target.bottom - target.top, dc->bitmap->bpp);
  if (!scratch) return FALSE;
  // Mirrored only if exactly one side runs backwards: a width of -10 onto 10 flips, while -10 onto
  // -10 does not.
  const bool flipX = (b.x < a.x) != (t.x < s.x), flipY = (b.y < a.y) != (t.y < s.y);
  // A flip is asked of the engine by swapping the edges: for a scratch width of 20, left is 20 and
  // right is 0.
  RECTL into{flipX ? scratch->bits->sizlBitmap.cx : 0, flipY ? scratch->bits->sizlBitmap.cy : 0,
             flipX ? 0 : scratch->bits->sizlBitmap.cx, flipY ? 0 : scratch->bits->sizlBitmap.cy};
  RECTL from = prepared.area;
  if (!EngStretchBlt(scratch->bits, prepared.bitmap->bits, nullptr, nullptr, prepared.xlate.p, nullptr, nullptr, &into,
                     &from, nullptr, COLORONCOLOR)) {
    return FALSE;
  }
  // The wrapper lets Transfer treat the scratch bitmap as any source, from its origin. The raster
  // operation is applied only here, against the real target pixels.
  GdiDc scratchDc(GdiDcKind::Memory, scratch);
  return Transfer(*dc, target, &scratchDc, POINT{0, 0}, rop);
}

COLORREF GetPixel(HDC hdc, INT x, INT y) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  const POINT p = dc->ToDevice(POINT{x, y});
  const RECT area = dc->DrawableArea();
  // This test also guards the direct reads of the bitmap's memory below.
  if (p.x < area.left || p.y < area.top || p.x >= area.right || p.y >= area.bottom) return CLR_INVALID;
  const SURFOBJ& bits = *dc->bitmap->bits;
  const BYTE* row = static_cast<const BYTE*>(bits.pvScan0) + p.y * bits.lDelta;
  // The leftmost pixel is the high bit: x of 10 reads bit 5 of byte 1.
  if (dc->bitmap->bpp == 1) return dc->ColorOfPixel((row[p.x >> 3] >> (7 - (p.x & 7))) & 1);
  return dc->ColorOfPixel(reinterpret_cast<const uint32_t*>(row)[p.x]);
}

COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF color) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc) return CLR_INVALID;
  const POINT p = dc->ToDevice(POINT{x, y});
  // Recorded by hand because the colour comes from an argument and not from a brush, which is all
  // that Record accepts.
  if (dc->printer) {
    GdiPrinterCall call = NewPrinterCall(*dc, "SetPixel");
    call.points = {p};
    call.brushColor = color;
    RecordPrinterCall(*dc, std::move(call));
  }
  if (!PaintRect(*dc, RECT{p.x, p.y, p.x + 1, p.y + 1}, color, Rop4Of(PATCOPY))) return CLR_INVALID;
  // Reading back gives the colour the bitmap really holds, which can differ from the one asked
  // for. A point outside the drawable area passes PaintRect as success and gets its CLR_INVALID
  // here.
  return GetPixel(hdc, x, y);
}
