// The byte-order module: values laid out by hand in both orders, and the bounded forms at the
// edges of their buffers, including offsets that would wrap around if added in 32 bits.
#include "os/kit/rwbyteorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

TEST(ByteOrder, LoadsAndStoresBothOrders) {
  const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(byteorder::LoadLittle16(bytes), 0x3412u);
  EXPECT_EQ(byteorder::LoadBig16(bytes), 0x1234u);
  EXPECT_EQ(byteorder::LoadLittle32(bytes), 0x78563412u);
  EXPECT_EQ(byteorder::LoadBig32(bytes), 0x12345678u);

  // High bits must survive: no sign extension through int promotion.
  const uint8_t high[4] = {0xFF, 0x80, 0x00, 0xFE};
  // The second byte, 0x80, becomes the high half: 0x80 << 8 | 0xFF = 0x80FF. A signed byte would
  // have filled the upper bits with ones.
  EXPECT_EQ(byteorder::LoadLittle16(high), 0x80FFu);
  EXPECT_EQ(byteorder::LoadLittle32(high), 0xFE0080FFu);
  EXPECT_EQ(byteorder::LoadBig32(high), 0xFF8000FEu);

  uint8_t out[4] = {};
  byteorder::StoreLittle32(out, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  byteorder::StoreBig32(out, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
  // Two 16-bit stores share the array, one in each half. The second starts at out + 2 and must
  // leave the first two bytes as they are.
  byteorder::StoreLittle16(out, 0xBEEF);
  byteorder::StoreBig16(out + 2, 0xBEEF);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xEF, 0xBE, 0xBE, 0xEF}));

  std::vector<uint8_t> appended;
  byteorder::AppendLittle16(appended, 0x0102);
  byteorder::AppendLittle32(appended, 0x03040506);
  EXPECT_EQ(appended, (std::vector<uint8_t>{0x02, 0x01, 0x06, 0x05, 0x04, 0x03}));
  // Appended behind the six bytes already there, which the comparison below includes, so an append
  // that disturbed earlier content would show.
  byteorder::AppendBig16(appended, 0x80FE);
  byteorder::AppendBig32(appended, 0xA1B2C3D4u);
  EXPECT_EQ(appended, (std::vector<uint8_t>{0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x80, 0xFE, 0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(ByteOrder, BoundedFormsRefuseFieldsOutsideTheBuffer) {
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  // This is 2^64 - 2, so adding a field's size wraps around: plus 2 gives 0 and plus 4 gives 2. A
  // check written as offset + size <= length would accept it.
  constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max() - 1;
  struct Case {
    uint64_t at;
    bool fits16;
    bool fits32;
  };
  // In six bytes a 16-bit field fits up to offset 4 and a 32-bit field up to offset 2. Offsets 3
  // and 4 therefore take the short field and refuse the long one.
  const Case cases[] = {
      {0, true, true},   {2, true, true},       {3, true, false},
      {4, true, false},  {5, false, false},     {6, false, false},
      {7, false, false}, {kHuge, false, false}, {0xFFFFFFFEu, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // Marker values: a refused read must leave the caller's variable untouched, and these show if
    // it did not.
    uint16_t v16 = 0xAAAA;
    uint32_t v32 = 0xAAAAAAAA;
    EXPECT_EQ(byteorder::ReadLittle16(bytes, sizeof bytes, c.at, &v16), c.fits16);
    EXPECT_EQ(byteorder::ReadBig32(bytes, sizeof bytes, c.at, &v32), c.fits32);
    if (!c.fits16) {
      EXPECT_EQ(v16, 0xAAAA);
    }
    if (!c.fits32) {
      EXPECT_EQ(v32, 0xAAAAAAAAu);
    }
    uint8_t target[6] = {};
    EXPECT_EQ(byteorder::WriteBig16(target, sizeof target, c.at, 0x0102), c.fits16);
    EXPECT_EQ(byteorder::WriteLittle32(target, sizeof target, c.at, 0x01020304), c.fits32);
    // Checked when the short field is refused, because the long one is refused then too and
    // nothing may have been written. At offset 3 the short write does land, so the target is not
    // all zero there.
    if (!c.fits16) {
      EXPECT_EQ(std::vector<uint8_t>(target, target + 6), std::vector<uint8_t>(6, 0));
    }
  }
  uint32_t value = 0;
  // Offset 2 is the last that holds four bytes: 3, 4, 5, 6 read low byte first give 0x06050403.
  ASSERT_TRUE(byteorder::ReadLittle32(bytes, sizeof bytes, 2, &value));
  EXPECT_EQ(value, 0x06050403u);
  uint16_t big = 0;
  ASSERT_TRUE(byteorder::ReadBig16(bytes, sizeof bytes, 4, &big));
  EXPECT_EQ(big, 0x0506u);
  // An empty buffer holds no field, even at offset 0.
  EXPECT_FALSE(byteorder::ReadLittle16(nullptr, 0, 0, &big));
}

}  // namespace
