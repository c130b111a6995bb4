// The row-stage interface of the raster pipeline: each stage pulls rows from the stage
// before it (its upstream) and hands them, transformed, to whoever calls it.
#pragma once

#include "engine/graphics/rect.h"

#include <cstdint>

class GPaletteTable;

// Statuses a stage may answer from ReadRow besides 0 (success).
constexpr uint16_t kRasterRowBufferTooSmall = 1;
// The encoded row does not fit the length field its format gives it (16 bits).
constexpr uint16_t kRasterRowTooLong = 2;

class GRasterStage {
 public:
  GRasterStage() = default;
  virtual ~GRasterStage();
  GRasterStage(const GRasterStage&) = delete;
  GRasterStage& operator=(const GRasterStage&) = delete;

  // Writes the next row into the buffer (sized with GetRowBytes) and gives out its row
  // index, its length in bytes (0: no row), how many device rows it stands for and its
  // row step.  Answers 0 or the upstream's status.
  [[nodiscard]] virtual uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length,
                                         uint8_t& repeatCount, uint8_t& rowStep) = 0;
  virtual void SkipRows(uint32_t count);
  // Prepares the stage once it is linked; 0 means it is not needed or cannot work, and the
  // pipeline leaves it out.
  [[nodiscard]] virtual int Init();
  // The largest row the stage can write.
  virtual uint32_t GetRowBytes();
  virtual void GetRectangle(GRect& out);
  virtual uint8_t GetBitsPerPixel();
  virtual GPaletteTable* GetPalette();

  void SetUpstream(GRasterStage* upstream) { upstream_ = upstream; }
  GRasterStage* GetUpstream() const { return upstream_; }
  bool IsInitialised() const { return initialised_ != 0; }

 protected:
  GRasterStage* upstream_ = nullptr;
  int32_t initialised_ = 0;
  uint32_t rowBytes_ = 0;
};
