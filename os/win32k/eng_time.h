// Local time of the GDI engine.  The host sets the clock and the time zone so that output
// that carries dates is deterministic in tests.
#pragma once

#include "os/win32k/wintypes.h"

struct ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;  // 1-12
  USHORT usDay;    // 1-31
  USHORT usHour;   // 0-23
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 Sunday - 6 Saturday
};
typedef ENG_TIME_FIELDS* PENG_TIME_FIELDS;

// The local time: the clock's UTC time minus the time-zone bias.
void EngQueryLocalTime(PENG_TIME_FIELDS ptf);

// Host control.  A fixed clock, in milliseconds since 1970-01-01 00:00 UTC, stands still
// until changed; EngHostUseSystemClock returns to the real clock (the default).
void EngHostSetClock(int64_t utcMilliseconds);
void EngHostUseSystemClock();
// Minutes to add to local time to get UTC (the Windows sign: 60 for UTC-1); default 0.
void EngHostSetTimeZoneBias(LONG biasMinutes);
LONG EngHostGetTimeZoneBias();

// Splits milliseconds since 1970 into calendar fields (proleptic Gregorian calendar).
ENG_TIME_FIELDS EngTimeFieldsFromMilliseconds(int64_t milliseconds);
