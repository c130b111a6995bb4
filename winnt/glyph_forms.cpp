#include "winnt/glyph_forms.h"

#include "winnt/centre_lines.h"
#include "winnt/gdi_path.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Scaled points beyond this many 28.4 units from the glyph's origin (a million dots) are not
// moved as kept: a curve's point there could round otherwise than where GDI works it out.
constexpr double kFarthest = double(1 << 24);
// A curve's point this near a half unit rounds by the noise of the sums that place it.
constexpr double kHalfUnitNoise = 1e-6;
// Points on a half unit a shape may hold and still be kept in a key.
constexpr size_t kMostHalves = 24;
// Rasters a shape keeps, one a phase: a PCL page's glyphs stand on whole dots (one phase), a
// PostScript or PCL XL page's between them.
constexpr size_t kRastersKept = 4;
// Passes a shape keeps each way: one a phase, so every pass a glyph set between dots can need.
// It takes one of 16 phases across the rows (its column pass) wherever it stands on a line,
// and one of 16 down (its row pass) for the line; a page meets most of both.
constexpr size_t kColumnPassesKept = 16;
constexpr size_t kRowPassesKept = 16;
// The bytes of passes a shape keeps at most, both ways together: a large glyph's passes are
// tens of kilobytes each, and a few of them should not push a page's other glyphs out of the
// cache.  The pass used longest ago goes first, the latest each way stays.
constexpr size_t kPassBytesKept = size_t(256) << 10;

using Edge = CentreEdge;
using Crossing = CentreCrossing;

// Whether [from, to] holds a pixel centre (or is empty).
bool HoldsCentre(int64_t from, int64_t to) {
  return to <= from || FirstCentreAtOrAfter(to) > FirstCentreAtOrAfter(from);
}

// The stretches inside along the line that hold no centre, and the signs of the windings seen.
// Edges that cross the line at one place going opposite ways (contours touching there) may
// bring the count to 0 there or not by the order a sort leaves them in: the stretch is cut
// there or not.  Where every piece such places may cut a stretch into holds a centre, every cut
// keeps what it keeps (nothing); else *ties is set, as only the string's whole scan tells.
template <typename Crossings>
void ThinStretches(int32_t line, const Crossings& crossings, std::vector<ThinStretch>* out, uint8_t* signs,
                   bool* ties) {
  int count = 0;
  int64_t start = 0;
  // The stretch as the count leaves 0 and comes back to it whatever the order at one place, and
  // the places inside where some order brings it to 0.
  int64_t outerStart = 0;
  thread_local std::vector<int64_t> kept;
  std::vector<int64_t>& cuts = kept;
  cuts.clear();
  for (size_t i = 0; i < crossings.size();) {
    const int64_t u = crossings[i].u;
    size_t end = i;
    int sum = 0, up = 0, down = 0;
    for (; end < crossings.size() && crossings[end].u == u; ++end) {
      sum += crossings[end].dir;
      (crossings[end].dir > 0 ? up : down) += 1;
    }
    const int before = count;
    if (before == 0 && before + sum != 0) {
      outerStart = u;
      cuts.clear();
    } else if (before != 0 && before + sum != 0 && (before > 0 ? down >= before : up >= -before)) {
      cuts.push_back(u);
    } else if (before != 0 && before + sum == 0 && !cuts.empty()) {
      int64_t from = outerStart;
      for (const int64_t cut : cuts) {
        if (!HoldsCentre(from, cut)) *ties = true;
        from = cut;
      }
      if (!HoldsCentre(from, u)) *ties = true;
      cuts.clear();
    }
    for (; i < end; ++i) {
      const Crossing& c = crossings[i];
      const int was = count;
      count += c.dir;
      // A winding between crossings at one place covers nothing.
      if (count != 0 && i + 1 < crossings.size() && crossings[i + 1].u > c.u) *signs |= count > 0 ? 1 : 2;
      if (was == 0 && count != 0) start = c.u;
      if (was == 0 || count != 0 || c.u <= start) continue;
      const int64_t right = FirstCentreAtOrAfter(start);
      if (FirstCentreAtOrAfter(c.u) > right) continue;
      const int64_t twiceMiddle = start + c.u;  // the pixel holding the middle: nearer centre
      const int64_t pixel = twiceMiddle >= 0 ? twiceMiddle / 32 : -((-twiceMiddle + 31) / 32);
      out->push_back({line, int32_t(start), int32_t(right), int32_t(pixel)});
    }
  }
}

}  // namespace

