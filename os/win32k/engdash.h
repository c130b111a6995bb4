// Line styles of the engine's strokes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "os/win32k/engobj.h"
#include "os/win32k/engobjint.h"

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
  // Whether the pattern is on at this position.
  bool On(double position) const;
};

// A device's style steps: a style unit is den steps; a pixel along a line whose major axis is x
// (or y) advances x (or y) steps.
struct StyleSteps {
  LONG x = 1, y = 1, den = 1;
};

// A one-pixel line as CosmeticLine draws it, keeping the pixels the style is on for; position
// is the style position in steps, taken and left for the next line.
void StyledCosmeticLine(POINTFIX a, POINTFIX b, const LineStyle& style, const StyleSteps& steps,
                        int64_t& position, const std::function<void(LONG, LONG, LONG)>& span);

// Cuts the figures into open dashes in one walk, the pattern running on from figure to figure
// and starting offset pixels in.
std::vector<engobj::Polyline> DashFigures(const std::vector<engobj::Polyline>& figures,
                                          const LineStyle& style, double offset);

}  // namespace engrast
