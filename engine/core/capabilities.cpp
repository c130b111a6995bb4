// Capability sets.
#include "engine/core/capabilities.h"

#include "engine/core/byte_io.h"

#include <new>

// Keeps a growable bit vector and answers questions about the bits in it. Setting goes through
// Grow, which enlarges the vector, while clearing and testing treat a bit past the count as
// absent. The byte vector holds just enough whole bytes for the bit count, and the unused high
// bits of its last byte stay 0; equality and counting depend on both. Saving and restoring use the
// same field order for either kind of stream.
TRV_DEFINE_CLASS(GCapabilities, MPersistentObject);

namespace {

// Rounds up to whole bytes: 8 bits take 1 byte, 9 take (9 + 7) / 8 = 2.
size_t bytesFor(uint32_t bitCount) { return (static_cast<size_t>(bitCount) + 7) / 8; }

}  // namespace

GCapabilities::GCapabilities(int32_t key, uint32_t bitCount) : MPersistentObject(key) { Grow(bitCount); }

GCapabilities::GCapabilities(int32_t key, uint32_t bitCount, uint32_t bit) : GCapabilities(key, bitCount) {
  SetBit(bit);
}

GCapabilities::GCapabilities(int32_t key, uint32_t bitCount, const uint32_t* bits, uint16_t length)
    : GCapabilities(key, bitCount) {
  SetBits(bits, length);
}

GCapabilities& GCapabilities::operator=(const GCapabilities& other) {
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  bitCount_ = other.bitCount_;
  bytes_ = other.bytes_;
  return *this;
}

GCapabilities::~GCapabilities() = default;

bool GCapabilities::Grow(uint32_t bitCount) {
  if (bitCount <= bitCount_) return true;
  try {
    bytes_.resize(bytesFor(bitCount), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The count moves only after the resize has worked, so a growth that finds no memory leaves the
  // set as it was.
  bitCount_ = bitCount;
  return true;
}

// The 8 covers the two 4-byte words SaveFields writes first, the version and the bit count.
RWspace GCapabilities::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + static_cast<RWspace>(bytesFor(bitCount_)) + 8;
}

template <class Stream>
void GCapabilities::SaveFields(Stream& stream) const {
  stream << int32_t(1) << bitCount_;
  WriteByteRun(stream, bytes_.data(), static_cast<uint32_t>(bytes_.size()));
}

template <class Stream>
void GCapabilities::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  uint32_t bitCount = 0;
  stream >> bitCount;
  if (rwFailed(stream) || bitCount == 0) return;
  std::vector<uint8_t> bytes;
  // A count of 10 asks for 2 bytes, and the mask below, (1 << 2) - 1 = 3, keeps bits 8 and 9.
  if (!ReadByteRun(stream, static_cast<uint32_t>(bytesFor(bitCount)), bytes)) return;
  // Bits past the count carry nothing; clearing them keeps equality and counting on the
  // bits the vector really holds.
  if (bitCount % 8) bytes.back() &= static_cast<uint8_t>((1u << (bitCount % 8)) - 1);
  // The fields change only here, once the whole run is in, so a failed read keeps the earlier
  // bits.
  bitCount_ = bitCount;
  bytes_.swap(bytes);
}

void GCapabilities::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GCapabilities::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GCapabilities::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GCapabilities::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GCapabilities::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GCapabilities* capabilities = static_cast<const GCapabilities*>(other);
  // The count matters too: bit 2 set in a vector of 3 is not equal to bit 2 set in one of 8.
  return bitCount_ == capabilities->bitCount_ && bytes_ == capabilities->bytes_;
}

void GCapabilities::SetBit(uint32_t bit) {
  // Adding 1 would wrap to 0, Grow would accept that, and the write would fall far outside the
  // vector.
  if (bit == UINT32_MAX) return;
  if (!Grow(bit + 1)) return;
  bytes_[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

void GCapabilities::SetBits(const uint32_t* bits, uint16_t length) {
  if (!bits || length == 0) return;
  // The list should be ascending, but growing to its largest member rather than its last
  // keeps an unordered list from writing past the vector.
  uint32_t largest = 0;
  for (uint16_t i = 0; i < length; ++i) largest = bits[i] > largest ? bits[i] : largest;
  // If this growth fails, no bit is set. A list holding UINT32_MAX skips it, and SetBit then grows
  // for the other bits as they come.
  if (largest != UINT32_MAX && !Grow(largest + 1)) return;
  for (uint16_t i = 0; i < length; ++i) SetBit(bits[i]);
}

void GCapabilities::ClearBit(uint32_t bit) {
  if (bit >= bitCount_) return;
  bytes_[bit / 8] &= static_cast<uint8_t>(~(1u << (bit % 8)));
}

void GCapabilities::ClearBits(const uint32_t* bits, uint16_t length) {
  if (!bits) return;
  for (uint16_t i = 0; i < length; ++i) ClearBit(bits[i]);
}

int GCapabilities::TestBit(uint32_t bit) const {
  if (bit >= bitCount_) return 0;
  return (bytes_[bit / 8] >> (bit % 8)) & 1;
}

int GCapabilities::TestAll(const uint32_t* bits, uint16_t length) const {
  if (!bits || length == 0) return 1;
  for (uint16_t i = 0; i < length; ++i) {
    if (bits[i] >= bitCount_) return 0;
  }
  for (uint16_t i = 0; i < length; ++i) {
    if (!TestBit(bits[i])) return 0;
  }
  return 1;
}

int GCapabilities::TestAny(const uint32_t* bits, uint16_t length) const {
  if (!bits) return 0;
  for (uint16_t i = 0; i < length; ++i) {
    if (TestBit(bits[i])) return 1;
  }
  return 0;
}

uint32_t GCapabilities::CountSet() const {
  uint32_t count = 0;
  for (uint8_t byte : bytes_) count += static_cast<uint32_t>(__builtin_popcount(byte));
  return count;
}
