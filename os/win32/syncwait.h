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
