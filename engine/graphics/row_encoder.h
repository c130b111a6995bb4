// The row-encoder stages: the last stage of a raster pipeline, each writing the rows it pulls
// in one of the PCL raster compression methods.
#pragma once

#include "engine/graphics/raster_stage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Common part of the compression stages: row alignment (rows padded with zeros to a multiple
// of it) and the invert flag (every data byte written bitwise inverted).
class GRasterEncoder : public GRasterStage {
 public:
  GRasterEncoder(uint16_t alignment, int32_t invert);

  // The row size the consumer is to provide, set by Init.  Where the size the printer
  // languages' drivers have always announced is below the true worst case, a row that
  // outgrows it is held back with kRasterRowBufferTooSmall and this answers the worst case.
  uint32_t GetRowBytes() override { return rowBytes_; }

  uint16_t GetAlignment() const { return alignment_; }
  bool IsInverting() const { return invert_ != 0; }

 protected:
  // Reads the upstream's rectangle and depth into rowLength_ (bytes of pixel data per row)
  // and padding_, and makes the row buffer; false when there is no upstream or no pixel.
  bool SetUpRow();
  // Pulls the next upstream row into the row buffer and brings it into output form: exactly
  // rowLength_ bytes, inverted when asked, then padding_ zero bytes.  length is 0 at the end.
  [[nodiscard]] uint16_t PullRow(uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount, uint8_t& rowStep);
  // The next row in output form, as PullRow makes it, at row: the upstream's own bytes where
  // it lends them and they need no change (no inversion, no padding, not short), otherwise
  // the row buffer.
  [[nodiscard]] uint16_t NextRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep);
  void Invert(uint8_t* bytes, size_t count) const;

  // Announces a row size and states the worst case; a spill buffer is kept when the one
  // falls short of the other.
  void SetRowSizes(size_t announced, size_t worstCase);
  // Where to encode the next row: the caller's buffer, or the spill buffer.
  uint8_t* EncodeTarget(uint8_t* buffer) { return spill_.empty() ? buffer : spill_.data(); }
  // Hands over a row encoded at EncodeTarget; a spilled row too long for the announced size
  // is held, the announced size becomes the worst case, and the status asks for a re-read.
  [[nodiscard]] uint16_t DeliverRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                    uint8_t& rowStep) {
    return spill_.empty() ? 0 : DeliverSpilledRow(buffer, rowIndex, length, repeatCount, rowStep);
  }
  // Gives out the held row, when there is one.
  bool TakeHeldRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount, uint8_t& rowStep) {
    return heldRow_.held && GiveHeldRow(buffer, rowIndex, length, repeatCount, rowStep);
  }

  uint16_t alignment_;
  int32_t invert_;
  uint32_t rowLength_ = 0;
  uint32_t padding_ = 0;
  std::vector<uint8_t> row_;

 private:
  [[nodiscard]] uint16_t DeliverSpilledRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                           uint8_t& rowStep);
  bool GiveHeldRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount, uint8_t& rowStep);

  struct HeldRow {
    bool held = false;
    uint16_t rowIndex = 0;
    uint32_t length = 0;
    uint8_t repeatCount = 0;
    uint8_t rowStep = 0;
  };
  uint32_t worstCase_ = 0;
  // The upstream lends its rows as they are to be encoded: they are read in place.
  bool borrow_ = false;
  std::vector<uint8_t> spill_;
  HeldRow heldRow_;
};

// Method 0: the rows as they come, padded.
class GRawRowEncoder : public GRasterEncoder {
 public:
  GRawRowEncoder(uint16_t alignment, int32_t invert) : GRasterEncoder(alignment, invert) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
  uint32_t GetRowBytes() override;
};

// Method 2: TIFF PackBits over the row and its padding.
class GPackBitsRowEncoder : public GRasterEncoder {
 public:
  GPackBitsRowEncoder(uint16_t alignment, int32_t invert) : GRasterEncoder(alignment, invert) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
};

// Method 3: delta row against the previous row; with the length prefix (PCL XL) each row is
// preceded by its byte count, 16-bit little-endian.
class GDeltaRowEncoder : public GRasterEncoder {
 public:
  GDeltaRowEncoder(uint16_t alignment, int32_t invert, int32_t lengthPrefix)
      : GRasterEncoder(alignment, invert), lengthPrefix_(lengthPrefix) {}
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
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
  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  [[nodiscard]] int Init() override;
  // Zeroes the seed row and treats the next row as the first: called where the language
  // resets the printer's seed row (each raster transfer of method 5).
  void ResetSeedRow();

 private:
  std::vector<uint8_t> seed_;
  bool firstRow_ = true;
  uint32_t threshold_ = 0;
};
