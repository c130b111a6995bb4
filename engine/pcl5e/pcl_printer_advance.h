// Where the printer leaves its cursor after a character of a downloaded TrueType font.  The font's
// hmtx table goes to the printer with the header, and the printer advances by the glyph's width
// there, scaled to the point size it was selected at; where that lands on the dot the next
// character is placed at, the text path needs no cursor move.  The header calls every such font
// proportional, so a fixed-pitch face moves by its widths too, not by the pitch it was selected at.
//
// Printers differ in how they add the widths up: some keep the cursor to a fraction of a dot,
// others fit each character to the dot grid as a hinted font is fitted (a whole number of dots to
// the em, the width rounded to a whole dot).  A character goes without a move only where the
// second leaves the cursor on its dot and the first less than a dot from it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class GTTFont;

// The advance widths of one downloaded font, in its own units.
struct GPclFontAdvances {
  uint16_t unitsPerEm = 0;
  std::vector<uint16_t> widths;  // the long metrics; glyphs past them share the last width

  // The glyph's width in the font's units.
  uint16_t Width(uint16_t glyph) const;
  // Dots of `unitsPerInch` a font unit makes at `centipoints` hundredths of a point.
  double Scale(int32_t centipoints, int32_t unitsPerInch) const;
  // The glyph's advance in dots of `unitsPerInch` at `centipoints` hundredths of a point.
  double Advance(uint16_t glyph, int32_t centipoints, int32_t unitsPerInch) const {
    return double(Width(glyph)) * Scale(centipoints, unitsPerInch);
  }
  // The glyph's advance in whole dots of `unitsPerInch` on a printer that fits its characters to
  // the grid: the em is the whole number of dots nearest to `centipoints`, and the width scaled to
  // it is rounded to the nearest dot (halves up, both times).
  int32_t WholeDotAdvance(uint16_t glyph, int32_t centipoints, int32_t unitsPerInch) const;
};

// The advance widths of the fonts on the printer, by font ID: read once per font, forgotten
// when the font is deleted.
class GPclPrinterAdvances {
 public:
  // The font's widths; null when its tables cannot tell them (no header could carry them).
  const GPclFontAdvances* Find(int32_t fontId, GTTFont& font);
  void Forget(int32_t fontId) { fonts_.erase(fontId); }
  void Clear() { fonts_.clear(); }

 private:
  std::unordered_map<int32_t, GPclFontAdvances> fonts_;
};

// The point size a TrueType soft font is selected at, in hundredths of a point: the height rounded
// to the nearest quarter point, as the selection command carries it.
int32_t QuarterPointCentipoints(int32_t centipoints);
