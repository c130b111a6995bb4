// Line styles of the engine's strokes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "os/win32k/eng_objects.h"
#include "os/win32k/eng_objects_internal.h"

namespace engrast {

// A style array as alternating on and off lengths (an even count), in pixels.  Cosmetic
// arrays count in style steps of one pixel along the line's major axis; geometric arrays in
// device units along the line.
struct LineStyle {
  std::vector<double> lengths;
  double period = 0;
  bool startGap = false;

  // Empty when the line is solid (no style, or an array of zeros).
  static LineStyle Of(const LINEATTRS* pla);
  bool Solid() const { return lengths.empty(); }
};

// A device's style steps: a style unit is den steps; a pixel along a line whose major axis is x
// (or y) advances x (or y) steps.
struct StyleSteps {
  LONG x = 1, y = 1, den = 1;
};

// The cosmetic style state: GDI's layout, whole style units in the high word and the steps into
// the unit in the low word, for every pattern of up to 65,535 units.  A longer pattern's units
// past the high word are carried in the low word as whole multiples of den above the steps, so
// that a position anywhere in it survives from one call to the next.  A pen's 16 entries of at
// most 32,767 units (an odd 15 run twice: 983,010 units) fit at any den up to 4,096.  The
// position is in steps from the pattern's start.
int64_t StylePositionOf(LONG state, const LineStyle& style, const StyleSteps& steps);
LONG StyleStateOf(int64_t position, const StyleSteps& steps);

// A one-pixel line as CosmeticLine draws it, keeping the pixels the style is on for; position
// is the style position in steps, taken and left for the next line.  The pixels kept go to span
// merged into row spans.
// With `within`, only the pixels inside it are walked; the style steps over the others at once.
void StyledCosmeticLine(POINTFIX a, POINTFIX b, const LineStyle& style, const StyleSteps& steps, int64_t& position,
                        const std::function<void(LONG, LONG, LONG)>& span, const RECTL* within = nullptr);

// Cuts the figures into open dashes in one walk, the pattern running on from figure to figure
// and starting offset pixels in.
std::vector<engobj::Polyline> DashFigures(const std::vector<engobj::Polyline>& figures, const LineStyle& style,
                                          double offset);

}  // namespace engrast
