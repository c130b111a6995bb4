// Runs of bytes and 16-bit values in kit files: written as the values one by one would be, and
// byte runs read into blocks of their own without reading past the file's end.
#include "engine/core/byte_io.h"

#include "os/kit/rwfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Little-endian, two bytes a value, as a kit file holds 16-bit values.
std::string LittleEndian(const std::vector<uint16_t>& values) {
  std::string bytes;
  for (uint16_t value : values) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

TEST(ByteRuns, WordRunsAreTheValuesSideBySide) {
  // Runs of 0 values, of a few, and across the 512-value pieces the writer hands over.
  for (uint32_t count : {0u, 3u, 512u, 513u, 1100u}) {
    SCOPED_TRACE(count);
    std::vector<uint16_t> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = static_cast<uint16_t>(0x0102 * (i + 1) + (i >> 8));
    std::unique_ptr<RWFile> file = RWFile::IntoMemory();
    *file << uint8_t(0x7E);
    WriteWordRun(*file, values.data(), count);
    ASSERT_FALSE(file->Error());
    EXPECT_EQ(file->Bytes(), "\x7E" + LittleEndian(values));
  }
  // Signed values are written as their two's-complement bytes.
  const int16_t advances[] = {7, -1, -300, 32767, -32768};
  std::unique_ptr<RWFile> file = RWFile::IntoMemory();
  WriteWordRun(*file, advances, 5);
  ASSERT_FALSE(file->Error());
  EXPECT_EQ(file->Bytes(), std::string("\x07\x00\xFF\xFF\xD4\xFE\xFF\x7F\x00\x80", 10));
}

TEST(ByteRuns, OwnedByteRunsReadWhatTheFileHolds) {
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
  struct Case {
    uint32_t skip;
    uint32_t count;
    bool read;
  } cases[] = {
      {0, 0, true},          // nothing to read: no block
      {5, 10, true},         // one piece, read straight into its block
      {0, 70000, true},      // longer than a piece
      {69990, 10, true},     // up to the last byte
      {69990, 11, false},    // one past the end
      {1000, 69001, false},  // a long run that the file cannot hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.skip) + " " + std::to_string(c.count));
    std::unique_ptr<RWFile> file = RWFile::OverMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(file->SeekTo(c.skip));
    uint8_t* block = reinterpret_cast<uint8_t*>(0x1);
    EXPECT_EQ(ReadOwnedByteRun(*file, c.count, block), c.read);
    std::unique_ptr<uint8_t[]> owned(block);
    EXPECT_EQ(file->Error(), !c.read);
    if (!c.read || c.count == 0) {
      EXPECT_EQ(block, nullptr);
      continue;
    }
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), c.count), bytes.substr(c.skip, c.count));
  }
}

}  // namespace
