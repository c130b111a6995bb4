// The out-of-memory handler: the reserve, error 101 on a second exhaustion, and retries
// that always end.
#include "winnt/newhndlr.h"

#include "tests/winnt/runtime_fixture.h"
#include "winnt/kernel_heap.h"

namespace {

// One call of RecordReport. The source is copied into a string, so the record does not depend on
// the caller's pointer.
struct Report {
  int severity;
  int errorId;
  std::string source;
  int line;
};
std::vector<Report> reports;
int freeMemoryCalls = 0;
int freeMemoryAnswer = 0;
int criticalCalls = 0;

void RecordReport(int severity, int errorId, const char* source, int line, const char*) {
  reports.push_back({severity, errorId, source, line});
}
int FreeMemory() {
  ++freeMemoryCalls;
  return freeMemoryAnswer;
}
void SetCritical() { ++criticalCalls; }

class NewHandlerTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // The hooks are plain functions and record into globals, so what an earlier test left there
    // has to go before the services are installed.
    reports.clear();
    freeMemoryCalls = criticalCalls = 0;
    freeMemoryAnswer = 0;
    previous_ = kmrt::SetNewHandlerServices({&RecordReport, &FreeMemory, &SetCritical});
  }
  void TearDown() override {
    // Injected failures end first, so the clean-up below runs with a working heap. The handler
    // goes before the services it calls are put back.
    EngHostClearAllocFailures();
    kmrt::RemoveNewHandler();
    kmrt::SetNewHandlerServices(previous_);
    RuntimeTest::TearDown();
  }
  kmrt::NewHandlerServices previous_{};
};

TEST_F(NewHandlerTest, WithoutAHandlerNewFailsAfterOneAttempt) {
  uint32_t mallocs = kmrt::HeapStatistics().mallocs;
  EngHostInjectAllocFailures(0, ~0u);
  EXPECT_EQ(kmrt::New(64), nullptr);
  // Every allocation is set to fail, yet the malloc count rises by one: without a handler nothing
  // asks for a retry.
  EXPECT_EQ(kmrt::HeapStatistics().mallocs - mallocs, 1u);
  EXPECT_EQ(CountStartingWith("Memory allocation failed"), 0u);
}

TEST_F(NewHandlerTest, InstallKeepsAReserve) {
  uint32_t current = kmrt::HeapStatistics().currentlyAllocated;
  ASSERT_EQ(kmrt::InstallNewHandler(1024), 1);
  EXPECT_TRUE(kmrt::HasNewHandlerReserve());
  EXPECT_EQ(kmrt::HeapStatistics().currentlyAllocated - current, 1024u);
  // A second install with size 0 keeps the size and replaces the reserve.
  ASSERT_EQ(kmrt::InstallNewHandler(0), 1);
  EXPECT_EQ(kmrt::NewHandlerReserveSize(), 1024u);
  EXPECT_EQ(kmrt::HeapStatistics().currentlyAllocated - current, 1024u);
  kmrt::RemoveNewHandler();
  EXPECT_FALSE(kmrt::HasNewHandlerReserve());
  EXPECT_EQ(kmrt::HeapStatistics().currentlyAllocated, current);
  EXPECT_EQ(kmrt::SetNewHandler(nullptr), nullptr);  // the displaced (none) is back
}

TEST_F(NewHandlerTest, FirstExhaustionReleasesTheReserveAndRetries) {
  ASSERT_EQ(kmrt::InstallNewHandler(1024), 1);
  uint32_t frees = kmrt::HeapStatistics().frees;
  EngHostInjectAllocFailures(0, 1);
  void* block = kmrt::New(100);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(freeMemoryCalls, 1);
  EXPECT_EQ(criticalCalls, 1);                          // the server freed nothing
  EXPECT_GE(kmrt::HeapStatistics().frees - frees, 1u);  // the reserve went back
  EXPECT_TRUE(kmrt::HasNewHandlerReserve());            // and a new one was made
  // The message gives the size malloc was asked for: the 100 bytes of the request and 36 more.
  EXPECT_EQ(CountStartingWith("Memory allocation failed in malloc; size = 136."), 1u);
  kmrt::Delete(block);
}

TEST_F(NewHandlerTest, SecondExhaustionIsReportedAndNewGivesUp) {
  ASSERT_EQ(kmrt::InstallNewHandler(1024), 1);
  // The server now claims to have freed something, which is why SetCritical is not called here,
  // unlike in the test before.
  freeMemoryAnswer = 1;
  EngHostInjectAllocFailures(0, ~0u);
  EXPECT_EQ(kmrt::New(100), nullptr);  // memory never comes back: bounded, no hang
  // The first exhaustion gives the reserve away and cannot rebuild it while allocations fail; the
  // second finds none and reports error 101.
  EXPECT_FALSE(kmrt::HasNewHandlerReserve());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].severity, 2);
  EXPECT_EQ(reports[0].errorId, 101);
  EXPECT_EQ(reports[0].source, "newhndlr");
  EXPECT_EQ(reports[0].line, 449);
  // The server is asked for memory on the first exhaustion only, not again on the one that
  // reports.
  EXPECT_EQ(freeMemoryCalls, 1);
  EXPECT_EQ(criticalCalls, 0);

  // Memory returns: the next exhaustion reports again, probes, recovers and rebuilds.
  EngHostInjectAllocFailures(0, 1);
  // The reserve is still missing from the part above, so a single failure is enough for a second
  // report, and the retry then succeeds.
  void* block = kmrt::New(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_TRUE(kmrt::HasNewHandlerReserve());
  kmrt::Delete(block);
}

}  // namespace
