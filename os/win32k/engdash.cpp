// Line styles: the pixels a cosmetic styled line keeps, and the dashes a geometric styled
// line is cut into before it is widened.
#include "os/win32k/engdash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engrast {

// Turns line attributes into a repeating on/off pattern and applies it to lines. Of normalises the
// style array into an even number of lengths and their sum. StyledCosmeticLine asks On for each
// pixel, while DashFigures cuts whole figures into separate polylines. Both need a style that is
// not solid, since a solid one has no lengths and a period of 0.
LineStyle LineStyle::Of(const LINEATTRS* pla) {
  LineStyle style;
  if (pla == nullptr) return style;
  if (pla->fl & LA_ALTERNATE) {
    style.lengths = {1, 1};
  } else if ((pla->fl & LA_STYLED) && pla->pstyle != nullptr && pla->cstyle > 0) {
    const bool geometric = (pla->fl & LA_GEOMETRIC) != 0;
    double total = 0;
    for (ULONG i = 0; i < pla->cstyle; ++i) {
      double v = geometric ? pla->pstyle[i].e : static_cast<double>(pla->pstyle[i].l);
      if (!std::isfinite(v) || v < 0) v = 0;
      // Longer entries are cut, as the printer's dash lengths are.
      v = std::min(v, 32767.0);
      style.lengths.push_back(v);
      total += v;
    }
    // An array of nothing but zeros has no dash to draw: the line stays solid.
    if (total <= 0) style.lengths.clear();
  }
  if (style.lengths.empty()) return style;
  // An odd array repeats once more so that on and off take turns through the whole pattern.
  if (style.lengths.size() % 2 != 0) {
    // {3, 1, 2} becomes {3, 1, 2, 3, 1, 2} with period 12: on 3, off 1, on 2, off 3, on 1, off 2.
    std::vector<double> twice = style.lengths;
    twice.insert(twice.end(), style.lengths.begin(), style.lengths.end());
    style.lengths = std::move(twice);
  }
  for (double v : style.lengths) style.period += v;
  style.startGap = (pla->fl & LA_STARTGAP) != 0;
  return style;
}

bool LineStyle::On(double position) const {
  double p = std::fmod(position, period);
  // fmod keeps the sign of the position: with period 4, -1 becomes 3.
  if (p < 0) p += period;
  for (size_t i = 0; i < lengths.size(); ++i) {
    // Each entry excludes its end: with {3, 1}, positions 0 to 2 are on and 3 is off. A zero entry
    // never matches.
    if (p < lengths[i]) return ((i % 2) == 0) != startGap;
    p -= lengths[i];
  }
  // Reached only if rounding leaves p past the last entry. That entry has an odd index, so its
  // state equals startGap.
  return startGap;
}

void StyledCosmeticLine(POINTFIX a, POINTFIX b, const LineStyle& style, const StyleSteps& steps,
                        int64_t& position, const std::function<void(LONG, LONG, LONG)>& span) {
  int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
  int64_t m = std::max(std::llabs(dx), std::llabs(dy));
  if (m == 0) return;
  // One pixel for each started 16 units of the major axis: a length of 17 gives 2 pixels.
  int64_t n = (m + 15) / 16;
  // Rounds down for negative coordinates too: -1 lies in pixel -1, not 0.
  auto pixel = [](int64_t fix) { return fix >= 0 ? fix / 16 : -((-fix + 15) / 16); };
  const int64_t period = static_cast<int64_t>(style.period) * steps.den;
  const int64_t advance = std::llabs(dx) >= std::llabs(dy) ? steps.x : steps.y;
  for (int64_t i = 0; i < n; ++i) {
    const bool on = style.On(static_cast<double>(position / steps.den));
    // Moved on before the gap test, because pixels in a gap use up the pattern too.
    position = (position + advance) % period;
    if (!on) continue;
    // Step i lies 16 * i units along the major axis. From (0, 0) to (64, 32), step 3 gives (48,
    // 24), pixel (3, 1). The product can pass 64 bits, hence the 128-bit type.
    LONG x = static_cast<LONG>(pixel(a.x + static_cast<int64_t>(static_cast<__int128>(dx) * 16 * i / m)));
    LONG y = static_cast<LONG>(pixel(a.y + static_cast<int64_t>(static_cast<__int128>(dy) * 16 * i / m)));
    span(y, x, x + 1);
  }
}

std::vector<engobj::Polyline> DashFigures(const std::vector<engobj::Polyline>& figures,
                                          const LineStyle& style, double offset) {
  std::vector<engobj::Polyline> out;
  // Lengths are in device pixels; the points are in 28.4.
  const size_t count = style.lengths.size();
  size_t index = 0;
  double left = 0;
  {
    double p = std::fmod(offset, style.period);
    if (p < 0) p += style.period;
    // Finds the entry the offset falls in: with {3, 1} and offset 3.5, index is 1 and left is 0.5
    // pixel, 8 units.
    while (p >= style.lengths[index]) {
      p -= style.lengths[index];
      index = (index + 1) % count;
    }
    left = (style.lengths[index] - p) * 16.0;
  }
  auto isOn = [&] { return ((index % 2) == 0) != style.startGap; };
  engobj::Polyline dash;
  auto finish = [&] {
    // A lone point has no extent and is dropped. A zero-length "on" entry inside a segment still
    // yields two equal points and is kept.
    if (dash.points.size() > 1) out.push_back(dash);
    dash.points.clear();
  };
  for (const engobj::Polyline& figure : figures) {
    std::vector<POINTFIX> p = figure.points;
    // Repeating the first point makes the walk cover the closing edge.
    if (figure.closed && p.size() > 1) p.push_back(p.front());
    if (p.empty()) continue;
    if (isOn()) dash.points.push_back(p.front());
    for (size_t i = 1; i < p.size(); ++i) {
      double ax = p[i - 1].x, ay = p[i - 1].y;
      double dx = p[i].x - ax, dy = p[i].y - ay, len = std::hypot(dx, dy);
      double done = 0;
      // With {3, 1}, a 160-unit segment is cut at 48, 64, 112 and 128. The test is strict, so a
      // zero-length segment never reaches the division by len.
      while (len - done > left) {
        done += left;
        POINTFIX at{static_cast<FIX>(std::lround(ax + dx * done / len)),
                    static_cast<FIX>(std::lround(ay + dy * done / len))};
        if (isOn()) {
          dash.points.push_back(at);
          finish();
        }
        index = (index + 1) % count;
        left = style.lengths[index] * 16.0;
        if (isOn()) dash.points.push_back(at);
      }
      // The rest of the entry carries over to the next segment, and to the next figure; here 48 -
      // 32 = 16 units.
      left -= len - done;
      // The corner joins the open dash, which so bends around it.
      if (isOn()) dash.points.push_back(p[i]);
    }
    finish();
    if (isOn()) dash.points.clear();
  }
  return out;
}

}  // namespace engrast
