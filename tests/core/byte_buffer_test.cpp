// Byte buffers, pointer keys, printer memory and the build stamp.
#include "engine/core/byte_buffer.h"
#include "engine/core/build_stamp.h"
#include "engine/core/printer_memory.h"

#include "os/kit/rwcstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks who frees a byte buffer after it is detached, cloned or made owned, then covers pointer
// keys, the printer memory counter and the build stamp. Owned buffers get text copied without its
// terminator into a new[] array; borrowed ones point at stack arrays, which shows whether a call
// hands over the same bytes or a copy.
uint8_t* NewBytes(const char* text) {
  size_t n = std::strlen(text);
  uint8_t* p = new uint8_t[n];
  std::memcpy(p, text, n);
  return p;
}

TEST(GByteBufferTest, DetachOwnedHandsOverTheSameBytes) {
  uint8_t* data = NewBytes("abcd");
  GByteBuffer buffer(data, 4, 1);
  uint8_t* taken = buffer.Detach();
  EXPECT_EQ(taken, data);
  EXPECT_EQ(buffer.Owns(), 0);
  // The buffer still points at the bytes it gave up, so its data must not be read after the
  // delete[] below.
  EXPECT_EQ(buffer.GetData(), data);
  delete[] taken;  // the buffer no longer frees it
}

TEST(GByteBufferTest, DetachUnownedAnswersACopy) {
  uint8_t data[3] = {1, 2, 3};
  GByteBuffer buffer(data, 3, 0);
  // A borrowed array cannot be given away, so the caller gets a new[] copy and must free that.
  std::unique_ptr<uint8_t[]> copy(buffer.Detach());
  ASSERT_NE(copy.get(), nullptr);
  EXPECT_NE(copy.get(), data);
  EXPECT_EQ(std::memcmp(copy.get(), data, 3), 0);
  EXPECT_EQ(buffer.Owns(), 0);
}

TEST(GByteBufferTest, EmptyBuffer) {
  GByteBuffer buffer(nullptr, 0, 0);
  EXPECT_EQ(buffer.Detach(), nullptr);
  // An empty buffer has nothing to copy, yet MakeOwned still reports success with 1.
  EXPECT_EQ(buffer.MakeOwned(), 1);
  std::unique_ptr<GByteBuffer> clone(buffer.CloneDetached());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetSize(), 0u);
}

TEST(GByteBufferTest, CloneDetachedOwnsTheBytes) {
  GByteBuffer buffer(NewBytes("xyz"), 3, 1);
  std::unique_ptr<GByteBuffer> clone(buffer.CloneDetached());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetSize(), 3u);
  EXPECT_EQ(clone->Owns(), 1);
  // The clone takes over the original's array instead of duplicating it, and the owns flag moves
  // with it, so just one of the two frees the bytes.
  EXPECT_EQ(clone->GetData(), buffer.GetData());
  EXPECT_EQ(buffer.Owns(), 0);
}

TEST(GByteBufferTest, MakeOwnedCopiesBorrowedBytes) {
  uint8_t data[2] = {9, 8};
  GByteBuffer buffer(data, 2, 0);
  EXPECT_EQ(buffer.MakeOwned(), 1);
  EXPECT_EQ(buffer.Owns(), 1);
  EXPECT_NE(buffer.GetData(), data);
  data[0] = 0;
  EXPECT_EQ(buffer.GetData()[0], 9);
  uint8_t* owned = buffer.GetData();
  // A buffer that already owns its bytes keeps the same array.
  EXPECT_EQ(buffer.MakeOwned(), 1);
  EXPECT_EQ(buffer.GetData(), owned);
}

TEST(GPointerKeyTest, EqualBySelfOrByPointer) {
  int a = 0, b = 0;
  GPointerKey ka(&a), ka2(&a), kb(&b);
  EXPECT_TRUE(ka.IsEqual(ka));
  EXPECT_TRUE(ka.IsEqual(ka2));
  EXPECT_FALSE(ka.IsEqual(kb));
  EXPECT_EQ(ka.GetPointer(), &a);
}

TEST(GPrinterMemoryTest, Defaults) {
  GPrinterMemory memory;
  EXPECT_EQ(memory.GetTotal(), 0x100000u);
  EXPECT_EQ(memory.GetAvailable(), 0x100000u);
  EXPECT_EQ(memory.GetOverheadKB(), 1);
  GPrinterMemory sized(500);
  EXPECT_EQ(sized.GetTotal(), 500u);
  EXPECT_EQ(sized.GetOverheadKB(), 1);
}

TEST(GPrinterMemoryTest, ReserveAndReleaseClamp) {
  GPrinterMemory memory(100);
  // Each call returns what is left available. 100 - 60 gives 40, a second 60 exceeds that and
  // stops at 0, and releasing 150 stops at the total of 100.
  EXPECT_EQ(memory.Reserve(60), 40u);
  EXPECT_EQ(memory.Reserve(60), 0u);
  EXPECT_EQ(memory.Release(150), 100u);
  EXPECT_EQ(memory.Reserve(100), 0u);
  EXPECT_EQ(memory.Release(30), 30u);
  EXPECT_EQ(memory.Clear(), 100u);
  EXPECT_EQ(memory.GetAvailable(), 100u);
  // Reset replaces the total as well as the available amount.
  EXPECT_EQ(memory.Reset(2000), 2000u);
  EXPECT_EQ(memory.GetAvailable(), 2000u);
}

TEST(GPrinterMemoryTest, EqualityCoversAllFields) {
  GPrinterMemory a(100), b(100);
  EXPECT_EQ(a, b);
  b.SetOverheadKB(4);
  EXPECT_EQ(b.GetOverheadKB(), 4);
  EXPECT_NE(a, b);
  GPrinterMemory c(100);
  EXPECT_EQ(c.Reserve(1), 99u);
  EXPECT_NE(a, c);
  a = c;
  EXPECT_EQ(a, c);
}

TEST(BuildStampTest, VersionDateAndTime) {
  uint32_t high = 0, low = 0;
  EXPECT_EQ(GetBuildStamp(&high, &low), &high);
  EXPECT_EQ(high, 0x00040002u);
  EXPECT_EQ(low, 0x00010008u);
  RWCString date, time;
  EXPECT_STREQ(GetBuildDate(date).data(), "Jun 29 2001");
  EXPECT_STREQ(GetBuildTime(time).data(), "22:10:41");
}

}  // namespace
