// The first stage of a raster pipeline: rows of a bitmap's source rectangle in one of the
// row kinds of GBitmap::GetScanLine.
#pragma once

#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap_held_rows.h"
#include "engine/graphics/raster_stage.h"

#include <memory>
#include <vector>

// Row kinds: kRowKind* of bitmap_description.h.
class GBitmapRowSource : public GRasterStage {
 public:
  // The rectangle is cut to the bitmap's bounds: an application's rectangle that reaches past
  // the image gives only the rows and columns the image has.
  GBitmapRowSource(int32_t kind, const GRect& rectangle, const GBitmap& bitmap);
  ~GBitmapRowSource() override;

  [[nodiscard]] uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  // Rows the bitmap stores as they are read are lent in place (a band's rows above all), to
  // be read inverted where the row kind inverts them.
  GRowLending GetLending() override;
  [[nodiscard]] uint16_t LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                 uint8_t& rowStep) override;
  void SkipRows(uint32_t count) override;
  uint32_t GetRowBytes() override;
  void GetRectangle(GRect& out) override { out = rectangle_; }
  uint8_t GetBitsPerPixel() override { return bitsPerPixel_; }
  GPaletteTable* GetPalette() override;

 private:
  bool ReadsGrey() const;
  // A bitmap whose pixels are still held rows is read from them a row at a time when its rows
  // lie one after the other top down; otherwise its pixels are decoded whole when first read.
  void OpenHeldRows();
  // The stored row at `row` as the held rows give it, or null when they cannot (a row before the
  // one read last): the row is then read from the bitmap's decoded pixels.
  const uint8_t* HeldLine(int32_t row);

  GBitmap bitmap_;
  GRect rectangle_;
  int32_t kind_;
  uint8_t bitsPerPixel_;
  bool invertBytes_;
  int32_t currentRow_;
  uint32_t outputRow_ = 0;
  std::unique_ptr<GPaletteTable> invertedPalette_;
  // The held rows, kept while they are read, and the row last read from them.
  std::shared_ptr<uint8_t[]> heldBytes_;
  GHeldRowsReader heldReader_;
  std::vector<uint8_t> heldRow_;
  int32_t heldRowIndex_ = -1;
};
