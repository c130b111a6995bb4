// A raster graphic's image reduced to the pixels its destination covers on the device: colour
// and grey pictures averaged, one-bit line art kept sharp.
#include "engine/graphics/palette.h"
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

// How the source is cut into boxes: reduced column x takes the source columns column[x] to
// column[x + 1] (relative to the source's left edge), reduced row y the rows row[y] to
// row[y + 1]; the source split as evenly as whole pixels allow.
struct Boxes {
  int32_t sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
  std::vector<int32_t> column, row;

  bool Make(int32_t sw, int32_t sh, int32_t w, int32_t h) {
    sourceWidth = sw, sourceHeight = sh, width = w, height = h;
    try {
      column.resize(size_t(w) + 1);
      row.resize(size_t(h) + 1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t x = 0; x <= w; ++x) column[size_t(x)] = int32_t(int64_t(x) * sw / w);
    for (int32_t y = 0; y <= h; ++y) row[size_t(y)] = int32_t(int64_t(y) * sh / h);
    return true;
  }
};

// The reduced image's pixel rows, each padded to four bytes; the padding is zero.
struct Pixels {
  uint32_t rowBytes = 0;
  uint64_t size = 0;
  std::unique_ptr<uint8_t[]> data;

  bool Allocate(int32_t width, int32_t height, uint32_t bitsPerPixel) {
    const uint32_t used = uint32_t((uint64_t(width) * bitsPerPixel + 7) / 8);
    rowBytes = (used + 3) & ~3u;
    size = uint64_t(rowBytes) * uint64_t(height);
    if (size > UINT32_MAX) return false;
    // Not cleared: every pixel is written, and clearing megabytes that are overwritten at
    // once costs as much as reading the picture.
    data.reset(new (std::nothrow) uint8_t[size_t(size)]);
    if (!data) return false;
    for (int32_t y = 0; y < height && used < rowBytes; ++y) std::fill(Row(y) + used, Row(y) + rowBytes, uint8_t(0));
    return true;
  }
  uint8_t* Row(int32_t y) { return data.get() + size_t(y) * rowBytes; }

