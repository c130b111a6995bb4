// The DDI entry frame: what an entry answers when its body throws, and that a surface without
// a device never reaches the body.
#include "winnt/ddi_guard.h"

#include "os/win32k/eng_surface.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(DdiGuardTest, AnExceptionLeavesTheResultSoFar) {
  // Thrown before anything was found: the failure value.
  EXPECT_EQ(GuardedEntry<BOOL>(FALSE, [](BOOL&) { throw std::runtime_error("early"); }), FALSE);
  // Thrown after the body set its result: that result, as the frame has always answered.
  EXPECT_EQ(GuardedEntry<ULONG>(0,
                                [](ULONG& result) {
                                  result = 7;
                                  throw std::bad_alloc();
                                }),
            7u);
  // Not an exception type of the standard library either.
  EXPECT_EQ(GuardedEntry<BOOL>(FALSE,
                               [](BOOL& result) {
                                 result = TRUE;
                                 throw 42;
                               }),
            TRUE);
  // Without an exception the body's answer.
  EXPECT_EQ(GuardedEntry<ULONG>(0, [](ULONG& result) { result = 3; }), 3u);

  bool ran = false;
  GuardedEntry([&] {
    ran = true;
    throw std::logic_error("unload");
  });
  EXPECT_TRUE(ran);
}

TEST(DdiGuardTest, NoDeviceBehindTheSurfaceFailsWithoutRunningTheBody) {
  SURFOBJ bitmap{};
  bitmap.iType = STYPE_BITMAP;
  SURFOBJ* surfaces[] = {nullptr, &bitmap};
  for (SURFOBJ* surface : surfaces) {
    bool ran = false;
    auto body = [&](GDeviceNT&, SURFOBJ*, DdiRoute, BOOL&) { ran = true; };
    EXPECT_EQ(GuardedDeviceEntry<BOOL>(surface, KindDraw, FALSE, TRUE, body), FALSE);
    EXPECT_FALSE(ran);
  }
}

}  // namespace
