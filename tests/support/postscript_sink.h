// Where a PostScript writer's buffer goes in the tests: every byte in `text`, and each write
// apart in `writes`, so that a test sees both the output and where the writer flushed.  A
// failure the test sets answers every later write and keeps nothing.
#pragma once

#include "engine/core/status.h"
#include "engine/postscript/pslib_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PostScriptSink : public PslibOutputSink {
 public:
  GStatus Write(const uint8_t* bytes, int32_t length) override {
    ++calls;
    if (failWith != kStatusOk) return failWith;
    writes.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    text += writes.back();
    return kStatusOk;
  }
  // Forgets what was written so far.
  void Clear() {
    text.clear();
    writes.clear();
  }
  std::string text;
  std::vector<std::string> writes;
  int calls = 0;
  GStatus failWith = kStatusOk;
};