  GBitmap Image(int32_t width, int32_t height, uint8_t bitsPerPixel, int32_t componentOrder, GPaletteTable* palette) {
    GBitmapDescription description;
    description.ownsData = 1;
    description.data = data.release();
    description.dataSize = uint32_t(size);
    description.rowAlignment = 4;
    description.bounds = GRect{0, 0, int16_t(width), int16_t(height)};
    description.bitsPerPlane = bitsPerPixel;
    description.planes = 1;
    description.componentOrder = componentOrder;
    description.palette = palette;
    return GBitmap(description);
  }
};

// The colour an index stands for, as the raster pipeline reads it: a palette entry, black for
// an index past the palette or an entry that is no RGB colour, and without a palette a grey
// level, the largest index white.
GColorTriple IndexColour(const GPaletteTable* palette, uint32_t index, uint32_t bits) {
  if (!palette) {
    const uint8_t grey = uint8_t(index * 255 / ((1u << bits) - 1));
    return GColorTriple(grey, grey, grey);
  }
  if (index >= palette->Count()) return GColorTriple();
  const auto* colour = DynCast<GRGBColor>(palette->At(index));
  return colour ? GColorTriple(colour->GetRed(), colour->GetGreen(), colour->GetBlue()) : GColorTriple();
}

// The source's rows as samples to average: three bytes a pixel (blue, green, red as a colour
// row reads, or as stored) or one grey byte a pixel.
class SampleRows {
 public:
  // False for an image whose pixels cannot be averaged (or when memory runs out).
  bool Open(const GBitmap& image, const GRect& source) {
    image_ = image;
    source_ = source;
    const uint32_t width = uint32_t(source.right - source.left);
    const uint8_t bits = image.GetBitsPerPixel();
    try {
      if (bits == 24) {
        // A palette on a colour image says something no reader here understands.
        if (image.GetPalette()) return false;
        channels_ = 3;
        // Stored three bytes a pixel: read in place, and the reduced image keeps their order.
        stored_ = image.GetPlanes() == 1 && image.GetBitsPerPlane() == 24;
        order_ = stored_ ? image.GetComponentOrder() : 0;
        if (!stored_) row_.resize(image.GetRowBytes(source.left, source.right));
        return true;
      }
      if ((bits != 4 && bits != 8) || image.GetPlanes() != 1) return false;
      indexBits_ = bits;
      const GPaletteTable* palette = image.GetPalette();
      grey_ = true;
      GColorTriple colours[256];
      for (uint32_t i = 0; i < (1u << bits); ++i) {
        colours[i] = IndexColour(palette, i, bits);
        grey_ = grey_ && colours[i].GetRed() == colours[i].GetGreen() && colours[i].GetGreen() == colours[i].GetBlue();
      }
      channels_ = grey_ ? 1 : 3;
      table_.resize(size_t(256) * channels_);
      for (uint32_t i = 0; i < (1u << bits); ++i) {
        uint8_t* entry = table_.data() + size_t(i) * channels_;
        if (grey_) {
          entry[0] = colours[i].GetRed();
        } else {
          entry[0] = colours[i].GetBlue();
          entry[1] = colours[i].GetGreen();
          entry[2] = colours[i].GetRed();
        }
      }
      if (bits == 4) indices_.resize(image.GetRowBytes(source.left, source.right) + 1);
      row_.resize(size_t(width) * channels_);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  uint32_t Channels() const { return channels_; }
  // The reduced image: 24 bits in the order Row gives, or 8 bits of grey, with a grey ramp
  // when the source had a palette (without one, its values already are grey levels).
  uint8_t ReducedBits() const { return channels_ == 3 ? 24 : 8; }
  int32_t ReducedOrder() const { return order_; }
  bool ReducedHasPalette() const { return grey_ && image_.GetPalette() != nullptr; }

  // Source row `row` (from the source's top) as samples; nullptr when it cannot be read.
  const uint8_t* Row(int32_t row) {
    const int32_t at = source_.top + row;
    if (stored_) return image_.StoredSpan(source_.left, source_.right, at);
    if (indexBits_ == 0) {
      return image_.GetScanLine(row_.data(), source_.left, source_.right, at, kRowKindColor) != 0 ? row_.data()
                                                                                                  : nullptr;
    }
    const uint32_t width = uint32_t(source_.right - source_.left);
    const uint8_t* index = nullptr;
    if (indexBits_ == 8) {
      index = image_.StoredSpan(source_.left, source_.right, at);
    } else if (image_.GetScanLine(indices_.data(), source_.left, source_.right, at, kRowKindColor) != 0) {
      index = indices_.data();
    }
    if (!index) return nullptr;
    uint8_t* out = row_.data();
    const uint8_t* table = table_.data();
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t i = indexBits_ == 8 ? index[x] : (x % 2 == 0 ? index[x / 2] >> 4 : index[x / 2] & 0x0F);
      if (channels_ == 1) {
        out[x] = table[i];
      } else {
        out[3 * x] = table[3 * i];
        out[3 * x + 1] = table[3 * i + 1];
        out[3 * x + 2] = table[3 * i + 2];
      }
    }
    return out;
  }

 private:
  GBitmap image_;
  GRect source_;
  uint32_t channels_ = 3;
  bool stored_ = false;
  int32_t order_ = 0;
  uint32_t indexBits_ = 0;
  bool grey_ = false;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> row_;
};

// (n + count / 2) / count for every sum of a box of `count` samples, by a multiplication:
// a division for every sample of the reduced picture cost more than all the adding.  The
// reciprocal is exact for counts up to 65536 (sums below 256 x count, 40 bits of fraction);
// larger boxes divide.
class BoxMean {
 public:
  explicit BoxMean(uint64_t count)
      : count_(count), reciprocal_(count <= 65536 ? ((uint64_t(1) << 40) + count - 1) / count : 0) {}
  uint8_t operator()(uint64_t sum) const {
    const uint64_t n = sum + count_ / 2;
    return uint8_t(reciprocal_ ? (n * reciprocal_) >> 40 : n / count_);
  }

