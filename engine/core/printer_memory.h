// The generator's account of the printer's memory, for deciding what fonts still fit.
#pragma once

#include <cstdint>

class GPrinterMemory {
 public:
  GPrinterMemory() = default;
  explicit GPrinterMemory(uint32_t total) : total_(total) {}

  bool operator==(const GPrinterMemory& other) const {
    return used_ == other.used_ && total_ == other.total_ && overheadKB_ == other.overheadKB_;
  }
  bool operator!=(const GPrinterMemory& other) const { return !(*this == other); }

  // Takes bytes from what remains (all of it when fewer remain); answers what is left.
  uint32_t Reserve(uint32_t bytes);
  // Gives bytes back (down to none used); answers what is left.
  uint32_t Release(uint32_t bytes);
  uint32_t Reset(uint32_t total) {
    used_ = 0;
    total_ = total;
    return total_;
  }
  uint32_t Clear() {
    used_ = 0;
    return total_;
  }
  uint32_t GetAvailable() const { return used_ > total_ ? 0 : total_ - used_; }
  uint32_t GetTotal() const { return total_; }
  // Kilobytes the font code adds to every font-header estimate.
  void SetOverheadKB(uint16_t kb) { overheadKB_ = kb; }
  uint16_t GetOverheadKB() const { return overheadKB_; }

 private:
  uint32_t used_ = 0;
  uint32_t total_ = 0x100000;
  uint16_t overheadKB_ = 1;
};
