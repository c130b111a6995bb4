// JPEG band compression: the row stage that pulls every row of an image through libjpeg
// (baseline, quality 95) and leaves the whole stream in a buffer the caller supplies.
#pragma once

#include "engine/graphics/row_encoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GJpegRowEncoder : public GRasterEncoder {
 public:
  // The invert flag inverts the samples before compression; the alignment is not used, the
  // stream having no rows of its own.
  GJpegRowEncoder(uint16_t alignment, int32_t invert);
  ~GJpegRowEncoder() override;

  // Where the stream goes.  A stream that would not fit the capacity is not cut short: the
  // compression fails (length 0) and nothing beyond the capacity is written.
  void SetOutputBuffer(uint8_t* buffer, size_t capacity);
  // Bytes of the stream written by the last compression.
  uint32_t GetOutputSize() const { return outputTotal_; }
  // A buffer size for a 24-bit image: the uncompressed size alone is too small for small
  // images, whose stream is mostly tables and headers.
  static size_t GetOutputBufferSize(uint32_t width, uint32_t height);

  // One call compresses every remaining row: it gives out the stream's length, the number of
  // rows compressed as the row index, a repeat count of 1 and a row step that counts the rows
  // (stopping at 255, its field being 8-bit).  Length 0 when compression failed.
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
  uint32_t GetRowBytes() override { return 0; }
  GPaletteTable* GetPalette() override { return nullptr; }

 private:
  struct Compressor;

  [[nodiscard]] bool Compress(uint16_t& upstreamStatus);
  static void AppendOutput(void* encoder, const uint8_t* bytes, size_t count);

  std::unique_ptr<Compressor> compressor_;
  uint8_t* output_ = nullptr;
  size_t outputCapacity_ = 0;
  uint32_t outputTotal_ = 0;
  bool outputOverflow_ = false;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int components_ = 0;
  uint32_t rowsCompressed_ = 0;
  bool done_ = false;
};