size_t GlyphRaster::Bytes() const {
  return sizeof(GlyphRaster) + runs.capacity() * sizeof(Run) +
         (acrossRows.capacity() + acrossColumns.capacity()) * sizeof(ThinStretch) +
         (rowExtents.capacity() + columnExtents.capacity()) * sizeof(Extent);
}

namespace {

// The lines both rasters cross, the second's moved by `shift` lines and `along` 28.4 units.
bool LinesMeet(int32_t firstLine, const std::vector<GlyphRaster::Extent>& first, int32_t secondLine,
               const std::vector<GlyphRaster::Extent>& second, int64_t shift, int64_t along) {
  const int64_t from = std::max<int64_t>(firstLine, secondLine + shift);
  const int64_t to = std::min<int64_t>(firstLine + int64_t(first.size()), secondLine + shift + int64_t(second.size()));
  for (int64_t line = from; line < to; ++line) {
    const GlyphRaster::Extent& a = first[size_t(line - firstLine)];
    const GlyphRaster::Extent& b = second[size_t(line - secondLine - shift)];
    if (a.low > a.high || b.low > b.high) continue;
    if (b.low + along <= a.high && a.low <= b.high + along) return true;
  }
  return false;
}

}  // namespace

bool ExtentsMeet(const GlyphRaster& first, const GlyphRaster& second, int64_t dx, int64_t dy) {
  return LinesMeet(first.firstRow, first.rowExtents, second.firstRow, second.rowExtents, dy, dx * 16) ||
         LinesMeet(first.firstColumn, first.columnExtents, second.firstColumn, second.columnExtents, dx, dy * 16);
}

size_t CentrePass::Bytes() const {
  return sizeof(CentrePass) + lineEnds.capacity() * sizeof(uint32_t) + crossings.capacity() * sizeof(Crossing);
}

