// Printer identities: what the driver server compares to decide whether a cached device can
// serve a new request (same driver) and what a device is rebound to.
#pragma once

#include "os/base/wintypes.h"
#include "os/kit/rwwstring.h"

class GIdentity {
 public:
  GIdentity() = default;
  virtual ~GIdentity();
  // 1 when both name the same printer; the base knows nothing and answers 0.
  virtual int IsEqual(const GIdentity& other) const;
  // 1 when both are served by the same driver.
  virtual int IsSameDriver(const GIdentity& other) const = 0;
};

class GPrinterIdentity : public GIdentity {
 public:
  // Asks the spooler (level 2) for the printer's names; the spooler's printer name replaces
  // the given one.  Without a handle the printer is opened by name for the question and
  // closed again, where the platform can (the UI library's).
  GPrinterIdentity(HANDLE printer, const RWWString& printerName, HDEV gdiDevice);
  GPrinterIdentity(HANDLE printer, const RWWString& printerName, HDEV gdiDevice, const RWWString& driverName,
                   const RWWString& portName);
  GPrinterIdentity(const GPrinterIdentity& other) = default;
  ~GPrinterIdentity() override;

  int IsEqual(const GIdentity& other) const override;
  int IsSameDriver(const GIdentity& other) const override;

  HANDLE GetPrinterHandle() const { return printer_; }
  const RWWString& GetPrinterName() const { return printerName_; }
  const RWWString& GetDriverName() const { return driverName_; }
  const RWWString& GetPortName() const { return portName_; }
  HDEV GetGdiDevice() const { return gdiDevice_; }

 private:
  HANDLE printer_ = nullptr;
  RWWString printerName_;
  RWWString driverName_;
  RWWString portName_;
  HDEV gdiDevice_ = nullptr;
};
