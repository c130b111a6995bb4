// The error device: teardown calls reach the device it replaces, everything else fails with
// ERROR_OUTOFMEMORY.
#include "winnt/error_device_nt.h"

#include "engine/core/pass_through.h"
#include "os/win32k/eng_debug.h"
#include "winnt/os_factory_nt.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The device that is replaced: records the calls that reach it and answers them.
class ReplacedDevice : public GDeviceNT {
 public:
  // The counter belongs to the test and must outlive the device, whose destructor writes to it.
  explicit ReplacedDevice(int* destroyed)
      : GDeviceNT(nullptr, RWWString(u"Corvane 9100"), RWWString(u"Corvane 9100 PCL"), RWWString(u"LPT1:"), nullptr),
        destroyed_(destroyed) {}
  // Counts rather than sets a flag, so a second destruction would show as 2.
  ~ReplacedDevice() override { ++*destroyed_; }
  uint32_t GetServerId() override { return 0x1234; }
  BOOL EndDoc(FLONG fl) override {
    endDocFlags = static_cast<int>(fl);
    return endDocAnswer;
  }
  BOOL SendPage() override {
    ++sendPages;
    return sendPageAnswer;
  }
  GStatus DisablePDEV() override {
    ++disables;
    return 401;
  }
  void DisableSurface() override { ++surfaceDisables; }

  // Means that EndDoc was not called; 0 cannot serve, as the tests pass it as a real flag value.
  int endDocFlags = -1;
  BOOL endDocAnswer = TRUE;
  int sendPages = 0;
  BOOL sendPageAnswer = TRUE;
  int disables = 0;
  int surfaceDisables = 0;

 private:
  int* destroyed_;
};

// Wraps a recording device in an error device for each test. The error device owns the recorder,
// so real_ is only a view of it and dangles once device_ is reset.
class ErrorDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = GOSFactoryNT::Create();
    ASSERT_NE(factory_, nullptr);
    real_ = new ReplacedDevice(&destroyed_);
    device_.reset(new GErrorDeviceNT(real_));
    // Clears whatever the setup left behind, so an error seen later was set by the call under
    // test.
    EngSetLastError(0);
  }
  void TearDown() override {
    // The device goes first, while the factory still exists, and takes the replaced device with
    // it.
    device_.reset();
    GOSFactory::DestroyRecorded();
  }

  GOSFactoryNT* factory_ = nullptr;
  int destroyed_ = 0;
  ReplacedDevice* real_ = nullptr;
  std::unique_ptr<GErrorDeviceNT> device_;
};

TEST_F(ErrorDeviceTest, TakesTheNamesOfAnErrorDevice) {
  EXPECT_EQ(device_->GetPrinterName(), RWWString(u"Error Device Name"));
  EXPECT_EQ(device_->GetDriverName(), RWWString(u"Error Model Name"));
  EXPECT_EQ(device_->GetPortName(), RWWString(u"Error Port Name"));
  EXPECT_EQ(device_->GetDevicePrinterHandle(), nullptr);
  // The replaced device stays reachable, although the names now come from the error device.
  EXPECT_EQ(device_->GetRealDevice(), real_);
}

TEST_F(ErrorDeviceTest, EndDocReachesTheReplacedDeviceAndLeavesError14) {
  real_->endDocAnswer = TRUE;
  // The replaced device's answer is passed back unchanged, yet the error is set even when that
  // answer is TRUE. Callers therefore cannot take the last error as a sign that EndDoc failed.
  EXPECT_EQ(device_->EndDoc(1), TRUE);
  EXPECT_EQ(real_->endDocFlags, 1);
  EXPECT_EQ(EngGetLastError(), ERROR_OUTOFMEMORY);

  // Without this, the second check would pass on the error left by the first call.
  EngSetLastError(0);
  real_->endDocAnswer = FALSE;
  EXPECT_EQ(device_->EndDoc(0), FALSE);
  EXPECT_EQ(EngGetLastError(), ERROR_OUTOFMEMORY);
}

TEST_F(ErrorDeviceTest, SendPageReachesTheReplacedDeviceAndLeavesError14) {
  real_->sendPageAnswer = TRUE;
  EXPECT_EQ(device_->SendPage(), TRUE);
  EXPECT_EQ(real_->sendPages, 1);
  EXPECT_EQ(EngGetLastError(), ERROR_OUTOFMEMORY);
}

// The error is checked once at the end: it has stayed 0 since SetUp, so none of these calls set
// it.
TEST_F(ErrorDeviceTest, TeardownAndIdentityAreForwardedWithoutAnError) {
  EXPECT_EQ(device_->DisablePDEV(), 401);
  EXPECT_EQ(real_->disables, 1);
  device_->DisableSurface();
  EXPECT_EQ(real_->surfaceDisables, 1);
  EXPECT_EQ(device_->GetServerId(), 0x1234u);
  EXPECT_EQ(device_->CompletePDEV(nullptr), 0);
  EXPECT_EQ(EngGetLastError(), 0u);
}

// The null surface is the only sign of failure here, unlike the operations that also leave
// ERROR_OUTOFMEMORY.
TEST_F(ErrorDeviceTest, EnableSurfaceAnswersNoSurfaceAndSetsNoError) {
  EXPECT_EQ(device_->EnableSurface(), nullptr);
  EXPECT_EQ(EngGetLastError(), 0u);
}

