// Glyphs of a scaled page worked out once: the outline scaled to the sheet, flattened, and the
// pixels its fill inks with the thin strokes it would lose, kept for the next time the glyph
// is drawn at the same size and the same sixteenth of a dot.  A page of text draws each letter
// of a face hundreds of times; working each out again cost a reduced page five to eight times
// what the plain page costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "os/win32k/eng_font_objects.h"
#include "os/win32k/eng_objects.h"

// A stretch inside a glyph along a line of pixel centres (a row, or a column) that holds no
// centre: the centre fill drops it.  It lies between the centres of pixels right - 1 and right;
// pixel is the one nearer its middle, which keeps it when neither neighbour is inked.  start is
// where it begins along the line (28.4), which orders the stretches of one line.
struct ThinStretch {
  int32_t line;
  int32_t start;
  int32_t right;
  int32_t pixel;
};

// What a glyph inks at one placement, in pixels of its own (the placement's whole dots taken
// out): the centre fill's runs, a row's [x0, x1), and the stretches the fill drops across rows
// and down columns.  Painted at its dots, with each stretch inked where neither neighbour is,
// it draws what filling and scanning the outline there draws, as long as no other glyph's
// stretch meets one of its own.
struct GlyphRaster {
  struct Run {
    int32_t y, x0, x1;
  };
  std::vector<Run> runs;
  std::vector<ThinStretch> acrossRows;     // line = row, along x
  std::vector<ThinStretch> acrossColumns;  // line = column, along y
  // Where the outline crosses each line of centres first and last (28.4 along it), from the
  // first row and column it crosses: another glyph whose crossings on every line lie apart
  // from these is scanned as this one is alone.
  struct Extent {
    int32_t low, high;
  };
  int32_t firstRow = 0, firstColumn = 0;
  std::vector<Extent> rowExtents, columnExtents;
  // The signs of the windings seen inside, along the rows and down the columns (which see a
  // figure turned the other way).  Bit 0: above zero, bit 1: below.
  uint8_t rowSigns = 0, columnSigns = 0;
  // Its contours touch on a line of centres (edges crossing it at one place going opposite
  // ways) where a stretch cut there or not would keep other pixels: which it is, is the order
  // a sort of the crossings leaves them in, which only the string's whole scan tells.
  bool touching = false;
  size_t Bytes() const;
};

// Whether the outlines of two rasters, the second moved by (dx, dy) whole dots from the first,
// cross a line of centres at places that meet (the same, or one within the other's).
bool ExtentsMeet(const GlyphRaster& first, const GlyphRaster& second, int64_t dx, int64_t dy);

// Where figures' edges cross each line of centres one way (the rows, or the columns), sorted
// along each line.  Moving the figures along the lines moves every crossing by as much and
// leaves their order alone, so one pass serves every placement that differs from it only along
// its lines: a glyph set at 16 phases across a row needs one row pass, not 16.
struct CentrePass {
  struct Crossing {
    int32_t u, dir;
  };
  int32_t firstLine = 0;
  std::vector<uint32_t> lineEnds;  // the crossings of line firstLine + k end at lineEnds[k]
  std::vector<Crossing> crossings;
  size_t Bytes() const;
};

// The pass over the rows (acrossRows) or the columns of the figures laid end to end (figure k
// ends before ends[k]).  False when memory runs out.
bool MakeCentrePass(const std::vector<POINTFIX>& points, const std::vector<uint32_t>& ends, bool acrossRows,
                    CentrePass* pass);
// The raster of the figures whose row pass is `rows` moved `rowShift` 28.4 units along the rows,
// and whose column pass is `columns` moved `columnShift` down the columns, made in place of what
// *raster held.  False when memory runs out.
bool RasterOfPasses(const CentrePass& rows, int32_t rowShift, const CentrePass& columns, int32_t columnShift,
                    GlyphRaster* raster);

// The centre fill and the thin stretches of the figures (closed polygons in 28.4, filled by the
// winding rule), as one pass over the rows and one over the columns of centres find them.  False
// when memory runs out.
bool RasterOfFigures(const std::vector<std::vector<POINTFIX>>& figures, GlyphRaster* raster);
// The same of figures laid end to end: figure k ends before ends[k].
bool RasterOfFlatFigures(const std::vector<POINTFIX>& points, const std::vector<uint32_t>& ends, GlyphRaster* raster);

// A glyph's outline scaled to the sheet and flattened once, in 28.4 units from its origin.  A
// curve's point lies where the point rounds, wherever the glyph is set, unless it falls on a
// half unit: such a point is kept with its curve and worked out where the glyph is set.
class GlyphShape {
 public:
  // The outline scaled by (sx, sy): each point rounded to the 16th, the curves flattened as
  // GDI flattens them.  Failed() when the glyph has no outline; Huge() when its points lie too
  // far out to be moved exactly.
  static std::unique_ptr<GlyphShape> Make(PATHOBJ* outline, double sx, double sy);

