// Row scaling: integer arithmetic only, one row held at most.
#include "engine/graphics/row_scale.h"

#include "engine/graphics/rect_operations.h"

#include <algorithm>
#include <cstring>

namespace {

// The repeat count handed out is eight bits wide, so a row needed more often than this is given
// again by later ReadRow calls, with pendingRepeats_ holding what is left.
constexpr uint32_t kLargestRepeat = 255;

// An inverted or empty rectangle counts as zero, so the unsigned arithmetic below never starts
// from a negative size.
uint32_t extent(int32_t value) { return value > 0 ? static_cast<uint32_t>(value) : 0; }

// The leftmost pixel sits in a byte's highest bits: at one bit a pixel, index 5 is read with a
// shift of 8 - 6 = 2.
template <unsigned Bits>
inline uint32_t pixelAt(const uint8_t* row, uint32_t index) {
  if (Bits == 8) return row[index];
  constexpr unsigned perByte = 8 / Bits;
  unsigned shift = 8 - Bits * (index % perByte + 1);
  return (row[index / perByte] >> shift) & ((1u << Bits) - 1);
}

// Below eight bits the value is ORed into its byte, so the output row must be zeroed beforehand,
// as ScaleRow does.
template <unsigned Bits>
inline void putPixel(uint8_t* row, uint32_t index, uint32_t value) {
  if (Bits == 8) {
    row[index] = static_cast<uint8_t>(value);
    return;
  }
  constexpr unsigned perByte = 8 / Bits;
  unsigned shift = 8 - Bits * (index % perByte + 1);
  row[index / perByte] |= static_cast<uint8_t>(value << shift);
}

// The 16.16 walk: each source pixel covers int(p + s) - int(p) output pixels; a pixel that
// covers none is written once and the pixels up to and including the one at which the
// integer part moves on are passed over.  `put(output, source)` gives output pixel `output`
// the value of source pixel `source`; the walk answers the output pixels it gave.
template <class Put>
uint32_t walkColumns(uint32_t sourceWidth, uint32_t destinationWidth, Put put) {
  // Rounded up, so that the steps of all source pixels together reach destinationWidth. Going from
  // 3 pixels to 5, the step is 109227 and the integer parts 1, 3 and 5 give the pixels 1, 2 and 2
  // columns. sourceWidth must not be zero.
  const uint64_t step = ((uint64_t(destinationWidth) << 16) + sourceWidth - 1) / sourceWidth;
  uint64_t position = 0;
  uint32_t written = 0;
  uint32_t pixel = 0;
  while (pixel < sourceWidth && written < destinationWidth) {
    uint64_t next = position + step;
    uint32_t count = static_cast<uint32_t>((next >> 16) - (position >> 16));
    if (count > 0) {
      count = std::min(count, destinationWidth - written);
      for (uint32_t i = 0; i < count; ++i) put(written++, pixel);
      position = next;
      ++pixel;
      continue;
    }
    // Going from 4 pixels to 2, the step is 32768: pixel 0 covers no whole column and is written
    // once, pixel 1 is passed over as it carries the position to 65536, and pixel 2 is written
    // next.
    put(written++, pixel);
    const uint64_t whole = position >> 16;
    position = next;
    ++pixel;
    while (pixel < sourceWidth) {
      position += step;
      ++pixel;
      if ((position >> 16) != whole) break;
    }
  }
  return written;
}

template <unsigned Bits>
void walkRow(const uint8_t* in, uint8_t* out, uint32_t sourceWidth, uint32_t destinationWidth) {
  const uint32_t written = walkColumns(sourceWidth, destinationWidth, [&](uint32_t output, uint32_t source) {
    putPixel<Bits>(out, output, pixelAt<Bits>(in, source));
  });
  if (Bits == 8 && written < destinationWidth) std::memset(out + written, 0, destinationWidth - written);
}

// The error accumulator of 24-bit rows, with `put` as in walkColumns.
template <class Put>
uint32_t accumulateColumns(uint32_t sourceWidth, uint32_t destinationWidth, Put put) {
  // The columns chosen differ from those of walkColumns: going from 4 pixels to 2, this takes
  // source pixels 0 and 1, the other 0 and 2. Swapping the two would change the picture.
  uint32_t accumulator = sourceWidth;
  uint32_t next = 0;
  uint32_t current = 0;
  uint32_t written = 0;
  while (written < destinationWidth && current < sourceWidth) {
    uint32_t times = 1;
    if (destinationWidth < sourceWidth) {
      // The accumulator never exceeds sourceWidth on entry, so at least one source pixel is passed
      // each time and the outer loop moves on.
      while (accumulator <= sourceWidth) {
        ++next;
        accumulator += destinationWidth;
      }
      accumulator -= sourceWidth;
    } else {
      // Going from 2 pixels to 5, the accumulator runs 2, 4, 6 and passes 5 in the third round, so
      // pixel 0 is written three times. The 1 left over plus sourceWidth starts pixel 1 at 3,
      // which gets two columns.
      times = 0;
      bool moved = false;
      while (!moved) {
        if (accumulator >= destinationWidth) {
          ++next;
          accumulator -= destinationWidth;
          moved = true;
        }
        accumulator += sourceWidth;
        ++times;
      }
    }
    times = std::min(times, destinationWidth - written);
    for (uint32_t i = 0; i < times; ++i) put(written++, current);
    current = next;
  }
  return written;
}

void accumulateRow(const uint8_t* in, uint8_t* out, uint32_t sourceWidth, uint32_t destinationWidth) {
  const uint32_t written = accumulateColumns(sourceWidth, destinationWidth, [&](uint32_t output, uint32_t source) {
    std::memcpy(out + 3 * size_t(output), in + 3 * size_t(source), 3);
  });
  if (written < destinationWidth) std::memset(out + 3 * written, 0, 3 * size_t(destinationWidth - written));
}

}  // namespace

