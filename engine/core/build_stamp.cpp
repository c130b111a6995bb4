// The build stamp.  Date and time are those of the release, not of the compiler run, so that
// every build reports the same stamp.
#include "engine/core/build_stamp.h"

#include "os/kit/rwcstring.h"

uint32_t* GetBuildStamp(uint32_t* high, uint32_t* low) {
  if (high) *high = kBuildVersionHigh;
  if (low) *low = kBuildVersionLow;
  return high;
}

RWCString& GetBuildDate(RWCString& date) {
  date = "Jun 29 2001";
  return date;
}

RWCString& GetBuildTime(RWCString& time) {
  time = "22:10:41";
  return time;
}
