// Every thread the layer knows has a record: threads made by CreateThread from the start, any
// other thread (the host's) from the first time it asks for its own handle.  The record lives
// in a thread-specific slot whose destructor runs once the thread has left all its frames; it
// frees a module left by FreeLibraryAndExitThread and then marks the thread ended.
//
// No thread the layer made is ever left ending on its own while the process ends: the sanitizer's
// leak check stops every thread at exit and reads their stacks, and a thread caught half gone
// (its stack and thread data being taken down) breaks it.  So the threads are joinable, and a
// thread that leaves (its routine returned, or FreeLibraryAndExitThread) joins the one that left
// before it; the process end joins the last, and a thread that would leave once the process is
// ending stops there instead, as the system's exit ends it.
#include "os/win32/threads.h"

#include "os/win32/handles.h"
#include "os/win32/modules.h"
#include "os/win32/sync_wait.h"
#include "os/win32k/eng_debug.h"

#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

class ThreadRecord : public KernelObject {
 public:
  explicit ThreadRecord(DWORD id) : id_(id) {}
  bool Signalled() const override { return ended; }
  DWORD Id() const { return id_; }
  // Guarded by the sync lock.
  bool ended = false;
  DWORD exitCode = 0;
  HMODULE moduleToFree = nullptr;
  // Started by CreateThread (not a thread of the host that only called into the layer).
  bool created = false;

 private:
  DWORD id_;
};

class Semaphore : public KernelObject {
 public:
  Semaphore(LONG count, LONG maximum) : count(count), maximum(maximum) {}
  bool Signalled() const override { return count > 0; }
  void Acquired() override { --count; }
  LONG count;
  LONG maximum;
};

// Threads started by CreateThread that have not yet ended.
std::atomic<size_t> runningThreads{0};
// Under the sync lock: the thread that left last, not yet joined.
bool leaverWaiting = false;
pthread_t lastLeaver;

// The calling thread, made by CreateThread, is about to end: it joins the thread that left before
// it, and waits to be joined itself.  Once the process is ending it stops for good instead.
void Leave() {
  pthread_t previous;
  bool joinPrevious = false;
  {
    std::unique_lock<std::mutex> held(SyncLock());
    if (ProcessEnding()) {
      held.unlock();
      for (;;) pause();
    }
    joinPrevious = leaverWaiting;
    previous = lastLeaver;
    lastLeaver = pthread_self();
    leaverWaiting = true;
  }
  // Whatever the thread still does on its way out (freeing a module, thread data) goes on even
  // should the process start ending meanwhile: the end joins it.
  MarkLeavingThread();
  if (joinPrevious) pthread_join(previous, nullptr);
}

DWORD NextThreadId() {
  static std::atomic<DWORD> next{1};
  return next++;
}

void ThreadEnded(void* slot) {
  std::unique_ptr<std::shared_ptr<ThreadRecord>> holder(static_cast<std::shared_ptr<ThreadRecord>*>(slot));
  std::shared_ptr<ThreadRecord>& record = *holder;
  HMODULE module;
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    module = record->moduleToFree;
    record->moduleToFree = nullptr;
  }
  // No frame of the module is left on this thread: freeing it cannot pull code from under us.
  // The thread is ending, so nobody could learn of a failed free.
  if (module) (void)FreeLibrary(module);
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    record->ended = true;
    if (record->created) --runningThreads;
  }
  SyncSignal().notify_all();
}

pthread_key_t RecordKey() {
  static pthread_key_t key;
  static std::once_flag once;
  std::call_once(once, [] { pthread_key_create(&key, ThreadEnded); });
  return key;
}

void Install(std::shared_ptr<ThreadRecord> record) {
  pthread_setspecific(RecordKey(), new std::shared_ptr<ThreadRecord>(std::move(record)));
}

std::shared_ptr<ThreadRecord> CurrentRecord() {
  auto* slot = static_cast<std::shared_ptr<ThreadRecord>*>(pthread_getspecific(RecordKey()));
  if (slot) return *slot;
  auto record = std::make_shared<ThreadRecord>(NextThreadId());
  Install(record);
  return record;
}

