// The PCL XL generator's raster blocks: encoded pieces from a raster pipeline gathered into
// blocks, each sent as one ReadImage (or ReadRastPattern) with its embedded data.
#pragma once

#include "engine/graphics/raster_stage.h"
#include "engine/pclxl/xl_writer.h"

#include <cstdint>
#include <vector>

class XLRasterBlockWriter {
 public:
  // The first block size; it doubles until it holds the largest encoded row.
  static constexpr uint32_t kFirstBlockSize = 16384;

  XLRasterBlockWriter(GXLWriter& writer, GRasterStage& pipeline, bool pattern, uint8_t compressMode);

  // Sends rows until `height` of them have gone out or the pipeline has no more; answers the
  // rows sent.  Every block holds at least one piece and no piece is cut; the repetitions of a
  // piece may continue in the next block.
  uint32_t Run(uint32_t height);

  uint32_t GetBlockSize() const { return blockSize_; }

  // Rows `from` to `height` - 1 as raw rows (CompressMode 0, each padded to 4 bytes) of the
  // given byte, in blocks of at most the block size and at least one row: what an image whose
  // pipeline stopped early still owes its header.
  void PadRows(uint32_t from, uint32_t height, uint32_t width, uint8_t bitsPerPixel, uint8_t fill);

 private:
  // Reads the next piece into the row buffer, growing the buffer once when the pipeline asks.
  bool FetchPiece();
  void FitBlockToRow();
  void SendBlock(uint32_t startLine, uint32_t rows);
  void SendBlock(uint32_t startLine, uint32_t rows, uint8_t compressMode);

  GXLWriter& writer_;
  GRasterStage& pipeline_;
  bool pattern_;
  uint8_t compressMode_;
  // Held in 32 bits so that rows over 32,768 bytes still fit a block.
  uint32_t blockSize_ = kFirstBlockSize;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> block_;
  uint32_t pieceLength_ = 0;
  uint32_t pieceRows_ = 0;
  uint32_t repetitionsLeft_ = 0;
};
