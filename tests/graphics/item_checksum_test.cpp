// The held items' checksum is zlib's CRC-32 whatever the length, the alignment and the value it
// goes on from: the folded lanes, their reduction and the bytes left after them for the tables.
#include "engine/graphics/item_checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ItemChecksum, IsZlibsCrc32) {
  std::vector<uint8_t> bytes(70000);
  uint32_t seed = 11;
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  for (size_t size = 0; size <= 300; ++size) {
    for (size_t offset : {0, 1, 7}) {
      for (uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        const uint8_t* at = bytes.data() + offset;
        ASSERT_EQ(ItemChecksum(start, at, size), static_cast<uint32_t>(crc32(start, at, static_cast<uInt>(size))))
            << size << " " << offset << " " << start;
      }
    }
  }
  EXPECT_EQ(ItemChecksum(0, bytes.data(), bytes.size()),
            static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  // Known values: "123456789" and a page of zeros.
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(ItemChecksum(0, digits, sizeof digits), 0xCBF43926u);
  const std::vector<uint8_t> zeros(4096, 0);
  EXPECT_EQ(ItemChecksum(ItemChecksum(0, zeros.data(), 1000), zeros.data() + 1000, 3096),
            static_cast<uint32_t>(crc32(0, zeros.data(), 4096)));
}

}  // namespace
