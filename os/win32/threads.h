// Threads, semaphores, waits and critical sections of the user-mode layer, over POSIX threads.
// Waits count their time-outs on the layer's clock (os/win32/clock.h), so on the fake clock a
// wait with a time-out ends when the clock is moved past it, never by real time.
#pragma once

#include "os/win32/sync_wait.h"
#include "os/win32k/wintypes.h"

#include <cstddef>

typedef DWORD (*LPTHREAD_START_ROUTINE)(PVOID parameter);
typedef size_t SIZE_T;
typedef PVOID LPSECURITY_ATTRIBUTES;
typedef HANDLE* LPHANDLE;
typedef LONG* LPLONG;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

// The smallest stack a thread gets: requests below it (the keep-alive asks for 4096 bytes) are
// raised to it.  It is above the C library's minimum, which leaves no room for the sanitizer
// build's larger frames.
constexpr SIZE_T kMinimumThreadStack = 256 * 1024;

// No creation flags are supported.  The handle stays valid after the thread ends, until it is
// closed; a wait on it succeeds once the thread has ended.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    PVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
// Host control: the threads CreateThread started that have not yet ended (their modules
// freed), so that a host finds a watcher the driver left running.
size_t Win32HostRunningThreads();
// The pseudo handles of the calling thread and process; DuplicateHandle makes a real handle
// of the first.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
DWORD GetCurrentThreadId();
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);
// The code a thread ended with (its routine's result, or the code given to
// FreeLibraryAndExitThread), or STILL_ACTIVE while it runs.
constexpr DWORD STILL_ACTIVE = 259;
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// Threads and semaphores; WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Unnamed semaphores only (a name fails with ERROR_NOT_SUPPORTED).
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCWSTR lpName);
// Fails with ERROR_TOO_MANY_POSTS, changing nothing, when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
BOOL CloseHandle(HANDLE hObject);

// A recursive lock.  The record is the layer's own; it holds the lock made at initialisation.
struct CRITICAL_SECTION {
  void* lock;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
