// The raster row loop: rows into blocks, blocks into the stream.
#include "engine/pcl5e/pclrastrow.h"

#include "engine/graphics/rowenc.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pclrast.h"

#include <algorithm>
#include <cstring>

namespace {

// The longest "ESC*b#W": ESC, "*b", five digits and "W".
constexpr uint32_t kRowCommandRoom = 9;

// Writes the decimal digits of value at out; answers the count.
uint32_t putDecimal(uint32_t value, uint8_t* out) {
  uint8_t digits[10];
  uint32_t count = 0;
  do {
    digits[count++] = uint8_t('0' + value % 10);
    value /= 10;
  } while (value);
  for (uint32_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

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
  const size_t widest = std::max<size_t>(row_.size(), patternRowBytes_) + kRowCommandRoom;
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
    // A repeated delta row is an empty row: the printer prints its seed row again.
    const bool repeatSeed = method_ == kPclRasterDeltaRow && copy > 0;
    AppendRowCommand(row_.data(), repeatSeed ? 0 : length);
  }
}

void GPcl5eRowWriter::AppendRowCommand(const uint8_t* data, uint32_t length) {
  if (fill_ + kRowCommandRoom + length > block_.size()) WriteBlock();
  uint8_t* out = block_.data() + fill_;
  out[0] = 0x1B;
  out[1] = '*';
  out[2] = 'b';
  uint32_t used = 3 + putDecimal(length, out + 3);
  out[used++] = 'W';
  std::memcpy(out + used, data, length);
  fill_ += used + length;
}

void GPcl5eRowWriter::WriteBlock() {
  if (fill_ == 0) return;
  if (method_ == kPclRasterAdaptive) {
    (void)generator_.Emit("#1B*b%fA%A0W", {int32_t(fill_)});  // a fixed template cannot fail
    if (adaptive_) adaptive_->ResetSeedRow();
  }
  if (method_ == kPclRowsPattern) {
    const uint64_t announced = patternBytes_ + fill_;
    patternBytes_ = announced;
  }
  generator_.EmitRaw(block_.data(), int32_t(fill_));
  fill_ = 0;
}
