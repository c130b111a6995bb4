// The error reporter's messages and steps, and the reporting lock calls.
#include "engine/services/error_report.h"
#include "engine/services/lock.h"
#include "tests/support/scripted_lock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The three hooks are plain functions without an object, so what they record lives at file level
// and is reset in SetUp.
std::vector<ErrorReport> reports;
int criticalCalls = 0;
int abortCalls = 0;

void Observe(const ErrorReport& report) { reports.push_back(report); }
void OnCritical() { ++criticalCalls; }
void OnAbort() { ++abortCalls; }

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    criticalCalls = abortCalls = 0;
    // The setters answer the hook they replace. Keeping it lets TearDown restore the state found,
    // since the hooks are shared by the whole process.
    previousObserver_ = SetErrorObserver(&Observe);
    previousListener_ = SetCriticalErrorListener(&OnCritical);
    // The counting step takes the place of the installed one, so a test can raise severities 1 and
    // 2 and still go on to its checks.
    previousAbort_ = SetAbortStep(&OnAbort);
  }
  void TearDown() override {
    SetErrorObserver(previousObserver_);
    SetCriticalErrorListener(previousListener_);
    SetAbortStep(previousAbort_);
  }

 private:
  ErrorObserver previousObserver_ = nullptr;
  CriticalErrorListener previousListener_ = nullptr;
  AbortStep previousAbort_ = nullptr;
};

TEST_F(ReporterTest, MessagesBySeverity) {
  // Severity 2 has its own text; the other severities tried here share the short form.
  EXPECT_EQ(FormatErrorMessage(2, 301),
            "There has been a critical error and the printer driver cannot continue.  Save your work, "
            "and exit the current application.  (Error id = 301)");
  EXPECT_EQ(FormatErrorMessage(0, 7), "Error id = 7  (No error string table, yet...)");
  EXPECT_EQ(FormatErrorMessage(1, 501), "Error id = 501  (No error string table, yet...)");
  // Only the low 16 bits of the id are shown.
  EXPECT_EQ(FormatErrorMessage(3, 0x10065), "Error id = 101  (No error string table, yet...)");
}

TEST_F(ReporterTest, StepsBySeverity) {
  // Severity 1 runs the abort step alone, severity 2 runs the listener as well, and 0 and 3 run
  // neither.
  struct Case {
    int severity;
    int critical;
    int aborts;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 0, 0}};
  for (const Case& c : cases) {
    criticalCalls = abortCalls = 0;
    ReportError(c.severity, 101, "newhndlr", 449, "");
    EXPECT_EQ(criticalCalls, c.critical) << "severity " << c.severity;
    EXPECT_EQ(abortCalls, c.aborts) << "severity " << c.severity;
  }
  // One report per row, so the observer also hears of severities 0 and 3, which trigger no step.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[2].source, "newhndlr");
  EXPECT_EQ(reports[2].line, 449);
}

TEST_F(ReporterTest, CriticalWithoutServerOnlyAborts) {
  // A missing listener is skipped and must not keep the abort step from running. TearDown puts the
  // previous listener back.
  SetCriticalErrorListener(nullptr);
  ReportError(2, 101, "newhndlr", 449, "");
  EXPECT_EQ(abortCalls, 1);
}

TEST_F(ReporterTest, LockScopeAcquiresAndReleases) {
  ScriptedLock lock(0, 0);
  {
    // The two numbers are the lines to report if the acquire or the release fails. The release
    // happens when the scope ends, hence the inner block.
    GLockScope scope(&lock, "drvrsrvr", 10, 20);
    EXPECT_EQ(lock.acquires, 1);
    EXPECT_EQ(lock.releases, 0);
  }
  EXPECT_EQ(lock.releases, 1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ReporterTest, LockFailuresAreReportedAndTheWorkGoesOn) {
  struct Case {
    int acquireResult;
    int releaseResult;
    std::vector<int> ids;
    std::vector<int> lines;
  } cases[] = {
      {1, 0, {301}, {10}},           {-1, 0, {301}, {10}},
      {0, -2, {302}, {20}},          {0, -1, {}, {}},  // only -2 means a failed release
      {5, -2, {301, 302}, {10, 20}},
  };
  for (const Case& c : cases) {
    reports.clear();
    criticalCalls = 0;
    ScriptedLock lock(c.acquireResult, c.releaseResult);
    { GLockScope scope(&lock, "drvrsrvr", 10, 20); }
    // The release is made even when the acquire failed, so a lock sees one release per scope
    // whatever it answered.
    EXPECT_EQ(lock.releases, 1);
    ASSERT_EQ(reports.size(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(reports[i].errorId, c.ids[i]);
      EXPECT_EQ(reports[i].severity, 2);
      EXPECT_EQ(reports[i].source, "drvrsrvr");
      EXPECT_EQ(reports[i].line, c.lines[i]);
    }
    // These failures have severity 2, so the critical listener is called once for each report.
    EXPECT_EQ(criticalCalls, static_cast<int>(c.ids.size()));
  }
}

TEST_F(ReporterTest, NullLockDoesNothing) {
  // A null lock is treated as nothing to do and not as a failed acquire or release.
  AcquireReporting(nullptr, "x", 1);
  ReleaseReporting(nullptr, "x", 2);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
