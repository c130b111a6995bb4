// GDI paths as engine graphics: device coordinates as the engine carries them (signed 16-bit,
// held at the ends of the range rather than wrapped), rectangles with ordered corners, and a
// PATHOBJ turned into a path graphic of sub-paths, or into one rectangle when it is one.
#pragma once

#include "engine/graphics/rect.h"
#include "os/win32k/eng_objects.h"

#include <cstdint>
#include <functional>
#include <vector>

class GGraphic;
class MPersistentObject;

// A device coordinate limited to -32768..32767.
int16_t ClampDeviceCoordinate(int64_t value);
// A 28.4 fixed-point value as a device coordinate (arithmetic shift by 4, then limited).
int16_t FixToDevice(FIX value);
// A rectangle of limited coordinates with each pair ordered, smaller first.
GRect OrderedDeviceRect(int64_t left, int64_t top, int64_t right, int64_t bottom);
GRect OrderedDeviceRect(const RECTL& rectangle);

// The path as a GPathGraphic carrying the attributes (each sub-path a GPathGraphic of its own,
// closed where GDI closed the figure), or as a GRectangleGraphic when the path is a single
// closed four-point axis-aligned rectangle that no dashed pen (`dashed`) strokes.  The graphic takes a reference to the
// attributes (a graphics bundle, may be null).  Null when the path holds no points or memory runs out; the answer is
// unreferenced and belongs to the caller.
GGraphic* GdiPathToGraphic(PATHOBJ* path, MPersistentObject* attributes, bool dashed = false);

// Whether every point of the path lies within the rectangle (right and bottom excluded).
bool PathLiesWithin(PATHOBJ* path, const RECTL& reach);
// The path cut to the reach (a rectangle of device pixels, right and bottom excluded), so
// that its points fit the engine's coordinates: every part within the reach keeps its edges
// and slopes, curves become lines, an open figure stays open and its fill the same inside the
// reach; the reach's own edges close what was cut, and should lie beyond anything they could
// mark.  Curves are flattened to within a quarter pixel where they may reach the reach, with
// bounded work whatever their size.  With a dash period (device pixels after which the pen's
// dashes repeat) the dashes a pen lays along the cut path fall within the reach where they
// fell along the whole path, each figure's dashes starting at its first point.  Null when the
// path already lies within the reach (use it as it is), or with *failed set when memory ran out.
PATHOBJ* PathWithinReach(PATHOBJ* path, const RECTL& reach, bool* failed, double dashPeriod = 0);

// A copy of the path with every point put through the mapping: the figures, their closes and the
// curves stay as they were.  Null when memory runs out.
PATHOBJ* MappedPath(PATHOBJ* ppo, const std::function<POINTFIX(POINTFIX)>& map);
// The same figures added to the end of `out`; false when memory runs out (`out` may then hold
// part of them).
bool AppendMappedPath(PATHOBJ* out, PATHOBJ* ppo, const std::function<POINTFIX(POINTFIX)>& map);

// A curve as GDI's stroke flattens it: enough line pieces that none strays more than about a
// quarter pixel from the curve, at evenly spaced parameters, the last piece ending on the curve's
// end, appended to `out` (the curve's first point is not).  A cosmetic pen's dashes are laid on
// these very lines, and a glyph's thin strokes are looked for along them.
void FlattenBezier(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>* out);
// The pieces FlattenBezier cuts a curve into, and point `step` of `steps` along one coordinate
// before it is rounded: for a caller that must know where a point falls between two units.
int BezierSteps(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3);
double BezierPoint(double p0, double p1, double p2, double p3, int step, int steps);
