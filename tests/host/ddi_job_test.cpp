// A PDEV of the rendering engine driven through its DDI entries in this process, as GDI drives
// it: the order of calls, failures and their Win32 errors, and what reaches the spooler.
#include "tests/host/ddi_pdev.h"
#include "winnt/ddi_classify.h"
#include "winnt/device_nt.h"

#include <algorithm>

namespace {

using DdiJobTest = DdiPdevTest;

TEST_F(DdiJobTest, RefusedCallsDoNoWorkAndSayWhy) {
  constexpr ULONG kOutOfOrder = 31;  // ERROR_GEN_FAILURE, the error of status 401
  auto refused = [](BOOL answer) {
    bool failedWithError = !answer && EngGetLastError() == kOutOfOrder;
    EngSetLastError(kUnchanged);
    return failedWithError;
  };
  EngSetLastError(kUnchanged);
  EXPECT_TRUE(refused(DrvStartPage(pso_)));
  EXPECT_TRUE(refused(DrvSendPage(pso_)));
  EXPECT_TRUE(refused(DrvEndDoc(pso_, 0)));

  ASSERT_TRUE(StartDocument(u"Order"));
  EXPECT_TRUE(refused(DrvSendPage(pso_)));
  EXPECT_EQ(Spooled().size(), 0u);
  ASSERT_TRUE(DrvStartPage(pso_));
  EXPECT_TRUE(refused(DrvStartPage(pso_)));
  EXPECT_TRUE(refused(DrvStartDoc(pso_, nullptr, 1)));
  EXPECT_EQ(EngGetLastError(), kUnchanged);
  ASSERT_TRUE(DrvSendPage(pso_));
  ASSERT_TRUE(DrvEndDoc(pso_, 0));
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  std::string out = Spooled();
  const std::string jobLine = kUel + "@PJL JOB NAME=\"Order\"\r\n";
  EXPECT_EQ(out.compare(0, jobLine.size(), jobLine), 0);
  const std::string trailer = kUel + "@PJL EOJ NAME=\"Order\"\r\n" + kUel;
  ASSERT_GE(out.size(), trailer.size());
  EXPECT_EQ(out.substr(out.size() - trailer.size()), trailer);
  EXPECT_EQ(out.find("@PJL EOJ"), out.rfind("@PJL EOJ"));
}

TEST_F(DdiJobTest, AbortInsideAPageEndsThePageAndWritesNoTrailer) {
  ASSERT_TRUE(StartDocument(u"Stopped"));
  ASSERT_TRUE(DrvStartPage(pso_));
  EXPECT_TRUE(DrvEndDoc(pso_, ED_ABORTDOC));
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  std::string out = Spooled();
  EXPECT_EQ(out.compare(0, kUel.size(), kUel), 0);
  EXPECT_NE(out.find('\f'), std::string::npos) << "the open page was not ended";
  EXPECT_EQ(out.find("@PJL EOJ"), std::string::npos);
  // The PDEV takes the next document.
  EXPECT_TRUE(StartDocument(u"Next"));
  EXPECT_TRUE(DrvEndDoc(pso_, 0));
}

TEST_F(DdiJobTest, AFailedPageStartFailsTheJobUntilItsEnd) {
  ASSERT_TRUE(StartDocument(u"Cancelled"));
  ASSERT_EQ(Spooler::AbortDoc(printer_), ERROR_SUCCESS);
  EngSetLastError(0);
  EXPECT_FALSE(DrvStartPage(pso_));
  EXPECT_EQ(EngGetLastError(), 1223u);  // a cancelled write, status 5
  EngSetLastError(kUnchanged);
  EXPECT_FALSE(DrvStartPage(pso_));  // refused in the failed job (403) with its error
  EXPECT_EQ(EngGetLastError(), 1906u);
  EngSetLastError(kUnchanged);
  EXPECT_FALSE(DrvSendPage(pso_));  // taken, but only reports the failed job
  EXPECT_EQ(EngGetLastError(), 1906u);
  EXPECT_TRUE(DrvEndDoc(pso_, 0));
  EXPECT_EQ(Spooled().find("@PJL EOJ"), std::string::npos);
}

TEST_F(DdiJobTest, ABandedPageEndsWithItsLastBand) {
  // The same PDEV, its surface made again for a job that always bands.
  EngUnlockSurface(pso_);
  pso_ = nullptr;
  DrvDisableSurface(pdev_);
  DeviceOfPdev(pdev_)->SetRenderMode(3);
  surface_ = DrvEnableSurface(pdev_);
  ASSERT_NE(surface_, nullptr);
  ASSERT_TRUE(EngHostIsBandingSurface(surface_));
  pso_ = EngLockSurface(surface_);
  ASSERT_NE(pso_, nullptr);

  ASSERT_TRUE(StartDocument(u"Bands"));
  POINTL origin = {5, 5};
  ASSERT_TRUE(DrvStartPage(pso_));
  EXPECT_FALSE(DrvNextBand(pso_, &origin));  // no banding started yet
  ASSERT_TRUE(DrvStartBanding(pso_, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_FALSE(DrvStartBanding(pso_, &origin));  // already banding
  EXPECT_FALSE(DrvSendPage(pso_));               // the bands end the page
  int bands = 1;
  LONG previousTop = 0;
  while (bands < 100) {
    ASSERT_TRUE(DrvNextBand(pso_, &origin));
    if (origin.x == -1 && origin.y == -1) break;
    EXPECT_EQ(origin.x, 0);
    EXPECT_GT(origin.y, previousTop);
    previousTop = origin.y;
    ++bands;
  }
  EXPECT_GT(bands, 1);
  EXPECT_LT(bands, 100);
  // The last band ended the page: the next page may start, the document may end.
  ASSERT_TRUE(DrvEndDoc(pso_, 0));
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  std::string out = Spooled();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 1);
  const std::string trailer = kUel + "@PJL EOJ NAME=\"Bands\"\r\n" + kUel;
  ASSERT_GE(out.size(), trailer.size());
  EXPECT_EQ(out.substr(out.size() - trailer.size()), trailer);
}

TEST_F(DdiJobTest, TheClassifierFollowsTheDevicesRenderMode) {
  GDeviceNT* device = DeviceOfPdev(pdev_);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->GetRenderMode(), 1);
  SURFOBJ* surface = pso_;
  EXPECT_EQ(ClassifyDdiCall(device, &surface, KindDraw), RouteDevice);
  EXPECT_EQ(ClassifyDdiCall(device, &surface, KindText), RouteDevice);
  EXPECT_EQ(surface, pso_);
  // Banding without a band bitmap (the surface was made for direct rendering): nothing to draw
  // into, so the call is skipped and the caller's surface stays.
  device->SetRenderMode(3);
  EXPECT_EQ(ClassifyDdiCall(device, &surface, KindDraw), RouteSkip);
  EXPECT_EQ(ClassifyDdiCall(device, &surface, KindControl), RouteDevice);
  EXPECT_EQ(surface, pso_);
  device->SetRenderMode(1);
  SIZEL size = {4, 4};
  HBITMAP bitmap = EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* engineSurface = EngLockSurface(bitmap);
  ASSERT_NE(engineSurface, nullptr);
  EXPECT_EQ(ClassifyDdiCall(device, &engineSurface, KindDraw), RouteEngine);
  EngUnlockSurface(engineSurface);
  EngDeleteSurface(bitmap);
}

TEST_F(DdiJobTest, AFailedEnablePdevLeavesNoDeviceRegistered) {
  GDriverServer* server = GDriverServer::Instance();
  ASSERT_NE(server, nullptr);
  const uint32_t registered = server->GetDeviceCount();
  HDEV second = EngHostCreateDevice(printer_);
  ASSERT_NE(second, nullptr);
  bool succeeded = false;
  int failures = 0;
  for (ULONG skip = 0; skip < 64 && !succeeded; ++skip) {
    // The device is bound before the PDEV record is taken from the driver's heap, so a failure
    // from here on comes after the server registered the device.
    EngHostInjectAllocFailures(skip, ~0u);
    DHPDEV pdev = EnablePdev(second);
    EngHostClearAllocFailures();
    if (pdev) {
      succeeded = true;
      DrvDisablePDEV(pdev);
      continue;
    }
    EXPECT_EQ(server->GetDeviceCount(), registered) << "allocation " << skip << " failed";
    ++failures;
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 0);
  EngHostDeleteDevice(second);
}

}  // namespace
