// The pixels of a band that a clip path leaves visible, as rectangles: the band's drawing is
// done by the engine, which clips to rectangles only, so a path clip reaches it as the runs of
// each row the path's fill covers.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A band region held as rows: each row a stretch of pixel rows that hold the same runs, and its
// runs left to right, an 8-byte pair each.  A region of many runs a row (a star of thousands of
// points) costs half of what its rectangles would and no more than its runs: a stretch of rows
// alike is one row however tall, and rows with nothing in them are not kept.
class BandRegion {
 public:
  struct Run {
    LONG left, right;
  };
  struct Row {
    LONG top, bottom;
    uint32_t first;  // its runs are runs_[first] up to the next row's first
  };

  // Adds the rows [top, bottom) below those added before, holding the runs (left to right, not
  // touching); it joins the last row when that ends at top with the same runs.  No runs add
  // nothing.
  void AddRows(LONG top, LONG bottom, const Run* runs, size_t count);
  // Makes the last row reach down to `bottom`.
  void ExtendLastRow(LONG bottom) { rows_.back().bottom = bottom; }

  bool Empty() const { return rows_.empty(); }
  size_t RowCount() const { return rows_.size(); }
  const Row& RowAt(size_t i) const { return rows_[i]; }
  const Run* RunsBegin(size_t row) const { return runs_.data() + rows_[row].first; }
  const Run* RunsEnd(size_t row) const {
    return runs_.data() + (row + 1 < rows_.size() ? rows_[row + 1].first : runs_.size());
  }
  size_t RunCount(size_t row) const { return size_t(RunsEnd(row) - RunsBegin(row)); }
  size_t RunCount() const { return runs_.size(); }
  // Its rectangles as BandPathRegion gives them: a row's runs side by side, rows top down.
  std::vector<RECTL> Rectangles() const;

 private:
  std::vector<Row> rows_;
  std::vector<Run> runs_;
};

// BandPathRegion's region held as rows.  False when the walk was told to stop (the region is
// left empty then).
bool BandPathRows(const std::vector<PathFigure>& figures, double sx, double sy, bool winding, bool outside,
                  const RECTL& band, POINTL origin, POINTL bandTopLeft, const std::function<bool()>& stop,
                  BandRegion* region);

// The pixels both regions hold, in time linear in the runs of both and of the answer.
BandRegion IntersectBandRegions(const BandRegion& a, const BandRegion& b);
