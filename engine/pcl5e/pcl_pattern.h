// The PCL 5e generator's pattern cache: the ids of the user-defined patterns it downloaded in
// the job, shade patterns made from the dither matrix for grey ranges and raster patterns made
// from brush images.  Ids run from 1 to 256 and are reused in turn after 256 downloads.
#pragma once

#include <cstdint>

class GPcl5e;
class GRasterPaint;

class GPcl5ePatternCache {
 public:
  static constexpr uint16_t kEntryCount = 256;
  enum Kind : int32_t { kFree = 0, kShade = 1, kRaster = 2 };

  explicit GPcl5ePatternCache(GPcl5e* owner) : owner_(owner) {}
  GPcl5ePatternCache(const GPcl5ePatternCache&) = delete;
  GPcl5ePatternCache& operator=(const GPcl5ePatternCache&) = delete;

  // The id of the first shade pattern whose grey range [low, high) holds the grey; 0 for none.
  int16_t FindShade(uint8_t grey) const;
  // Frees the entry at the next index and hands that index out; the index after it is next.
  uint16_t Allocate();
  void Store(uint16_t index, Kind kind, uint8_t printMode, uint8_t low, uint8_t high);
  // The print mode the pattern was downloaded at; 2 for an id the cache does not hold.
  uint8_t GetPrintMode(int16_t id) const;
  // The id of the shade pattern for the colour's grey, downloaded first when no range holds it.
  int16_t ShadePattern(uint8_t red, uint8_t green, uint8_t blue);
  // Downloads the paint's image as a new pattern and answers its id.
  int16_t RasterPattern(GRasterPaint* paint);

  uint16_t GetUsedCount() const { return usedCount_; }
  uint16_t GetNextIndex() const { return nextIndex_; }

 private:
  struct Entry {
    int32_t kind = kFree;
    uint8_t printMode = 0;
    uint8_t low = 0;
    uint8_t high = 0;
  };

  GPcl5e* owner_;
  Entry entries_[kEntryCount];
  uint16_t nextIndex_ = 0;
  uint16_t usedCount_ = 0;
};
