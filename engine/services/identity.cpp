// Printer identities and their comparisons.
#include "engine/services/identity.h"

#include "engine/services/osfactry.h"

GIdentity::~GIdentity() = default;

int GIdentity::IsEqual(const GIdentity&) const { return 0; }

// The given name is kept when there is no factory, the query fails or the spooler's name is null.
// In the first two cases the driver and port names stay empty.
GPrinterIdentity::GPrinterIdentity(HANDLE printer, const RWWString& printerName, HDEV gdiDevice)
    : printer_(printer), printerName_(printerName), gdiDevice_(gdiDevice) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return;
  // A caller with only a name gets the spooler's names all the same, and no handle.
  HANDLE opened = printer ? nullptr : factory->OpenPrinterByName(printerName);
  GPrinterInfo info;
  if ((printer || opened) && factory->GetPrinterInfo(printer ? printer : opened, info)) {
    if (!info.printerName.isNull()) printerName_ = info.printerName;
    driverName_ = info.driverName;
    portName_ = info.portName;
  }
  // Closes just the handle opened here; one passed in stays open for its owner. printer_ is not
  // set from the opened handle, so it stays null.
  if (opened) factory->ClosePrinterByName(opened);
}

// Takes all names as given and asks the spooler nothing.
GPrinterIdentity::GPrinterIdentity(HANDLE printer, const RWWString& printerName, HDEV gdiDevice,
                                   const RWWString& driverName, const RWWString& portName)
    : printer_(printer),
      printerName_(printerName),
      driverName_(driverName),
      portName_(portName),
      gdiDevice_(gdiDevice) {}

GPrinterIdentity::~GPrinterIdentity() = default;

// The cast gives null for another kind of identity, which then counts as unequal. Handle and
// device count too, so one printer opened under two different handles compares unequal.
int GPrinterIdentity::IsEqual(const GIdentity& other) const {
  const GPrinterIdentity* printer = dynamic_cast<const GPrinterIdentity*>(&other);
  if (!printer) return 0;
  return printer_ == printer->printer_ && printerName_ == printer->printerName_ && gdiDevice_ == printer->gdiDevice_ &&
                 driverName_ == printer->driverName_ && portName_ == printer->portName_
             ? 1
             : 0;
}

// Compares the driver name alone, so identities for different printers or ports still match.
int GPrinterIdentity::IsSameDriver(const GIdentity& other) const {
  const GPrinterIdentity* printer = dynamic_cast<const GPrinterIdentity*>(&other);
  return printer && driverName_ == printer->driverName_ ? 1 : 0;
}
