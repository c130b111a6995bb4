// Line styles: the pixels a cosmetic styled line keeps, and the dashes a geometric styled
// line is cut into before it is widened.
#include "os/win32k/eng_dash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "os/win32k/eng_raster.h"

namespace engrast {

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
    std::vector<double> twice = style.lengths;
    twice.insert(twice.end(), style.lengths.begin(), style.lengths.end());
    style.lengths = std::move(twice);
  }
  for (double v : style.lengths) style.period += v;
  style.startGap = (pla->fl & LA_STARTGAP) != 0;
  return style;
}

int64_t StylePositionOf(LONG state, const LineStyle& style, const StyleSteps& steps) {
  const ULONG packed = static_cast<ULONG>(state);
  const int64_t den = steps.den;
  const int64_t low = packed & 0xFFFF;
  const int64_t units = static_cast<int64_t>(packed >> 16) + 65536 * (low / den);
  return (units % static_cast<int64_t>(style.period)) * den + low % den;
}

LONG StyleStateOf(int64_t position, const StyleSteps& steps) {
  const int64_t den = steps.den;
  const int64_t units = position / den;
  const int64_t low = position % den + den * (units >> 16);
  return static_cast<LONG>((static_cast<ULONG>(units & 0xFFFF) << 16) | static_cast<ULONG>(low & 0xFFFF));
}

void StyledCosmeticLine(POINTFIX a, POINTFIX b, const LineStyle& style, const StyleSteps& steps, int64_t& position,
                        const std::function<void(LONG, LONG, LONG)>& span, const RECTL* within) {
  LinePixels line(a, b);
  if (line.Count() == 0) return;
  const int64_t den = steps.den;
  const int64_t period = static_cast<int64_t>(style.period) * den;
  const int64_t advance = line.AlongX() ? steps.x : steps.y;
  int64_t from = 0, to = line.Count();
  if (within) line.Within(*within, &from, &to);
  // The pixels before and after the stretch walked only move the style on.
  position = (position % period + from % period * advance) % period;
  line.Skip(from);
  const size_t count = style.lengths.size();
  // The entry the position lies in and where that entry ends, both in steps: the style is
  // walked an entry at a time, never by a division per pixel.
  size_t entry = 0;
  int64_t entryEnd = 0;
  auto seek = [&] {
    position %= period;
    entry = 0;
    entryEnd = static_cast<int64_t>(style.lengths[0]) * den;
    while (position >= entryEnd) {
      entry = (entry + 1) % count;
      entryEnd += static_cast<int64_t>(style.lengths[entry]) * den;
    }
  };
  seek();
  SpanMerger merged(span);
  for (int64_t left = to - from; left > 0;) {
    // The pixels that start inside this entry.
    const int64_t run = std::min(left, (entryEnd - position + advance - 1) / advance);
    const bool on = ((entry % 2) == 0) != style.startGap;
    for (int64_t i = 0; i < run; ++i, line.Next()) {
      if (on) merged.Add(line.X(), line.Y());
    }
    if (!on) merged.Flush();
    left -= run;
    position += run * advance;
    if (position >= period) {
      seek();
      continue;
    }
    while (position >= entryEnd) {
      entry = (entry + 1) % count;
      entryEnd += static_cast<int64_t>(style.lengths[entry]) * den;
    }
  }
  position = (position % period + (line.Count() - to) % period * advance) % period;
}

std::vector<engobj::Polyline> DashFigures(const std::vector<engobj::Polyline>& figures, const LineStyle& style,
                                          double offset) {
  std::vector<engobj::Polyline> out;
  // Lengths are in device pixels; the points are in 28.4.
  const size_t count = style.lengths.size();
  size_t index = 0;
  double left = 0;
  {
    double p = std::fmod(offset, style.period);
    if (p < 0) p += style.period;
    while (p >= style.lengths[index]) {
      p -= style.lengths[index];
      index = (index + 1) % count;
    }
    left = (style.lengths[index] - p) * 16.0;
  }
  auto isOn = [&] { return ((index % 2) == 0) != style.startGap; };
  engobj::Polyline dash;
  auto finish = [&] {
    if (dash.points.size() > 1) out.push_back(dash);
    dash.points.clear();
  };
  for (const engobj::Polyline& figure : figures) {
    std::vector<POINTFIX> p = figure.points;
    if (figure.closed && p.size() > 1) p.push_back(p.front());
    if (p.empty()) continue;
    if (isOn()) dash.points.push_back(p.front());
    for (size_t i = 1; i < p.size(); ++i) {
      double ax = p[i - 1].x, ay = p[i - 1].y;
      double dx = p[i].x - ax, dy = p[i].y - ay, len = std::hypot(dx, dy);
      double done = 0;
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
      left -= len - done;
      if (isOn()) dash.points.push_back(p[i]);
    }
    finish();
    if (isOn()) dash.points.clear();
  }
  return out;
}

}  // namespace engrast
