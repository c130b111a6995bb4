// Font ids after the driver is loaded, and the reports of the database lock.
#include "engine/fonts/ftdtabse.h"
#include "tests/fonts/font_factory.h"
#include "winnt/ddi_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(FontIds, FirstIdsAfterLoadingAreZeroAndOne) {
  for (int load = 0; load < 2; ++load) {
    DRVENABLEDATA data{};
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
    EXPECT_EQ(GFontDatabase::NextFontId(), 0u);
    EXPECT_EQ(GFontDatabase::NextFontId(), 1u);
    DrvDisableDriver();
  }
}

TEST(FontIds, LockFailuresAreReportedAndTheIdHandedOut) {
  struct Case {
    int acquire;
    int release;
    std::vector<std::pair<int, int>> reports;
  } cases[] = {
      {0, 0, {}},
      {1, 0, {{301, 862}}},
      {0, -2, {{302, 866}}},
      {1, -2, {{301, 862}, {302, 866}}},
  };
  for (const Case& c : cases) {
    fonttest::FontFactory factory;
    factory.acquireResult = c.acquire;
    factory.releaseResult = c.release;
    GFontDatabase::CreateLock();
    GFontDatabase::CreateLock();  // a second call keeps the lock
    fonttest::ReportCollector collector;
    uint32_t first = GFontDatabase::NextFontId();
    EXPECT_EQ(GFontDatabase::NextFontId(), first + 1);
    GFontDatabase::DestroyLock();
    // Two ids, each with its reports.
    std::vector<std::pair<int, int>> twice = c.reports;
    twice.insert(twice.end(), c.reports.begin(), c.reports.end());
    fonttest::ExpectLockReports(collector.Reports(), "ftdtabse", twice);
    EXPECT_EQ(factory.locksMade, 1);
  }
}

}  // namespace
