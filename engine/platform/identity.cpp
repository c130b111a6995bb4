// Printer identities and their comparisons.
#include "engine/platform/identity.h"

#include "engine/platform/prtinfo.h"
#include "os/win32k/engprint.h"

#include <vector>

GIdentity::~GIdentity() = default;

// The base knows nothing to compare, so it answers unequal even for the same object; derived
// classes decide.
int GIdentity::IsEqual(const GIdentity&) const { return 0; }

GPrinterIdentity::GPrinterIdentity(HANDLE printer, const RWWString& printerName, HDEV gdiDevice)
    : printer_(printer), printerName_(printerName), gdiDevice_(gdiDevice) {
  // The record and its strings lie in this buffer, so they are read before the constructor
  // returns.
  std::vector<BYTE> buffer;
  const PRINTER_INFO_2* info = ReadPrinterInfo2(printer, buffer);
  // Without a record the caller's printer name stands, and the driver and port names keep their
  // default values.
  if (!info) return;
  if (info->pPrinterName) {
    RWWString spoolerName(info->pPrinterName);
    if (!(spoolerName == printerName_)) printerName_ = spoolerName;
  }
  if (info->pDriverName) driverName_ = RWWString(info->pDriverName);
  if (info->pPortName) portName_ = RWWString(info->pPortName);
}

// Takes the names as given and does not ask the spooler.
GPrinterIdentity::GPrinterIdentity(HANDLE printer, const RWWString& printerName, HDEV gdiDevice,
                                   const RWWString& driverName, const RWWString& portName)
    : printer_(printer), printerName_(printerName), driverName_(driverName), portName_(portName),
      gdiDevice_(gdiDevice) {}

GPrinterIdentity::~GPrinterIdentity() = default;

int GPrinterIdentity::IsEqual(const GIdentity& other) const {
  // An identity of another kind casts to null and counts as different.
  const GPrinterIdentity* printer = dynamic_cast<const GPrinterIdentity*>(&other);
  if (!printer) return 0;
  // The handle is compared too, so one printer opened under two handles gives unequal identities.
  return printer_ == printer->printer_ && printerName_ == printer->printerName_ &&
                 gdiDevice_ == printer->gdiDevice_ && driverName_ == printer->driverName_ &&
                 portName_ == printer->portName_
             ? 1
             : 0;
}

// Printers on different ports match here when their driver names do.
int GPrinterIdentity::IsSameDriver(const GIdentity& other) const {
  const GPrinterIdentity* printer = dynamic_cast<const GPrinterIdentity*>(&other);
  return printer && driverName_ == printer->driverName_ ? 1 : 0;
}
