// The solid black fill the shapes use until the generator has its full fill selection (paints,
// grey shades, downloaded patterns).  Both definitions here are weak: the fill and pattern code
// provides the real ones, and the linker takes those when they are there.
#include "engine/pcl5e/pcl5e.h"

__attribute__((weak)) void GPcl5e::SelectPaint(int32_t kind, int32_t) {
  // Black: GL/2 solid fill at 100 % shading, or the PCL solid black pattern.
  if (gl2_.inGL2 && !gl2_.gl2FillSent) {
    Send("FT10,100CF2");
    gl2_.fillTypeSent = 10;
    gl2_.gl2FillSent = 1;
  } else if (!gl2_.inGL2 && !gl2_.pclPatternSent) {
    Send("#1B*v0T");
    gl2_.pclPatternSent = 1;
  }
  SetPatternTransparency(kind == kPaintColour || kind == kPaintRasterPlain ? 0 : gl2_.patternTransparency);
}

__attribute__((weak)) void GPcl5e::SetPatternIndependent(int32_t) { gl2_.ClearFillSent(); }
