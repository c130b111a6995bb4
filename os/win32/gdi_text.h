// Inside the user-mode layer: a line of text laid out for drawing, shared by text drawn upright
// with the engine's glyph bitmaps and text along a turned or widened baseline drawn from the
// glyphs' outlines.
#pragma once

#include "os/win32/gdi_objects.h"

// A line across the text (underline or strike-out): its top, downwards from the baseline, and
// its thickness, in device pixels.
struct TextBand {
  LONG top = 0;
  LONG thickness = 0;
};

struct TextBands {
  TextBand band[2];
  int count = 0;
};

struct GdiTextLine {
  const GdiRealFont* real = nullptr;
  // The glyphs, each at its advance along the baseline from 0 in device pixels.
  STROBJ* str = nullptr;
  LONG width = 0;  // the line's advance
  // Where the baseline starts, in device pixels.
  POINT start{0, 0};
  // The baseline's direction (the escapement) and the glyphs' upright direction (the
  // orientation), counterclockwise on the page.
  double cosE = 1, sinE = 0;
  double cosO = 1, sinO = 0;
  // How much wider than the font draws them the glyphs are (the font's width).
  double widthFactor = 1;
};

// Draws the line through the clip: first the opaque rectangle, or else with boxOpaque the line's
// cell box, in the background colour; then the glyphs and the bands in the text colour.
BOOL DrawTurnedText(GdiDc& dc, const GdiTextLine& line, CLIPOBJ* clip, const RECTL* opaque, bool boxOpaque,
                    const TextBands& bands);
