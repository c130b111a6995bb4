// GDI line attributes as engine pens, joins and caps.
#pragma once

#include "os/win32k/eng_objects.h"

class GCap;
class GJoint;
class GPaint;
class GPen;

// The device pixels of one cosmetic style unit: GDI is told (the GDIINFO style steps) of one
// unit per 1/25 inch along either axis, so dashes it lays itself and ours are as long.
inline LONG CosmeticStyleStep(LONG resolutionX) { return resolutionX / 25; }

// The pen that strokes with the paint (null: a GNoPen).  Geometric widths and dashes are taken
// in device units; cosmetic styles in units of 1/25 inch at the given resolution.  Widths and
// dash lengths are held within 1..0x7FFF and 0..0x7FFF.  The pen takes a reference to the paint;
// new and unreferenced, null when memory runs out.
GPen* MakeGdiPen(GPaint* paint, const LINEATTRS* attributes, LONG resolutionX, LONG resolutionY);
// The length in device pixels after which the dashes of the pen MakeGdiPen makes repeat (an
// odd list runs twice before its marks fall where they began); 0 for a pen that draws solid.
double GdiPenDashPeriod(const LINEATTRS* attributes, LONG resolutionX);
// Null without line attributes.
GJoint* MakeGdiJoin(const LINEATTRS* attributes);
GCap* MakeGdiCap(const LINEATTRS* attributes);
