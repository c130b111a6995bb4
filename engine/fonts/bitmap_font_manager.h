// The bitmap font manager: one font's glyph images, 1 bit a pixel, rendered by the platform at
// device resolution and kept in a persistent glyph cache, and the driver's own emboldening of
// them for simulated bold faces.  The platform part (the glyph services) is a subclass.
#pragma once

#include "engine/core/byte_buffer.h"
#include "engine/core/persistent.h"
#include "engine/core/real.h"
#include "engine/fonts/font_source.h"
#include "engine/fonts/glyph_node.h"

#include <cstdint>

class GGlyphCache;

constexpr RWClassID GBitmapFontManagerId = 863;

// Where a glyph image goes and how it is laid out: offsets of its left column from the glyph
// origin and of its top row above the baseline, row width in bits (a multiple of 32), rows,
// and the glyph's width in pixels.  The cache keeps the first four.
struct GGlyphBitmapPlacement {
  int16_t x = 0;
  int16_t y = 0;
  int16_t rowBits = 0;
  int16_t rows = 0;
  int16_t width = 0;
};

// What GetGlyphBitmap is asked.
struct GGlyphBitmapRequest {
  GFontSource fontSource = nullptr;
  uint16_t glyph = 0;
  int32_t cacheFlag = 0;
  GAngle escapement;
  // A size in device pixels from which the bold amount is taken.
  int16_t boldBase = 0;
  GReal xFactor = GReal(1.0f);
  GReal yFactor = GReal(1.0f);
  GGlyphBitmapPlacement* placement = nullptr;
  // Receives a new buffer that the caller deletes: it owns a fresh image, or refers to a cached
  // one (valid while the manager keeps its cache).
  GByteBuffer** buffer = nullptr;
  int32_t embolden = 0;
};

class GBitmapFontManager : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GBitmapFontManager);
  static constexpr int32_t kVersion = 1;
  // Bold amount per pixel of the bold base (the float whose bits are 0x3CF503B8).
  static constexpr float kBoldFactor = 0.0299090f;

  GBitmapFontManager() = default;
  // A copy starts with an empty cache.
  GBitmapFontManager(const GBitmapFontManager& other);
  GBitmapFontManager& operator=(const GBitmapFontManager&) = delete;
  ~GBitmapFontManager() override;

  // The glyph's image and placement; answers the image size in bytes (0 with an empty buffer
  // and placement 0 for a glyph that cannot be had).
  virtual uint32_t GetGlyphBitmap(const GGlyphBitmapRequest& request) = 0;
  // ORs the source image into the destination moved up by rowShift rows (down when negative)
  // and right by bitShift bits (left when negative); what leaves the image is lost.  Both images
  // have `rows` rows of `rowBytes` bytes.  Answers rowBytes.
  virtual int32_t OrShifted(const uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t rows,
                            int32_t rowShift, int32_t bitShift);
  // ORs the source into the destination at every point of the line from (0, 0) to (dx, dy)
  // (positive y up).  The first diagonal step, while diagonalDone is 0, also thickens the source
  // by one pixel to the right, so that a diagonal stroke leaves no gaps.  Answers diagonalDone.
  virtual int32_t SmearAlong(uint8_t* source, uint8_t* destination, int32_t rowBytes, int32_t rows, int32_t dx,
                             int32_t dy, int32_t diagonalDone);
  // Builds the bold image of a source image (`width` by `rows`, rows padded to 32 bits) into the
  // destination along the two bold vectors, with scratch as work space; both buffers hold the
  // grown image.  Moves the placement's offsets for the growth to the left and upwards.  Answers 1.
  virtual int32_t Embolden(const uint8_t* source, int32_t width, int32_t rows, uint8_t* destination,
                           GGlyphBitmapPlacement& placement, uint8_t* scratch, int32_t x1, int32_t y1, int32_t x2,
                           int32_t y2);
  virtual void GetBoldAmount(int32_t& xAmount, int32_t& yAmount, int16_t boldBase);
  // The two directions in which a glyph at the escapement is thickened: along the baseline and
  // across it.  A positive x moves an image right, a positive y up.
  virtual void GetBoldVectors(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, GAngle escapement, GReal xFactor,
                              GReal yFactor, int32_t xAmount, int32_t yAmount);
  // Replaces the image (an array from new uint8_t[], taken over) by its bold form: the
  // placement and size in and out, the new owning buffer out.  When memory or the 16-bit
  // placement cannot hold the bold image the plain one is kept.
  virtual void EmboldenGlyph(uint8_t* image, int32_t width, int32_t rows, GAngle escapement, GReal xFactor,
                             GReal yFactor, int16_t boldBase, GGlyphBitmapPlacement& placement, uint32_t& size,
                             GByteBuffer*& buffer);
  virtual uint32_t GetCachedGlyphCount() const;
  // The glyph's placement (all five values) without keeping its image; 1, or 0 when it cannot
  // be had.
  virtual int32_t GetGlyphPlacement(GFontSource fontSource, uint16_t glyph, GAngle escapement,
                                    GGlyphBitmapPlacement* placement) = 0;

  // Keeps the image (the buffer is taken) and the first four placement values under the glyph.
  void CacheGlyph(uint16_t glyph, GByteBuffer* buffer, const GGlyphBitmapPlacement& placement);
  // 1 with a new buffer over the cached image and the cached placement, or 0.
  int32_t GetCachedGlyph(uint16_t glyph, GByteBuffer** buffer, GGlyphBitmapPlacement* placement) const;
  int32_t GetCachedPlacement(uint16_t glyph, GGlyphBitmapPlacement* placement) const;
  // The cached image's ink width (GBitmapGlyphCacheNode::GetInkWidth), or -1 when the glyph is
  // not cached.
  int16_t GetCachedInkWidth(uint16_t glyph) const;
  // Renders and caches the glyph, dropping the answer; answers 1.
  int32_t PrefetchGlyph(GGlyphBitmapRequest request);
  const GGlyphCache* GetGlyphCache() const { return cache_; }
  // Names the glyph images this manager holds: the same stamp means every image cached when it
  // was read is still cached (the cache only gains images until a restore replaces it, which
  // takes a new stamp).  Never 0 and never given twice in a process.
  uint64_t GetStamp() const { return stamp_; }

  bool IsEqualTo(const MPersistentObject* other) const override;
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Bytes of an image row `width` pixels wide: padded to 32 bits.
  static int64_t RowBytes(int64_t width) { return (width + 31) / 32 * 4; }
  // Whether the values fit the placement's 16-bit fields.
  static bool FitsPlacement(int64_t x, int64_t y, int64_t width, int64_t rows);
  // The answer for a glyph that cannot be had: placement 0, an empty owning buffer, 0.
  static uint32_t EmptyAnswer(const GGlyphBitmapRequest& request);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  static uint64_t NextStamp();

  GGlyphCache* cache_ = nullptr;
  uint64_t stamp_ = NextStamp();
};
