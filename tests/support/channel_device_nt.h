// An NT device of a printer the driver server knows, whose documents write to a channel the test
// holds instead of the spooler.
#pragma once

#include "engine/services/identity.h"
#include "winnt/device_nt.h"

class ChannelDeviceNT : public GDeviceNT {
 public:
  ChannelDeviceNT(const GPrinterIdentity& identity, const char16_t* driverName)
      : GDeviceNT(identity.GetPrinterHandle(), identity.GetPrinterName(), RWWString(driverName), RWWString(u"LPT1:"),
                  identity.GetGdiDevice()) {}
  GDocumentStart* MakeDocumentStart(const RWWString& document, const RWWString& output) override {
    GDocumentStart* start = GDeviceNT::MakeDocumentStart(document, output);
    start->SetChannel(channel);
    return start;
  }
  GOutputChannel* channel = nullptr;
};
