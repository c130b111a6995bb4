// The two device operations every DDI body uses: the call-order check over the device's job,
// PDEV, page and banding state, and the report of a status as the thread's Win32 error.
#include "winnt/devicent.h"

#include "winnt/ddierror.h"
#include "winnt/ddiorder.h"

GStatus GDeviceNT::CheckCallOrder(int code) {
  CallOrderState state;
  state.job = GetJobState();
  state.pdev = GetPdevState();
  state.inPage = GetInPage();
  state.pageReady = GetPageReady();
  state.documentPending = GetDocumentPending();
  state.banding = GetBandingFlag();
  return CheckCallOrderState(state, code);
}

void GDeviceNT::SetLastErrorFromStatus(uint32_t status) { SetLastErrorFromStatusCode(status); }
