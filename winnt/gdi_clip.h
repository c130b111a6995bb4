// GDI clip regions as engine clips: the page, one rectangle, a list of rectangles, or the
// region's outline path when the list would be too long for the printer to take.
#pragma once

#include "os/win32k/eng_objects.h"

class GClip;

// Rectangle lists longer than this are sent as the region's outline.
constexpr ULONG kClipRectangleLimit = 100;

// The clip of a CLIPOBJ (null or trivial: the page).  With complexClip 0 a complex region is
// always a rectangle list; otherwise rectangle regions of more than kClipRectangleLimit
// rectangles and path regions become a path clip.  New (unreferenced, key 177), or null for a
// region that gives no clip or when memory runs out.  The region is moved by shift.
GClip* MakeGdiClip(CLIPOBJ* clip, int complexClip, POINTL shift = {0, 0});
// The region's rectangles, all of them (limit 0) or at most limit, else its outline.
GClip* MakeGdiRectangleClip(CLIPOBJ* clip, ULONG limit, POINTL shift = {0, 0});
// The region's outline as a path clip; null when the outline yields no path.
GClip* MakeGdiPathClip(CLIPOBJ* clip, POINTL shift = {0, 0});
