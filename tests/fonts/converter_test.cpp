// The driver's one code-page converter: made once under its lock, deleted once at unload.
#include "engine/services/unicode.h"
#include "tests/fonts/font_factory.h"
#include "winnt/kernel_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using fonttest::CountedConverter;
using fonttest::FontFactory;

// Checks the life of the one shared converter: absent without a factory, made once when two
// threads ask first, still made when its lock reports failures, and deleted once. GetInstance
// draws both the lock and the converter from the FontFactory that records itself on construction.
// The converter outlives the call that made it, so TearDown destroys it to let each test start
// without one.
class ConverterTest : public ::testing::Test {
 protected:
  void TearDown() override { GUnicodeConverter::DestroyInstance(); }
};

TEST_F(ConverterTest, NoFactoryNoConverter) { EXPECT_EQ(GUnicodeConverter::GetInstance(), nullptr); }

TEST_F(ConverterTest, TwoThreadsAskingFirstGetOneConverter) {
  for (int round = 0; round < 20; ++round) {
    FontFactory factory;
    // Both threads spin on this flag until it is set, so their first requests fall close together.
    // Without it the first could be finished before the second is started.
    std::atomic<bool> go{false};
    GUnicodeConverter* seen[2] = {nullptr, nullptr};
    auto ask = [&](int i) {
      while (!go.load()) std::this_thread::yield();
      seen[i] = GUnicodeConverter::GetInstance();
    };
    std::thread first(ask, 0);
    std::thread second(ask, 1);
    go = true;
    first.join();
    second.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(factory.convertersMade, 1);
    EXPECT_EQ(GUnicodeConverter::GetInstance(), seen[0]);
    // The counter is static and carries on from earlier rounds and tests, so only the difference
    // is compared.
    int destroyed = CountedConverter::destroyed;
    GUnicodeConverter::DestroyInstance();
    EXPECT_EQ(CountedConverter::destroyed, destroyed + 1);
  }
}

TEST_F(ConverterTest, LockFailuresAreReportedAndTheConverterIsMade) {
  struct Case {
    int acquire;
    int release;
    std::vector<std::pair<int, int>> reports;
  } cases[] = {
      {1, 0, {{301, 138}}},
      {0, -2, {{302, 153}}},
      {-1, -2, {{301, 138}, {302, 153}}},
  };
  for (const Case& c : cases) {
    FontFactory factory;
    factory.acquireResult = c.acquire;
    factory.releaseResult = c.release;
    fonttest::ReportCollector collector;
    GUnicodeConverter* converter = GUnicodeConverter::GetInstance();
    EXPECT_NE(converter, nullptr);
    // Once made, the converter is answered without the lock.
    EXPECT_EQ(GUnicodeConverter::GetInstance(), converter);
    // The reports are compared after both requests, so a second request that took the lock would
    // show up as extra reports.
    fonttest::ExpectLockReports(collector.Reports(), "unicode", c.reports);
    GUnicodeConverter::DestroyInstance();
  }
}

TEST_F(ConverterTest, TheExitListDeletesItOnce) {
  ASSERT_EQ(kmrt::RuntimeStart(), 1);
  // The runtime's exit list deletes the recorded factory too.
  new FontFactory;
  ASSERT_NE(GUnicodeConverter::GetInstance(), nullptr);
  int destroyed = CountedConverter::destroyed;
  kmrt::RuntimeExit();
  EXPECT_EQ(CountedConverter::destroyed, destroyed + 1);
  EXPECT_EQ(GOSFactory::Instance(), nullptr);
  // The exit list has already deleted the converter, so this call must find nothing left to
  // delete.
  GUnicodeConverter::DestroyInstance();
  EXPECT_EQ(CountedConverter::destroyed, destroyed + 1);
}

}  // namespace
