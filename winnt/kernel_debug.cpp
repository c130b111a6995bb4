// The debug sink: formatting happens only when someone listens.
#include "winnt/kernel_debug.h"

#include "os/win32k/eng_debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kmrt {
namespace {

// Keeps one shared receiver in an atomic and formats a DebugPrint message only while one is set;
// KernelDebugPrint passes its arguments straight to EngDebugPrint.
std::atomic<DebugReceiver>& Receiver() {
  static std::atomic<DebugReceiver> receiver{nullptr};
  return receiver;
}

}  // namespace

void DebugPrint(const char* format, ...) {
  DebugReceiver receiver = Receiver().load();
  if (!receiver || !format) return;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up the list it is given, so args stays fresh for the second vsnprintf.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length >= 0) {
    // The extra byte takes vsnprintf's terminator; the resize below drops it.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    receiver(text.c_str());
  }
  va_end(args);
}

void KernelDebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  EngDebugPrint("", format, args);
  va_end(args);
}

DebugReceiver SetDebugReceiver(DebugReceiver receiver) { return Receiver().exchange(receiver); }

}  // namespace kmrt
