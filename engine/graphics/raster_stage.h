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
// The stage holds no row of its own to lend (LendRow): the row waits for ReadRow.
constexpr uint16_t kRasterRowNotLent = 3;

// How a stage's lent rows are to be read (GRasterStage::GetLending).
enum GRowLending : uint8_t {
  kRowsNotLent = 0,       // LendRow is not to be asked
  kRowsLentAsIs = 1,      // the lent bytes are the row ReadRow would write
  kRowsLentInverted = 2,  // each lent byte is the bitwise inverse of the row's byte
};

class GRasterStage {
 public:
  GRasterStage() = default;
  virtual ~GRasterStage();
  GRasterStage(const GRasterStage&) = delete;
  GRasterStage& operator=(const GRasterStage&) = delete;

  // Writes the next row into the buffer (sized with GetRowBytes) and gives out its row
  // index, its length in bytes (0: no row), how many device rows it stands for and its
  // row step.  Answers 0 or the upstream's status.
  [[nodiscard]] virtual uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                         uint8_t& rowStep) = 0;
  // Whether the stage lends rows and how they are read; stages that make each row in their
  // caller's buffer (most do) lend none.
  virtual GRowLending GetLending();
  // The next row as ReadRow gives it (read as GetLending says), but by a pointer to the
  // stage's own bytes, valid until the stage is next called: a reader that only reads the row
  // is spared a copy of it.  A row the stage cannot lend is answered kRasterRowNotLent and not
  // taken: it waits for ReadRow.
  [[nodiscard]] virtual uint16_t LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length,
                                         uint8_t& repeatCount, uint8_t& rowStep);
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
