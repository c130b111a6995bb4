// A keyed set of capability numbers, held as a bit vector (bit b in byte b / 8, least
// significant bit first), as the driver data file supplies it.
#pragma once

#include "engine/core/persistent.h"

#include <vector>

constexpr RWClassID GCapabilitiesId = 1003;

class GCapabilities : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GCapabilities);
  explicit GCapabilities(int32_t key = 0) : MPersistentObject(key) {}
  GCapabilities(int32_t key, uint32_t bitCount);
  GCapabilities(int32_t key, uint32_t bitCount, uint32_t bit);
  GCapabilities(int32_t key, uint32_t bitCount, const uint32_t* bits, uint16_t length);
  GCapabilities(const GCapabilities& other) = default;
  GCapabilities& operator=(const GCapabilities& other);
  ~GCapabilities() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Grows the vector to hold the bit when needed.  Bit 0xFFFFFFFF cannot be held (the count
  // is 32 bits) and is ignored, as is a bit whose growth finds no memory.
  void SetBit(uint32_t bit);
  // Grows the vector to one more than the largest listed bit, then sets every listed bit.
  void SetBits(const uint32_t* bits, uint16_t length);
  // Bits outside the vector are ignored; the vector never shrinks.
  void ClearBit(uint32_t bit);
  void ClearBits(const uint32_t* bits, uint16_t length);
  int TestBit(uint32_t bit) const;
  // 1 for an empty list; 0 when any listed bit lies outside the vector or is clear.
  int TestAll(const uint32_t* bits, uint16_t length) const;
  // 1 when some listed bit is inside the vector and set; 0 for an empty list.
  int TestAny(const uint32_t* bits, uint16_t length) const;
  uint32_t GetBitCount() const { return bitCount_; }
  uint32_t CountSet() const;

 private:
  // False when the memory for the larger vector is not there.
  bool Grow(uint32_t bitCount);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint32_t bitCount_ = 0;
  std::vector<uint8_t> bytes_;
};
