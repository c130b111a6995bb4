// The kernel OS-services factory with what the font tests need to steer: locks whose failures
// the test scripts, a count of the converters made, and every error report collected.
#pragma once

#include "engine/services/error_report.h"
#include "engine/services/lock.h"
#include "tests/support/scripted_lock.h"
#include "winnt/os_factory_nt.h"
#include "winnt/unicode_nt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace fonttest {

// Counts its destructions, so a test sees the converter deleted exactly once.
class CountedConverter : public GUnicodeConverterNT {
 public:
  ~CountedConverter() override { ++destroyed; }
  static inline std::atomic<int> destroyed{0};
};

class FontFactory : public GOSFactoryNT {
 public:
  // Records itself as the factory instance.
  FontFactory() { SetInstance(this); }
  GLock* CreateLock() override {
    ++locksMade;
    return new ScriptedLock(acquireResult, releaseResult, ScriptedLock::kReallyLocks);
  }
  GUnicodeConverter* CreateUnicodeConverter() override {
    ++convertersMade;
    return new (std::nothrow) CountedConverter;
  }
  // What the locks made from now on answer.
  int acquireResult = 0;
  int releaseResult = 0;
  std::atomic<int> locksMade{0};
  std::atomic<int> convertersMade{0};
};

// Collects the error reports made while it lives.
class ReportCollector {
 public:
  ReportCollector() : previous_(SetErrorObserver(&Observe)) { Reports().clear(); }
  ~ReportCollector() { SetErrorObserver(previous_); }
  static std::vector<ErrorReport>& Reports() {
    static std::vector<ErrorReport> reports;
    return reports;
  }

 private:
  static void Observe(const ErrorReport& report) { Reports().push_back(report); }
  ErrorObserver previous_;
};

// Expects exactly the reports of the lock failures named, in order: severity 2 from the source.
inline void ExpectLockReports(const std::vector<ErrorReport>& reports, const char* source,
                              const std::vector<std::pair<int, int>>& idsAndLines) {
  ASSERT_EQ(reports.size(), idsAndLines.size());
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].severity, 2);
    EXPECT_EQ(reports[i].source, source);
    EXPECT_EQ(reports[i].errorId, idsAndLines[i].first);
    EXPECT_EQ(reports[i].line, idsAndLines[i].second);
  }
}

}  // namespace fonttest