uint16_t GRasterRectStage::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                   uint8_t& rowStep) {
  if (!upstream_) {
    length = 0;
    return 0;
  }
  return upstream_->ReadRow(buffer, rowIndex, length, repeatCount, rowStep);
}

GRowLending GRasterRectStage::GetLending() { return upstream_ ? upstream_->GetLending() : kRowsNotLent; }

uint16_t GRasterRectStage::LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                   uint8_t& rowStep) {
  if (!upstream_) return GRasterStage::LendRow(row, rowIndex, length, repeatCount, rowStep);
  return upstream_->LendRow(row, rowIndex, length, repeatCount, rowStep);
}

void GRasterRectStage::SkipRows(uint32_t count) {
  if (upstream_) upstream_->SkipRows(count);
}

void GRasterScaler::ScaleRow(const uint8_t* in, uint8_t* out, uint8_t bitsPerPixel, uint32_t sourceWidth,
                             uint32_t destinationWidth) {
  size_t outBytes = (size_t(bitsPerPixel) * destinationWidth + 7) / 8;
  if (bitsPerPixel < 8) std::memset(out, 0, outBytes);
  // Caught before the walks, because walkColumns divides by sourceWidth.
  if (sourceWidth == 0) {
    std::memset(out, 0, outBytes);
    return;
  }
  switch (bitsPerPixel) {
    case 1:
      walkRow<1>(in, out, sourceWidth, destinationWidth);
      return;
    case 4:
      walkRow<4>(in, out, sourceWidth, destinationWidth);
      return;
    case 8:
      walkRow<8>(in, out, sourceWidth, destinationWidth);
      return;
    case 24:
      accumulateRow(in, out, sourceWidth, destinationWidth);
      return;
    default:
      return;
  }
}

