// ExtFloodFill: the connected area found on the DC's bitmap row span by row span, then painted
// with the selected brush through one engine clip region of those spans.
#include "os/win32/gdi_objects.h"

#include "os/win32k/eng_draw.h"
#include "os/win32k/eng_host_objects.h"

#include <algorithm>

namespace {

ULONG PixelAt(const SURFOBJ& bits, ULONG bpp, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(bits.pvScan0) + y * bits.lDelta;
  if (bpp == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// The spans (one rectangle a row run) of the area reached from the seed through 4-connected
// pixels for which inside() holds, within the drawable area; each pixel is visited once.
template <class Inside>
std::vector<RECT> FindArea(const RECT& area, POINT seed, Inside inside) {
  const LONG width = area.right - area.left;
  std::vector<bool> seen(static_cast<size_t>(width) * (area.bottom - area.top));
  auto mark = [&](LONG x, LONG y) -> std::vector<bool>::reference {
    return seen[static_cast<size_t>(y - area.top) * width + (x - area.left)];
  };
  std::vector<RECT> spans;
  std::vector<POINT> pending{seed};
  while (!pending.empty()) {
    const POINT p = pending.back();
    pending.pop_back();
    if (mark(p.x, p.y) || !inside(p.x, p.y)) continue;
    LONG left = p.x, right = p.x + 1;
    while (left > area.left && !mark(left - 1, p.y) && inside(left - 1, p.y)) --left;
    while (right < area.right && !mark(right, p.y) && inside(right, p.y)) ++right;
    for (LONG x = left; x < right; ++x) mark(x, p.y) = true;
    spans.push_back(RECT{left, p.y, right, p.y + 1});
    for (LONG y : {p.y - 1, p.y + 1}) {
      if (y < area.top || y >= area.bottom) continue;
      // One seed a run of candidates on the next row keeps the stack small.
      bool inRun = false;
      for (LONG x = left; x < right; ++x) {
        const bool candidate = !mark(x, y) && inside(x, y);
        if (candidate && !inRun) pending.push_back(POINT{x, y});
        inRun = candidate;
      }
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
  return spans;
}

}  // namespace

BOOL ExtFloodFill(HDC hdc, INT x, INT y, COLORREF color, UINT type) {
  std::shared_ptr<GdiDc> dc = FindDc(hdc);
  if (!dc || (type != FLOODFILLSURFACE && type != FLOODFILLBORDER)) return FALSE;
  const RECT area = dc->DrawableArea();
  const POINT seed = dc->ToDevice(POINT{x, y});
  if (dc->printer) {
    GdiPrinterCall call = NewPrinterCall(*dc, "ExtFloodFill");
    call.points = {seed};
    call.options = type;
    RecordPrinterCall(*dc, std::move(call));
  }
  if (seed.x < area.left || seed.y < area.top || seed.x >= area.right || seed.y >= area.bottom) return FALSE;
  const SURFOBJ& bits = *dc->bitmap->bits;
  const ULONG bpp = dc->bitmap->bpp;
  const ULONG wanted = dc->DeviceColor(color);
  const bool surface = type == FLOODFILLSURFACE;
  auto inside = [&](LONG px, LONG py) { return (PixelAt(bits, bpp, px, py) == wanted) == surface; };
  if (!inside(seed.x, seed.y)) return FALSE;
  std::vector<RECT> spans = FindArea(area, seed, inside);
  if (dc->state.brush->hollow) return TRUE;
  CLIPOBJ* clip = EngCreateClip();
  BRUSHOBJ* brush = EngHostCreateSolidBrush(dc->DeviceColor(dc->state.brush->color));
  BOOL done = FALSE;
  if (clip && brush && EngHostSetClipRegion(clip, spans.data(), static_cast<ULONG>(spans.size()))) {
    RECTL bounds = clip->rclBounds;
    POINTL origin{0, 0};
    done = EngBitBlt(dc->bitmap->bits, nullptr, nullptr, clip, nullptr, &bounds, nullptr, nullptr, brush, &origin,
                     (ROP3_PATCOPY << 8) | ROP3_PATCOPY);
  }
  if (brush) EngHostDeleteBrush(brush);
  if (clip) EngDeleteClip(clip);
  return done;
}
