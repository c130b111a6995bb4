// The pattern cache: id allocation, the grey ranges of shade patterns and their download,
// and raster patterns from brush images.
#include "engine/pcl5e/pcl_pattern.h"

#include "engine/graphics/dither.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_raster.h"

#include <vector>

namespace {

// Pattern id A, then a format-20 header: one bit per pixel, height C, width B, resolution D.
constexpr const char* kShadePatternHeader = "#1b*c%fA%A0G#1b*c%fB7+8/iC*12+%A0W#14#00#01#00%fC%I2%fB%I2%fD%I2%fD%I2";

}  // namespace

int16_t GPcl5ePatternCache::FindShade(uint8_t grey) const {
  for (uint16_t i = 0; i < usedCount_; ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind == kShade && entry.low <= grey && grey < entry.high) return int16_t(i + 1);
  }
  return 0;
}

uint16_t GPcl5ePatternCache::Allocate() {
  uint16_t index = nextIndex_;
  entries_[index] = Entry();
  nextIndex_ = uint16_t((index + 1) % kEntryCount);
  if (index + 1 > usedCount_) usedCount_ = uint16_t(index + 1);
  return index;
}

void GPcl5ePatternCache::Store(uint16_t index, Kind kind, uint8_t printMode, uint8_t low, uint8_t high) {
  if (index >= kEntryCount) return;
  entries_[index] = Entry{kind, printMode, low, high};
}

uint8_t GPcl5ePatternCache::GetPrintMode(int16_t id) const {
  if (id < 1 || id > int16_t(kEntryCount) || entries_[id - 1].kind == kFree) return kPclPrintModeFill;
  return entries_[id - 1].printMode;
}

int16_t GPcl5ePatternCache::ShadePattern(uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t grey = owner_->GetGreyConverter()(red, green, blue);
  if (int16_t id = FindShade(grey)) return id;
  const GDitherMatrix* matrix = owner_->GetDitherMatrix();
  if (!matrix) return 0;
  const int32_t width = matrix->GetWidth();
  const int32_t height = matrix->GetHeight();

  const int wasInGL2 = owner_->IsInGL2();
  const uint16_t index = Allocate();
  owner_->LeaveGL2(0);
  owner_->Writer().Template(kShadePatternHeader, {index + 1, width, height, owner_->GetRasterResolution()});

  // Every grey in [low, high) gives the same bits: low is the largest threshold of a 0 bit,
  // high the smallest of a 1 bit.
  uint8_t low = 0;
  uint8_t high = 255;
  const size_t rowBytes = size_t(width + 7) / 8;
  std::vector<uint8_t> bits(rowBytes * size_t(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bits.data() + size_t(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t threshold = matrix->GetElement(y, x);
      if (grey < threshold) {
        row[x >> 3] |= uint8_t(0x80u >> (x & 7));
        if (threshold < high) high = threshold;
      } else if (threshold > low) {
        low = threshold;
      }
    }
  }
  owner_->Writer().Raw(bits.data(), int32_t(bits.size()));
  Store(index, kShade, kPclPrintModeFill, low, high);
  owner_->SetGL2Mode(wasInGL2);
  return int16_t(index + 1);
}

int16_t GPcl5ePatternCache::RasterPattern(GRasterPaint* paint) {
  const int wasInGL2 = owner_->IsInGL2();
  const uint16_t index = Allocate();
  const int16_t id = int16_t(index + 1);
  uint8_t printMode = kPclPrintModeFill;
  (void)owner_->DownloadPaintPattern(paint, id, &printMode);
  Store(index, kRaster, printMode, 0, 0);
  owner_->SetGL2Mode(wasInGL2);
  return id;
}
