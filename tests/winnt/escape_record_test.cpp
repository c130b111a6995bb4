// The 12-byte private records shared with the UI library.
#include "engine/core/escape_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins the byte layout of the private record in both directions, encoding through a helper that
// returns a string of fixed length so that zero bytes are compared too.
std::string Bytes(const GPrivateEscapeRecord& record) {
  uint8_t out[kPrivateRecordSize];
  EncodePrivateRecord(record, out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

TEST(PrivateRecord, LayoutIsThreeLittleEndianWords) {
  GPrivateEscapeRecord record;
  record.marker = 0x04030201;
  record.value = 0x08070605;
  record.extra = 0x0C0B0A09;
  EXPECT_EQ(Bytes(record), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12));
}

TEST(PrivateRecord, WatermarkAndDuplexRecordsCarryTheirMarkers) {
  EXPECT_NE(kWatermarkRecordMarker, kManualDuplexRecordMarker);
  GPrivateEscapeRecord watermark = MakeWatermarkRecord(1, 0x00C0C0C0);
  EXPECT_EQ(Bytes(watermark), std::string("WTMK\x01\0\0\0\xC0\xC0\xC0\0", 12));
  GPrivateEscapeRecord duplex = MakeManualDuplexRecord();
  EXPECT_EQ(Bytes(duplex), std::string("MUDX\x01\0\0\0\0\0\0\0", 12));
}

TEST(PrivateRecord, DecodeTakesOnlyTwelveBytes) {
  // The length 12 keeps the zero bytes in the string; the last word, 11 22 33 00, reads as
  // 0x00332211.
  const std::string bytes("WTMK\x00\0\0\0\x11\x22\x33\0", 12);
  GPrivateEscapeRecord record;
  ASSERT_TRUE(DecodePrivateRecord(bytes.data(), 12, &record));
  EXPECT_EQ(record.marker, kWatermarkRecordMarker);
  EXPECT_EQ(record.value, 0u);
  EXPECT_EQ(record.extra, 0x00332211u);
  // The size must match exactly: 13 and 16 bytes hold a whole record and are refused as well.
  for (uint32_t size : {0u, 4u, 11u, 13u, 16u}) {
    GPrivateEscapeRecord untouched;
    EXPECT_FALSE(DecodePrivateRecord(bytes.data(), size, &untouched)) << size;
    // Relies on a new record starting with marker 0, so any other value means the refused decode
    // wrote to it.
    EXPECT_EQ(untouched.marker, 0u);
  }
  EXPECT_FALSE(DecodePrivateRecord(nullptr, 12, &record));
}

}  // namespace
