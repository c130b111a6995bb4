// Holds the UI library in memory while it is in use: a watcher thread keeps a reference to the
// library of its own and, every tick, gives it back (and ends) once no export was called since
// the tick before and no document is open, or once the thread that started it has ended.
#pragma once

#include "os/win32k/wintypes.h"

// The watcher's tick.
constexpr DWORD kKeepAliveInterval = 500;
// Stack asked for the watcher thread.
constexpr size_t kKeepAliveStack = 4096;

class GKeepAlive {
 public:
  // An interval of 0 is kKeepAliveInterval.
  explicit GKeepAlive(DWORD interval);
  ~GKeepAlive();
  GKeepAlive(const GKeepAlive&) = delete;
  GKeepAlive& operator=(const GKeepAlive&) = delete;

  // Keeps the module's path and starts the watcher when none runs; 1 when one was started now.
  int Start(HMODULE module);
  // Records whether a document is open; opening one starts a watcher when none runs (its
  // result), otherwise 1.
  int SetDocumentOpen(int open);
  // Marks the library as used; 1.
  int Touch();

  // The library's one keep-alive, ticking every 500 ms.
  static GKeepAlive& Instance();
  // Whether a watcher holds the library now, and whether a document is open.
  bool IsWatching();
  bool IsDocumentOpen();
  // Ticks the watchers have run, so that a host stepping a fake clock knows a tick was taken.
  unsigned Ticks();

 private:
  static DWORD Watch(PVOID self);
  int StartWatcher();
  bool Take();
  void Give();

  char modulePath_[260] = {0};
  HMODULE ownReference_ = nullptr;
  HANDLE semaphore_;
  LONG useCounter_ = 0;
  int documentOpen_ = 0;
  HANDLE watchedThread_ = nullptr;
  DWORD watcherId_ = 0;
  DWORD interval_;
  unsigned ticks_ = 0;
};
