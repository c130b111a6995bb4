// The dithering stage of a raster pipeline: grey or palette rows of 1, 4 or 8 bits become
// one-bit rows (1 = white) through a dither matrix, each device row with its own thresholds.
#pragma once

#include "engine/graphics/grey_converters.h"
#include "engine/graphics/raster_stage.h"

#include <memory>
#include <vector>

class GDitherMatrix;

// The widest matrix the stage handles.
constexpr int32_t kWidestDitherMatrix = 64;

class GGrayRowStage : public GRasterStage {
 public:
  // The matrix is not owned and must outlive the stage; a null converter is GrayFromRGB.
  GGrayRowStage(const GRect& destination, const GDitherMatrix* matrix, GGreyConverter converter);
  ~GGrayRowStage() override;

  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  void SkipRows(uint32_t count) override;
  // Drops the stage (0) for rows of another depth, without a usable matrix (none, empty or
  // wider than 64) or without upstream.
  [[nodiscard]] int Init() override;
  uint32_t GetRowBytes() override { return rowBytes_; }
  uint8_t GetBitsPerPixel() override { return 1; }
  GPaletteTable* GetPalette() override;

 private:
  void BuildGreyTable(GPaletteTable* palette);
  // The upstream's next row into in_ and grey_: lent where the upstream lends it whole,
  // otherwise read into the row buffer.
  [[nodiscard]] uint16_t NextUpstreamRow(uint16_t& rowIndex, uint32_t& length, uint8_t& repeat, uint8_t& step);
  // Zeros after the row's length in the row buffer, which becomes the row read.
  void CompleteRow(uint32_t length);
  void Dither(uint8_t* out, uint16_t rowIndex);
  void DitherOneBit(uint8_t* out, uint32_t matrixWidth);
  void DitherEightBits(uint8_t* out, uint32_t matrixWidth);

  GRect destination_;
  const GDitherMatrix* matrix_;
  GGreyConverter converter_;
  uint8_t bitsPerPixel_ = 0;
  uint32_t width_ = 0;
  uint32_t rowLength_ = 0;  // bytes of an upstream row
  int32_t columnPhase_ = 0;
  int32_t rowPhase_ = 0;
  uint8_t greyTable_[256] = {};
  // Grey rows without a palette: each byte is its own grey, and is compared as it stands.
  bool greyIsValue_ = false;
  // The grey of each inverted byte, for rows the upstream lends inverted.
  uint8_t invertedGreyTable_[256] = {};
  // The row being dithered and the greys of its bytes: the row buffer, or the upstream's row
  // read in place.
  const uint8_t* in_ = nullptr;
  const uint8_t* grey_ = greyTable_;
  GRowLending lending_ = kRowsNotLent;
  uint8_t thresholds_[kWidestDitherMatrix] = {};
  std::vector<uint8_t> row_;
  std::unique_ptr<GPaletteTable> palette_;
  // A repeated upstream row still to be dithered for further device rows.
  uint32_t pendingRepeats_ = 0;
  uint16_t nextIndex_ = 0;
};
