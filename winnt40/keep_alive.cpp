// The keep-alive watcher.  Every field changes under the one semaphore; the watcher holds it
// from the end of one tick's check to the start of the next tick, as its loop reads the
// interval and watched thread there.
#include "winnt40/keep_alive.h"

#include "os/win32/clock.h"
#include "os/win32/modules.h"
#include "os/win32/threads.h"

GKeepAlive::GKeepAlive(DWORD interval)
    : semaphore_(CreateSemaphoreW(nullptr, 1, 1, nullptr)), interval_(interval ? interval : kKeepAliveInterval) {}

GKeepAlive::~GKeepAlive() {
  if (semaphore_) CloseHandle(semaphore_);
}

GKeepAlive& GKeepAlive::Instance() {
  static GKeepAlive keepAlive(kKeepAliveInterval);
  return keepAlive;
}

bool GKeepAlive::Take() { return semaphore_ && WaitForSingleObject(semaphore_, INFINITE) == WAIT_OBJECT_0; }

void GKeepAlive::Give() { ReleaseSemaphore(semaphore_, 1, nullptr); }

int GKeepAlive::Start(HMODULE module) {
  if (!Take()) return 0;
  int started = 0;
  if (!ownReference_) {
    DWORD length = GetModuleFileNameA(module, modulePath_, sizeof modulePath_);
    if (length > 0 && length < sizeof modulePath_) started = StartWatcher();
  }
  Give();
  return started;
}

int GKeepAlive::SetDocumentOpen(int open) {
  if (!Take()) return 0;
  documentOpen_ = open;
  int result = open && !ownReference_ ? StartWatcher() : 1;
  Give();
  return result;
}

int GKeepAlive::Touch() {
  if (!Take()) return 0;
  useCounter_ = 1;
  Give();
  return 1;
}

bool GKeepAlive::IsWatching() {
  if (!Take()) return false;
  bool watching = ownReference_ != nullptr;
  Give();
  return watching;
}

bool GKeepAlive::IsDocumentOpen() {
  if (!Take()) return false;
  bool open = documentOpen_ != 0;
  Give();
  return open;
}

unsigned GKeepAlive::Ticks() {
  if (!Take()) return 0;
  unsigned ticks = ticks_;
  Give();
  return ticks;
}

// With the semaphore held.
int GKeepAlive::StartWatcher() {
  if (ownReference_ || !modulePath_[0]) return 0;
  HMODULE reference = LoadLibraryA(modulePath_);
  if (!reference) return 0;
  HANDLE watched = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &watched, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    watched = nullptr;
  }
  DWORD id = 0;
  ownReference_ = reference;
  if (watchedThread_) CloseHandle(watchedThread_);
  watchedThread_ = watched;
  HANDLE thread = CreateThread(nullptr, kKeepAliveStack, &GKeepAlive::Watch, this, 0, &id);
  if (!thread) {
    ownReference_ = nullptr;
    FreeLibrary(reference);
    return 0;
  }
  // The watcher is never waited for: it ends by freeing the library its code lives in.
  CloseHandle(thread);
  watcherId_ = id;
  return 1;
}

DWORD GKeepAlive::Watch(PVOID parameter) {
  GKeepAlive* self = static_cast<GKeepAlive*>(parameter);
  bool held = self->Take();
  while (held) {
    HANDLE watched = self->watchedThread_;
    DWORD interval = self->interval_;
    self->Give();
    if (!watched) {
      Sleep(interval);
    } else if (WaitForSingleObject(watched, interval) != WAIT_TIMEOUT) {
      // The thread that started the watcher has ended, or cannot be waited for.
      held = self->Take();
      break;
    }
    held = self->Take();
    if (!held) break;
    ++self->ticks_;
    LONG used = self->useCounter_;
    self->useCounter_ = used - 1;
    if (used == 0 && !self->documentOpen_) break;
  }
  HMODULE reference = self->ownReference_;
  self->ownReference_ = nullptr;
  self->watcherId_ = 0;
  if (self->watchedThread_) CloseHandle(self->watchedThread_);
  self->watchedThread_ = nullptr;
  if (held) self->Give();
  FreeLibraryAndExitThread(reference, 0);
}
