// GDI brushes as engine paints and brushes, and the device's realised-brush record: the bytes
// the driver keeps in the memory GDI hands out for a realised brush (GDI owns and frees it).
//
// Record layout, little-endian:
//   0  signature "MHFD" (0x4446484D)      4  size of the allocation
//   8  colour count (16 bits)             10 kind: hatch style 0-5, or 6 for a pattern
//   12 bits per pixel (16 bits)           14 height, 16 width (16 bits each; 0 for hatches)
//   18 pattern bytes, low 16 bits         20 bottom-up flag (32 bits)
//   24 colour table (count x 32 bits, device colours 0x00RRGGBB), then the pattern bits;
//   the last 32-bit word of the allocation repeats the signature.
#pragma once

#include "os/win32k/eng_objects.h"

#include <cstdint>

class GBrush;
class GColor;
class GPaint;

constexpr uint32_t kRealizedBrushSignature = 0x4446484D;
constexpr uint16_t kRealizedBrushPattern = 6;
constexpr uint32_t kRealizedBrushHeader = 24;

// Bytes a record needs for a pattern of patternBytes bytes and colours entries.
uint32_t RealizedBrushSize(uint32_t patternBytes, uint32_t colours);
// Fills a record GDI allocated through BRUSHOBJ_pvAllocRbrush.  Hatches (style below 6) keep
// only their colours; patterns their bits.  FALSE when the record cannot be allocated or the
// pattern surface is missing.
BOOL RealizeGdiBrush(BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation, ULONG hatch);
// A raster paint over the record's hatch or pattern (new, unreferenced); null for a record
// whose signatures or sizes do not hold, or without memory.
GPaint* RealizedBrushToPaint(const void* record);
// The hatch of a record: its style as the hatch patterns number them (the paint's style) and
// its colours 0 (the lines) and 1 (the background) as the record holds them.  False for a
// pattern record or one whose signatures or sizes do not hold.
bool RealizedHatchOf(const void* record, int32_t* style, ULONG* lines, ULONG* background);

// The engine colour of a device colour 0x00RRGGBB (new, alpha 255).
GColor* DeviceColorToEngine(ULONG color);
// The brush's paint: its solid colour, else its realised brush (realised now when GDI has none
// yet); null when there is neither.  With textBlack a solid colour other than white is black.
GPaint* MakeGdiBrushPaint(BRUSHOBJ* brush, int textBlack);
// A GBrush of that paint, or a GNoBrush when there is no brush or paint (new, unreferenced).
GBrush* MakeGdiBrush(BRUSHOBJ* brush, int textBlack);
// The brush of a hatch whose gaps GDI leaves as they are (the background mix R2_NOP, a
// transparent background mode): a raster paint whose white gaps every generator prints
// see-through, at the printer's pattern size when scalePatterns is set.  Null when the brush
// is no hatch (or without memory): such a brush is made as any other.
GBrush* MakeSeeThroughHatchBrush(BRUSHOBJ* brush, bool scalePatterns);
// How a printer that lets a pattern's white through prints a see-through hatch whose lines are
// not black under the foreground ROP2 GDI gives.  GDI works the ROP2 out with the lines'
// colour on every pixel under a line; such a printer applies it only at the pattern's dark dots
// (a grey line's halftone dots), and every white dot is taken for a gap and left alone.  Two
// passes over the figure give GDI's result wherever the ROP2 leaves a bit GDI's white pen would
// give: first the lines in black (every dot under a line) with `clear`, which does to the whole
// line what the ROP2 does under white; then the hatch in its colour with `lines`, which brings
// the dark dots on to what the ROP2 does under black.  Under white each pass leaves what is there:
// a gap stays a gap, and so does a colour printer's white channel of a dot whose other channels
// are dark.  0 for a pass that is not needed.  `exact` is false for the
// four ROP2s that turn white into a constant but black into something of the page (R2_MASKNOTPEN,
// R2_NOTMERGEPEN, R2_MERGEPENNOT, R2_MERGEPEN): the clearing pass would lose the page the dark
// dots need, so the hatch goes as it is and its white dots keep the page.
struct SeeThroughHatchPasses {
  ULONG clear = 0;
  ULONG lines = 0;
  bool exact = true;
};
SeeThroughHatchPasses PlanSeeThroughHatchPasses(ULONG rop2);
// Which pixels of a hatch one pass over its figure inks, and in what.  Every kind but
// kAsRealised is see-through: its white lets the page through.
enum class HatchInk : uint8_t {
  kAsRealised,   // the hatch as GDI realised it, lines and gaps in their colours
  kLinesBlack,   // the lines in black
  kLinesColour,  // the lines in their colour
  kGapsBlack,    // the gaps in black
  kGapsColour,   // the gaps in the background colour
};
// A pass: its ink, the ROP2 it is drawn with, and the background ROP2 it goes with, which says
// whether its pattern is see-through (R2_NOP) or opaque.
struct HatchPass {
  HatchInk ink;
  ULONG rop2;
  ULONG background;
};
// The passes that print a hatch as GDI fills it with the mix's foreground ROP2 on its lines and
// its background ROP2 on its gaps (R2_NOP: the gaps kept), on a printer that applies one ROP3
// to the pattern and lets a see-through pattern's white dots through only where that ROP3
// reads the pattern.  One kAsRealised pass with the mix's own two ROP2s is GDI's mix as it
// stands; one with another ROP2 over an opaque pattern carries a painted hatch of black and
// white whose two ROP2s one ROP2 of the pattern can do.  Otherwise the passes run in order: each part
// (the gaps when painted, then the lines) through that part in black with a ROP2 that does to
// it what the part's ROP2 does under the part's colour and keeps the page under white, and, for
// a colour neither black nor white, the passes of PlanSeeThroughHatchPasses.  No pass: nothing
// to draw.  `exact` is false where PlanSeeThroughHatchPasses is.
struct HatchPlan {
  HatchPass pass[4] = {};
  int count = 0;
  bool exact = true;
};
HatchPlan PlanHatchPasses(ULONG foreground, ULONG background, ULONG lines, ULONG gaps);
// The see-through brush of one HatchInk of a hatch brush (not kAsRealised); null when the brush
// is no hatch, and without memory.
GBrush* MakeHatchInkBrush(BRUSHOBJ* brush, HatchInk ink, bool scalePatterns);
// The colours of a hatch brush's lines and gaps; false when the brush is no hatch.
bool HatchColoursOf(BRUSHOBJ* brush, ULONG* lines, ULONG* gaps);
// The brush of the watermark: the one-bit grey pattern of the watermark's COLORREF 0x00BBGGRR.
GBrush* MakeWatermarkBrush(ULONG colorRef);
