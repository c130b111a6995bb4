// Stream wrappers of the three kinds over memory, and the seekable memory buffer.
#include "engine/services/stream_wrapper.h"

#include "os/kit/rwbstream.h"
#include "os/kit/rwwstring.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The wrapper writes straight into the vector's memory, so the vector must outlive it and must not
// be resized meanwhile.
std::unique_ptr<GOutputStreamWrapper> MemoryOutput(std::vector<char>& buffer, int kind) {
  return std::make_unique<GOutputStreamWrapper>(std::make_unique<GMemoryOutBuf>(buffer.data(), buffer.size()), kind);
}

TEST(StreamWrapper, RoundTripInEveryKind) {
  for (int kind : {kStreamPortable, kStreamBinary, kStreamEndian}) {
    std::vector<char> buffer(256);
    auto output = MemoryOutput(buffer, kind);
    ASSERT_NE(output->GetStream(), nullptr);
    // Not assumed to be 0, since the endian kind has written a header by now.
    long start = output->Tell();
    *output->GetStream() << int32_t(-5) << uint16_t(0xBEEF) << RWWString(u"Corvane");
    // Flushed before Tell and before the bytes are read back, so that nothing is still waiting in
    // the stream.
    output->GetStream()->flush();
    ASSERT_TRUE(output->GetStream()->good()) << kind;
    long end = output->Tell();
    ASSERT_GT(end, start);

    // The reader gets the written part and not the whole 256 bytes, and it must be opened with the
    // same kind as the writer.
    GInputStreamWrapper input(buffer.data(), static_cast<size_t>(end), kind);
    ASSERT_NE(input.GetStream(), nullptr);
    int32_t number = 0;
    uint16_t word = 0;
    RWWString text;
    *input.GetStream() >> number >> word >> text;
    EXPECT_TRUE(input.GetStream()->good()) << kind;
    EXPECT_EQ(number, -5);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_EQ(text, RWWString(u"Corvane"));
    // The portable kind ends its last value with a separator that the reader leaves.
    if (kind != kStreamPortable) {
      EXPECT_EQ(input.Tell(), static_cast<size_t>(end));
    }
  }
}

TEST(StreamWrapper, BinaryBytesAndBackPatch) {
  // The filler makes bytes that were not written recognisable in the comparison below.
  std::vector<char> buffer(16, '\xCC');
  auto output = MemoryOutput(buffer, kStreamBinary);
  RWvostream& stream = *output->GetStream();
  // Two bytes hold the place of a length that is known later, and 4 bytes of data follow, so the
  // end is at 6.
  stream << uint16_t(0) << int32_t(0x01020304);
  long end = output->Tell();
  EXPECT_EQ(end, 6);
  // Patch the length in front, then go back to the end.
  ASSERT_EQ(output->Seek(0), 1);
  stream << uint16_t(4);
  // Without this step the next character would land at offset 2 and overwrite the data.
  ASSERT_EQ(output->Seek(end), 1);
  stream << char(0);
  stream.flush();
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(output->Tell(), 7);
  // The patched length 4, the number with its low byte first, the character at offset 6, and then
  // one filler byte that shows nothing was written beyond 7.
  EXPECT_EQ(std::string(buffer.data(), 8), std::string("\x04\x00\x04\x03\x02\x01\x00\xCC", 8));
  // The buffer has 16 bytes, so 17 is outside it, as is -1. Seek answers 0 for both.
  EXPECT_EQ(output->Seek(17), 0);
  EXPECT_EQ(output->Seek(-1), 0);
}

TEST(StreamWrapper, OverflowFailsTheStream) {
  std::vector<char> buffer(6);
  std::unique_ptr<GMemoryOutBuf> memory = std::make_unique<GMemoryOutBuf>(buffer.data(), buffer.size());
  // The wrapper takes over the buffer object, so this pointer is good just while output lives.
  GMemoryOutBuf* raw = memory.get();
  GOutputStreamWrapper output(std::move(memory), kStreamBinary);
  *output.GetStream() << int32_t(1);
  EXPECT_TRUE(output.GetStream()->good());
  *output.GetStream() << int32_t(2);
  // The first number fills 4 of the 6 bytes and the second would need 4 where 2 are left. The
  // stream fails, and the high-water mark stays at 4.
  EXPECT_TRUE(output.GetStream()->fail());
  EXPECT_TRUE(raw->overflowed());
  EXPECT_EQ(raw->highWater(), 4u);
}

TEST(StreamWrapper, UnknownKindHasNoStream) {
  std::vector<char> buffer(8);
  // A wrapper of an unknown kind can still be constructed, so the null stream is the sign of
  // failure and has to be checked before use.
  EXPECT_EQ(MemoryOutput(buffer, 3)->GetStream(), nullptr);
  EXPECT_EQ(MemoryOutput(buffer, -1)->GetStream(), nullptr);
  GInputStreamWrapper input(buffer.data(), buffer.size(), 3);
  EXPECT_EQ(input.GetStream(), nullptr);
  GInputStreamWrapper empty;
  EXPECT_EQ(empty.GetStream(), nullptr);
  EXPECT_EQ(empty.Tell(), 0u);
}

TEST(StreamWrapper, ReleaseRunsOnDestruction) {
  int released = 0;
  const char bytes[4] = {1, 0, 0, 0};
  {
    // The function passed last runs once when the wrapper is destroyed, not when the input has
    // been read to its end. Memory that it frees therefore stays valid for the wrapper's life.
    GInputStreamWrapper input(bytes, sizeof bytes, kStreamBinary, [&] { ++released; });
    int32_t value = 0;
    *input.GetStream() >> value;
    EXPECT_EQ(value, 1);
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 1);
}

TEST(StreamWrapper, ShortInputFails) {
  const char bytes[3] = {1, 2, 3};
  // A 32-bit number needs 4 bytes and there are 3, so the read fails instead of making a value
  // from what is there.
  GInputStreamWrapper input(bytes, sizeof bytes, kStreamBinary);
  int32_t value = 0;
  *input.GetStream() >> value;
  EXPECT_TRUE(input.GetStream()->fail());
}

TEST(StreamWrapper, EndianKindStartsWithItsHeader) {
  std::vector<char> buffer(64);
  auto output = MemoryOutput(buffer, kStreamEndian);
  // The header is written on construction and takes 9 bytes before the first value. Positions for
  // patching must therefore come from Tell and not be counted from 0.
  EXPECT_EQ(output->Tell(), 9);
}

}  // namespace
