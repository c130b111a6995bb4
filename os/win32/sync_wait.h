// Inside the user-mode layer: the one lock and signal under which every waitable object's
// state and the fake clock change, and the wait that counts its time-out on the layer's clock.
#pragma once

#include "os/win32k/wintypes.h"

#include <condition_variable>
#include <functional>
#include <mutex>

constexpr DWORD INFINITE = 0xFFFFFFFF;

std::mutex& SyncLock();
// Every change of a waitable state notifies all waiters.
std::condition_variable& SyncSignal();
// With the lock held: waits until ready() or until the time-out has passed on the layer's
// clock; answers ready().
bool WaitReady(std::unique_lock<std::mutex>& held, DWORD timeoutMilliseconds, const std::function<bool()>& ready);

// Process exit, as the system handles it: once the C runtime starts ending the process (the
// loader marks it from an exit handler registered after each module's attach, so it runs
// before that module's statics are destroyed, and CreateThread from one registered at the first
// thread), the layer's threads that left are joined, those still running stop at their next
// wait and never run again, and no module is freed or detached any more: the statics a
// module's detach or a waking watcher would use may already be gone.
void MarkProcessEnding();
bool ProcessEnding();
// Called by every thread CreateThread starts, before its routine.
void MarkLayerThread();
// Called by such a thread once it leaves for good (its routine returned or it asked to exit): it
// no longer stops at a wait once the process is ending, since the end waits for it to be gone.
void MarkLeavingThread();
// With the process ending: waits until the thread of the layer's that left last is gone (each
// leaving thread waits for the one before it).  Threads still running their routines stop at
// their next wait.
void JoinLastLeaver();
