// The downloaded-font database's process-wide part: the font-id counter that every rendering
// device of the loaded driver shares, and the lock that guards it.
#pragma once

#include <cstdint>

class GFontDatabase {
 public:
  // The next font id (0 first), handed out under the database lock; a lock failure is reported
  // and the id handed out all the same.
  static uint32_t NextFontId();
  // Made when the driver is enabled and destroyed when it is disabled.
  static void CreateLock();
  static void DestroyLock();
  // What loading the driver does to the counter: the next id is 0.  The runtime's start runs it
  // with the other static initialisers.
  static void ResetFontIds();
};

// Where this unit reports its lock failures.
constexpr const char* kFontDatabaseSource = "ftdtabse";
constexpr int kFontIdAcquireLine = 862;
constexpr int kFontIdReleaseLine = 866;