  bool Huge() const { return huge_; }
  // The bounds of the scaled outline's points, curve controls included (28.4, from the origin).
  const RECTFX& Bounds() const { return bounds_; }
  // Which way each point on a half unit rounds with the glyph moved by (dx, dy) 28.4 units: a
  // bit a point, up when set.  False when more points lie so than a key holds.
  bool HalfUnitRounding(FIX dx, FIX dy, uint32_t* bits) const;
  // The raster of the glyph moved by the sixteenths (phaseX, phaseY) with its half-unit points
  // rounded by bits; made once and kept (a few a shape, the latest used: one dropped lives on
  // with whoever holds it).  It is sampled from the glyph's row pass at phaseY and its column
  // pass at phaseX, each made once and kept too (the latest used, a bounded number a shape):
  // a glyph set between dots meets up to 256 phases, but only 16 rows' and 16 columns' worth.
  // Null without memory.
  std::shared_ptr<const GlyphRaster> Raster(int phaseX, int phaseY, uint32_t bits);
  size_t Bytes() const { return bytes_; }

  // The flattened figures moved by (dx, dy) 28.4 units with their half-unit points rounded by
  // bits.
  std::vector<std::vector<POINTFIX>> Figures(FIX dx, FIX dy, uint32_t bits) const;

 private:
  struct HalfUnit {
    uint32_t point;  // index into points_
    bool y;          // the coordinate: x or y
    int32_t floor;   // the coordinate's whole unit below the half
    POINTFIX curve[4];
    uint16_t step, steps;
  };
  struct Kept {
    int phaseX, phaseY;
    uint32_t bits;
    std::shared_ptr<const GlyphRaster> raster;
    size_t bytes;  // as counted when kept
  };
  struct KeptPass {
    int phase;
    uint32_t bits;
    std::unique_ptr<CentrePass> pass;
    size_t bytes;  // as counted when kept
  };
  // The pass over the rows (acrossRows, the glyph moved by phase down) or the columns (moved by
  // phase across), made when missing; null without memory.
  const CentrePass* Pass(bool acrossRows, int phase, uint32_t bits);
  std::vector<POINTFIX> points_;
  std::vector<uint32_t> ends_;  // where each figure's points end
  std::vector<HalfUnit> halves_;
  RECTFX bounds_{};
  bool huge_ = false;
  std::vector<Kept> kept_;                          // the latest used first
  std::vector<KeptPass> rowPasses_, columnPasses_;  // the latest used first
  size_t passBytes_ = 0;                            // of the passes kept, both ways
  size_t bytes_ = 0;
};

// The shapes of a device's scaled glyphs, by font, glyph and page scale, in at most a budget of
// memory: the shape used longest ago goes first.
class GlyphFormCache {
 public:
  explicit GlyphFormCache(size_t budget = kDefaultBudget) : budget_(budget) {}
  // Some thousands of glyphs in a few phases each: a page's six faces at eight sizes.
  static constexpr size_t kDefaultBudget = size_t(24) << 20;

  // A realised font's glyph at a page scale.  The font is named by its object, GDI's number for
  // the realisation, its file and face, its kind (the simulations) and its transform: a font
  // made later at the same address with the same number is taken for this one only when its
  // outlines are this one's.
  struct Key {
    const void* object;
    uint64_t file;
    uint32_t unique, face, kind;
    uint32_t transform[4];  // the bits of the transform's floats
    HGLYPH glyph;
    uint32_t scaleX, scaleY;  // the bits of the page scale's floats
    bool operator==(const Key& other) const;
  };
  // The key of a font's glyphs at the page scale (the glyph left 0).
  static Key FontKey(FONTOBJ* pfo, float scaleX, float scaleY);

  // The shape kept for the key, or null.
  GlyphShape* Find(const Key& key);
  // Keeps the shape (replacing one of the key) and answers it.  Nothing is dropped until Trim:
  // the shapes of a string stay while it is drawn.
  GlyphShape* Keep(const Key& key, std::unique_ptr<GlyphShape> shape);
  // After a shape kept here made a raster: its bytes count against the budget.
  void Grown(const Key& key);
  // Drops the shapes used longest ago while the cache holds more than its budget.
  void Trim();
  size_t Bytes() const { return bytes_; }
  size_t Count() const { return map_.size(); }
  void Clear();
  // Drops the shapes of a font GDI destroyed (its object and realisation number).
  void DropFont(const void* object, uint32_t unique);

 private:
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct Entry {
    Key key;
    std::unique_ptr<GlyphShape> shape;
    size_t bytes;
  };
  size_t budget_;
  size_t bytes_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> map_;
};
