// What a user or another program would do, played by the host: message boxes answered from
// a queue and logged, WinHelp calls logged, the cursors, registered messages, and the windows
// of other programs that FindWindowW finds.
#include "os/win32/commdlg.h"
#include "os/win32/threads.h"
#include "os/win32/window_table.h"

#include <deque>
#include <map>
#include <mutex>

namespace {

// Every function here that touches this record holds lock while it does. The mutex is not
// recursive, so code that holds it must not call another function that takes it.
struct Host {
  std::mutex lock;
  // Queued and consumed under the calling thread's id, so an answer queued on one thread is not
  // used up by a box shown on another.
  std::map<DWORD, std::deque<INT>> answers;  // by the thread that shows the box
  std::vector<MessageBoxRecord> boxes;
  UnexpectedMessageBoxHandler unexpected = nullptr;
  std::vector<WinHelpRecord> helpCalls;
  HCURSOR cursor = nullptr;
  std::map<std::u16string, UINT> registered;  // by lower-case name
};

Host& TheHost() {
  // Allocated once and not deleted, so the record stays usable while other static objects are
  // being destroyed at exit.
  static Host* host = new Host;
  return *host;
}

// The system cursors are handles of the table that nothing frees.
class SystemCursorObject : public KernelObject {};

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return text;
}

}  // namespace

// Takes the oldest answer queued for this thread, logs the box together with that answer, and
// returns at once. With answers 6 and 7 queued, the first box returns 6 and the second 7. With
// none queued the answer stays 0.
INT MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  MessageBoxRecord box{hWnd, WideText(lpText), WideText(lpCaption), uType, 0, GetCurrentThreadId()};
  UnexpectedMessageBoxHandler unexpected = nullptr;
  {
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    std::deque<INT>& answers = host.answers[box.thread];
    if (answers.empty()) {
      // The handler is copied out under the lock so that it can be called after the lock is
      // released.
      unexpected = host.unexpected;
    } else {
      box.answer = answers.front();
      answers.pop_front();
    }
    host.boxes.push_back(box);
  }
  // Called outside the locked block, because a handler that asks for the logged boxes or queues an
  // answer would otherwise deadlock. The box is already in the log by then, and what the handler
  // queues serves later boxes, not this one.
  if (box.answer == 0 && unexpected) unexpected(box);
  return box.answer;
}

void UserHostExpectMessageBox(INT answer) {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.answers[GetCurrentThreadId()].push_back(answer);
}

std::vector<MessageBoxRecord> UserHostMessageBoxes() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.boxes;
}

size_t UserHostPendingMessageBoxAnswers() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  // Uses find rather than indexing, so that asking does not add an empty queue for the thread.
  auto found = host.answers.find(GetCurrentThreadId());
  return found == host.answers.end() ? 0 : found->second.size();
}

void UserHostOnUnexpectedMessageBox(UnexpectedMessageBoxHandler handler) {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.unexpected = handler;
}

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  // A null help file name is logged as empty text. dwData is kept as a number; whatever it may
  // point to is not read.
  host.helpCalls.push_back(WinHelpRecord{hWndMain, lpszHelp ? lpszHelp : "", uCommand, dwData});
  return TRUE;
}

std::vector<WinHelpRecord> UserHostWinHelpCalls() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.helpCalls;
}

// ---------------------------------------------------------------------------------------------
// Cursors

HCURSOR SystemCursor(LPCWSTR lpCursorName) {
  // Made on the first call and kept, so later calls give the same handle and callers can compare
  // it with what GetCursor returns.
  static HCURSOR arrow = AddHandle(std::make_shared<SystemCursorObject>());
  static HCURSOR wait = AddHandle(std::make_shared<SystemCursorObject>());
  // The IDC_ names are small integers cast to pointers, so they are compared as pointers and must
  // not be read as text.
  if (lpCursorName == IDC_ARROW) return arrow;
  if (lpCursorName == IDC_WAIT) return wait;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  HCURSOR before = host.cursor;
  host.cursor = hCursor;
  return before;
}

HCURSOR GetCursor() {
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  return host.cursor;
}

// ---------------------------------------------------------------------------------------------
// Other programs

UINT RegisterWindowMessageW(LPCWSTR lpString) {
  std::u16string name = WideText(lpString);
  if (name.empty()) return 0;
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  // emplace leaves an existing entry alone, so a name keeps its first number whatever the case of
  // its letters. The size is taken before the insertion: the first name gets 0xC000, the second
  // 0xC001. Entries must not be removed one by one, or a number could be given out twice.
  auto inserted = host.registered.emplace(Lower(name), UINT(0xC000 + host.registered.size()));
  return inserted.first->second;
}

// Returns the first top-level window that passes both filters, in the order AllWindows gives. A
// null class or title matches any window; a title must match exactly, including case.
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  std::u16string className = WideText(lpClassName);
  for (const auto& window : AllWindows()) {
    if (window->parent) continue;
    if (lpClassName && !SameName(window->className, className)) continue;
    if (lpWindowName && window->text != WideText(lpWindowName)) continue;
    return window->handle;
  }
  return nullptr;
}

HWND UserHostCreateProgramWindow(LPCWSTR className, LPCWSTR title, WNDPROC procedure, DWORD processId) {
  if (!className || !procedure) return nullptr;
  auto window = std::make_shared<Window>();
  window->className = WideText(className);
  window->procedure = procedure;
  window->text = WideText(title);
  window->processId = processId;
  window->thread = GetCurrentThreadId();
  // The handle table and the window table are given the same object. The handle is stored in it
  // before AddWindowObject, so the window is complete when it is listed.
  window->handle = static_cast<HWND>(AddHandle(window));
  AddWindowObject(window);
  return window->handle;
}

// Puts back the state that one run could leave for the next. Registered message numbers and the
// unexpected-box handler are kept. The first five resets run before the host lock is taken.
void UserHostReset() {
  ResetWindowTable();
  ResetMessageQueue();
  ResetTimers();
  UserHostOnModalIdle(nullptr);
  UserHostResetFileDialogs();
  Host& host = TheHost();
  std::lock_guard<std::mutex> guard(host.lock);
  host.answers.clear();
  host.boxes.clear();
  host.helpCalls.clear();
  host.cursor = nullptr;
  UserHostSetCursorPos(POINT{0, 0});
}