int GRasterScaler::Init() {
  if (!upstream_) return 0;
  GRect source;
  upstream_->GetRectangle(source);
  sourceWidth_ = extent(RectWidth(source));
  sourceHeight_ = extent(RectHeight(source));
  destinationWidth_ = extent(RectWidth(destination_));
  destinationHeight_ = extent(RectHeight(destination_));
  bitsPerPixel_ = upstream_->GetBitsPerPixel();
  const bool scalable = bitsPerPixel_ == 1 || bitsPerPixel_ == 4 || bitsPerPixel_ == 8 || bitsPerPixel_ == 24;
  // Rows of a depth the walks do not handle keep the upstream's width; only their number is
  // changed.
  horizontal_ = sourceWidth_ != destinationWidth_ && scalable;
  vertical_ = sourceHeight_ != destinationHeight_;
  outputBytes_ = static_cast<uint32_t>((uint64_t(bitsPerPixel_) * destinationWidth_ + 7) / 8);
  upstreamBytes_ = upstream_->GetRowBytes();
  // A row that may have to be given out again, or scaled, is kept here.
  ownRow_ = horizontal_ || uint64_t(destinationHeight_) > uint64_t(kLargestRepeat) * sourceHeight_;
  uint32_t sourceBytes = static_cast<uint32_t>((uint64_t(bitsPerPixel_) * sourceWidth_ + 7) / 8);
  // One source row stretched to 600, for instance, is kept here and delivered with the repeat
  // counts 255, 255 and 90.
  if (ownRow_) row_.assign(std::max(upstreamBytes_, sourceBytes) + 1, 0);
  // Every row of an image is scaled by the same walk: where each output pixel comes from is
  // worked out once, and a row is then a gather (the walk cost a dozen instructions a pixel).
  runs_.clear();
  mappedColumns_ = 0;
  longestRun_ = 0;
  // Rows of 1 and 4 bits get no runs, so Deliver sends each of them through ScaleRow.
  if (horizontal_ && (bitsPerPixel_ == 8 || bitsPerPixel_ == 24) && sourceWidth_ > 0) {
    // Output pixels come in order; those of one source pixel make one run.
    const auto note = [this](uint32_t output, uint32_t source) {
      if (!runs_.empty() && runs_.back().source == source && output == mappedColumns_) {
        ++runs_.back().count;
      } else {
        runs_.push_back(ColumnRun{source, 1});
      }
      mappedColumns_ = output + 1;
      longestRun_ = std::max(longestRun_, runs_.back().count);
    };
    // These are the walks ScaleRow uses for the same depths, so a gathered row takes the same
    // source pixels.
    if (bitsPerPixel_ == 8) {
      static_cast<void>(walkColumns(sourceWidth_, destinationWidth_, note));
    } else {
      static_cast<void>(accumulateColumns(sourceWidth_, destinationWidth_, note));
    }
  }
  // Without a row of its own the stage lets the upstream write straight into the caller's buffer,
  // which must then hold the upstream's row size even where the output is narrower.
  rowBytes_ = std::max(outputBytes_, upstreamBytes_);
  // When reducing, this start makes the first count 1, so that source row 0 is used.
  accumulator_ = destinationHeight_ < sourceHeight_ ? sourceHeight_ : 0;
  outputRow_ = 0;
  pendingRepeats_ = 0;
  return GRasterStage::Init();
}

// Answers how many source rows to move on, the last of them being the one read: the smallest count
// that lifts the accumulator above sourceHeight_. Going from 5 rows to 2, the accumulator runs 5,
// 2, 1 and the counts are 1 and 2, which uses source rows 0 and 2.
uint32_t GRasterScaler::NextReduceCount() {
  uint32_t count = (sourceHeight_ + destinationHeight_ - accumulator_) / destinationHeight_;
  accumulator_ = destinationHeight_ * count + accumulator_ - sourceHeight_;
  return count;
}

// Here the accumulator is the part of the next source row's share already given out. Going from 3
// rows to 5, it runs 0, 1, 2, 0 and the repeats are 2, 2 and 1. It stays below destinationHeight_,
// also after SkipRows, so something always remains.
uint32_t GRasterScaler::NextEnlargeRepeat() {
  uint32_t remaining = destinationHeight_ - accumulator_;
  uint32_t repeat = remaining / sourceHeight_;
  uint32_t part = remaining % sourceHeight_;
  if (part == 0) {
    accumulator_ = 0;
    return repeat;
  }
  accumulator_ = sourceHeight_ - part;
  return repeat + 1;
}

uint16_t GRasterScaler::ReadUpstream(uint8_t* target, uint32_t& length) {
  uint16_t index = 0;
  uint8_t repeat = 0;
  uint8_t step = 0;
  return upstream_->ReadRow(target, index, length, repeat, step);
}

void GRasterScaler::GatherRow(const uint8_t* in, uint8_t* out) const {
  const ColumnRun* run = runs_.data();
  const ColumnRun* const end = run + runs_.size();
  const uint32_t mapped = mappedColumns_;
  uint32_t at = 0;
  if (bitsPerPixel_ == 8) {
    // A run is a few bytes of one value: eight are stored at once while the row has room for
    // them, the next run writing over the surplus; the last few runs are written as they are.
    if (longestRun_ <= 8) {
      // The loop stops at the first run without room for eight bytes; the memset loop below
      // carries on from the same run and position.
      for (; run != end && at + 8 <= mapped; ++run) {
        const uint64_t eight = uint64_t{in[run->source]} * 0x0101010101010101u;
        std::memcpy(out + at, &eight, sizeof eight);
        at += run->count;
      }
    }
    for (; run != end; ++run) {
      std::memset(out + at, in[run->source], run->count);
      at += run->count;
    }
  } else {
    for (; run != end; ++run) {
      const uint8_t* pixel = in + 3 * size_t(run->source);
      for (uint32_t i = 0; i < run->count; ++i, ++at) std::memcpy(out + 3 * size_t(at), pixel, 3);
    }
  }
  const size_t pixelBytes = bitsPerPixel_ / 8;
  std::memset(out + pixelBytes * mapped, 0, pixelBytes * (destinationWidth_ - mapped));
}

