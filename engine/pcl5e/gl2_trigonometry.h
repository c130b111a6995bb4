// Fixed-point trigonometry of the GL/2 shapes: sine and cosine from a table of whole degrees,
// the arc tangent of a device vector, and the Bezier points of an elliptic arc.  Angles are in
// tenths of a degree, 0 along +x, counter-clockwise with the y axis pointing up; 1.0 is 32768.
#pragma once

#include "engine/graphics/rect.h"

#include <cstdint>

// The most points one arc gives: four quarter arcs of three points each after the first.
constexpr int32_t kPclArcPointCapacity = 13;

int32_t PclSine(int32_t angle);
int32_t PclCosine(int32_t angle);
// The direction of a vector in device coordinates (y pointing down), in [0, 3600).
int32_t PclArcTangent(int32_t x, int32_t y);

// How an arc from start to end (tenths of a degree) is cut into Bezier segments: at most a
// quarter turn each.  The handle is 4/3 tan(piece / 4) in units of 1/5000.
struct GPclArcSegments {
  int32_t count = 0;
  int32_t piece = 1;
  int32_t handle = 0;
};
GPclArcSegments PclArcSegments(int32_t start, int32_t end);

// The Bezier points of the arc of the ellipse with centre (cx, cy) and radii rx, ry, from end
// back to start: the first point, then two control points and an end point per segment.  Answers
// the number of points written, or 0 (nothing written) when they would not fit the capacity.
int32_t PclArcBezierPoints(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t end, GPoint16* points,
                           int32_t capacity);

// The arc from two points of an ellipse, as Bezier points, is GPcl5e::ArcToBezier.
