// GDI engine palettes, kept in a table so that every handle a caller gives is checked.
#include "os/win32k/eng_palette.h"

#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Palettes live in one process-wide table, and callers hold only handles, not pointers.
// EngCreatePalette fills a palette before listing it, the query services look it up by handle, and
// EngDeletePalette frees it. Each of them holds the table's lock while it touches a listed
// palette, so none is freed while another thread reads it.
struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colours;
  ULONG masks[3] = {0, 0, 0};
};

struct PaletteTable {
  std::mutex lock;
  std::map<HPALETTE, Palette*> byHandle;
  // Handles go up by 4 and a deleted one is not handed out again, so a stale handle fails the
  // look-up instead of naming a newer palette.
  uintptr_t nextHandle = 0x7000;
};

PaletteTable& Table() {
  // Never freed, so the table still works for code that runs while static objects are destroyed at
  // exit.
  static PaletteTable* table = new PaletteTable;
  return *table;
}

// The caller must hold the lock, and keep it for as long as it uses the palette.
Palette* Find(PaletteTable& table, HPALETTE hpal) {
  auto found = table.byHandle.find(hpal);
  return found == table.byHandle.end() ? nullptr : found->second;
}

}  // namespace

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, ULONG flRed, ULONG flGreen, ULONG flBlue) {
  if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR) return nullptr;
  if (iMode == PAL_INDEXED && (cColors == 0 || !pulColors)) return nullptr;
  Palette* palette = new (std::nothrow) Palette;
  if (!palette) return nullptr;
  palette->mode = iMode;
  if (iMode == PAL_INDEXED) palette->colours.assign(pulColors, pulColors + cColors);
  if (iMode == PAL_BITFIELDS) {
    palette->masks[0] = flRed;
    palette->masks[1] = flGreen;
    palette->masks[2] = flBlue;
  }
  PaletteTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  HPALETTE handle = reinterpret_cast<HPALETTE>(table.nextHandle);
  table.nextHandle += 4;
  table.byHandle[handle] = palette;
  return handle;
}

BOOL EngDeletePalette(HPALETTE hpal) {
  PaletteTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.byHandle.find(hpal);
  if (found == table.byHandle.end()) return FALSE;
  // The map holds plain pointers, so erasing the entry alone would leak the palette.
  delete found->second;
  table.byHandle.erase(found);
  return TRUE;
}

ULONG EngHostPaletteMode(HPALETTE hpal) {
  PaletteTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Palette* palette = Find(table, hpal);
  return palette ? palette->mode : 0;
}

ULONG EngHostPaletteColors(HPALETTE hpal, ULONG iStart, ULONG cColors, ULONG* pulColors) {
  PaletteTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Palette* palette = Find(table, hpal);
  // Only indexed palettes have colours, so other modes stop here; the test also keeps the
  // subtraction below from wrapping.
  if (!palette || iStart >= palette->colours.size()) return 0;
  ULONG available = ULONG(palette->colours.size()) - iStart;
  if (!pulColors) return available;
  // With 10 colours, iStart 7 and cColors 8, available is 3 and 3 colours are copied.
  ULONG count = cColors < available ? cColors : available;
  for (ULONG i = 0; i < count; ++i) pulColors[i] = palette->colours[iStart + i];
  return count;
}

BOOL EngHostPaletteMasks(HPALETTE hpal, ULONG* flRed, ULONG* flGreen, ULONG* flBlue) {
  PaletteTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  Palette* palette = Find(table, hpal);
  if (!palette || palette->mode != PAL_BITFIELDS) return FALSE;
  if (flRed) *flRed = palette->masks[0];
  if (flGreen) *flGreen = palette->masks[1];
  if (flBlue) *flBlue = palette->masks[2];
  return TRUE;
}

size_t EngHostLivePalettes() {
  PaletteTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.byHandle.size();
}
