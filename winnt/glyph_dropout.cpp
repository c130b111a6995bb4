#include "winnt/glyph_dropout.h"

#include "winnt/centre_lines.h"
#include "winnt/gdi_path.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

using Edge = CentreEdge;
using Crossing = CentreCrossing;

// One direction of the rule: the lines of centres v = 16 line + 8 for line in [0, lines), each
// crossed by the edges at u; a stretch inside the figures that holds no centre along its line
// has `ink` ink the pixel nearer its middle, when neither neighbour is inked (a neighbour off
// the area counts as inked: nothing is drawn past it).
void KeepAlong(const std::vector<DropoutFigure>& figures, bool acrossRows, LONG lines, LONG along,
               const std::function<bool(LONG, LONG)>& inked, const std::function<void(LONG, LONG)>& ink) {
  std::vector<Edge> edges;
  for (const DropoutFigure& figure : figures) {
    for (size_t i = 0; i < figure.size(); ++i) {
      const POINTFIX a = figure[i], b = figure[(i + 1) % figure.size()];
      const int64_t au = acrossRows ? a.x : a.y, av = acrossRows ? a.y : a.x;
      const int64_t bu = acrossRows ? b.x : b.y, bv = acrossRows ? b.y : b.x;
      if (av == bv) continue;
      edges.push_back(av < bv ? Edge{au, av, bu, bv, 1} : Edge{bu, bv, au, av, -1});
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.v0 < b.v0; });
  int64_t last = edges.front().v1;
  for (const Edge& e : edges) last = std::max(last, e.v1);
  const int64_t first = std::max<int64_t>(0, FirstCentreAtOrAfter(edges.front().v0));
  const int64_t end = std::min<int64_t>(lines, FirstCentreAtOrAfter(last));
  auto taken = [&](int64_t u, int64_t line) {
    return u < 0 || u >= along || inked(LONG(acrossRows ? u : line), LONG(acrossRows ? line : u));
  };
  std::vector<size_t> active;
  std::vector<Crossing> crossings;
  size_t next = 0;
  for (int64_t line = first; line < end; ++line) {
    const int64_t vc = line * 16 + 8;
    while (next < edges.size() && edges[next].v0 <= vc) active.push_back(next++);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].v1 <= vc; }),
                 active.end());
    crossings.clear();
    for (size_t i : active) {
      const Edge& e = edges[i];
      // Coordinates come from a font's outline: the product may pass 64 bits for one far off.
      const __int128 run = static_cast<__int128>(e.u1 - e.u0) * (vc - e.v0);
      crossings.push_back({e.u0 + static_cast<int64_t>(run / (e.v1 - e.v0)), e.dir});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.u < b.u; });
    int count = 0;
    int64_t start = 0;
    for (const Crossing& c : crossings) {
      const int before = count;
      count += c.dir;
      if (before == 0 && count != 0) start = c.u;
      if (before == 0 || count != 0 || c.u <= start) continue;
      // The stretch [start, c.u] inside: the centre fill inks the pixels whose centres it holds.
      const int64_t right = FirstCentreAtOrAfter(start);
      if (FirstCentreAtOrAfter(c.u) > right) continue;
      // None: it lies between the centres of pixels right - 1 and right.
      if (taken(right - 1, line) || taken(right, line)) continue;
      const int64_t twiceMiddle = start + c.u;  // the pixel holding the middle: nearer centre
      const int64_t pixel = twiceMiddle >= 0 ? twiceMiddle / 32 : -((-twiceMiddle + 31) / 32);
      ink(LONG(acrossRows ? pixel : line), LONG(acrossRows ? line : pixel));
    }
  }
}

}  // namespace

bool FlattenedFigures(PATHOBJ* path, const std::function<POINTFIX(POINTFIX)>& map, std::vector<DropoutFigure>* out) {
  try {
    PATHOBJ_vEnumStart(path);
    PATHDATA record{};
    bool startNext = true;
    for (BOOL more = TRUE; more;) {
      more = PATHOBJ_bEnum(path, &record);
      if (record.count == 0 || record.pptfx == nullptr) continue;
      if ((record.flags & PD_BEGINSUBPATH) || startNext || out->empty()) out->emplace_back();
      DropoutFigure& figure = out->back();
      ULONG k = 0;
      if (record.flags & PD_BEZIERS) {
        // A record that begins its figure starts with the curve's first point; later records go
        // on from the figure's last point.
        if ((record.flags & PD_BEGINSUBPATH) || figure.empty()) figure.push_back(map(record.pptfx[k++]));
        for (; k + 3 <= record.count; k += 3) {
          FlattenBezier(figure.back(), map(record.pptfx[k]), map(record.pptfx[k + 1]), map(record.pptfx[k + 2]),
                        &figure);
        }
      } else {
        for (; k < record.count; ++k) figure.push_back(map(record.pptfx[k]));
      }
      startNext = (record.flags & PD_ENDSUBPATH) != 0;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool KeepThinStrokes(const std::vector<DropoutFigure>& figures, SIZEL area,
                     const std::function<bool(LONG, LONG)>& inked, const std::function<void(LONG, LONG)>& ink) {
  if (area.cx <= 0 || area.cy <= 0) return true;
  try {
    KeepAlong(figures, true, area.cy, area.cx, inked, ink);
    KeepAlong(figures, false, area.cx, area.cy, inked, ink);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
