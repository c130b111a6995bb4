// The UI library's new handler.  Its lock is a plain mutex: the handler runs inside operator
// new on any thread, and nothing it calls under the lock allocates through operator new.
#include "ui/core/user_new_handler.h"

#include "engine/devices/drvrsrvr.h"
#include "engine/services/error_report.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace uirt {
namespace {

constexpr int kErrorOutOfMemory = 101;
constexpr int kReportLine = 449;

std::mutex handlerLock;
bool installed = false;
std::new_handler displaced = nullptr;
void* reserve = nullptr;
size_t reserveSize = kDefaultReserveSize;
NewHandlerServices services{&ReportError, &GDriverServer::FreeInstanceMemory, &GDriverServer::SetInstanceCritical};

// Keeps `fresh` as the reserve and frees the one kept before.
void ReplaceReserve(void* fresh) {
  void* old;
  {
    std::lock_guard<std::mutex> guard(handlerLock);
    old = reserve;
    reserve = fresh;
  }
  std::free(old);
}

}  // namespace

NewHandlerServices SetNewHandlerServices(const NewHandlerServices& newServices) {
  std::lock_guard<std::mutex> guard(handlerLock);
  NewHandlerServices previous = services;
  services = newServices;
  return previous;
}

void InstallNewHandler(size_t size) {
  size_t wanted;
  {
    std::lock_guard<std::mutex> guard(handlerLock);
    if (!installed) {
      displaced = std::set_new_handler(&NewHandler);
      installed = true;
    }
    if (size != 0) reserveSize = size;
    wanted = reserveSize;
  }
  ReplaceReserve(std::malloc(wanted));
}

void RemoveNewHandler() {
  std::lock_guard<std::mutex> guard(handlerLock);
  if (installed) std::set_new_handler(displaced);
  installed = false;
  displaced = nullptr;
  std::free(reserve);
  reserve = nullptr;
}

void NewHandler() {
  std::unique_lock<std::mutex> held(handlerLock);
  NewHandlerServices now = services;
  void* spent = reserve;
  reserve = nullptr;
  size_t wanted = reserveSize;
  held.unlock();
  if (!spent) {
    if (now.reportError) now.reportError(kSeverityCritical, kErrorOutOfMemory, "newhndlr", kReportLine, "");
    bool recovered = false;
    for (int probe = 0; probe < kExhaustedProbes && !recovered; ++probe) {
      void* block = std::malloc(kProbeSize);
      recovered = block != nullptr;
      std::free(block);
    }
    if (!recovered) throw std::bad_alloc();
  }
  std::free(spent);
  int freed = now.freeMemory ? now.freeMemory() : 0;
  if (!freed && now.setCritical) now.setCritical();
  // From malloc, not operator new, which would call this handler again while memory is short.
  ReplaceReserve(std::malloc(wanted));
}

bool HasNewHandlerReserve() {
  std::lock_guard<std::mutex> guard(handlerLock);
  return reserve != nullptr;
}

}  // namespace uirt
