// The kit's error reporting.
#include "os/kit/rwerror.h"

#include <atomic>

namespace {
std::atomic<RWErrorHook> errorHook{nullptr};
}

RWBoundsErr::RWBoundsErr(size_t i, size_t n)
    : std::out_of_range("index " + std::to_string(i) + " out of range [0, " + std::to_string(n) + ")"),
      index(i),
      count(n) {}

RWErrorHook rwSetErrorHook(RWErrorHook hook) { return errorHook.exchange(hook); }

void rwReportError(const std::string& message) {
  // Loaded once, so the test and the call use the same pointer even when another thread swaps the
  // hook in between.
  RWErrorHook hook = errorHook.load();
  if (hook) hook(message.c_str());
}

void rwThrowBounds(size_t index, size_t count) {
  RWBoundsErr error(index, count);
  // Reported before the throw, so the hook hears of errors that a caller catches.
  rwReportError(error.what());
  throw error;
}
