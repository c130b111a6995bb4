// The row-encoder stages: the last stage of a raster pipeline, each writing the rows it pulls
// in one of the PCL raster compression methods.
#pragma once

#include "engine/graphics/rasterstage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Common part of the compression stages: row alignment (rows padded with zeros to a multiple
// of it) and the invert flag (every data byte written bitwise inverted).
class GRasterEncoder : public GRasterStage {
 public:
  GRasterEncoder(uint16_t alignment, int32_t invert);

  // The worst-case size of an encoded row, set by Init.
  uint32_t GetRowBytes() override { return rowBytes_; }

  uint16_t GetAlignment() const { return alignment_; }
  bool IsInverting() const { return invert_ != 0; }

 protected:
  // Reads the upstream's rectangle and depth into rowLength_ (bytes of pixel data per row)
  // and padding_, and makes the row buffer; false when there is no upstream or no pixel.
  bool SetUpRow();
  // Pulls the next upstream row into the row buffer and brings it into output form: exactly
  // rowLength_ bytes, inverted when asked, then padding_ zero bytes.  length is 0 at the end.
  [[nodiscard]] uint16_t PullRow(uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep);
  void Invert(uint8_t* bytes, size_t count) const;

  uint16_t alignment_;
  int32_t invert_;
  uint32_t rowLength_ = 0;
  uint32_t padding_ = 0;
  std::vector<uint8_t> row_;
};

// Method 0: the rows as they come, padded.
class GRawRowEncoder : public GRasterEncoder {
 public:
  GRawRowEncoder(uint16_t alignment, int32_t invert) : GRasterEncoder(alignment, invert) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length,
                                 uint8_t& repeatCount, uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
  uint32_t GetRowBytes() override;
};

// Method 2: TIFF PackBits over the row and its padding.
class GPackBitsRowEncoder : public GRasterEncoder {
 public:
  GPackBitsRowEncoder(uint16_t alignment, int32_t invert) : GRasterEncoder(alignment, invert) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length,
                                 uint8_t& repeatCount, uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
};

// Method 3: delta row against the previous row; with the length prefix (PCL XL) each row is
// preceded by its byte count, 16-bit little-endian.
class GDeltaRowEncoder : public GRasterEncoder {
 public:
  GDeltaRowEncoder(uint16_t alignment, int32_t invert, int32_t lengthPrefix)
      : GRasterEncoder(alignment, invert), lengthPrefix_(lengthPrefix) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length,
                                 uint8_t& repeatCount, uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;

 private:
  int32_t lengthPrefix_;
  std::vector<uint8_t> seed_;
};

// Method 5: each row as the cheapest of methods 0, 2 and 3 behind a 3-byte block header,
// and repeated rows as one duplicate-row command.
class GAdaptiveRowEncoder : public GRasterEncoder {
 public:
  GAdaptiveRowEncoder(uint16_t alignment, int32_t invert) : GRasterEncoder(alignment, invert) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length,
                                 uint8_t& repeatCount, uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
  // Zeroes the seed row and treats the next row as the first: called where the language
  // resets the printer's seed row (each raster transfer of method 5).
  void ResetSeedRow();

 private:
  std::vector<uint8_t> seed_;
  bool firstRow_ = true;
  uint32_t threshold_ = 0;
};
