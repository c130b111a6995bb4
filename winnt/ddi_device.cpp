// The two device operations every DDI body uses: the call-order check over the device's job,
// PDEV, page and banding state, and the report of a status as the thread's Win32 error.
#include "winnt/device_nt.h"

#include "winnt/ddi_error.h"
#include "winnt/ddi_order.h"

GStatus GDeviceNT::CheckCallOrder(int code) {
  CallOrderState state;
  state.job = GetJobState();
  state.pdev = GetPdevState();
  state.inPage = GetInPage();
  state.pageReady = GetPageReady();
  state.documentPending = GetDocumentPending();
  state.banding = GetBandingFlag();
  // Every refusal tells the caller why through the last error, so that a call made out of
  // order is never mistaken for one that did its work.
  GStatus status = CheckCallOrderState(state, code);
  if (status != kStatusOk) SetLastErrorFromStatus(status);
  return status;
}

void GDeviceNT::SetLastErrorFromStatus(uint32_t status) { SetLastErrorFromStatusCode(status); }
