// Gathering encoded rows into ReadImage and ReadRastPattern blocks.
#include "engine/pclxl/xl_raster_blocks.h"

#include <algorithm>

// Turns the pieces an encoder pipeline yields into image or pattern blocks for the PCL XL writer.
// Run draws each piece through FetchPiece into the row buffer, copies it into the block once per
// repetition, and SendBlock emits and empties the block. PadRows reuses the same block buffer and
// discards its content, so it belongs after Run, starting at the row count Run answered. The row
// buffer has at least one byte, and the block size is fitted to it at once.
XLRasterBlockWriter::XLRasterBlockWriter(GXLWriter& writer, GRasterStage& pipeline, bool pattern, uint8_t compressMode)
    : writer_(writer),
      pipeline_(pipeline),
      pattern_(pattern),
      compressMode_(compressMode),
      row_(std::max<uint32_t>(pipeline.GetRowBytes(), 1)) {
  FitBlockToRow();
}

// The size only grows: a row buffer of 40000 bytes takes it from 16384 through 32768 to 65536. The
// limit on doubling keeps the 32-bit value from wrapping to zero.
void XLRasterBlockWriter::FitBlockToRow() {
  while (blockSize_ < row_.size() && blockSize_ <= UINT32_MAX / 2) blockSize_ *= 2;
  block_.reserve(blockSize_);
}

bool XLRasterBlockWriter::FetchPiece() {
  uint16_t index = 0;
  uint32_t length = 0;
  uint8_t repeat = 0;
  uint8_t step = 0;
  uint16_t status = pipeline_.ReadRow(row_.data(), index, length, repeat, step);
  if (status == kRasterRowBufferTooSmall) {
    // The encoder held the piece back: a bigger buffer takes it on the second read.
    row_.resize(std::max<size_t>(pipeline_.GetRowBytes(), row_.size() + 1));
    FitBlockToRow();
    status = pipeline_.ReadRow(row_.data(), index, length, repeat, step);
  }
  // A length beyond the buffer is refused because Run copies that many bytes out of it.
  if (status != 0 || length == 0 || length > row_.size()) return false;
  pieceLength_ = length;
  // Zero counts as one for both values, so every fetched piece is copied at least once and moves
  // the row count on.
  pieceRows_ = std::max<uint8_t>(step, 1);
  repetitionsLeft_ = std::max<uint8_t>(repeat, 1);
  return true;
}

void XLRasterBlockWriter::SendBlock(uint32_t startLine, uint32_t rows) { SendBlock(startLine, rows, compressMode_); }

void XLRasterBlockWriter::SendBlock(uint32_t startLine, uint32_t rows, uint8_t compressMode) {
  if (pattern_)
    writer_.ReadRastPatternUInt16(uint16_t(startLine), uint16_t(rows), compressMode);
  else
    writer_.ReadImageUInt16(uint16_t(startLine), uint16_t(rows), compressMode);
  // The byte count must go out before the bytes, and both are read before the block is cleared.
  writer_.EmbeddedData(uint32_t(block_.size()));
  writer_.RawBytes(block_.data(), uint32_t(block_.size()));
  block_.clear();
}

void XLRasterBlockWriter::PadRows(uint32_t from, uint32_t height, uint32_t width, uint8_t bitsPerPixel, uint8_t fill) {
  if (from >= height) return;
  // Ten pixels of 24 bits give 30 bytes, which the next line rounds up to 32. The 64-bit product
  // keeps wide rows from overflowing.
  const uint64_t bytes = (uint64_t(width) * bitsPerPixel + 7) / 8;
  const uint32_t rowLength = uint32_t(std::min<uint64_t>((bytes + 3) / 4 * 4, UINT32_MAX / 2));
  const uint32_t rowsPerBlock = std::max<uint32_t>(blockSize_ / std::max<uint32_t>(rowLength, 1), 1);
  block_.clear();
  while (from < height) {
    const uint32_t rows = std::min(rowsPerBlock, height - from);
    block_.assign(size_t(rows) * rowLength, fill);
    SendBlock(from, rows, 0);
    from += rows;
  }
}

uint32_t XLRasterBlockWriter::Run(uint32_t height) {
  uint32_t sent = 0;
  bool ended = false;
  while (sent < height && !ended) {
    uint32_t rows = 0;
    while (sent + rows < height) {
      if (repetitionsLeft_ == 0) {
        // Another piece only while one more of the largest still stays below the block size.
        if (!block_.empty() && block_.size() + row_.size() >= blockSize_) break;
        if (!FetchPiece()) {
          ended = true;
          break;
        }
      }
      // Stopping here leaves the row buffer and the remaining repetitions as they are, so the next
      // block goes on with the same piece.
      if (!block_.empty() && block_.size() + pieceLength_ > blockSize_) break;
      block_.insert(block_.end(), row_.data(), row_.data() + pieceLength_);
      // The last piece may cover more rows than are left: with 2 rows to go, a piece of 4 counts
      // as 2.
      rows += std::min(pieceRows_, height - sent - rows);
      --repetitionsLeft_;
    }
    // No piece came for this block, so no empty block is sent.
    if (rows == 0) break;
    SendBlock(sent, rows);
    sent += rows;
  }
  return sent;
}
