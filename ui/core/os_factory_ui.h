// The UI library's OS-services factory: the user-mode factory with the UI driver instance's
// printer handle and the printer's data file from the spooler's driver record.
#pragma once

#include "ui/core/os_factory_user.h"

class GOSFactoryUI : public GOSFactoryUser {
 public:
  // Makes the factory once and records it as the instance; a second call while one exists
  // makes nothing and answers it.  Null when it cannot be made, or when another platform's
  // factory is the instance.
  static GOSFactoryUI* Create();

  // pDataFile of the printer's driver record (GetPrinterDriverW level 2), the printer opened by
  // name when the device has no handle; empty on any failure.
  RWWString GetPrinterDataFileName(GPlatformDevice* device) override;
  // The open printer handle of a UI driver instance; null for any other device.
  HANDLE GetPrinterHandle(GDevice* device) override;
  // A new UI driver instance for the identity's printer; null without an identity.
  GDevice* CreateUIInstance(const GPrinterIdentity* identity) override;

  // The process's application flags, which DllMain's attach reads from TRVAFX32 and every UI
  // driver instance starts from.
  void SetApplicationFlags(uint32_t flags) { applicationFlags_ = flags; }
  uint32_t GetApplicationFlags() const { return applicationFlags_; }

 protected:
  GOSFactoryUI() = default;

 private:
  uint32_t applicationFlags_ = 0;
};
