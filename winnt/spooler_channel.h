// The channel to the spooler: bytes go to the printer's job with EngWritePrinter.
#pragma once

#include "engine/services/output_channel.h"
#include "os/win32k/wintypes.h"

class GSpoolerChannel : public GOutputChannel {
 public:
  GSpoolerChannel(HANDLE printer, const RWWString& portName);

  // 1 without a printer handle; starts the job of an open channel; in a job writes and
  // answers 5 for a failed or short write (the count written still goes out); in any other
  // state writes nothing and answers 0.
  GStatus WriteRaw(const void* bytes, uint32_t count, uint32_t* written) override;
  // 1 while closed, open or in a job.
  int IsOpen() const override;

  HANDLE GetPrinterHandle() const { return printer_; }

 private:
  HANDLE printer_;
};
