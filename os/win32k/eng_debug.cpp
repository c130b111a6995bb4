// Debug text goes to a host sink (none by default); the last error is kept per thread.
#include "os/win32k/eng_debug.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// A function-local static is built on first use, so a sink can be installed even during another
// file's static initialisation.
std::atomic<EngDebugSink>& Sink() {
  static std::atomic<EngDebugSink> sink{nullptr};
  return sink;
}

thread_local ULONG lastError = 0;

}  // namespace

void EngDebugPrint(const char* prefix, const char* format, va_list args) {
  // Loaded once, so the null test and the call below see the same sink even if another thread
  // swaps it meanwhile.
  EngDebugSink sink = Sink().load();
  if (!sink || !format) return;
  va_list copy;
  // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) return;
  std::string text(prefix ? prefix : "");
  size_t start = text.size();
  // One extra place takes vsnprintf's terminating null and is trimmed afterwards: a 2-character
  // prefix and 3-character message need 6, then 5.
  text.resize(start + static_cast<size_t>(length) + 1);
  std::vsnprintf(&text[start], static_cast<size_t>(length) + 1, format, args);
  text.resize(start + static_cast<size_t>(length));
  sink(text.c_str());
}

// The exchange is one atomic step, so concurrent callers each get back the sink they actually
// replaced.
EngDebugSink EngHostSetDebugSink(EngDebugSink sink) { return Sink().exchange(sink); }

void EngSetLastError(ULONG error) { lastError = error; }

ULONG EngGetLastError() { return lastError; }
