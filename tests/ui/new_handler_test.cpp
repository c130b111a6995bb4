// The UI library's new handler: the reserve it keeps, the driver server's services on the
// first exhaustion, error 101 once the reserve is spent, and the handler it displaced.
#include "ui/core/user_new_handler.h"

#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

struct Report {
  int severity;
  int errorId;
  std::string source;
};
std::vector<Report> reports;
int freeMemoryCalls = 0;
int freeMemoryAnswer = 0;
int criticalCalls = 0;

void RecordReport(int severity, int errorId, const char* source, int, const char*) {
  reports.push_back({severity, errorId, source});
}
int FreeMemory() {
  ++freeMemoryCalls;
  return freeMemoryAnswer;
}
void SetCritical() { ++criticalCalls; }
void OtherHandler() {}

class UserNewHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    freeMemoryCalls = criticalCalls = freeMemoryAnswer = 0;
    previous_ = uirt::SetNewHandlerServices({&RecordReport, &FreeMemory, &SetCritical});
    displaced_ = std::set_new_handler(&OtherHandler);
  }
  void TearDown() override {
    uirt::RemoveNewHandler();
    uirt::SetNewHandlerServices(previous_);
    std::set_new_handler(displaced_);
  }
  uirt::NewHandlerServices previous_{};
  std::new_handler displaced_ = nullptr;
};

TEST_F(UserNewHandlerTest, FirstExhaustionSpendsTheReserveAndAsksTheServerToFree) {
  uirt::InstallNewHandler(uirt::kDefaultReserveSize);
  EXPECT_EQ(std::get_new_handler(), &uirt::NewHandler);
  EXPECT_TRUE(uirt::HasNewHandlerReserve());

  uirt::NewHandler();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(freeMemoryCalls, 1);
  EXPECT_EQ(criticalCalls, 1);
  // Memory came back, so the reserve is made again.
  EXPECT_TRUE(uirt::HasNewHandlerReserve());

  freeMemoryAnswer = 1;
  uirt::NewHandler();
  EXPECT_EQ(freeMemoryCalls, 2);
  EXPECT_EQ(criticalCalls, 1);
}

TEST_F(UserNewHandlerTest, WithoutAReserveTheExhaustionIsReported) {
  // Removed, the handler keeps no reserve; called then, it reports and retries once memory is
  // found again.
  uirt::InstallNewHandler(0);
  uirt::RemoveNewHandler();
  EXPECT_FALSE(uirt::HasNewHandlerReserve());
  EXPECT_EQ(std::get_new_handler(), &OtherHandler);
  uirt::NewHandler();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].severity, 2);
  EXPECT_EQ(reports[0].errorId, 101);
  EXPECT_EQ(reports[0].source, "newhndlr");
  EXPECT_EQ(freeMemoryCalls, 1);
}

}  // namespace
