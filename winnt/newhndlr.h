// The out-of-memory handler with its emergency reserve.  On the first exhaustion it gives
// the reserve back and asks the driver server to free memory; once the reserve is spent it
// reports error 101 and waits, a bounded number of tries, for memory to come back.
#pragma once

#include <cstddef>

namespace kmrt {

constexpr size_t kDefaultReserveSize = 1024;
// Tries of the 5120-byte probe allocation after error 101 before the handler gives up.
constexpr int kExhaustedProbes = 16;
constexpr size_t kProbeSize = 5120;

// What the handler needs from the driver framework.  Any of them may be null; by default
// errors go to the engine's ReportError and the other two are missing.
struct NewHandlerServices {
  // The engine's error reporter (severity, error id, source name, line, text).
  void (*reportError)(int severity, int errorId, const char* source, int line, const char* text);
  // The driver server's memory release: non-zero when something was freed.
  int (*freeMemory)();
  // Marks the driver server critical.
  void (*setCritical)();
};
// Answers the services it replaces.
NewHandlerServices SetNewHandlerServices(const NewHandlerServices& services);

// Installs NewHandler (once) and makes a new reserve; a size of 0 keeps the reserve size.
// Answers 1, or 0 when the handler's lock cannot be made.
int InstallNewHandler(size_t reserveSize);
// Restores the handler that InstallNewHandler displaced and frees the reserve.
void RemoveNewHandler();
// The handler itself: 1 when operator new should retry, 0 when memory did not come back.
int NewHandler();

bool HasNewHandlerReserve();
size_t NewHandlerReserveSize();

}  // namespace kmrt
