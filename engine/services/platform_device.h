// What the OS services need to know of a device: its printer handle, GDI device, port name
// and printer attributes.  The device-instance base implements it, so the factory's printer
// data, channels and stored objects work on any device.
#pragma once

#include "os/base/wintypes.h"
#include "os/kit/rwwstring.h"

class MPersistentObject;

class GPlatformDevice {
 public:
  virtual ~GPlatformDevice();
  // The spooler's printer handle of the device's rendering part; null when it has none.
  virtual HANDLE GetDevicePrinterHandle() const = 0;
  // The GDI device handle, null outside a PDEV.
  virtual HDEV GetDeviceGdiHandle() const { return nullptr; }
  // The port the job goes to; it names the spooler channel.
  virtual RWWString GetDevicePortName() const = 0;
  // The printer peripheral's attributes (its configuration composite), or null.  Overrides may
  // answer any persistent kind: only searches by key are made on it.
  virtual MPersistentObject* GetDevicePrinterAttributes() const { return nullptr; }
};
