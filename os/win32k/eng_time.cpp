// The calendar split is done here rather than with the C library's localtime, whose result
// depends on the machine's TZ setting.
#include "os/win32k/eng_time.h"

#include <chrono>
#include <mutex>

namespace {

// Splits a millisecond count into calendar fields and answers the local time from a clock that the
// host can freeze. The host calls and the query share one ClockState, read and written under its
// lock. A query takes the fixed or the system time, subtracts the bias and splits the result.
// Clock and bias are independent and may be set in either order.
struct ClockState {
  std::mutex lock;
  bool fixed = false;
  int64_t utcMilliseconds = 0;
  LONG bias = 0;
};

ClockState& Clock() {
  static ClockState state;
  return state;
}

// Rounds toward negative infinity, so times before 1970 land on the right day: -1 ms gives day -1
// and 86399999 ms into it, 23:59:59.999.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

ENG_TIME_FIELDS EngTimeFieldsFromMilliseconds(int64_t milliseconds) {
  const int64_t msPerDay = 86400000;
  int64_t days = FloorDiv(milliseconds, msPerDay);
  int64_t inDay = milliseconds - days * msPerDay;
  // Civil date from a day count (era-based algorithm, exact for every representable date).
  int64_t z = days + 719468;
  // The shift by 719468 counts days from 0000-03-01, and an era is 400 years of 146097 days.
  // 1970-01-01 has z 719468: era 4, doe 135080.
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years run from March here, so the leap day comes last. mp 10 and 11 are January and February,
  // which belong to the next calendar year: 1970-01-01 has yoe 369, doy 306, mp 10.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  ENG_TIME_FIELDS fields{};
  fields.usYear = static_cast<USHORT>(year);
  fields.usMonth = static_cast<USHORT>(month);
  fields.usDay = static_cast<USHORT>(day);
  fields.usHour = static_cast<USHORT>(inDay / 3600000);
  fields.usMinute = static_cast<USHORT>(inDay / 60000 % 60);
  fields.usSecond = static_cast<USHORT>(inDay / 1000 % 60);
  fields.usMilliseconds = static_cast<USHORT>(inDay % 1000);
  // 1970-01-01 was a Thursday (4).
  fields.usWeekday = static_cast<USHORT>(((days % 7) + 7 + 4) % 7);
  return fields;
}

void EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
  if (!ptf) return;
  int64_t now;
  LONG bias;
  {
    ClockState& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.lock);
    now =
        clock.fixed
            ? clock.utcMilliseconds
            : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    bias = clock.bias;
  }
  *ptf = EngTimeFieldsFromMilliseconds(now - static_cast<int64_t>(bias) * 60000);
}

void EngHostSetClock(int64_t utcMilliseconds) {
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  clock.fixed = true;
  clock.utcMilliseconds = utcMilliseconds;
}

void EngHostUseSystemClock() {
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  // The bias still applies to the system clock.
  clock.fixed = false;
}

void EngHostSetTimeZoneBias(LONG biasMinutes) {
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  clock.bias = biasMinutes;
}

LONG EngHostGetTimeZoneBias() {
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> guard(clock.lock);
  return clock.bias;
}
