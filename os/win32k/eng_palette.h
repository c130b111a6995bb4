// GDI engine palettes: indexed palettes with their colour table, bit-field palettes and the
// RGB and BGR palettes of true-colour devices.
#pragma once

#include "os/win32k/wintypes.h"

typedef struct HPALETTE__* HPALETTE;

// Palette modes.
constexpr ULONG PAL_INDEXED = 0x1;
constexpr ULONG PAL_BITFIELDS = 0x2;
constexpr ULONG PAL_RGB = 0x4;
constexpr ULONG PAL_BGR = 0x8;

// PAL_INDEXED copies cColors colours (0x00RRGGBB) from pulColors; PAL_BITFIELDS keeps the three
// masks; PAL_RGB and PAL_BGR need nothing.  Null for an unknown mode, an indexed palette without
// colours, or when no memory is left.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, ULONG flRed, ULONG flGreen, ULONG flBlue);
// FALSE for an unknown handle.
BOOL EngDeletePalette(HPALETTE hpal);

// What a palette holds, for the colour-translation services: its mode (0 for an unknown handle),
// its colour count, and up to cColors colours from index iStart (answers how many were copied;
// with a null buffer, the number of colours from iStart on).
ULONG EngHostPaletteMode(HPALETTE hpal);
ULONG EngHostPaletteColors(HPALETTE hpal, ULONG iStart, ULONG cColors, ULONG* pulColors);
// The three masks of a bit-field palette; FALSE for other palettes.
BOOL EngHostPaletteMasks(HPALETTE hpal, ULONG* flRed, ULONG* flGreen, ULONG* flBlue);
size_t EngHostLivePalettes();
