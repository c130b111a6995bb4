// The scan both of the tests' page readers (GL/2 and PCL XL) fill figures with: a dot is inside
// where its centre is, by the non-zero winding rule or the even-odd one.  A figure is a closed
// run of points, each with double `x` and `y` in page dots.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace figurescan {

// Calls span(y, x0, x1) for each run [x0, x1) of dots inside the figures, within the clip
// [left, right) x [top, bottom).
template <class Figure, class Span>
void ScanFigures(const std::vector<Figure>& figures, bool nonZero, int left, int top, int right, int bottom,
                 Span span) {
  double minY = 1e300, maxY = -1e300;
  for (const Figure& f : figures) {
    for (const auto& p : f) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  if (minY > maxY) return;
  const int firstRow = std::max(top, int(std::floor(minY - 0.5)));
  const int lastRow = std::min(bottom - 1, int(std::ceil(maxY)));
  std::vector<std::pair<double, int>> crossings;
  for (int y = firstRow; y <= lastRow; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (const Figure& f : figures) {
      for (size_t i = 0; i < f.size(); ++i) {
        const auto& a = f[i];
        const auto& b = f[(i + 1) % f.size()];
        if ((a.y <= cy) == (b.y <= cy)) continue;
        const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        crossings.push_back({x, b.y > a.y ? 1 : -1});
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += nonZero ? crossings[i].second : 1;
      const bool inside = nonZero ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      const int from = std::max(left, int(std::ceil(crossings[i].first - 0.5)));
      const int to = std::min(right, int(std::ceil(crossings[i + 1].first - 0.5)));
      if (from < to) span(y, from, to);
    }
  }
}

}  // namespace figurescan
