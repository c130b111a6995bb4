// The UI library's out-of-memory handler over the C++ runtime's heap.  It keeps a reserve
// (1024 bytes unless told otherwise); on an exhaustion it gives the reserve back and asks the
// driver server to free memory, and once the reserve is spent it reports error 101 and tries a
// bounded number of times whether memory came back before it lets the allocation fail.
#pragma once

#include <cstddef>

namespace uirt {

constexpr size_t kDefaultReserveSize = 1024;
// Tries of the 5120-byte probe allocation after error 101 before the handler gives up.
constexpr int kExhaustedProbes = 16;
constexpr size_t kProbeSize = 5120;

// What the handler asks of the driver framework.  Any of them may be null; by default errors
// go to the engine's ReportError and the driver server frees and marks itself critical.
struct NewHandlerServices {
  void (*reportError)(int severity, int errorId, const char* source, int line, const char* text);
  int (*freeMemory)();
  void (*setCritical)();
};
// Answers the services it replaces.
NewHandlerServices SetNewHandlerServices(const NewHandlerServices& services);

// Installs NewHandler with std::set_new_handler (once) and makes a new reserve; a size of 0
// keeps the reserve size.
void InstallNewHandler(size_t reserveSize);
// Puts back the handler that InstallNewHandler displaced and frees the reserve.
void RemoveNewHandler();
// The handler: returns when operator new should retry, throws std::bad_alloc (which a
// nothrow new answers with null) when memory did not come back.
void NewHandler();

bool HasNewHandlerReserve();

}  // namespace uirt
