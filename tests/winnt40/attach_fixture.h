// The UI library's export layer attached as the loader attaches it, on the fake clock, with a
// test module standing for the library (TRVWATCH.DLL, beside the TRVAFX32.DLL double), and
// the keep-alive watcher it starts ended again afterwards.
#pragma once

#include "engine/devices/drvrsrvr.h"
#include "engine/services/osfactry.h"
#include "os/win32/clock.h"
#include "os/win32/modules.h"
#include "os/win32/runtime_locale.h"
#include "os/win32k/eng_image.h"
#include "winnt40/keep_alive.h"
#include "winnt40/ui_exports.h"

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>

// 2026-01-01 00:00 UTC.
constexpr int64_t kFakeClockStart = 1767225600000LL;

// Moves the fake clock by one tick once the watcher waits for it and returns when the watcher
// has taken the tick (or has ended).
inline void StepWatcher(GKeepAlive& keepAlive) {
  unsigned ticks = keepAlive.Ticks();
  Win32HostAwaitTimedWaits(1);
  Win32HostAdvanceClock(kKeepAliveInterval);
  for (int wait = 0; wait < 500 && keepAlive.Ticks() == ticks && keepAlive.IsWatching(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Plays the watcher's last two ticks: an export's mark, then one tick that lowers it and one
// that finds it spent.  The watcher must be running with no document open.
inline void EndWatcher(GKeepAlive& keepAlive) {
  if (!keepAlive.IsWatching()) return;
  keepAlive.Touch();
  for (int tick = 0; tick < 2 && keepAlive.IsWatching(); ++tick) StepWatcher(keepAlive);
  for (int wait = 0; wait < 500 && keepAlive.IsWatching(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class AttachedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDirectory_ = EngHostGetDriverDirectory();
    EngHostSetDriverDirectory(TRV_PLUGIN_DIR);
    Win32HostUseFakeClock(kFakeClockStart);
    Win32HostResetRuntimeLocale();
    GDriverServer::DestroyRecorded();
    GOSFactory::DestroyRecorded();
    module_ = LoadLibraryW(u"TRVWATCH.DLL");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (attached_) DllMain(module_, DLL_PROCESS_DETACH, nullptr);
    EndWatcher(GKeepAlive::Instance());
    GDriverServer::DestroyRecorded();
    GOSFactory::DestroyRecorded();
    FreeLibrary(module_);
    Win32HostUseSystemClock();
    EngHostSetDriverDirectory(previousDirectory_);
  }
  void Attach() {
    ASSERT_TRUE(DllMain(module_, DLL_PROCESS_ATTACH, nullptr));
    attached_ = true;
  }

  HMODULE module_ = nullptr;
  bool attached_ = false;
  std::string previousDirectory_;
};