 private:
  uint64_t count_;
  uint64_t reciprocal_;
};

// Each reduced pixel the mean of the source samples in its box.  The box's rows are first
// added up sample by sample (one pass over each source row, which the compiler widens to
// vector adds), then each reduced pixel adds up its columns of those sums.  `Sum` holds a
// column of a box: 16 bits while boxes are at most 257 rows tall.
template <class Sum, uint32_t kChannels>
bool AverageBoxes(SampleRows& rows, const Boxes& boxes, Pixels& out) {
  const size_t samples = size_t(boxes.sourceWidth) * kChannels;
  std::vector<Sum> sums;
  // The mean's reciprocals for each reduced column, for the two heights boxes have.
  std::vector<BoxMean> means[2];
  const int32_t shortest = boxes.sourceHeight / boxes.height;
  try {
    sums.resize(samples);
    for (int32_t tall = 0; tall < 2; ++tall) {
      means[tall].reserve(size_t(boxes.width));
      for (int32_t x = 0; x < boxes.width; ++x) {
        const uint64_t columns = uint64_t(boxes.column[size_t(x) + 1] - boxes.column[size_t(x)]);
        means[tall].emplace_back(columns * uint64_t(shortest + tall));
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < boxes.height; ++y) {
    const int32_t top = boxes.row[size_t(y)], bottom = boxes.row[size_t(y) + 1];
    Sum* sum = sums.data();
    for (int32_t from = top; from < bottom; ++from) {
      const uint8_t* sample = rows.Row(from);
      if (!sample) return false;
      if (from == top) {
        for (size_t i = 0; i < samples; ++i) sum[i] = Sum(sample[i]);
      } else {
        for (size_t i = 0; i < samples; ++i) sum[i] = Sum(sum[i] + sample[i]);
      }
    }
    const BoxMean* mean = means[bottom - top - shortest].data();
    uint8_t* pixel = out.Row(y);
    const int32_t* edge = boxes.column.data();
    for (int32_t x = 0; x < boxes.width; ++x, pixel += kChannels) {
      uint64_t total[kChannels] = {};
      for (int32_t column = edge[x]; column < edge[x + 1]; ++column) {
        for (uint32_t c = 0; c < kChannels; ++c) total[c] += sum[size_t(column) * kChannels + c];
      }
      for (uint32_t c = 0; c < kChannels; ++c) pixel[c] = mean[x](total[c]);
    }
  }
  return true;
}

GBitmap Average(const GBitmap& image, const GRect& source, const Boxes& boxes) {
  SampleRows rows;
  Pixels out;
  if (!rows.Open(image, source) || !out.Allocate(boxes.width, boxes.height, rows.ReducedBits())) return GBitmap();
  const bool shallow = boxes.sourceHeight / boxes.height + 1 <= 257;
  const bool averaged =
      rows.Channels() == 3
          ? (shallow ? AverageBoxes<uint16_t, 3>(rows, boxes, out) : AverageBoxes<uint32_t, 3>(rows, boxes, out))
          : (shallow ? AverageBoxes<uint16_t, 1>(rows, boxes, out) : AverageBoxes<uint32_t, 1>(rows, boxes, out));
  if (!averaged) return GBitmap();
  GPaletteTable* palette = nullptr;
  if (rows.ReducedHasPalette() && !(palette = NewGreyRampPalette())) return GBitmap();
  return out.Image(boxes.width, boxes.height, rows.ReducedBits(), rows.ReducedOrder(), palette);
}

bool Bit(const uint8_t* bits, int32_t x) { return (bits[x / 8] >> (7 - x % 8)) & 1; }

// A one-bit picture is line art, text or a drawing: averaged, its thin lines would come out
// as a pale halftone that breaks up or vanishes.  Reduced, each pixel takes the picture's ink
// when any source pixel of its box has it, so that every line stays, one device pixel wide at
// the thinnest.  The ink is the rarer of the two values (lines are what a drawing has least
// of, whether dark on light or light on dark); at a tie the darker.
GBitmap KeepLinesSharp(const GBitmap& image, const GRect& source, const Boxes& boxes) {
  const int32_t width = boxes.sourceWidth;
  const size_t rowBytes = (size_t(width) + 7) / 8;
  std::vector<uint8_t> line, ink;
  try {
    line.resize(image.GetRowBytes(source.left, source.right) + 1);
    ink.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    return GBitmap();
  }
  const uint8_t lastMask = uint8_t(0xFF << ((8 - width % 8) % 8));
  uint64_t ones = 0;
  for (int32_t y = source.top; y < source.bottom; ++y) {
    if (image.GetScanLine(line.data(), source.left, source.right, y, kRowKindColor) == 0) return GBitmap();
    line[rowBytes - 1] &= lastMask;
    for (size_t i = 0; i < rowBytes; ++i) ones += uint64_t(__builtin_popcount(line[i]));
  }
  const uint64_t zeros = uint64_t(width) * uint64_t(source.bottom - source.top) - ones;
  const GPaletteTable* palette = image.GetPalette();
  auto grey = [palette](uint32_t index) {
    const GColorTriple c = IndexColour(palette, index, 1);
    return StandardGrey(c.GetRed(), c.GetGreen(), c.GetBlue());
  };
  const uint8_t inkValue = ones != zeros ? (ones < zeros ? 1 : 0) : (grey(1) < grey(0) ? 1 : 0);
  Pixels out;
  if (!out.Allocate(boxes.width, boxes.height, 1)) return GBitmap();
  for (int32_t y = 0; y < boxes.height; ++y) {
    std::fill(ink.begin(), ink.end(), uint8_t(0));
    for (int32_t from = boxes.row[size_t(y)]; from < boxes.row[size_t(y) + 1]; ++from) {
      if (image.GetScanLine(line.data(), source.left, source.right, source.top + from, kRowKindColor) == 0) {
        return GBitmap();
      }
      for (size_t i = 0; i < rowBytes; ++i) ink[i] |= inkValue ? line[i] : uint8_t(~line[i]);
    }
    uint8_t* pixel = out.Row(y);
    std::fill(pixel, pixel + (size_t(boxes.width) + 7) / 8, uint8_t(0));
    for (int32_t x = 0; x < boxes.width; ++x) {
      bool inked = false;
      for (int32_t column = boxes.column[size_t(x)]; column < boxes.column[size_t(x) + 1] && !inked; ++column) {
        inked = Bit(ink.data(), column);
      }
      if ((inked ? inkValue : 1 - inkValue) != 0) pixel[x / 8] = uint8_t(pixel[x / 8] | (0x80 >> (x % 8)));
    }
  }
  GPaletteTable* copy = nullptr;
  if (palette && !(copy = new (std::nothrow) GPaletteTable(*palette))) return GBitmap();
  return out.Image(boxes.width, boxes.height, 1, image.GetComponentOrder(), copy);
}

}  // namespace

bool ShrinkToDevice(GRasterGraphic& graphic, const GRealPoint& scale) {
  const GBitmap image = graphic.GetBitmap();
  if (image.IsNull() || image.IsCompressed()) return false;
  const GRect source = graphic.GetSourceRect();
  const GRect destination = graphic.GetDestinationRect();
  const GRect bounds = image.GetBounds();
  if (source.left < bounds.left || source.top < bounds.top || source.right > bounds.right ||
      source.bottom > bounds.bottom) {
    return false;
  }
  const int32_t sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
  if (sourceWidth <= 0 || sourceHeight <= 0) return false;
  const int32_t width =
      std::min(sourceWidth, DevicePixels(std::abs(destination.right - destination.left), scale.GetX().ToFloat()));
  const int32_t height =
      std::min(sourceHeight, DevicePixels(std::abs(destination.bottom - destination.top), scale.GetY().ToFloat()));
  if (width == sourceWidth && height == sourceHeight) return false;
  Boxes boxes;
  if (!boxes.Make(sourceWidth, sourceHeight, width, height)) return false;
  const bool lineArt = image.GetBitsPerPlane() == 1 && image.GetPlanes() == 1;
  GBitmap reduced = lineArt ? KeepLinesSharp(image, source, boxes) : Average(image, source, boxes);
  if (reduced.IsNull()) return false;
  // The device's conversion to grey goes with the pixels.
  if (const GBitmapImp* imp = image.GetImp()) reduced.SetGreyConverter(imp->GetGreyConverter());
  graphic.SetBitmap(reduced, GRect{0, 0, int16_t(width), int16_t(height)});
  return true;
}
