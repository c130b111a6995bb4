// The keep-alive watcher on the fake clock: it gives the library back at the second tick after
// the last export call, an open document keeps it, and the end of the thread that started it
// ends it.  A test module stands for the library whose reference the watcher holds.
#include "os/win32/threads.h"
#include "tests/winnt40/attach_fixture.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

namespace {

class KeepAliveTest : public AttachedTest {
 protected:
  // Moves the clock one tick once the watcher waits for it, and lets the watcher run the tick.
  void Tick(GKeepAlive& keepAlive, bool expectRunning) {
    StepWatcher(keepAlive);
    if (expectRunning) {
      EXPECT_TRUE(keepAlive.IsWatching());
      return;
    }
    WaitForEnd(keepAlive);
  }
  static void WaitForEnd(GKeepAlive& keepAlive) {
    for (int wait = 0; wait < 500 && keepAlive.IsWatching(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(keepAlive.IsWatching());
  }
};

TEST_F(KeepAliveTest, EndsAtTheSecondTickAfterTheLastCall) {
  GKeepAlive keepAlive(0);
  ASSERT_EQ(keepAlive.Start(module_), 1);
  EXPECT_EQ(keepAlive.Start(module_), 0);
  keepAlive.Touch();
  Tick(keepAlive, true);
  keepAlive.Touch();
  Tick(keepAlive, true);
  Tick(keepAlive, false);
}

TEST_F(KeepAliveTest, AnOpenDocumentKeepsIt) {
  GKeepAlive keepAlive(0);
  ASSERT_EQ(keepAlive.Start(module_), 1);
  EXPECT_EQ(keepAlive.SetDocumentOpen(1), 1);
  for (int tick = 0; tick < 4; ++tick) Tick(keepAlive, true);
  // The last document event closes it, and marks the use as every export does.
  keepAlive.Touch();
  EXPECT_EQ(keepAlive.SetDocumentOpen(0), 1);
  Tick(keepAlive, true);
  Tick(keepAlive, false);
  // Opening a document starts it again.
  EXPECT_EQ(keepAlive.SetDocumentOpen(1), 1);
  EXPECT_TRUE(keepAlive.IsWatching());
  keepAlive.Touch();
  EXPECT_EQ(keepAlive.SetDocumentOpen(0), 1);
  Tick(keepAlive, true);
  Tick(keepAlive, false);
}

struct StartRequest {
  GKeepAlive* keepAlive;
  HMODULE module;
};

DWORD StartAndEnd(PVOID parameter) {
  auto* request = static_cast<StartRequest*>(parameter);
  return static_cast<DWORD>(request->keepAlive->Start(request->module));
}

TEST_F(KeepAliveTest, TheEndOfTheStartingThreadEndsIt) {
  GKeepAlive keepAlive(0);
  keepAlive.Touch();
  StartRequest request{&keepAlive, module_};
  HANDLE thread = CreateThread(nullptr, 0, &StartAndEnd, &request, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD started = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &started));
  EXPECT_EQ(started, 1u);
  CloseHandle(thread);
  // Used a moment ago, but its thread is gone: the watcher ends without a tick.
  WaitForEnd(keepAlive);
}

}  // namespace
