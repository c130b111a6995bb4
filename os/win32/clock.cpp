#include "os/win32/clock.h"

#include "os/win32/sync_wait.h"

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Plain atomics, so that they outlive every static destructor.
std::atomic<bool> processEnding{false};
thread_local bool layerThread = false;

// A thread the layer made, once the process is ending: it gives the lock back and sleeps until
// the process is gone, as the system's exit ends every thread but the one calling it.
void StopIfEnding(std::unique_lock<std::mutex>& held) {
  if (!layerThread || !processEnding.load()) return;
  held.unlock();
  for (;;) pause();
}

struct Clock {
  bool fake = false;
  int64_t utcMilliseconds = 0;  // the fake clock's time
  int64_t tickZero = 0;         // its time at tick 0
  bool daylight = false;
  unsigned timedWaits = 0;  // waits with a time-out pending on the fake clock
};

// The layer's clock and sync state are never destroyed: modules' statics and the layer's
// stopped threads still reach them while the process exits.
Clock& State() {
  static Clock* clock = new Clock;
  return *clock;
}

int64_t SystemUtcMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t NowUtcMilliseconds() {
  std::lock_guard<std::mutex> guard(SyncLock());
  return State().fake ? State().utcMilliseconds : SystemUtcMilliseconds();
}

// With the sync lock held: moves a fake clock; false on the system clock.
bool AdvanceFakeClock(DWORD milliseconds) {
  Clock& clock = State();
  if (!clock.fake) return false;
  clock.utcMilliseconds += milliseconds;
  // Under the same lock, so the engine's clock takes the advances in order.
  EngHostSetClock(clock.utcMilliseconds);
  return true;
}

}  // namespace

std::mutex& SyncLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::condition_variable& SyncSignal() {
  static std::condition_variable* signal = new std::condition_variable;
  return *signal;
}

bool WaitReady(std::unique_lock<std::mutex>& held, DWORD timeoutMilliseconds, const std::function<bool()>& ready) {
  StopIfEnding(held);
  if (ready()) return true;
  if (timeoutMilliseconds == 0) return false;
  std::condition_variable& signal = SyncSignal();
  auto stopping = [] { return layerThread && processEnding.load(); };
  if (timeoutMilliseconds == INFINITE) {
    signal.wait(held, [&] { return stopping() || ready(); });
    StopIfEnding(held);
    return true;
  }
  Clock& clock = State();
  if (clock.fake) {
    int64_t deadline = clock.utcMilliseconds + timeoutMilliseconds;
    ++clock.timedWaits;
    signal.notify_all();
    // A host that returns to the system clock during the wait ends it as a time-out.
    signal.wait(held, [&] { return stopping() || ready() || !clock.fake || clock.utcMilliseconds >= deadline; });
    --clock.timedWaits;
    StopIfEnding(held);
    return ready();
  }
  bool done =
      signal.wait_for(held, std::chrono::milliseconds(timeoutMilliseconds), [&] { return stopping() || ready(); });
  StopIfEnding(held);
  return done;
}

void MarkProcessEnding() {
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    processEnding = true;
  }
  SyncSignal().notify_all();
  JoinLastLeaver();
}

bool ProcessEnding() { return processEnding.load(); }

void MarkLayerThread() { layerThread = true; }

void MarkLeavingThread() { layerThread = false; }

DWORD GetTickCount() {
  std::lock_guard<std::mutex> guard(SyncLock());
  Clock& clock = State();
  if (clock.fake) return static_cast<DWORD>(clock.utcMilliseconds - clock.tickZero);
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void Sleep(DWORD dwMilliseconds) {
  bool advanced;
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    advanced = AdvanceFakeClock(dwMilliseconds);
  }
  if (advanced) {
    SyncSignal().notify_all();
    return;
  }
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void RuntimeFtime(RUNTIME_TIMEB* timeb) {
  if (!timeb) return;
  int64_t now = NowUtcMilliseconds();
  bool daylight;
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    daylight = State().daylight;
  }
  int64_t seconds = now / 1000 - (now % 1000 < 0 ? 1 : 0);
  timeb->time = seconds;
  timeb->millitm = static_cast<WORD>(now - seconds * 1000);
  timeb->timezone = static_cast<SHORT>(EngHostGetTimeZoneBias() + (daylight ? 60 : 0));
  timeb->dstflag = daylight ? 1 : 0;
}

ENG_TIME_FIELDS RuntimeLocalTime(int64_t time) {
  return EngTimeFieldsFromMilliseconds(time * 1000 - static_cast<int64_t>(EngHostGetTimeZoneBias()) * 60000);
}

void Win32HostUseFakeClock(int64_t utcMilliseconds) {
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    Clock& clock = State();
    clock.fake = true;
    clock.utcMilliseconds = utcMilliseconds;
    clock.tickZero = utcMilliseconds;
    EngHostSetClock(utcMilliseconds);
  }
  SyncSignal().notify_all();
}

void Win32HostUseSystemClock() {
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    State().fake = false;
    EngHostUseSystemClock();
  }
  SyncSignal().notify_all();
}

void Win32HostAdvanceClock(DWORD milliseconds) {
  {
    std::lock_guard<std::mutex> guard(SyncLock());
    if (!AdvanceFakeClock(milliseconds)) return;
  }
  SyncSignal().notify_all();
}

bool Win32HostClockIsFake() {
  std::lock_guard<std::mutex> guard(SyncLock());
  return State().fake;
}

void Win32HostAwaitTimedWaits(unsigned count) {
  std::unique_lock<std::mutex> held(SyncLock());
  SyncSignal().wait(held, [&] { return State().timedWaits >= count; });
}

bool Win32HostAwaitTimedWaitsFor(unsigned count, DWORD realMilliseconds) {
  std::unique_lock<std::mutex> held(SyncLock());
  return SyncSignal().wait_for(held, std::chrono::milliseconds(realMilliseconds),
                               [&] { return State().timedWaits >= count; });
}

void Win32HostSetDaylightSaving(bool inForce) {
  std::lock_guard<std::mutex> guard(SyncLock());
  State().daylight = inForce;
}
