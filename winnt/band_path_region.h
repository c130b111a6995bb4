// The pixels of a band that a clip path leaves visible, as rectangles: the band's drawing is
// done by the engine, which clips to rectangles only, so a path clip reaches it as the runs of
// each row the path's fill covers.
#pragma once

#include <functional>
#include <vector>

#include "engine/graphics/path_cut.h"
#include "os/win32k/eng_objects.h"

// Where the figures (GDI's coordinates of the band, moved onto the page by `origin`,
// multiplied by sx and sy and moved back by `bandTopLeft` into band pixels) let drawing
// through within `band`: the pixels whose centres the fill covers (winding or even-odd rule),
// or with `outside` every other pixel of the band.  Rows that hold the same runs become one
// rectangle; the rectangles come top down, left to right within a row, and never overlap.  No
// figure gives nothing inside (everything outside).
// `stop`, when given, is asked now and then: once it answers true the walk ends with no
// rectangle (nothing drawn), so that a job being stopped does not wait for a path of many rows.
std::vector<RECTL> BandPathRegion(const std::vector<PathFigure>& figures, double sx, double sy, bool winding,
                                  bool outside, const RECTL& band, POINTL origin = {0, 0}, POINTL bandTopLeft = {0, 0},
                                  const std::function<bool()>& stop = nullptr);

// The pixels both regions hold.  Each region's rectangles come as BandPathRegion gives them:
// in rows top down (a row's rectangles share top and bottom), left to right within a row,
// never overlapping.  So does the answer, in time linear in the rectangles of both and of the
// answer.
std::vector<RECTL> IntersectBandRegions(const std::vector<RECTL>& a, const std::vector<RECTL>& b);
