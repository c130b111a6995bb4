// The posted-message queue, painting and timers: what a message loop gets from PeekMessageW
// and hands to DispatchMessageW.  Timers run on the layer's clock, so a test plays a second of
// a 250 ms timer by moving a fake clock and emptying the queue: every period that ran out
// gives its own WM_TIMER, oldest first.  Each thread has its own queue, as in Windows: a
// message posted to a window, its painting and its timers go to the thread that made the window
// (a message or timer of no window to the thread that posted or set it), so sheets running on
// several threads never dispatch each other's messages.
#include "os/win32/clock.h"
#include "os/win32/threads.h"
#include "os/win32/window_table.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

namespace {

struct Timer {
  DWORD thread;
  HWND window;
  UINT_PTR id;
  DWORD period;
  DWORD due;  // tick count of the next WM_TIMER
  TIMERPROC procedure;
};

struct Posted {
  DWORD thread;
  MSG message;
};

struct MessageQueue {
  std::mutex lock;
  std::deque<Posted> posted;
  std::set<DWORD> dialogShown;  // threads that showed a dialog since their host last acted
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 0x7FF0;
};

MessageQueue& Queue() {
  static MessageQueue* queue = new MessageQueue;
  return *queue;
}

// The thread whose queue gets the messages of a window: the one that made it; the calling thread
// for no window or a window of no thread (another program's).
DWORD QueueThreadOf(HWND window) {
  if (window) {
    std::shared_ptr<Window> object = FindWindowObject(window);
    if (object && object->thread) return object->thread;
  }
  return GetCurrentThreadId();
}

// The system's shortest timer period.
constexpr DWORD kShortestPeriod = 10;

bool Passes(HWND filter, HWND target) {
  if (!filter) return true;
  for (HWND at = target; at; at = GetParent(at)) {
    if (at == filter) return true;
  }
  return false;
}

bool InRange(UINT message, UINT low, UINT high) {
  if (low == 0 && high == 0) return true;
  return message >= low && message <= high;
}

// A tick count at or before now, read across the 32-bit wrap.
bool IsDue(DWORD due, DWORD now) { return int32_t(now - due) >= 0; }

bool TakePosted(MSG* message, HWND filter, UINT low, UINT high, bool remove) {
  const DWORD thread = GetCurrentThreadId();
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  for (auto at = queue.posted.begin(); at != queue.posted.end();) {
    const MSG& posted = at->message;
    // Messages of a window destroyed since they were posted are dropped.
    if (posted.hwnd && !IsWindow(posted.hwnd)) {
      at = queue.posted.erase(at);
      continue;
    }
    if (at->thread == thread && Passes(filter, posted.hwnd) && InRange(posted.message, low, high)) {
      *message = posted;
      if (remove) queue.posted.erase(at);
      return true;
    }
    ++at;
  }
  return false;
}

bool TakePaint(MSG* message, HWND filter, UINT low, UINT high) {
  if (!InRange(WM_PAINT, low, high)) return false;
  const DWORD thread = GetCurrentThreadId();
  for (const auto& window : AllWindows()) {
    if (window->thread && window->thread != thread) continue;
    if (window->needsPaint && IsWindowVisible(window->handle) && Passes(filter, window->handle)) {
      *message = MSG{window->handle, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
      return true;
    }
  }
  return false;
}

bool TakeTimer(MSG* message, HWND filter, UINT low, UINT high, bool remove) {
  if (!InRange(WM_TIMER, low, high)) return false;
  DWORD now = GetTickCount();
  const DWORD thread = GetCurrentThreadId();
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  Timer* oldest = nullptr;
  for (Timer& timer : queue.timers) {
    if (timer.thread != thread || !IsDue(timer.due, now) || !Passes(filter, timer.window)) continue;
    if (!oldest || int32_t(timer.due - oldest->due) < 0) oldest = &timer;
  }
  if (!oldest) return false;
  *message = MSG{oldest->window, WM_TIMER, oldest->id, reinterpret_cast<LPARAM>(oldest->procedure), now, POINT{0, 0}};
  if (remove) oldest->due += oldest->period;
  return true;
}

}  // namespace

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !IsWindow(hWnd)) return FALSE;
  const DWORD thread = QueueThreadOf(hWnd);
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.posted.push_back(Posted{thread, MSG{hWnd, Msg, wParam, lParam, GetTickCount(), POINT{0, 0}}});
  return TRUE;
}

BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  const UINT kinds = wRemoveMsg & (PM_QS_POSTMESSAGE | PM_QS_PAINT);
  const bool posted = kinds == 0 || (kinds & PM_QS_POSTMESSAGE) != 0;
  const bool paint = kinds == 0 || (kinds & PM_QS_PAINT) != 0;
  if (posted && TakePosted(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) return TRUE;
  if (paint && TakePaint(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax)) return TRUE;
  return posted && TakeTimer(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  LRESULT result = SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
  // A window that does not paint when asked would be asked for ever.
  if (lpMsg->message == WM_PAINT) {
    if (std::shared_ptr<Window> window = FindWindowObject(lpMsg->hwnd)) window->needsPaint = false;
  }
  return result;
}

void NoteDialogShown(DWORD thread) {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.dialogShown.insert(thread);
}

bool DialogShownSinceHostActed() {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  return queue.dialogShown.count(GetCurrentThreadId()) != 0;
}

void ForgetDialogShown() {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.dialogShown.erase(GetCurrentThreadId());
}

void ResetMessageQueue() {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.posted.clear();
  queue.dialogShown.clear();
}

// ---------------------------------------------------------------------------------------------
// Painting

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return FALSE;
  window->needsPaint = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window) return FALSE;
  if (window->needsPaint && IsWindowVisible(hWnd)) {
    SendMessageW(hWnd, WM_PAINT, 0, 0);
    window->needsPaint = false;
  }
  return TRUE;
}

void PaintWaitingWindows(HWND hWnd) {
  HWND top = hWnd;
  while (HWND parent = GetParent(top)) top = parent;
  const DWORD thread = GetCurrentThreadId();
  // In creation order, as the queue hands out their WM_PAINT.  Another thread's windows are
  // its own queue's: their state is not even read here.
  for (const auto& window : AllWindows()) {
    if ((window->thread && window->thread != thread) || !window->needsPaint || !Passes(top, window->handle)) continue;
    UpdateWindow(window->handle);
  }
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  std::shared_ptr<Window> window = FindWindowObject(hWnd);
  if (!window || !lpPaint) return nullptr;
  window->needsPaint = false;
  lpPaint->hdc = GetDC(hWnd);
  lpPaint->fErase = FALSE;
  lpPaint->rcPaint = window->ClientRect();
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint || !lpPaint->hdc) return FALSE;
  return ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (hWnd && !IsWindow(hWnd)) return 0;
  DWORD period = std::max<DWORD>(uElapse, kShortestPeriod);
  const DWORD thread = QueueThreadOf(hWnd);
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  if (!hWnd) nIDEvent = queue.nextTimerId++;
  Timer timer{thread, hWnd, nIDEvent, period, GetTickCount() + period, lpTimerFunc};
  for (Timer& existing : queue.timers) {
    if (existing.window == hWnd && existing.id == nIDEvent) {
      existing = timer;
      return hWnd ? 1 : nIDEvent;
    }
  }
  queue.timers.push_back(timer);
  return hWnd ? 1 : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  auto at = std::find_if(queue.timers.begin(), queue.timers.end(),
                         [&](const Timer& timer) { return timer.window == hWnd && timer.id == uIDEvent; });
  if (at == queue.timers.end()) return FALSE;
  queue.timers.erase(at);
  return TRUE;
}

void KillWindowTimers(HWND hwnd) {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                    [&](const Timer& timer) { return timer.window == hwnd; }),
                     queue.timers.end());
}

void ResetTimers() {
  MessageQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.timers.clear();
}
