// The one clock of all user-mode time: tick counts, sleeps, wait time-outs and the C runtime's
// time and time zone.  By default it is the system's clock.  A host may put a fake clock in
// its place: it stands still until a sleep or the host moves it, so tests play the keep-alive
// ticks, dialog timers and initialisation waits without waiting.  The fake clock also sets the
// GDI engine's clock, so tick counts, local time and the renderer's job dates agree.
#pragma once

#include "os/win32k/eng_time.h"
#include "os/win32k/wintypes.h"

// Milliseconds since the clock started, wrapping at 32 bits.
DWORD GetTickCount();
// On the fake clock, moves it by the time given and returns at once.
void Sleep(DWORD dwMilliseconds);

// The C runtime's time: seconds and milliseconds since 1970 (UTC), the standard time zone in
// minutes west of UTC and the daylight-saving flag.  The time zone is the host's
// (EngHostSetTimeZoneBias, which holds the bias in force, daylight saving included).
struct RUNTIME_TIMEB {
  int64_t time;
  WORD millitm;
  SHORT timezone;
  SHORT dstflag;
};
void RuntimeFtime(RUNTIME_TIMEB* timeb);
// The broken-down local time of a runtime time.
ENG_TIME_FIELDS RuntimeLocalTime(int64_t time);

// Host control.  The fake clock starts at the given UTC time (milliseconds since 1970) with a
// tick count of 0; the system clock is the default.
void Win32HostUseFakeClock(int64_t utcMilliseconds);
void Win32HostUseSystemClock();
// Moves the fake clock (nothing on the system clock), waking the waits it times out.
void Win32HostAdvanceClock(DWORD milliseconds);
// Whether the fake clock is in use.
bool Win32HostClockIsFake();
// Blocks until at least `count` waits with a time-out are pending on the fake clock, so a
// test moves the clock only once the threads it plays are waiting.
void Win32HostAwaitTimedWaits(unsigned count);
// The same for at most that much real time; false when the waits were not there by then.
bool Win32HostAwaitTimedWaitsFor(unsigned count, DWORD realMilliseconds);
// Whether daylight saving time is in force.
void Win32HostSetDaylightSaving(bool inForce);
