// A flush callback for PCL XL stream tests that keeps every buffer it is handed, a stream owner
// around it, and a writer's sink that keeps what it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/pclxl/xl_stream.h"
#include "engine/pclxl/xl_writer.h"

namespace pclxl_test {

class CollectingCallback : public XLFlushCallback {
 public:
  void Flush(PdlStream* stream, void* argument, const uint8_t* data, int32_t length) override {
    arguments.push_back(argument);
    chunks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    stream->writePosition = stream->buffer;
    stream->free = stream->size;
  }
  std::string All() const {
    std::string all;
    for (const std::string& chunk : chunks) all += chunk;
    return all;
  }
  std::vector<std::string> chunks;
  std::vector<void*> arguments;
};

struct StreamDeleter {
  void operator()(XLStream* stream) const { XLDestroyStream(stream); }
};
using StreamPtr = std::unique_ptr<XLStream, StreamDeleter>;

// A stream and its callback; Bytes() flushes and answers everything written so far.
class CollectedStream {
 public:
  explicit CollectedStream(int32_t size = 8192) : stream_(XLCreateStream(size, &callback_, nullptr)) {}
  XLStream* get() const { return stream_.get(); }
  std::string Bytes() {
    XLFlushStream(stream_.get());
    return callback_.All();
  }
  CollectingCallback& callback() { return callback_; }

 private:
  CollectingCallback callback_;
  StreamPtr stream_;
};

class StringSink : public GXLSink {
 public:
  GStatus Write(const uint8_t* data, int32_t length) override {
    bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return kStatusOk;
  }
  std::string bytes;
};

}  // namespace pclxl_test
