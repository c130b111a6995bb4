// The spooler channel.
#include "winnt/spooler_channel.h"

#include "os/win32k/eng_print.h"

GSpoolerChannel::GSpoolerChannel(HANDLE printer, const RWWString& portName)
    : GOutputChannel(portName), printer_(printer) {}

int GSpoolerChannel::IsOpen() const { return GetState() != kChannelAborted ? 1 : 0; }

GStatus GSpoolerChannel::WriteRaw(const void* bytes, uint32_t count, uint32_t* written) {
  if (written) *written = 0;
  if (!printer_) return kChannelWrongState;
  bool inJob = false;
  GStatus status = PrepareWrite(&inJob);
  if (status != kStatusOk || !inJob) return status;
  DWORD done = 0;
  BOOL ok = EngWritePrinter(printer_, const_cast<void*>(bytes), count, &done);
  // The spooler never reports more than it was given; a count beyond would mislead callers.
  if (done > count) done = count;
  AddToByteCount(done);
  if (written) *written = done;
  return ok && done == count ? kStatusOk : kChannelWriteFailed;
}
