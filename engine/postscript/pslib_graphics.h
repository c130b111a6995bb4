// The vector vocabulary of the standard procset as the writer emits it: paths and shapes, scan
// lines, pens and brushes, line attributes, fill and clip modes, clips and colour spaces.  Each
// writes its operands and operator; an operator that ends a step ends its line with CRLF.
#pragma once

#include "engine/core/status.h"
#include "engine/graphics/rect.h"
#include "engine/postscript/pslib_writer.h"

#include <cstdint>

// Paths.
void PslibNewPath(PslibWriter& writer);    // O
void PslibPaintPath(PslibWriter& writer);  // P
void PslibClosePath(PslibWriter& writer);  // N
// x y Q: a move at the start of a figure, a line after it.
void PslibMoveOrLine(PslibWriter& writer, int32_t x, int32_t y);
// w h x y B (built and painted), or BP (built only) when `paint` is false.
void PslibRectangle(PslibWriter& writer, int32_t width, int32_t height, int32_t x, int32_t y, bool paint);
// n c M, then the n points, each "x y ".  The procset reads the points after the operator.
void PslibPolyline(PslibWriter& writer, const GPoint16* points, uint32_t count);
// 3k c BZ, then the 3k points of k segments (control, control, end).
void PslibBezier(PslibWriter& writer, const GPoint16* points, uint32_t segments);
// d a x1 y1 x2 y2 L T R B b A: d is 1 for a non-zero arc direction.
void PslibArc(PslibWriter& writer, int32_t direction, GPoint16 from, GPoint16 to, const GRect& box);
// x1 y1 x2 y2 L T R B b C (chord) and AA (pie), from the first point given.
void PslibChord(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box);
void PslibPie(PslibWriter& writer, GPoint16 from, GPoint16 to, const GRect& box);
// L T R B b D.
void PslibEllipse(PslibWriter& writer, const GRect& box);
// L T R B b w h d AB, w h the corner ellipse.
void PslibRoundRect(PslibWriter& writer, const GRect& box, GPoint16 corner);
// One line of spans: S, then x y n and n pairs (gap from the previous end, length).  Point 0
// holds the line's y, every later point a span (start in x, end in y).  Nothing below 2 points.
void PslibScanlines(PslibWriter& writer, const GPoint16* points, uint32_t count);

// Brushes and pens.  The colour ones keep what they sent as the writer's last colour.
void PslibBrushNull(PslibWriter& writer);                                           // E
void PslibBrushGray(PslibWriter& writer, uint8_t gray);                             // g F
void PslibBrushRgb(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue);  // H
void PslibPenNull(PslibWriter& writer);                                             // I
void PslibPenGray(PslibWriter& writer, uint8_t gray);                               // g J
void PslibPenRgb(PslibWriter& writer, uint8_t red, uint8_t green, uint8_t blue);    // L

// Line attributes and modes.
void PslibLineWidth(PslibWriter& writer, int32_t width);                    // w V
void PslibSolidLine(PslibWriter& writer);                                   // []W
void PslibDash(PslibWriter& writer, const int16_t* dashes, int32_t count);  // [d ...]W
void PslibLineCap(PslibWriter& writer, int32_t cap);                        // AH
void PslibLineJoin(PslibWriter& writer, int32_t join);                      // AI
void PslibMiterLimit(PslibWriter& writer, int32_t limit);                   // AJ
void PslibFillMode(PslibWriter& writer, int32_t evenOdd);                   // T, 1 even-odd
void PslibClipMode(PslibWriter& writer, int32_t mode);                      // U, 0 even-odd
// Colour space of images and colours: 0 DeviceGray, 1 DeviceRGB.
void PslibColorSpace(PslibWriter& writer, int32_t space);  // AK

// Clips.  The region is 1 for the outside of the figure, 0 for its inside.
void PslibInitClip(PslibWriter& writer);  // Y
// r e w h x y CB.
void PslibClipRect(PslibWriter& writer, int32_t region, int32_t width, int32_t height, int32_t x, int32_t y);
// r e AG: the current path becomes the clip.
void PslibClipPath(PslibWriter& writer, int32_t region);