struct StartBlock {
  std::shared_ptr<ThreadRecord> record;
  LPTHREAD_START_ROUTINE routine;
  PVOID parameter;
};

void* RunThread(void* argument) {
  std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(argument));
  MarkLayerThread();
  Install(start->record);
  DWORD code = start->routine(start->parameter);
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    start->record->exitCode = code;
  }
  start.reset();
  Leave();
  return nullptr;
}

std::shared_ptr<KernelObject> Resolve(HANDLE handle) {
  if (handle == kCurrentThread) return CurrentRecord();
  return FindHandle(handle);
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, PVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress || dwCreationFlags != 0) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A host that made threads without loading a module has its process end marked too, so that
  // the last thread to leave is joined.
  static std::once_flag endMarked;
  std::call_once(endMarked, [] { std::atexit(&MarkProcessEnding); });
  auto record = std::make_shared<ThreadRecord>(NextThreadId());
  record->created = true;
  auto start = std::make_unique<StartBlock>(StartBlock{record, lpStartAddress, lpParameter});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::max(dwStackSize, kMinimumThreadStack));
  pthread_t thread;
  ++runningThreads;
  int error = pthread_create(&thread, &attributes, RunThread, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    --runningThreads;
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  start.release();  // the thread owns it now
  if (lpThreadId) *lpThreadId = record->Id();
  return AddHandle(record);
}

size_t Win32HostRunningThreads() { return runningThreads.load(); }

void JoinLastLeaver() {
  pthread_t leaver;
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    if (!leaverWaiting) return;
    leaverWaiting = false;
    leaver = lastLeaver;
  }
  pthread_join(leaver, nullptr);
}

HANDLE GetCurrentThread() { return kCurrentThread; }

HANDLE GetCurrentProcess() { return kCurrentProcess; }

DWORD GetCurrentThreadId() { return CurrentRecord()->Id(); }

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
  if (hSourceProcessHandle != kCurrentProcess || hTargetProcessHandle != kCurrentProcess || !lpTargetHandle) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<KernelObject> object = Resolve(hSourceHandle);
  if (!object) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpTargetHandle = AddHandle(object);
  if ((dwOptions & DUPLICATE_CLOSE_SOURCE) && hSourceHandle != kCurrentThread) RemoveHandle(hSourceHandle);
  return TRUE;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto record = std::dynamic_pointer_cast<ThreadRecord>(Resolve(hThread));
  if (!record || !lpExitCode) {
    EngSetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(SyncLock());
  *lpExitCode = record->ended ? record->exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<KernelObject> object = Resolve(hHandle);
  if (!object) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> held(SyncLock());
  if (!WaitReady(held, dwMilliseconds, [&] { return object->Signalled(); })) return WAIT_TIMEOUT;
  object->Acquired();
  return WAIT_OBJECT_0;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  if (lpName) {
    EngSetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddHandle(std::make_shared<Semaphore>(lInitialCount, lMaximumCount));
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = std::dynamic_pointer_cast<Semaphore>(FindHandle(hSemaphore));
  if (!semaphore) {
    EngSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lReleaseCount <= 0) {
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    if (lReleaseCount > semaphore->maximum - semaphore->count) {
      EngSetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (lpPreviousCount) *lpPreviousCount = semaphore->count;
    semaphore->count += lReleaseCount;
  }
  SyncSignal().notify_all();
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  if (hObject == kCurrentThread || hObject == kCurrentProcess) return TRUE;
  if (RemoveHandle(hObject)) return TRUE;
  EngSetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

void FreeLibraryAndExitThread(HMODULE hLibModule, DWORD dwExitCode) {
  std::shared_ptr<ThreadRecord> record = CurrentRecord();
  bool created;
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    record->exitCode = dwExitCode;
    record->moduleToFree = hLibModule;
    created = record->created;
  }
  record.reset();
  // A thread of the host's own is joined by the host, never here.
  if (created) Leave();
  pthread_exit(nullptr);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->lock = new std::recursive_mutex; }

void EnterCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->lock)->lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->lock)->unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<std::recursive_mutex*>(section->lock);
  section->lock = nullptr;
}
