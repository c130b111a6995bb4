// The raster row loop: rows into blocks, blocks into the generator's writer.
#include "engine/pcl5e/pcl_raster_row.h"

#include "engine/graphics/row_encoder.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_raster.h"

#include <algorithm>
#include <cstring>

namespace {

// ESC*b#W: a row (methods 2 and 3) or a block of rows (method 5) of raster data.
constexpr const char* kRasterDataCommand = "*b";

}  // namespace

GPcl5eRowWriter::GPcl5eRowWriter(GPcl5e& generator, GRasterStage& pipeline, int32_t method, uint32_t rowBytes,
                                 GAdaptiveRowEncoder* adaptive)
    : generator_(generator),
      pipeline_(pipeline),
      method_(method),
      patternRowBytes_(rowBytes),
      adaptive_(adaptive),
      row_(std::max<uint32_t>(pipeline.GetRowBytes(), 1)),
      block_(kPclRasterBlockSize) {
  FitBlockToRow();
}

// A row wider than a block gets a block of its own: it still goes out in one write.
void GPcl5eRowWriter::FitBlockToRow() {
  const size_t widest = std::max<size_t>(row_.size(), patternRowBytes_);
  if (block_.size() < widest) block_.resize(widest);
}

bool GPcl5eRowWriter::ReadRow(uint32_t& length, uint32_t& rows) {
  uint16_t index = 0;
  uint8_t repeat = 0;
  uint8_t step = 0;
  length = 0;
  uint16_t status = pipeline_.ReadRow(row_.data(), index, length, repeat, step);
  if (status == kRasterRowBufferTooSmall) {
    // The encoder held the row back: a bigger buffer takes it on the second read.
    row_.resize(std::max<uint32_t>(pipeline_.GetRowBytes(), uint32_t(row_.size()) + 1));
    FitBlockToRow();
    status = pipeline_.ReadRow(row_.data(), index, length, repeat, step);
  }
  if (status != 0 || length > row_.size()) return false;
  // A row stands for at least one device row, so the loop always ends.
  rows = uint32_t(std::max<uint8_t>(repeat, 1)) * std::max<uint8_t>(step, 1);
  return true;
}

void GPcl5eRowWriter::Run(uint32_t height) {
  uint32_t handed = 0;
  bool failed = false;
  while (handed < height && !failed) {
    // An empty block always takes one row, however wide.
    while ((fill_ == 0 || fill_ + row_.size() < uint32_t(kPclRasterBlockLimit)) && handed < height) {
      uint32_t length = 0;
      uint32_t rows = 0;
      if (!ReadRow(length, rows)) {
        failed = true;
        break;
      }
      rows = std::min(rows, height - handed);
      // Adaptive rows repeat themselves (the duplicate-row command); the others go out once
      // for every device row they stand for.
      AppendRow(length, method_ == kPclRasterAdaptive ? 1 : rows);
      handed += rows;
    }
    WriteBlock();
  }
  if (method_ != kPclRowsPattern) return;
  // The header announced height x rowBytes bytes; anything the pipeline did not deliver is
  // sent blank, or the printer would take the following commands as pattern data.
  const uint64_t announced = uint64_t(height) * patternRowBytes_;
  while (patternBytes_ < announced) {
    const uint32_t count = uint32_t(std::min<uint64_t>(announced - patternBytes_, block_.size()));
    std::memset(block_.data(), 0, count);
    fill_ = count;
    WriteBlock();
  }
}

void GPcl5eRowWriter::AppendRow(uint32_t length, uint32_t copies) {
  for (uint32_t copy = 0; copy < copies; ++copy) {
    if (method_ == kPclRowsPattern) {
      if (fill_ + patternRowBytes_ > block_.size()) WriteBlock();
      const uint32_t taken = std::min(length, patternRowBytes_);
      std::memcpy(block_.data() + fill_, row_.data(), taken);
      std::memset(block_.data() + fill_ + taken, 0, patternRowBytes_ - taken);
      fill_ += patternRowBytes_;
      continue;
    }
    if (method_ == kPclRasterAdaptive) {
      if (fill_ + length > block_.size()) WriteBlock();
      std::memcpy(block_.data() + fill_, row_.data(), length);
      fill_ += length;
      continue;
    }
    // Each row is its own command, written as it comes.  A repeated delta row is an empty
    // row: the printer prints its seed row again.
    const bool repeatSeed = method_ == kPclRasterDeltaRow && copy > 0;
    generator_.Writer().DataBlock(kRasterDataCommand, row_.data(), repeatSeed ? 0 : int32_t(length), 'W');
  }
}

void GPcl5eRowWriter::WriteBlock() {
  if (fill_ == 0) return;
  if (method_ == kPclRasterAdaptive) {
    generator_.Writer().DataBlock(kRasterDataCommand, block_.data(), int32_t(fill_), 'W');
    if (adaptive_) adaptive_->ResetSeedRow();
    fill_ = 0;
    return;
  }
  patternBytes_ += fill_;
  generator_.Writer().Raw(block_.data(), int32_t(fill_));
  fill_ = 0;
}
