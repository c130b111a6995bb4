// The map from the character codes of a text to the codes of a downloaded font: codes a
// downloaded font carries as they are keep their value, every other code gets the next free
// code on first use and keeps it.  Subclasses decide the sequence of free codes.
#pragma once

#include <cstdint>

class GCharCodeMap {
 public:
  // Pages of the table: codes 256 to 65279 (0xFEFF), 256 codes each.
  static constexpr uint32_t kPageCount = 255;
  static constexpr uint32_t kPageSize = 256;
  // The first code handed out after construction and after Reset.
  static constexpr uint16_t kFirstFreeCode = 256;

  GCharCodeMap() = default;
  GCharCodeMap(const GCharCodeMap&) = delete;
  GCharCodeMap& operator=(const GCharCodeMap&) = delete;
  virtual ~GCharCodeMap();

  // The downloaded font's code of a character code; 0 when no memory was left for the table.
  virtual uint16_t Map(uint16_t code);
  // Forgets every code given out; the next new code is 256 again.
  virtual void Reset();
  // Moves the next code on after it was handed out.
  virtual void Advance() = 0;

  // Pages made so far (the table is made on first need).
  uint32_t GetPageCount() const;

 protected:
  uint16_t GetNextCode() const { return nextCode_; }
  void SetNextCode(uint16_t code) { nextCode_ = code; }

 private:
  uint16_t** pages_ = nullptr;
  uint16_t nextCode_ = kFirstFreeCode;
};
