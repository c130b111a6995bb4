#include "tools/trvhost/picture_mask.h"

#include <algorithm>

namespace trvhost {

namespace {

// Row thresholds of the line screen: 16 levels in bit-reversed order, so that the rows kept at
// any opacity are spread evenly.  A pixel is drawn when its alpha exceeds its row's threshold:
// alpha 0 never is, alpha 255 always.
constexpr uint8_t kRowThreshold[16] = {8, 136, 72, 200, 40, 168, 104, 232, 24, 152, 88, 216, 56, 184, 120, 248};

LONG Scaled(LONG start, LONG extent, LONG index, LONG count) {
  return start + static_cast<LONG>(int64_t{index} * extent / count);
}

}  // namespace

std::vector<RECTL> OpaqueRegion(const uint8_t* alpha, LONG width, LONG height, const RECTL& target) {
  std::vector<RECTL> region;
  if (!alpha || width <= 0 || height <= 0) return region;
  const LONG left = std::min(target.left, target.right), top = std::min(target.top, target.bottom);
  const LONG extentX = std::max(target.left, target.right) - left;
  const LONG extentY = std::max(target.top, target.bottom) - top;
  // A mirrored target reads the picture from the other side.
  const bool flipX = target.right < target.left, flipY = target.bottom < target.top;
  std::vector<RECTL> open;  // the rectangles of the rows joined so far, left to right
  std::vector<RECTL> row;
  for (LONG y = 0; y < height; ++y) {
    const LONG sourceY = flipY ? height - 1 - y : y;
    const LONG rowTop = Scaled(top, extentY, y, height), rowBottom = Scaled(top, extentY, y + 1, height);
    // Reduced, several rows of the picture land on one row of the device: the first one counts.
    if (rowBottom == rowTop) continue;
    const uint8_t threshold = kRowThreshold[sourceY % 16];
    const uint8_t* line = alpha + size_t(sourceY) * size_t(width);
    row.clear();
    for (LONG x = 0; x < width;) {
      const LONG sourceX = flipX ? width - 1 - x : x;
      if (line[sourceX] <= threshold) {
        ++x;
        continue;
      }
      LONG end = x + 1;
      while (end < width && line[flipX ? width - 1 - end : end] > threshold) ++end;
      const LONG runLeft = Scaled(left, extentX, x, width), runRight = Scaled(left, extentX, end, width);
      if (runRight > runLeft) row.push_back({runLeft, rowTop, runRight, rowBottom});
      x = end;
    }
    const bool same = !open.empty() && open.size() == row.size() && open[0].bottom == rowTop &&
                      std::equal(open.begin(), open.end(), row.begin(),
                                 [](const RECTL& a, const RECTL& b) { return a.left == b.left && a.right == b.right; });
    if (same) {
      for (RECTL& r : open) r.bottom = rowBottom;
      continue;
    }
    region.insert(region.end(), open.begin(), open.end());
    open.swap(row);
  }
  region.insert(region.end(), open.begin(), open.end());
  return region;
}

std::vector<RECTL> IntersectRegions(const std::vector<RECTL>& region, const std::vector<RECTL>& clip) {
  std::vector<RECTL> result;
  for (const RECTL& c : clip) {
    for (const RECTL& r : region) {
      const RECTL piece = {std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                           std::min(r.bottom, c.bottom)};
      if (piece.left < piece.right && piece.top < piece.bottom) result.push_back(piece);
    }
  }
  return result;
}

}  // namespace trvhost