bool MakeCentrePass(const std::vector<POINTFIX>& points, const std::vector<uint32_t>& ends, bool acrossRows,
                    CentrePass* pass) {
  // Each edge's crossings go straight to their lines (counted first, then laid out), and each
  // line's are sorted along it: no list of the edges by where they begin, nor of those a line
  // meets, is kept.  Crossings at one place may come out in another order than a scan of the
  // whole string leaves them in; only a stretch that order cuts tells, and such a raster is
  // marked touching and not drawn from.
  thread_local std::vector<Edge> keptEdges;
  std::vector<Edge>& edges = keptEdges;
  std::vector<uint32_t>& lineEnds = pass->lineEnds;
  std::vector<CentrePass::Crossing>& crossings = pass->crossings;
  pass->firstLine = 0;
  lineEnds.clear();
  crossings.clear();
  try {
    edges.clear();
    int64_t lowest = 0, highest = 0;
    uint32_t from = 0;
    for (const uint32_t end : ends) {
      for (uint32_t i = from; i < end; ++i) {
        const POINTFIX a = points[i], b = points[i + 1 < end ? i + 1 : from];
        const int64_t au = acrossRows ? a.x : a.y, av = acrossRows ? a.y : a.x;
        const int64_t bu = acrossRows ? b.x : b.y, bv = acrossRows ? b.y : b.x;
        if (av == bv) continue;
        const Edge e = av < bv ? Edge{au, av, bu, bv, 1} : Edge{bu, bv, au, av, -1};
        lowest = edges.empty() ? e.v0 : std::min(lowest, e.v0);
        highest = edges.empty() ? e.v1 : std::max(highest, e.v1);
        edges.push_back(e);
      }
      from = end;
    }
    if (edges.empty()) return true;
    const int64_t first = FirstCentreAtOrAfter(lowest);
    const int64_t end = FirstCentreAtOrAfter(highest);
    pass->firstLine = int32_t(first);
    if (end <= first) return true;
    lineEnds.assign(size_t(end - first), 0);
    // Crossings a line, then where each line's begin.
    for (const Edge& e : edges) {
      for (int64_t line = FirstCentreAtOrAfter(e.v0), last = FirstCentreAtOrAfter(e.v1); line < last; ++line) {
        ++lineEnds[size_t(line - first)];
      }
    }
    uint64_t total = 0;
    for (uint32_t& at : lineEnds) {
      const uint32_t count = at;
      at = uint32_t(total);
      total += count;
      if (total > UINT32_MAX) return false;
    }
    crossings.resize(size_t(total));
    for (const Edge& e : edges) {
      for (int64_t line = FirstCentreAtOrAfter(e.v0), last = FirstCentreAtOrAfter(e.v1); line < last; ++line) {
        const int64_t vc = line * 16 + 8;
        crossings[lineEnds[size_t(line - first)]++] = {int32_t(e.u0 + (e.u1 - e.u0) * (vc - e.v0) / (e.v1 - e.v0)),
                                                       int32_t(e.dir)};
      }
    }
    uint32_t begin = 0;
    for (const uint32_t lineEnd : lineEnds) {
      std::sort(crossings.begin() + begin, crossings.begin() + lineEnd,
                [](const CentrePass::Crossing& a, const CentrePass::Crossing& b) { return a.u < b.u; });
      begin = lineEnd;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

namespace {

// A line's crossings in a pass, moved `shift` along it.
class MovedLine {
 public:
  MovedLine(const CentrePass::Crossing* crossings, size_t count, int64_t shift)
      : crossings_(crossings), count_(count), shift_(shift) {}
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Crossing operator[](size_t i) const { return {int64_t(crossings_[i].u) + shift_, int(crossings_[i].dir)}; }
  Crossing front() const { return (*this)[0]; }
  Crossing back() const { return (*this)[count_ - 1]; }

 private:
  const CentrePass::Crossing* crossings_;
  size_t count_;
  int64_t shift_;
};

// Each line of the pass with its crossings moved `shift` along it, to take(line, crossings).
template <typename Take>
void EachLine(const CentrePass& pass, int32_t shift, Take take) {
  uint32_t from = 0;
  for (size_t k = 0; k < pass.lineEnds.size(); ++k) {
    take(int32_t(pass.firstLine + int64_t(k)), MovedLine(pass.crossings.data() + from, pass.lineEnds[k] - from, shift));
    from = pass.lineEnds[k];
  }
}

}  // namespace

bool RasterOfPasses(const CentrePass& rows, int32_t rowShift, const CentrePass& columns, int32_t columnShift,
                    GlyphRaster* raster) {
  try {
    // Worked out in lists kept from one raster to the next, then copied at their size: a raster
    // is made each time a glyph meets a new phase, and growing its lists cost more than filling
    // them.
    thread_local GlyphRaster kept;
    GlyphRaster& work = kept;
    work.runs.clear();
    work.acrossRows.clear();
    work.acrossColumns.clear();
    work.rowExtents.clear();
    work.columnExtents.clear();
    work.firstRow = work.firstColumn = 0;
    work.rowSigns = work.columnSigns = 0;
    work.touching = false;
    const auto extent = [](int32_t line, const MovedLine& crossings, int32_t* first,
                           std::vector<GlyphRaster::Extent>* extents) {
      if (extents->empty()) *first = line;
      extents->resize(size_t(line - *first), GlyphRaster::Extent{1, 0});
      extents->push_back(crossings.empty()
                             ? GlyphRaster::Extent{1, 0}
                             : GlyphRaster::Extent{int32_t(crossings.front().u), int32_t(crossings.back().u)});
    };
    EachLine(rows, rowShift, [&](int32_t row, const MovedLine& crossings) {
      extent(row, crossings, &work.firstRow, &work.rowExtents);
      // The centre fill by the winding rule: between two crossings while the count is not 0.
      int count = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        count += crossings[i].dir;
        if (count == 0) continue;
        const int64_t x0 = FirstCentreAtOrAfter(crossings[i].u), x1 = FirstCentreAtOrAfter(crossings[i + 1].u);
        if (x0 < x1) work.runs.push_back({row, int32_t(x0), int32_t(x1)});
      }
      ThinStretches(row, crossings, &work.acrossRows, &work.rowSigns, &work.touching);
    });
    EachLine(columns, columnShift, [&](int32_t column, const MovedLine& crossings) {
      extent(column, crossings, &work.firstColumn, &work.columnExtents);
      ThinStretches(column, crossings, &work.acrossColumns, &work.columnSigns, &work.touching);
    });
    raster->runs.assign(work.runs.begin(), work.runs.end());
    raster->acrossRows.assign(work.acrossRows.begin(), work.acrossRows.end());
    raster->acrossColumns.assign(work.acrossColumns.begin(), work.acrossColumns.end());
    raster->rowExtents.assign(work.rowExtents.begin(), work.rowExtents.end());
    raster->columnExtents.assign(work.columnExtents.begin(), work.columnExtents.end());
    raster->firstRow = work.firstRow;
    raster->firstColumn = work.firstColumn;
    raster->rowSigns = work.rowSigns;
    raster->columnSigns = work.columnSigns;
    raster->touching = work.touching;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool RasterOfFigures(const std::vector<std::vector<POINTFIX>>& figures, GlyphRaster* raster) {
  try {
    std::vector<POINTFIX> points;
    std::vector<uint32_t> ends;
    for (const std::vector<POINTFIX>& figure : figures) {
      points.insert(points.end(), figure.begin(), figure.end());
      ends.push_back(uint32_t(points.size()));
    }
    return RasterOfFlatFigures(points, ends, raster);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RasterOfFlatFigures(const std::vector<POINTFIX>& points, const std::vector<uint32_t>& ends, GlyphRaster* raster) {
  thread_local CentrePass keptRows, keptColumns;
  return MakeCentrePass(points, ends, true, &keptRows) && MakeCentrePass(points, ends, false, &keptColumns) &&
         RasterOfPasses(keptRows, 0, keptColumns, 0, raster);
}

std::unique_ptr<GlyphShape> GlyphShape::Make(PATHOBJ* outline, double sx, double sy) {
  std::unique_ptr<GlyphShape> shape(new (std::nothrow) GlyphShape());
  if (!shape) return nullptr;
  try {
    bool first = true;
    const auto scaled = [&](POINTFIX p) {
      const double x = std::round(double(p.x) * sx), y = std::round(double(p.y) * sy);
      if (!(std::fabs(x) < kFarthest && std::fabs(y) < kFarthest)) {
        shape->huge_ = true;
        return POINTFIX{0, 0};
      }
      const POINTFIX q{FIX(x), FIX(y)};
      RECTFX& b = shape->bounds_;
      if (first) b = {q.x, q.y, q.x, q.y};
      first = false;
      b = {std::min(b.xLeft, q.x), std::min(b.yTop, q.y), std::max(b.xRight, q.x), std::max(b.yBottom, q.y)};
      return q;
    };
    std::vector<POINTFIX>& points = shape->points_;
    std::vector<uint32_t>& ends = shape->ends_;
    // A curve as GDI flattens it: its points rounded, the last on the curve's end.
    const auto curve = [&](const POINTFIX c[4]) {
      const int steps = BezierSteps(c[0], c[1], c[2], c[3]);
      for (int i = 1; i < steps; ++i) {
        POINTFIX at{};
        for (const bool y : {false, true}) {
          const double v = y ? BezierPoint(c[0].y, c[1].y, c[2].y, c[3].y, i, steps)
                             : BezierPoint(c[0].x, c[1].x, c[2].x, c[3].x, i, steps);
          const double below = std::floor(v);
          FIX& coordinate = y ? at.y : at.x;
          coordinate = FIX(std::lround(v));
          if (std::fabs(v - below - 0.5) >= kHalfUnitNoise) continue;
          coordinate = FIX(below);
          shape->halves_.push_back(
              {uint32_t(points.size()), y, int32_t(below), {c[0], c[1], c[2], c[3]}, uint16_t(i), uint16_t(steps)});
        }
        points.push_back(at);
      }
      points.push_back(c[3]);
    };
    PATHOBJ_vEnumStart(outline);
    PATHDATA record{};
    bool startNext = true;
    std::vector<uint32_t> starts;  // where each figure's points start
    for (BOOL more = TRUE; more;) {
      more = PATHOBJ_bEnum(outline, &record);
      if (record.count == 0 || record.pptfx == nullptr) continue;
      if ((record.flags & PD_BEGINSUBPATH) || startNext || starts.empty()) starts.push_back(uint32_t(points.size()));
      ULONG k = 0;
      if (record.flags & PD_BEZIERS) {
        // A record that begins its figure starts with the curve's first point; later records go
        // on from the figure's last point.
        if ((record.flags & PD_BEGINSUBPATH) || points.size() == starts.back()) {
          points.push_back(scaled(record.pptfx[k++]));
        }
        for (; k + 3 <= record.count; k += 3) {
          const POINTFIX c[4] = {points.back(), scaled(record.pptfx[k]), scaled(record.pptfx[k + 1]),
                                 scaled(record.pptfx[k + 2])};
          curve(c);
        }
      } else {
        for (; k < record.count; ++k) points.push_back(scaled(record.pptfx[k]));
      }
      startNext = (record.flags & PD_ENDSUBPATH) != 0;
    }
    for (size_t i = 0; i < starts.size(); ++i) {
      ends.push_back(i + 1 < starts.size() ? starts[i + 1] : uint32_t(points.size()));
    }
    shape->bytes_ = sizeof(GlyphShape) + points.capacity() * sizeof(POINTFIX) + ends.capacity() * sizeof(uint32_t) +
                    shape->halves_.capacity() * sizeof(HalfUnit);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return shape;
}

bool GlyphShape::HalfUnitRounding(FIX dx, FIX dy, uint32_t* bits) const {
  *bits = 0;
  if (halves_.size() > kMostHalves) return false;
  for (size_t i = 0; i < halves_.size(); ++i) {
    const HalfUnit& h = halves_[i];
    const int64_t d = h.y ? dy : dx;
    const auto at = [&](int k) { return double(int64_t(h.y ? h.curve[k].y : h.curve[k].x) + d); };
    // As GDI works the point out where the glyph stands.
    const int64_t placed = std::lround(BezierPoint(at(0), at(1), at(2), at(3), h.step, h.steps)) - d;
    if (placed != h.floor && placed != int64_t(h.floor) + 1) return false;
    if (placed != h.floor) *bits |= 1u << i;
  }
  return true;
}

std::vector<std::vector<POINTFIX>> GlyphShape::Figures(FIX dx, FIX dy, uint32_t bits) const {
  std::vector<POINTFIX> moved(points_);
  for (size_t i = 0; i < halves_.size(); ++i) {
    if ((bits >> i) & 1) (halves_[i].y ? moved[halves_[i].point].y : moved[halves_[i].point].x) += 1;
  }
  for (POINTFIX& p : moved) p = {p.x + dx, p.y + dy};
  std::vector<std::vector<POINTFIX>> figures;
  uint32_t from = 0;
  for (uint32_t end : ends_) {
    if (end > from) figures.emplace_back(moved.begin() + from, moved.begin() + end);
    from = end;
  }
  return figures;
}

const CentrePass* GlyphShape::Pass(bool acrossRows, int phase, uint32_t bits) {
  std::vector<KeptPass>& passes = acrossRows ? rowPasses_ : columnPasses_;
  for (size_t i = 0; i < passes.size(); ++i) {
    if (passes[i].phase != phase || passes[i].bits != bits) continue;
    std::rotate(passes.begin(), passes.begin() + std::ptrdiff_t(i), passes.begin() + std::ptrdiff_t(i) + 1);
    return passes.front().pass.get();
  }
  try {
    thread_local std::vector<POINTFIX> kept;
    std::vector<POINTFIX>& moved = kept;
    moved.assign(points_.begin(), points_.end());
    for (size_t i = 0; i < halves_.size(); ++i) {
      if ((bits >> i) & 1) (halves_[i].y ? moved[halves_[i].point].y : moved[halves_[i].point].x) += 1;
    }
    // Moved across the lines only: along them every crossing moves with the glyph.
    for (POINTFIX& p : moved) (acrossRows ? p.y : p.x) += phase;
    auto pass = std::make_unique<CentrePass>();
    if (!MakeCentrePass(moved, ends_, acrossRows, pass.get())) return nullptr;
    pass->lineEnds.shrink_to_fit();
    pass->crossings.shrink_to_fit();
    if (passes.size() >= (acrossRows ? kRowPassesKept : kColumnPassesKept)) {
      bytes_ -= passes.back().bytes;
      passBytes_ -= passes.back().bytes;
      passes.pop_back();
    }
    const size_t bytes = pass->Bytes();
    bytes_ += bytes;
    passBytes_ += bytes;
    passes.insert(passes.begin(), KeptPass{phase, bits, std::move(pass), bytes});
    // Over the bound: the other way's oldest first while it has more than one, then this way's.
    std::vector<KeptPass>& other = acrossRows ? columnPasses_ : rowPasses_;
    while (passBytes_ > kPassBytesKept && (other.size() > 1 || passes.size() > 1)) {
      std::vector<KeptPass>& from = other.size() > 1 ? other : passes;
      bytes_ -= from.back().bytes;
      passBytes_ -= from.back().bytes;
      from.pop_back();
    }
    return passes.front().pass.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<const GlyphRaster> GlyphShape::Raster(int phaseX, int phaseY, uint32_t bits) {
  for (size_t i = 0; i < kept_.size(); ++i) {
    const Kept& kept = kept_[i];
    if (kept.phaseX != phaseX || kept.phaseY != phaseY || kept.bits != bits) continue;
    std::rotate(kept_.begin(), kept_.begin() + std::ptrdiff_t(i), kept_.begin() + std::ptrdiff_t(i) + 1);
    return kept_.front().raster;
  }
  try {
    const CentrePass* rows = Pass(true, phaseY, bits);
    if (rows == nullptr) return nullptr;
    const CentrePass* columns = Pass(false, phaseX, bits);
    if (columns == nullptr) return nullptr;
    // A glyph set between dots meets a new phase at nearly every placement: the raster that
    // would go out to make room is made over in place when nothing else holds it, its lists
    // keeping their memory, instead of five fresh lists a placement.
    std::shared_ptr<GlyphRaster> raster;
    if (kept_.size() >= kRastersKept && kept_.back().raster.use_count() == 1) {
      raster = std::const_pointer_cast<GlyphRaster>(kept_.back().raster);
      bytes_ -= kept_.back().bytes;
      kept_.pop_back();
    } else {
      raster = std::make_shared<GlyphRaster>();
    }
    if (!RasterOfPasses(*rows, phaseX, *columns, phaseY, raster.get())) return nullptr;
    kept_.reserve(kRastersKept);  // before any count changes: nothing below throws
    const size_t bytes = raster->Bytes();
    bytes_ += bytes;
    if (kept_.size() >= kRastersKept) {
      bytes_ -= kept_.back().bytes;
      kept_.pop_back();
    }
    kept_.insert(kept_.begin(), Kept{phaseX, phaseY, bits, raster, bytes});
    return raster;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool GlyphFormCache::Key::operator==(const Key& other) const {
  return object == other.object && unique == other.unique && file == other.file && face == other.face &&
         kind == other.kind && std::equal(transform, transform + 4, other.transform) && glyph == other.glyph &&
         scaleX == other.scaleX && scaleY == other.scaleY;
}

GlyphFormCache::Key GlyphFormCache::FontKey(FONTOBJ* pfo, float scaleX, float scaleY) {
  Key key{pfo, uint64_t(pfo->iFile), pfo->iUniq, pfo->iFace, pfo->flFontType, {0, 0, 0, 0}, 0, 0, 0};
  XFORML matrix{};
  XFORMOBJ* transform = FONTOBJ_pxoGetXform(pfo);
  if (transform != nullptr && XFORMOBJ_iGetXform(transform, &matrix) != 0) {
    const float m[4] = {matrix.eM11, matrix.eM12, matrix.eM21, matrix.eM22};
    for (int i = 0; i < 4; ++i) std::memcpy(&key.transform[i], &m[i], sizeof m[i]);
  }
  std::memcpy(&key.scaleX, &scaleX, sizeof scaleX);
  std::memcpy(&key.scaleY, &scaleY, sizeof scaleY);
  return key;
}

size_t GlyphFormCache::KeyHash::operator()(const Key& key) const {
  uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key.object)) * 0x9E3779B97F4A7C15ull;
  const uint64_t words[] = {key.file,         key.unique,       key.face,         key.kind,
                            key.transform[0], key.transform[1], key.transform[2], key.transform[3],
                            key.glyph,        key.scaleX,       key.scaleY};
  for (uint64_t w : words) h = (h ^ w) * 0x100000001B3ull + (h >> 31);
  return size_t(h ^ (h >> 29));
}

GlyphShape* GlyphFormCache::Find(const Key& key) {
  const auto found = map_.find(key);
  if (found == map_.end()) return nullptr;
  order_.splice(order_.begin(), order_, found->second);
  return order_.front().shape.get();
}

GlyphShape* GlyphFormCache::Keep(const Key& key, std::unique_ptr<GlyphShape> shape) {
  const auto found = map_.find(key);
  if (found != map_.end()) {
    bytes_ -= found->second->bytes;
    order_.erase(found->second);
    map_.erase(found);
  }
  const size_t bytes = shape->Bytes();
  order_.push_front({key, std::move(shape), bytes});
  map_[key] = order_.begin();
  bytes_ += bytes;
  return order_.front().shape.get();
}

void GlyphFormCache::Grown(const Key& key) {
  // The shape found or kept last stands first: a glyph grows right after it is looked up.
  Entry* first = order_.empty() ? nullptr : &order_.front();
  if (first == nullptr || !(first->key == key)) {
    const auto found = map_.find(key);
    if (found == map_.end()) return;
    first = &*found->second;
  }
  Entry& entry = *first;
  bytes_ = bytes_ - entry.bytes + entry.shape->Bytes();
  entry.bytes = entry.shape->Bytes();
}

void GlyphFormCache::Trim() {
  while (bytes_ > budget_ && !order_.empty()) {
    bytes_ -= order_.back().bytes;
    map_.erase(order_.back().key);
    order_.pop_back();
  }
}

void GlyphFormCache::DropFont(const void* object, uint32_t unique) {
  for (auto entry = order_.begin(); entry != order_.end();) {
    if (entry->key.object != object || entry->key.unique != unique) {
      ++entry;
      continue;
    }
    bytes_ -= entry->bytes;
    map_.erase(entry->key);
    entry = order_.erase(entry);
  }
}

void GlyphFormCache::Clear() {
  map_.clear();
  order_.clear();
  bytes_ = 0;
}
