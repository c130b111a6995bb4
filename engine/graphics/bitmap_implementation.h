// The pixels of a bitmap and their description, shared by every GBitmap handle on them.
#pragma once

#include "engine/core/persistent.h"
#include "engine/graphics/bitmap_description.h"

#include <memory>
#include <string>

constexpr RWClassID GBitmapImpId = 552;

// How one colour component sits in a 16- or 32-bit pixel.
struct GPixelComponent {
  uint32_t mask = 0;
  uint8_t bits = 0;
  uint8_t shift = 0;
};

class GBitmapImp : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GBitmapImp);
  GBitmapImp() = default;
  // Takes the description's palette and, when it owns them, its data.  Run-length data stays
  // encoded until DecodeRunLengthData.
  explicit GBitmapImp(const GBitmapDescription& description);
  // Deep copy: owned copies of data and palette, a share count of 1, the grey converter kept.
  GBitmapImp(const GBitmapImp& other);
  GBitmapImp& operator=(const GBitmapImp&) = delete;
  ~GBitmapImp() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Replaces kind 1 and 2 data by its decoded rows (owned, uncompressed).  False when memory
  // for the rows runs out or the rows would not fit a 32-bit size; other kinds answer true.
  [[nodiscard]] bool DecodeRunLengthData();

  // Writes one row span (see GBitmap::GetScanLine) and answers its length; 0 when the span or
  // the row lies outside the image or its data, or the layout cannot be read.
  uint32_t GetScanLine(uint8_t* buffer, int32_t left, int32_t right, int32_t row, int32_t kind) const;
  // See GBitmap::ScanLineInPlace.
  const uint8_t* ScanLineInPlace(int32_t left, int32_t right, int32_t row, uint32_t& length) const;
  // See GBitmap::StoredSpan.
  const uint8_t* StoredSpan(int32_t left, int32_t right, int32_t row) const;
  // GetScanLine and ScanLineInPlace on a stored row the caller holds (`line`, as RowAddress
  // would give it), for a reader of the held rows.
  uint32_t ReadSpan(const uint8_t* line, uint8_t* buffer, int32_t left, int32_t right, int32_t kind) const;
  const uint8_t* SpanInPlace(const uint8_t* line, int32_t left, int32_t right, uint32_t& length) const;

  // A page raster read back from a held page keeps its rows in the held form until something
  // asks for its pixels: the row pipeline reads them a row at a time from this form instead
  // (GHeldRowsReader), and a page raster never comes whole into memory again.  Null once the
  // pixels are in memory.
  const std::shared_ptr<uint8_t[]>& GetHeldRows() const { return heldRows_; }
  uint32_t GetHeldRowsSize() const { return heldRowsSize_; }
  // Decodes held rows into the pixels' block; false when memory runs out (the bitmap then has
  // no pixels).  Every reader of the pixels but the row pipeline's goes through it.
  bool MakePixels() const;

  // The handles' share count, apart from the root's reference count.
  void AddShare() { ++shares_; }
  // Answers true when this was the last share (the caller deletes the object).
  bool ReleaseShare() { return --shares_ <= 0; }
  int32_t GetShares() const { return shares_; }

  const GRect& GetBounds() const { return bounds_; }
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  uint32_t GetDataSize() const { return dataSize_; }
  uint8_t* GetData() const { return MakePixels() ? data_ : nullptr; }
  int32_t OwnsData() const { return ownsData_; }
  uint8_t GetBitsPerPlane() const { return bitsPerPlane_; }
  uint8_t GetPlanes() const { return planes_; }
  uint8_t GetBitsPerPixel() const;
  uint32_t GetRowBytes(int32_t left, int32_t right) const;
  uint32_t GetStride() const { return stride_; }
  // The bytes of one stored row of one plane, without its padding.
  uint32_t GetPlaneRowBytes() const { return rowBytes_; }
  int32_t GetComponentOrder() const { return componentOrder_; }
  int32_t GetCompression() const { return compression_; }
  uint32_t GetExpandedSize();
  int32_t IsBottomUp() const { return bottomUp_; }
  uint8_t GetRowAlignment() const { return rowAlignment_; }
  GPaletteTable* GetPalette() const { return palette_; }
  // Takes the palette; the old one is deleted unless it is the same.
  void SetPalette(GPaletteTable* palette);
  int32_t HasMasks() const { return masksGiven_; }
  const GPixelComponent& GetRed() const { return red_; }
  const GPixelComponent& GetGreen() const { return green_; }
  const GPixelComponent& GetBlue() const { return blue_; }
  uint16_t GetSegmentStep() const { return segmentStep_; }
  uint16_t GetRowsPerSegment() const { return rowsPerSegment_; }
  uint32_t GetSegmentValue() const { return segmentValue_; }
  // Copies data the bitmap does not own into a buffer of its own; false when memory runs out.
  [[nodiscard]] bool MakeDataPrivate();
  GGreyConverter GetGreyConverter() const { return greyConverter_; }
  void SetGreyConverter(GGreyConverter converter) { greyConverter_ = converter; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  // Row bytes, stride and the pixel components, from the primary fields.
  void DeriveLayout();
  void FreeData();
  // The start of a stored row's first plane, or null when the row with all its planes does not
  // lie inside the data.
  const uint8_t* RowAddress(int32_t row) const;

  int32_t ownsData_ = 0;
  uint32_t dataSize_ = 0;
  GRect bounds_;
  uint8_t bitsPerPlane_ = 0;
  uint8_t planes_ = 0;
  int32_t compression_ = kBitmapUncompressed;
  int32_t componentOrder_ = 0;
  int32_t bottomUp_ = 0;
  // Mutable for the held rows, which are decoded into it when first asked for.
  mutable uint8_t* data_ = nullptr;
  mutable std::shared_ptr<uint8_t[]> heldRows_;
  uint32_t heldRowsSize_ = 0;
  // Pixels read back from a folder's held pictures are shared with the store's copy, not copied
  // for each page: data_ then points into them, and nothing writes through it.
  std::shared_ptr<const uint8_t[]> sharedPixels_;
  uint8_t rowAlignment_ = 1;
  GPaletteTable* palette_ = nullptr;
  int32_t shares_ = 1;
  uint16_t rowsPerSegment_ = 0;
  uint32_t segmentValue_ = 0;
  uint16_t segmentStep_ = 0;
  uint32_t expandedSize_ = 0;
  int32_t expandedSizeCached_ = 0;
  uint32_t rowBytes_ = 0;
  uint32_t stride_ = 0;
  int32_t masksGiven_ = 0;
  GPixelComponent red_;
  GPixelComponent green_;
  GPixelComponent blue_;
  GGreyConverter greyConverter_ = nullptr;
};
