// The page-description output stream: creation, flushing when full, explicit flushes and failed streams.
#include "engine/graphics/pdl_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps every chunk it is given.  Like the generator's callback it empties the stream, unless
// told to leave that to the stream.
class RecordingCallback : public PdlFlushCallback {
 public:
  // The tests pass the callback itself as the argument, so the first check shows that the stream
  // hands the argument on unchanged. The bytes are copied into a string because the stream reuses
  // its buffer.
  void Flush(PdlStream* stream, void* argument, const uint8_t* data, int32_t length) override {
    EXPECT_EQ(argument, this);
    chunks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    // failAfter is the number of chunks taken before the error: with 0 the first chunk already
    // sets status 5, and with -1 none does.
    if (failAfter >= 0 && static_cast<int>(chunks.size()) > failAfter) PdlSetStreamError(stream, 5);
    if (reset) {
      stream->writePosition = stream->buffer;
      stream->free = stream->size;
    }
  }
  std::string All() const {
    std::string all;
    for (const std::string& chunk : chunks) all += chunk;
    return all;
  }
  std::vector<std::string> chunks;
  bool reset = true;
  int failAfter = -1;
};

// The letters repeat every 26 bytes, and 8192 is 315 * 26 + 2, so a lost, doubled or swapped
// buffer shifts the letters and cannot pass unnoticed.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

struct StreamDeleter {
  void operator()(PdlStream* s) const { PdlDestroyStream(s); }
};
using StreamPtr = std::unique_ptr<PdlStream, StreamDeleter>;

TEST(PdlStreamTest, CreationStatuses) {
  RecordingCallback callback;
  // Starts at 1 so that the 0 checked below must have been written by the creation.
  int16_t status = 1;
  StreamPtr stream(PdlCreateStream(kPdlStreamSize, &callback, &callback, &status));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(stream->size, 8192);
  EXPECT_EQ(stream->free, 8192);
  EXPECT_EQ(stream->writePosition, stream->buffer);
  EXPECT_EQ(stream->end, stream->buffer + 8192);
  EXPECT_EQ(stream->total, 0);
  EXPECT_EQ(stream->error, 0);

  // A refused creation answers null and says why in the status: zero and negative sizes share one
  // status, a null callback has its own. Destroying a null stream is allowed and answers 0.
  EXPECT_EQ(PdlCreateStream(0, &callback, nullptr, &status), nullptr);
  EXPECT_EQ(status, kPdlStreamZeroSize);
  EXPECT_EQ(PdlCreateStream(-1, &callback, nullptr, &status), nullptr);
  EXPECT_EQ(status, kPdlStreamZeroSize);
  EXPECT_EQ(PdlCreateStream(16, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, kPdlStreamNoCallback);
  EXPECT_EQ(PdlDestroyStream(nullptr), 0);
}

TEST(PdlStreamTest, FlushesWhenFullAndOnRequest) {
  RecordingCallback callback;
  StreamPtr stream(PdlCreateStream(kPdlStreamSize, &callback, &callback));
  ASSERT_NE(stream, nullptr);
  const std::string data = Pattern(10000);
  for (char c : data) PdlPutByte(stream.get(), static_cast<uint8_t>(c));
  // The 8193rd byte found the buffer full.
  ASSERT_EQ(callback.chunks.size(), 1u);
  EXPECT_EQ(callback.chunks[0].size(), 8192u);
  // 10000 - 8192 = 1808 bytes wait in the buffer, leaving 6384 free.
  EXPECT_EQ(stream->free, 8192 - (10000 - 8192));
  PdlFlushStream(stream.get());
  ASSERT_EQ(callback.chunks.size(), 2u);
  EXPECT_EQ(callback.chunks[1].size(), 10000u - 8192u);
  EXPECT_EQ(callback.All(), data);
  EXPECT_EQ(stream->free, 8192);
  // Destroying answers the total number of bytes written. release() gives up the smart pointer's
  // hold first, as its deleter would otherwise destroy the stream a second time.
  EXPECT_EQ(PdlDestroyStream(stream.release()), 10000);
}

// The two head bytes shift the data against the buffer borders: 20002 bytes leave as 8192, 8192
// and, on the final flush, 3618. The second write therefore has to fill a partly used buffer and
// carry on across two more.
TEST(PdlStreamTest, WriteBytesSpansSeveralBuffers) {
  RecordingCallback callback;
  StreamPtr stream(PdlCreateStream(kPdlStreamSize, &callback, &callback));
  ASSERT_NE(stream, nullptr);
  const std::string head =
      "\x1B"
      "E";
  const std::string data = Pattern(20000);
  PdlWriteBytes(stream.get(), reinterpret_cast<const uint8_t*>(head.data()), 2);
  PdlWriteBytes(stream.get(), reinterpret_cast<const uint8_t*>(data.data()), 20000);
  PdlFlushStream(stream.get());
  ASSERT_EQ(callback.chunks.size(), 3u);
  EXPECT_EQ(callback.chunks[0].size(), 8192u);
  EXPECT_EQ(callback.chunks[1].size(), 8192u);
  EXPECT_EQ(callback.All(), head + data);
  EXPECT_EQ(stream->total, 20002);
}

// A callback that forgets to empty the buffer must not make the stream write past its end.
TEST(PdlStreamTest, StreamEmptiesItselfAfterTheCallback) {
  RecordingCallback callback;
  // The callback now leaves the write position and free count alone, so the stream must restore
  // them itself. 80 bytes go through a 16-byte buffer, by single bytes and then in one block, so
  // both ways of writing are covered.
  callback.reset = false;
  StreamPtr stream(PdlCreateStream(16, &callback, &callback));
  ASSERT_NE(stream, nullptr);
  const std::string data = Pattern(40);
  for (char c : data) PdlPutByte(stream.get(), static_cast<uint8_t>(c));
  PdlWriteBytes(stream.get(), reinterpret_cast<const uint8_t*>(data.data()), 40);
  PdlFlushStream(stream.get());
  EXPECT_EQ(callback.All(), data + data);
}

// The first full buffer of 16 bytes reaches the callback, which sets error 5. The remaining 24
// bytes of the block and the 40 single bytes are dropped without reaching the callback, the total
// or the error count.
TEST(PdlStreamTest, ErrorStopsAllFurtherOutput) {
  RecordingCallback callback;
  callback.failAfter = 0;
  StreamPtr stream(PdlCreateStream(16, &callback, &callback));
  ASSERT_NE(stream, nullptr);
  const std::string data = Pattern(40);
  PdlWriteBytes(stream.get(), reinterpret_cast<const uint8_t*>(data.data()), 40);
  for (char c : data) PdlPutByte(stream.get(), static_cast<uint8_t>(c));
  EXPECT_EQ(stream->error, 5);
  EXPECT_EQ(stream->errorCount, 1);
  ASSERT_EQ(callback.chunks.size(), 1u);
  EXPECT_EQ(callback.chunks[0], data.substr(0, 16));
  EXPECT_EQ(stream->total, 16);
  // The first error stays; later ones are only counted.
  PdlSetStreamError(stream.get(), 7);
  EXPECT_EQ(stream->error, 5);
  EXPECT_EQ(stream->errorCount, 2);
}

}  // namespace
