// The handler's lock is a GDI engine semaphore; its Sleep does nothing in the kernel, so the
// probe loop retries without pause and is bounded by a count instead.
#include "winnt/newhndlr.h"

#include "engine/services/error_report.h"
#include "os/win32k/eng_semaphore.h"
#include "winnt/kernel_heap.h"

namespace kmrt {
namespace {

constexpr int kErrorOutOfMemory = 101;
constexpr int kReportLine = 449;

HSEMAPHORE handlerLock = nullptr;
bool installed = false;
NewHandlerFunction displaced = nullptr;
void* reserve = nullptr;
size_t reserveSize = kDefaultReserveSize;
// The engine's reporter from the start; the driver server adds its two services when it exists.
NewHandlerServices services{&ReportError, nullptr, nullptr};

// Frees the reserve that is kept and keeps `fresh` instead, under the lock.
void ReplaceReserve(void* fresh) {
  EngAcquireSemaphore(handlerLock);
  void* old = reserve;
  reserve = fresh;
  EngReleaseSemaphore(handlerLock);
  free(old);
}

}  // namespace

NewHandlerServices SetNewHandlerServices(const NewHandlerServices& newServices) {
  NewHandlerServices previous = services;
  services = newServices;
  return previous;
}

int InstallNewHandler(size_t size) {
  if (!handlerLock) handlerLock = EngCreateSemaphore();
  if (!handlerLock) return 0;
  EngAcquireSemaphore(handlerLock);
  if (!installed) {
    displaced = SetNewHandler(&NewHandler);
    installed = true;
  }
  if (size != 0) reserveSize = size;
  size_t wanted = reserveSize;
  EngReleaseSemaphore(handlerLock);
  ReplaceReserve(New(wanted));
  return 1;
}

void RemoveNewHandler() {
  if (!handlerLock) return;
  EngAcquireSemaphore(handlerLock);
  if (installed) SetNewHandler(displaced);
  installed = false;
  displaced = nullptr;
  free(reserve);
  reserve = nullptr;
  HSEMAPHORE lock = handlerLock;
  handlerLock = nullptr;
  EngReleaseSemaphore(lock);
  EngDeleteSemaphore(lock);
}

int NewHandler() {
  if (!handlerLock) return 0;
  EngAcquireSemaphore(handlerLock);
  if (!reserve) {
    if (services.reportError) services.reportError(kSeverityCritical, kErrorOutOfMemory, "newhndlr", kReportLine, "");
    bool recovered = false;
    for (int probe = 0; probe < kExhaustedProbes && !recovered; ++probe) {
      void* block = malloc(kProbeSize);
      recovered = block != nullptr;
      free(block);
    }
    if (!recovered) {
      EngReleaseSemaphore(handlerLock);
      return 0;
    }
  }
  void* spent = reserve;
  reserve = nullptr;
  size_t wanted = reserveSize;
  EngReleaseSemaphore(handlerLock);
  free(spent);

  int freed = services.freeMemory ? services.freeMemory() : 0;
  if (!freed && services.setCritical) services.setCritical();

  // The new reserve comes from malloc, not New: New would call this handler again while
  // memory is short and recurse.
  ReplaceReserve(malloc(wanted));
  return 1;
}

bool HasNewHandlerReserve() {
  if (!handlerLock) return reserve != nullptr;
  EngAcquireSemaphore(handlerLock);
  bool has = reserve != nullptr;
  EngReleaseSemaphore(handlerLock);
  return has;
}

size_t NewHandlerReserveSize() { return reserveSize; }

}  // namespace kmrt
