// Default bodies of the NT device's call-order check, status report, event and escape
// operations, kept weak: the units that implement them (the DDI layer, document and page
// events, escapes) give the real bodies, which the linker takes over these.  Until one is
// there, its operation behaves as a call the device refuses.
#include "winnt/ddierror.h"
#include "winnt/ddiorder.h"
#include "winnt/devicent.h"

// Supplies link-time fallbacks for GDeviceNT. Two of them do work: the order check hands a
// snapshot of the device to a free function, and the status report passes its code on. The others
// ignore their arguments, change no device state and return FALSE or 0 without setting a last
// error. A linker does not fetch an archive member merely to replace a weak body it already has,
// so an implementing unit kept in a static library must be pulled in some other way.
#define TRV_WEAK __attribute__((weak))

// The rule itself lives in CheckCallOrderState, which sees only this snapshot and not the device.
// A field added to CallOrderState has to be filled here too, or the check will not know the
// device's value.
TRV_WEAK GStatus GDeviceNT::CheckCallOrder(int code) {
  CallOrderState state;
  state.job = GetJobState();
  state.pdev = pdevState_;
  state.inPage = GetInPage();
  state.pageReady = GetPageReady();
  state.documentPending = GetDocumentPending();
  state.banding = bandingFlag_;
  return CheckCallOrderState(state, code);
}

TRV_WEAK void GDeviceNT::SetLastErrorFromStatus(uint32_t status) { SetLastErrorFromStatusCode(status); }

TRV_WEAK BOOL GDeviceNT::StartDocOnSurface(SURFOBJ*, LPWSTR, DWORD) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::StartDoc(LPWSTR, DWORD) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::EndDocOnSurface(SURFOBJ*, FLONG) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::EndDoc(FLONG) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::StartPageOnSurface(SURFOBJ*) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::StartPage(SURFOBJ*) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::SendPageOnSurface(SURFOBJ*) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::SendPage() { return FALSE; }
TRV_WEAK BOOL GDeviceNT::StartBandingOnSurface(SURFOBJ*, POINTL*) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::StartBanding(POINTL*) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::NextBandOnSurface(SURFOBJ*, POINTL*) { return FALSE; }
TRV_WEAK BOOL GDeviceNT::NextBand(POINTL*) { return FALSE; }

TRV_WEAK ULONG GDeviceNT::EscapeOnSurface(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
TRV_WEAK ULONG GDeviceNT::Escape(ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
TRV_WEAK ULONG GDeviceNT::DrawEscapeOnSurface(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0; }
TRV_WEAK ULONG GDeviceNT::DrawEscape(ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0; }
TRV_WEAK ULONG GDeviceNT::FontManagementOnSurface(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
TRV_WEAK ULONG GDeviceNT::FontManagement(FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
// In GDI's escape convention 0 is the answer for an escape that is not supported, so a query and
// the escape itself agree here.
TRV_WEAK ULONG GDeviceNT::QueryEscapeSupport(ULONG) { return 0; }
TRV_WEAK ULONG GDeviceNT::PassThroughToXL(const void*, ULONG) { return 0; }
TRV_WEAK ULONG GDeviceNT::PassThrough(const void*, ULONG) { return 0; }
TRV_WEAK ULONG GDeviceNT::SetWatermarkColor(const void*, ULONG) { return 0; }
TRV_WEAK ULONG GDeviceNT::SetCopyCount(const void*, ULONG, void*, ULONG) { return 0; }
// The output buffer is left unwritten, so a caller must look at the 0 before it reads any data
// back.
TRV_WEAK ULONG GDeviceNT::GetTechnology(void*, ULONG) { return 0; }
TRV_WEAK ULONG GDeviceNT::QueryDeviceValue(uint16_t, void*) { return 0; }
TRV_WEAK ULONG GDeviceNT::EndManualDuplexPass(const void*, ULONG) { return 0; }
TRV_WEAK ULONG GDeviceNT::PrivateEscape(ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }
TRV_WEAK ULONG GDeviceNT::QueryPrivateEscape(uint16_t) { return 0; }
