// A device as the user-mode factory sees one: a printer name, maybe a printer handle of its
// own, and whether it stands for a UI driver instance.
#pragma once

#include "engine/devices/device.h"

class UserDevice : public GDevice {
 public:
  UserDevice(HANDLE printer, const char16_t* printerName, bool uiInstance)
      : printer_(printer), uiInstance_(uiInstance) {
    SetPrinterName(RWWString(printerName));
  }
  void ClearAppFlags() override {}
  GPdlDevice* AsPdlDevice() override { return nullptr; }
  // The factory asks only whether the device is an instance, never through the pointer.
  GUIInstance* AsUIInstance() override { return uiInstance_ ? reinterpret_cast<GUIInstance*>(this) : nullptr; }
  GAttributeComposite* CreateJobSettings() override { return nullptr; }
  GAttributeComposite* CreateDefaultSettings() override { return nullptr; }
  void ResetJobState() override {}
  GPrinterIdentity* GetPrinterIdentity() override { return nullptr; }
  HANDLE GetDevicePrinterHandle() const override { return printer_; }

 private:
  HANDLE printer_;
  bool uiInstance_;
};
