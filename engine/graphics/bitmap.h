// The engine's image: a small persistent handle on shared pixels.  Copies share the pixels,
// so commands, paints and pipeline stages pass images around without copying them.
#pragma once

#include "engine/graphics/bitmap_implementation.h"

constexpr RWClassID GBitmapId = 551;

class GBitmap : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GBitmap);
  // An empty handle.
  GBitmap() = default;
  // A new image from the description, whose palette and (when it owns it) data pass to the
  // image; run-length data is decoded here, once.  The handle stays empty, and what it was
  // given is freed, when memory runs out.
  explicit GBitmap(const GBitmapDescription& description);
  GBitmap(const GBitmap& other);
  GBitmap& operator=(const GBitmap& other);
  ~GBitmap() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The same image, or images that are equal pixel for pixel and field for field.
  bool IsEqualTo(const MPersistentObject* other) const override;

  bool IsNull() const { return imp_ == nullptr; }
  GRect GetBounds() const;
  uint32_t GetDataSize() const;
  uint8_t* GetData() const;
  // 4 for one bit in three planes, 24 for 16 and 32 bits, bits per plane x planes otherwise.
  uint8_t GetBitsPerPixel() const;
  uint8_t GetBitsPerPlane() const;
  uint8_t GetPlanes() const;
  // Bytes of a span at the effective depth: always enough for GetScanLine of that span.
  uint32_t GetRowBytes(int32_t left, int32_t right) const;
  GPaletteTable* GetPalette() const;
  // Takes the palette (an empty handle frees it); the old one is deleted.
  void SetPalette(GPaletteTable* palette);
  int32_t GetCompression() const;
  bool IsCompressed() const { return GetCompression() != kBitmapUncompressed; }
  uint32_t GetExpandedSize();
  int32_t HasMasks() const;
  uint32_t GetRedMask() const;
  uint32_t GetGreenMask() const;
  uint32_t GetBlueMask() const;
  uint8_t GetRowAlignment() const;
  int32_t GetComponentOrder() const;
  int32_t IsBottomUp() const;
  bool IsSegmented() const { return GetSegmentStep() != 0; }
  uint16_t GetSegmentStep() const;
  uint16_t GetRowsPerSegment() const;
  uint32_t GetSegmentValue() const;
  // Copies pixels the image does not own, so that it outlives the caller's buffer; false when
  // memory runs out.
  [[nodiscard]] bool MakeDataPrivate();
  // The converter for colour rows read as grey; without one the engine's default converter
  // (GrayFromRGB) is used.
  void SetGreyConverter(GGreyConverter converter);

  // Writes the span [left, right) of a row, in the bitmap's own coordinates (its bounds), into
  // the buffer (GetRowBytes(left, right) bytes suffice) in the row kind's form, and answers
  // the bytes written:
  //   1 bit: packed bits from `left`; 1 bit x 3 planes: a nibble per pixel, a last odd nibble
  //   of 7; 4 bits: packed nibbles; 8 bits: bytes, or three bytes per pixel from three planes;
  //   16, 24, 32 bits: blue, green, red (red first when swapped), or one grey byte per pixel
  //   for kinds 0, 1 and 4.
  // A span or row outside the bounds, a row outside the data, compressed pixels or a layout
  // that cannot be read give 0 and leave the buffer alone.
  uint32_t GetScanLine(uint8_t* buffer, int32_t left, int32_t right, int32_t row, int32_t kind) const;
  // The span where GetScanLine would copy the stored bytes unchanged (one plane of 1, 4 or 8
  // bits, the span starting on a byte), read in place: answers its bytes and sets length to
  // what GetScanLine answers.  nullptr, length 0, for every other span.
  const uint8_t* ScanLineInPlace(int32_t left, int32_t right, int32_t row, uint32_t& length) const;
  // The stored bytes of the span [left, right) of a row, in place and in their stored order,
  // for one plane of whole bytes a pixel (8, 16, 24 or 32 bits): what a reader that takes the
  // component order and the masks into account itself reads without a copy.  nullptr for other
  // layouts, compressed pixels, and spans or rows outside the image or its data.
  const uint8_t* StoredSpan(int32_t left, int32_t right, int32_t row) const;

  // Sets result to a palette image of this one when it can be made small: up to 256 colours
  // of a 24-bit image of at most 32767 pixels become 8-bit indices, and an 8-bit image with
  // at most two palette colours becomes 1 bit per pixel; otherwise result shares this image.
  void ReduceColors(GBitmap& result) const;

  GBitmapImp* GetImp() const { return imp_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void Release();

  GBitmapImp* imp_ = nullptr;
};

// Pixel limit and colour limit of GBitmap::ReduceColors.
constexpr uint32_t kReduceColorsMaxPixels = 32767;
constexpr uint32_t kReduceColorsMaxColors = 256;
