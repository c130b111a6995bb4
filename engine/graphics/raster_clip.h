// The part of a raster graphic a generator sends: its rectangles cut to the printable area of
// the page (in the graphic's own units, before the page transform scales them) and to the
// bounds of an inside clip.  Shared by the generators whose printer clips what is left.
#pragma once

#include "engine/graphics/rect.h"

#include <memory>

class GMedia;
class GRasterGraphic;
class GState;
class GTransformAttribute;

// The printable area in the graphic's units: (0, 0, width / sx, height / sy) with the scale of
// the bundle's transform (1 for a missing or zero scale), each side truncated and kept to
// 0..32767 (a negative side becomes 32767).  Without a medium the area is 32767 square.  With an
// unturned, unmirrored transform the area is the medium's printable area seen from the page's origin, which
// the transform's offset puts on the sheet: ((ox - dx) / sx, (oy - dy) / sy) to
// ((ox + width - dx) / sx, (oy + height - dy) / sy), each edge kept to 0..32767.
GRect RasterPrintableArea(const GState* graphics, const GMedia* medium);

// Sets source and destination to the graphic's rectangles cut to the printable area and to the
// bounds of the bundle's inside clip; false when nothing is left to draw.  A pre-scaled graphic
// is cut to the printable area as it is, unscaled: its units are the scaled page's (the
// transform's offset still places it on the sheet).
[[nodiscard]] bool ClipRasterGraphic(const GRasterGraphic& graphic, const GState* graphics, const GMedia* medium,
                                     GRect& source, GRect& destination);

// The page transform of the graphics state when the graphic is pre-scaled and the page is scaled
// (a scale other than 1 and not 0); null otherwise.  A generator whose printer applies the page
// transform to everything it is sent draws such a graphic, and its clip, without that scale: the
// device drew the band at the scaled page's size already.
GTransformAttribute* ScaledPageTransformFor(const GRasterGraphic& graphic, GState* graphics);

// The page transform of the graphics state when the graphic is drawn in the page's own units (not
// pre-scaled) and the page is scaled (a scale other than 1 and not 0); null otherwise.  The
// printer scales such a picture itself, so a halftone made at the picture's unscaled size
// would be resampled there: it is made for the pixels the picture covers on the sheet instead.
GTransformAttribute* UnscaledPictureTransformFor(const GRasterGraphic& graphic, GState* graphics);

// Reduces the graphic (a generator's own copy) to the printer pixels it covers on a page the
// transform reduces, its pixels averaged (see ShrinkToDevice): a halftone made from the
// picture's own pixels and shrunk by the printer would keep one pixel of each few and lose the
// rest.  False, the graphic unchanged, when the page is not reduced or the picture needs no
// reduction.
[[nodiscard]] bool ReduceToPageScale(GRasterGraphic& graphic, const GTransformAttribute& transform);

// A copy of the picture reduced to the printer pixels it covers on a page the transform reduces
// (ReduceToPageScale); null when there is no page scale, nothing to reduce or no memory for the
// copy, and the generator draws the picture itself.
std::unique_ptr<GRasterGraphic> PictureReducedToPageScale(const GRasterGraphic& graphic,
                                                          const GTransformAttribute* pageScale);

// The rectangle of printer pixels the page rectangle covers under the transform's scale and
// offset (its rotation only turns the rectangle; the sides keep their lengths), each side at
// least one pixel and kept to 16 bits.
GRect PrinterPixelsOf(const GRect& rect, const GTransformAttribute& transform);