// The held or just-read row into the caller's buffer; past the upstream's last row the rows
// are blank (zero) at the output's width, so that no stale bytes reach the printer.
void GRasterScaler::Deliver(uint8_t* buffer, uint32_t& length) {
  // The upstream's end does not end the output: blank rows go on for as long as the caller asks,
  // so the caller has to count the rows.
  if (heldLength_ == 0) {
    std::memset(buffer, 0, outputBytes_);
    length = outputBytes_;
    return;
  }
  // The upstream has already written this row into the caller's buffer.
  if (!ownRow_) {
    length = heldLength_;
    return;
  }
  if (horizontal_ && !runs_.empty()) {
    GatherRow(row_.data(), buffer);
    length = outputBytes_;
    return;
  }
  if (horizontal_) {
    ScaleRow(row_.data(), buffer, bitsPerPixel_, sourceWidth_, destinationWidth_);
    length = outputBytes_;
    return;
  }
  std::memcpy(buffer, row_.data(), heldLength_);
  length = heldLength_;
}

uint16_t GRasterScaler::ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                                uint8_t& rowStep) {
  rowIndex = static_cast<uint16_t>(outputRow_);
  rowStep = 1;
  repeatCount = 1;
  length = 0;
  if (!upstream_ || destinationWidth_ == 0 || destinationHeight_ == 0) return 0;
  uint32_t repeat = 1;
  // The held row's share was taken from the accumulator when it was read, so neither the
  // accumulator nor the upstream is touched again.
  if (pendingRepeats_ > 0) {
    repeat = pendingRepeats_;
  } else {
    if (vertical_ && sourceHeight_ > 0 && destinationHeight_ < sourceHeight_) {
      uint32_t count = NextReduceCount();
      if (count > 1) upstream_->SkipRows(count - 1);
    } else if (vertical_ && sourceHeight_ > 0) {
      repeat = NextEnlargeRepeat();
    }
    // Cleared first, so that a source without rows leaves 0 here and Deliver makes a blank row.
    heldLength_ = 0;
    if (sourceHeight_ > 0) {
      uint16_t status = ReadUpstream(ownRow_ ? row_.data() : buffer, heldLength_);
      if (status != 0) return status;
    }
  }
  Deliver(buffer, length);
  repeat = std::max<uint32_t>(repeat, 1);
  uint32_t given = std::min(repeat, kLargestRepeat);
  pendingRepeats_ = repeat - given;
  repeatCount = static_cast<uint8_t>(given);
  // The next row's index follows all the device rows this one covers.
  outputRow_ += given;
  return 0;
}

void GRasterScaler::SkipRows(uint32_t count) {
  outputRow_ += count;
  if (!upstream_) return;
  // Repeats still owed belong to a source row already read, so they are used up before the
  // upstream is moved.
  uint32_t fromHeld = std::min(count, pendingRepeats_);
  pendingRepeats_ -= fromHeld;
  count -= fromHeld;
  if (count == 0) return;
  if (!vertical_) {
    upstream_->SkipRows(count);
    return;
  }
  if (sourceHeight_ == 0 || destinationHeight_ == 0) return;
  uint64_t covered = uint64_t(count) * sourceHeight_;
  uint64_t skipped = 0;
  if (destinationHeight_ < sourceHeight_) {
    // The sum of `count` calls of NextReduceCount in one step. Going from 5 rows to 2, skipping 2
    // from the start gives (2 + 10 - 5) / 2 = 3 source rows and leaves the accumulator at 1, as
    // the single calls do.
    skipped = (destinationHeight_ + covered - accumulator_) / destinationHeight_;
    accumulator_ = static_cast<uint32_t>(destinationHeight_ * skipped + accumulator_ - covered);
  } else {
    // A skip may end inside a source row's share. Going from 3 rows to 5, skipping 1 from the
    // start gives a total of 3: no source row is passed, and NextEnlargeRepeat then answers 1, the
    // rest of row 0.
    uint64_t total = covered + accumulator_;
    accumulator_ = static_cast<uint32_t>(total % destinationHeight_);
    skipped = total / destinationHeight_;
  }
  upstream_->SkipRows(static_cast<uint32_t>(std::min<uint64_t>(skipped, UINT32_MAX)));
}
