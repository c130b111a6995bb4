// The exit list lives in pool memory and grows by 32 entries at a time.
#include "winnt/kernel_start.h"

#include "engine/services/error_report.h"
#include "os/kit/rwerror.h"
#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_semaphore.h"
#include "winnt/kernel_debug.h"
#include "winnt/kernel_heap.h"

#include <cstring>
#include <vector>

namespace kmrt {
namespace {

constexpr ULONG kPoolTag = 0x6D6B7274;  // 'trkm', the heap's tag
constexpr size_t kExitListGrowth = 32;

ExitCallback* exitBegin = nullptr;
ExitCallback* exitNext = nullptr;
ExitCallback* exitEnd = nullptr;
HSEMAPHORE exitLock = nullptr;

std::vector<Initialiser>& InitialiserTable() {
  static std::vector<Initialiser> table;
  return table;
}

void RunExitList() {
  EngAcquireSemaphore(exitLock);
  // Index from the end: a callback that registers another may move the array.
  size_t count = static_cast<size_t>(exitNext - exitBegin);
  for (size_t i = count; i > 0; --i) {
    ExitCallback callback = exitBegin[i - 1];
    if (callback) callback();
  }
  EngFreeMem(exitBegin);
  exitBegin = exitNext = exitEnd = nullptr;
  MallocDebugReport();
  MallocLeakReport();
  HeapStop();
  HSEMAPHORE lock = exitLock;
  exitLock = nullptr;
  EngReleaseSemaphore(lock);
  EngDeleteSemaphore(lock);
}

// The runtime's own static: the NewHandlerLock, deleted again at exit.
void StartNewHandlerLock() {
  NewHandlerLockStart();
  atexit(&NewHandlerLockStop);
}
RuntimeInitialiser newHandlerLockInitialiser(&StartNewHandlerLock);

// The collection kit's fatal errors are the library's only output to the kernel debugger.
RWErrorHook displacedKitHook = nullptr;
void KitErrorToDebugger(const char* message) { KernelDebugPrint("%s\n", message); }
void RestoreKitHook() { rwSetErrorHook(displacedKitHook); }
void StartKitHook() {
  displacedKitHook = rwSetErrorHook(&KitErrorToDebugger);
  atexit(&RestoreKitHook);
}
RuntimeInitialiser kitHookInitialiser(&StartKitHook);

// The engine's warnings (a fallback the job took) go to the kernel debugger too, so that a
// host that listens sees why the job came out as it did.
ErrorObserver displacedObserver = nullptr;
void WarningToDebugger(const ErrorReport& report) {
  if (displacedObserver) displacedObserver(report);
  if (report.severity == kSeverityWarning) {
    KernelDebugPrint("warning %d (%s): %s\n", report.errorId, report.source.c_str(),
                     report.detail.empty() ? report.message.c_str() : report.detail.c_str());
  }
}
void RestoreObserver() { SetErrorObserver(displacedObserver); }
void StartWarningObserver() {
  displacedObserver = SetErrorObserver(&WarningToDebugger);
  atexit(&RestoreObserver);
}
RuntimeInitialiser warningObserverInitialiser(&StartWarningObserver);

}  // namespace

RuntimeInitialiser::RuntimeInitialiser(Initialiser initialiser) { InitialiserTable().push_back(initialiser); }

int RuntimeStart() {
  // Callbacks registered while no runtime ran (a host that uses the library's units directly)
  // are dropped with their list, which would otherwise be lost.
  EngFreeMem(exitBegin);
  exitBegin = exitNext = exitEnd = nullptr;
  if (!exitLock) exitLock = EngCreateSemaphore();
  HeapStart();
  for (Initialiser initialiser : InitialiserTable()) {
    if (initialiser) initialiser();
  }
  return 1;
}

int RuntimeExit() {
  RunExitList();
  return 1;
}

int atexit(ExitCallback callback) {
  EngAcquireSemaphore(exitLock);
  if (exitNext == exitEnd) {
    size_t used = static_cast<size_t>(exitNext - exitBegin);
    size_t capacity = used + kExitListGrowth;
    auto* grown =
        static_cast<ExitCallback*>(EngAllocMem(0, static_cast<ULONG>(capacity * sizeof(ExitCallback)), kPoolTag));
    if (!grown) {
      EngReleaseSemaphore(exitLock);
      return -1;
    }
    if (used) std::memcpy(grown, exitBegin, used * sizeof(ExitCallback));
    EngFreeMem(exitBegin);
    exitBegin = grown;
    exitNext = grown + used;
    exitEnd = grown + capacity;
  }
  *exitNext++ = callback;
  EngReleaseSemaphore(exitLock);
  return 0;
}

size_t ExitCallbackCount() {
  EngAcquireSemaphore(exitLock);
  size_t count = static_cast<size_t>(exitNext - exitBegin);
  EngReleaseSemaphore(exitLock);
  return count;
}

}  // namespace kmrt
