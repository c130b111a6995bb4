// Runtime start and exit: initialisers, the exit list and its growth.
#include "winnt/kernel_start.h"

#include "os/kit/rwerror.h"
#include "os/win32k/eng_debug.h"
#include "tests/winnt/runtime_fixture.h"
#include "winnt/kernel_heap.h"

#include <string>

namespace {

// Exit callbacks are plain functions without arguments, so they leave their traces in variables at
// file scope.
std::string order;
void First() { order += "1"; }
void Second() { order += "2"; }
void Third() { order += "3"; }
int counted = 0;
void Count() { ++counted; }

int initialised = 0;
std::string initialisedOrder;
void Initialise() {
  ++initialised;
  initialisedOrder += "a";
}
void InitialiseNext() { initialisedOrder += "b"; }
// These objects register themselves when constructed. Within one source file that happens in the
// order of declaration, which is why the test can expect "ab".
kmrt::RuntimeInitialiser testInitialiser(&Initialise);
kmrt::RuntimeInitialiser nullInitialiser(nullptr);  // null entries are skipped
kmrt::RuntimeInitialiser nextInitialiser(&InitialiseNext);

TEST(RuntimeStart, RunsInitialisersAndExitCallbacksNewestFirst) {
  // Each start runs the initialisers again, so the total depends on the tests that ran before. The
  // check is on the difference.
  int before = initialised;
  initialisedOrder.clear();
  ASSERT_EQ(kmrt::RuntimeStart(), 1);
  EXPECT_EQ(initialised, before + 1);
  EXPECT_EQ(initialisedOrder, "ab");        // in the order of registration
  size_t base = kmrt::ExitCallbackCount();  // the runtime's own statics registered theirs
  order.clear();
  ASSERT_EQ(kmrt::atexit(&First), 0);
  ASSERT_EQ(kmrt::atexit(&Second), 0);
  ASSERT_EQ(kmrt::atexit(&Third), 0);
  EXPECT_EQ(kmrt::ExitCallbackCount(), base + 3);
  EXPECT_EQ(kmrt::RuntimeExit(), 1);
  EXPECT_EQ(order, "321");
  // Exit also removed the new handler's lock: a handler set now is simply kept.
  EXPECT_EQ(kmrt::SetNewHandler(nullptr), nullptr);
}

TEST(RuntimeStart, ExitListGrowsBeyondItsFirstBlock) {
  ASSERT_EQ(kmrt::RuntimeStart(), 1);
  counted = 0;
  // The list fills up at multiples of 32, so 100 more entries force it to grow several times, and
  // none may be lost or run twice.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(kmrt::atexit(&Count), 0) << i;
  kmrt::RuntimeExit();
  EXPECT_EQ(counted, 100);
}

TEST(RuntimeStart, FullExitListWithoutMemoryRefusesTheCallback) {
  ASSERT_EQ(kmrt::RuntimeStart(), 1);
  counted = 0;
  while (kmrt::ExitCallbackCount() % 32 != 0) ASSERT_EQ(kmrt::atexit(&Count), 0);
  // At a multiple of 32 there is no free slot left, so the next registration has to allocate, and
  // that allocation is made to fail.
  size_t full = kmrt::ExitCallbackCount();
  EngHostInjectAllocFailures(0, 1);
  EXPECT_EQ(kmrt::atexit(&Count), -1);
  EngHostClearAllocFailures();
  EXPECT_EQ(kmrt::ExitCallbackCount(), full);
  // Count has not run yet, so this is 0. The exit below must still run the callbacks accepted
  // before the failure.
  int registered = counted;
  kmrt::RuntimeExit();
  EXPECT_GT(counted, registered);
}

TEST(RuntimeStart, ExitWritesTheReports) {
  ASSERT_EQ(kmrt::RuntimeStart(), 1);
  // Static, because the receiver is a plain function pointer and a lambda converts to one only if
  // it captures nothing.
  static std::vector<std::string> lines;
  lines.clear();
  kmrt::SetDebugReceiver([](const char* text) { lines.push_back(text); });
  void* leaked = kmrt::malloc(33);
  // The receiver stays set during the exit, since the reports looked for below are written there.
  kmrt::RuntimeExit();
  kmrt::SetDebugReceiver(nullptr);
  bool debugReport = false, leakReport = false, leakLine = false;
  for (const std::string& line : lines) {
    debugReport |= line == "   MallocDebugReport:  counts for malloc/free\n";
    leakReport |= line == " Displaying memory leak data!\n";
    leakLine |= line.find("Size 33\n") != std::string::npos;
  }
  EXPECT_TRUE(debugReport);
  EXPECT_TRUE(leakReport);
  EXPECT_TRUE(leakLine);
  // A block freed after exit is still released cleanly: its links were cut.
  kmrt::free(leaked);
}

}  // namespace

namespace {

std::vector<std::string> debuggerLines;
void Debugger(const char* text) { debuggerLines.push_back(text); }

TEST(RuntimeStart, KitErrorsReachTheKernelDebuggerWhileRunning) {
  // The sink belongs to the whole process, so the previous one is kept and put back at the end.
  EngDebugSink previous = EngHostSetDebugSink(&Debugger);
  debuggerLines.clear();
  kmrt::RuntimeStart();
  // The text is reported before the exception leaves: index 5 with bound 2 gives "[0, 2)".
  EXPECT_THROW(rwThrowBounds(5, 2), RWBoundsErr);
  kmrt::RuntimeExit();
  // The exit ended the forwarding, so this text must not arrive and the single line from the
  // bounds error stays the only one.
  rwReportError("after exit");
  EngHostSetDebugSink(previous);
  ASSERT_EQ(debuggerLines.size(), 1u);
  EXPECT_EQ(debuggerLines[0], "index 5 out of range [0, 2)\n");
}

}  // namespace