// The null arguments work only as long as these methods fail before looking at what they were
// given.
TEST_F(ErrorDeviceTest, EveryOtherOperationFailsWithError14) {
  POINTL origin{0, 0};
  uint8_t buffer[8] = {};
  GErrorDeviceNT& d = *device_;
  // Each operation runs as the argument is evaluated; its answer and error are checked at once.
  auto run = [&](const char* name, long long answer, long long expected) {
    EXPECT_EQ(answer, expected) << name;
    EXPECT_EQ(EngGetLastError(), ERROR_OUTOFMEMORY) << name;
    // Each operation must set the error anew; otherwise one that forgot would pass on its
    // predecessor's value.
    EngSetLastError(0);
  };
  run("EnablePDEV",
      d.EnablePDEV(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
  run("ResetPDEV", d.ResetPDEV(real_), 0);
  run("StartDoc", d.StartDoc(nullptr, 1), 0);
  run("StartDocOnSurface", d.StartDocOnSurface(nullptr, nullptr, 1), 0);
  run("EndDocOnSurface", d.EndDocOnSurface(nullptr, 0), 0);
  run("StartPage", d.StartPage(nullptr), 0);
  run("SendPageOnSurface", d.SendPageOnSurface(nullptr), 0);
  run("TextOut", d.TextOut(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  run("Paint", d.Paint(nullptr, nullptr, nullptr, 0), 0);
  // The path calls answer -1, which the driver interface reads as an error. Their 0 would mean
  // only that the driver cannot handle the path, and GDI could then try simpler calls.
  run("StrokePath", d.StrokePath(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
  run("FillPath", d.FillPath(nullptr, nullptr, nullptr, nullptr, 0, 0), -1);
  run("StrokeAndFillPath", d.StrokeAndFillPath(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0),
      -1);
  run("BitBlt", d.BitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0xCCCC), 0);
  run("StretchBlt", d.StretchBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
      0);
  run("StretchBltOnSurface",
      d.StretchBltOnSurface(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            0),
      0);
  run("CopyBits", d.CopyBits(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  run("RealizeBrush", d.RealizeBrush(nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  run("RealizeBrushOnSurface", d.RealizeBrushOnSurface(nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  run("Escape", d.Escape(8, sizeof buffer, buffer, sizeof buffer, buffer), 0);
  run("EscapeOnSurface", d.EscapeOnSurface(nullptr, 8, sizeof buffer, buffer, sizeof buffer, buffer), 0);
  run("DrawEscape", d.DrawEscape(0x4A51, nullptr, nullptr, sizeof buffer, buffer), 0);
  run("DrawEscapeOnSurface", d.DrawEscapeOnSurface(nullptr, 0x4A51, nullptr, nullptr, sizeof buffer, buffer), 0);
  run("FontManagement", d.FontManagement(nullptr, 8, sizeof buffer, buffer, sizeof buffer, buffer), 0);
  run("FontManagementOnSurface",
      d.FontManagementOnSurface(nullptr, nullptr, 8, sizeof buffer, buffer, sizeof buffer, buffer), 0);
  run("StartBanding", d.StartBanding(&origin), 0);
  run("StartBandingOnSurface", d.StartBandingOnSurface(nullptr, &origin), 0);
  run("NextBand", d.NextBand(&origin), 0);
  run("NextBandOnSurface", d.NextBandOnSurface(nullptr, &origin), 0);
  // Nothing of it reached the replaced device.
  EXPECT_EQ(real_->endDocFlags, -1);
  // Only EndDoc and SendPage are watched here, the two calls whose surface variants above must
  // fail without being passed on.
  EXPECT_EQ(real_->sendPages, 0);
}

TEST_F(ErrorDeviceTest, CommandsAreRefusedAsOutOfMemory) {
  EXPECT_EQ(device_->CheckStatus(), 3);
  const uint8_t data[] = {1, 2, 3};
  // The test keeps no pointer to the command, so ExecuteCommand has to take ownership even though
  // it refuses the work. The refusal is the same 3 that CheckStatus gives.
  EXPECT_EQ(device_->ExecuteCommand(new GPassThroughCommand(data, sizeof data, 765)), 3);
}

TEST_F(ErrorDeviceTest, DestroyingItDestroysTheReplacedDevice) {
  // Destroys the error device before TearDown does; resetting the empty pointer again there does
  // nothing.
  device_.reset();
  EXPECT_EQ(destroyed_, 1);
}

TEST_F(ErrorDeviceTest, TheKernelFactoryWrapsAnNTDevice) {
  // Declared before the owner of the device, so it is still alive if a failed assertion leaves the
  // test early.
  int otherDestroyed = 0;
  ReplacedDevice* other = new ReplacedDevice(&otherDestroyed);
  std::unique_ptr<GDevice> made(factory_->CreateErrorDevice(other));
  // The factory returns the base type, so the cast confirms that the kernel kind of error device
  // was made.
  GErrorDeviceNT* error = dynamic_cast<GErrorDeviceNT*>(made.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->GetRealDevice(), other);
  made.reset();
  EXPECT_EQ(otherDestroyed, 1);
  // Without a device to replace there is nothing to wrap, and the factory answers null.
  EXPECT_EQ(factory_->CreateErrorDevice(nullptr), nullptr);
}

}  // namespace
