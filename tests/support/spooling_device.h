// A rendering device that the driver server binds and that knows the id it was given: a page
// description device whose pages spool, for tests of what it keeps across the disk (fonts,
// spooled pages) under a job id of the test's choosing.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/devices/drvrsrvr.h"
#include "engine/devices/pdl_device.h"
#include "engine/services/identity.h"

#include <cstdint>

class SpoolingDevice : public GPdlDevice {
 public:
  // Job 0 is the device's own answer when no job is named.
  explicit SpoolingDevice(const GPrinterIdentity& identity, uint32_t jobId = 0) : identity_(identity), jobId_(jobId) {
    SetPrinterName(identity.GetPrinterName());
    SetDriverName(identity.GetDriverName());
    SetPortName(identity.GetPortName());
    SetJobSettings(new GAttributeComposite(keys::settings::kJob));
  }
  // The server's device maker, for a factory's makeDevice.
  static GDevice* Make(const GPrinterIdentity& identity) { return new SpoolingDevice(identity); }
  template <uint32_t kJobId>
  static GDevice* MakeForJob(const GPrinterIdentity& identity) {
    return new SpoolingDevice(identity, kJobId);
  }
  void ClearAppFlags() override {}
  GAttributeComposite* CreateJobSettings() override { return new GAttributeComposite(keys::settings::kJob); }
  GAttributeComposite* CreateDefaultSettings() override { return CreateJobSettings(); }
  GPrinterIdentity* GetPrinterIdentity() override { return new GPrinterIdentity(identity_); }
  HANDLE GetDevicePrinterHandle() const override { return identity_.GetPrinterHandle(); }
  HDEV GetDeviceGdiHandle() const override { return identity_.GetGdiDevice(); }
  uint32_t GetServerId() override {
    uint32_t id = 0;
    GDriverServer* server = GDriverServer::Instance();
    return server && server->FindDeviceId(this, &id) ? id : 0;
  }
  uint32_t GetJobId() override { return jobId_ ? jobId_ : GPdlDevice::GetJobId(); }
  GStatus CheckStatus() override { return 0; }

 private:
  GPrinterIdentity identity_;
  uint32_t jobId_;
};
