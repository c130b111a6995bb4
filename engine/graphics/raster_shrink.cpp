// A raster graphic's image averaged down to the pixels its destination covers on the device.
#include "engine/graphics/raster_graphic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// The device pixels an extent of `pixels` page pixels covers at `factor`, rounded up so that
// no detail the device can show is lost.
int32_t DevicePixels(int32_t pixels, float factor) {
  const double covered = std::ceil(double(pixels) * std::fabs(double(factor)) - 1e-6);
  return int32_t(std::max(1.0, covered));
}

// Box-filters the source rectangle of `image` (rows of three bytes a pixel as GetScanLine
// gives them) into width x height pixels: each output pixel the mean of the source pixels it
// covers.  Every source pixel is read once.
GBitmap Average(const GBitmap& image, const GRect& source, int32_t width, int32_t height) {
  const int32_t sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
  const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
  const uint64_t size = uint64_t(rowBytes) * uint64_t(height);
  if (size > UINT32_MAX) return GBitmap();
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(size)]());
  std::vector<uint8_t> row;
  std::vector<uint32_t> sums;
  std::vector<int32_t> firstColumn;
  try {
    row.resize(image.GetRowBytes(source.left, source.right));
    sums.resize(size_t(width) * 3);
    firstColumn.resize(size_t(width) + 1);
  } catch (const std::bad_alloc&) {
    return GBitmap();
  }
  if (!pixels) return GBitmap();
  for (int32_t x = 0; x <= width; ++x) firstColumn[size_t(x)] = int32_t(int64_t(x) * sourceWidth / width);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t top = int32_t(int64_t(y) * sourceHeight / height);
    const int32_t bottom = int32_t(int64_t(y + 1) * sourceHeight / height);
    std::fill(sums.begin(), sums.end(), 0u);
    for (int32_t from = top; from < bottom; ++from) {
      if (image.GetScanLine(row.data(), source.left, source.right, source.top + from, kRowKindColor) == 0) {
        return GBitmap();
      }
      // Plain pointers: this loop meets every pixel of the picture.
      const uint8_t* pixel = row.data();
      uint32_t* sum = sums.data();
      const int32_t* edge = firstColumn.data() + 1;
      for (int32_t x = 0, column = 0; x < width; ++x, sum += 3) {
        uint32_t blue = sum[0], green = sum[1], red = sum[2];
        for (const int32_t end = edge[x]; column < end; ++column, pixel += 3) {
          blue += pixel[0];
          green += pixel[1];
          red += pixel[2];
        }
        sum[0] = blue;
        sum[1] = green;
        sum[2] = red;
      }
    }
    uint8_t* out = pixels.get() + size_t(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t count = uint32_t(firstColumn[size_t(x) + 1] - firstColumn[size_t(x)]) * uint32_t(bottom - top);
      for (size_t c = 0; c < 3; ++c) out[size_t(x) * 3 + c] = uint8_t((sums[size_t(x) * 3 + c] + count / 2) / count);
    }
  }
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = pixels.release();
  description.dataSize = uint32_t(size);
  description.rowAlignment = 4;
  description.bounds = GRect{0, 0, int16_t(width), int16_t(height)};
  description.bitsPerPlane = 24;
  description.planes = 1;
  // Rows read as kRowKindColor come in the order a bitmap of component order 0 stores.
  description.componentOrder = 0;
  return GBitmap(description);
}

}  // namespace

bool ShrinkToDevice(GRasterGraphic& graphic, const GRealPoint& scale) {
  const GBitmap image = graphic.GetBitmap();
  if (image.IsNull() || image.IsCompressed() || image.GetBitsPerPixel() != 24 || image.GetPalette()) return false;
  const GRect source = graphic.GetSourceRect();
  const GRect destination = graphic.GetDestinationRect();
  const GRect bounds = image.GetBounds();
  if (source.left < bounds.left || source.top < bounds.top || source.right > bounds.right ||
      source.bottom > bounds.bottom) {
    return false;
  }
  const int32_t sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
  if (sourceWidth <= 0 || sourceHeight <= 0) return false;
  const int32_t width = std::min(sourceWidth, DevicePixels(std::abs(destination.right - destination.left),
                                                           scale.GetX().ToFloat()));
  const int32_t height = std::min(sourceHeight, DevicePixels(std::abs(destination.bottom - destination.top),
                                                             scale.GetY().ToFloat()));
  if (width == sourceWidth && height == sourceHeight) return false;
  const GBitmap reduced = Average(image, source, width, height);
  if (reduced.IsNull()) return false;
  graphic.SetBitmap(reduced, GRect{0, 0, int16_t(width), int16_t(height)});
  return true;
}
