// The error device.
#include "winnt/error_device_nt.h"

#include "winnt/ddi_error.h"
#include "winnt/os_factory_nt.h"

namespace {

// Answers DDI calls in place of a real device. Refuse sets the out-of-memory last error and hands
// back the failure value its caller chose, because that value differs between operations: FALSE, 0
// or -1. Refused operations ignore their arguments, while a few calls go on to real_ when there is
// one. Where a forwarded call is the argument of Refuse, it runs to its end before the last error
// is set. CreateErrorDevice is where a device gets wrapped and changes owner.
template <class T>
T Refuse(T result) {
  SetLastErrorFromStatusCode(kStatusOutOfMemory);
  return result;
}

}  // namespace

// The base gets null pointers and fixed names, so nothing is read from realDevice here and a null
// one needs no special case.
GErrorDeviceNT::GErrorDeviceNT(GDeviceNT* realDevice)
    : GDeviceNT(nullptr, RWWString(u"Error Device Name"), RWWString(u"Error Model Name"), RWWString(u"Error Port Name"),
                nullptr),
      real_(realDevice) {}

// The real device is destroyed first, before the base part of this object; deleting a null pointer
// does nothing.
GErrorDeviceNT::~GErrorDeviceNT() { delete real_; }

uint32_t GErrorDeviceNT::GetServerId() { return real_ ? real_->GetServerId() : 0; }

GStatus GErrorDeviceNT::CheckStatus() { return kStatusNoMemory; }

BOOL GErrorDeviceNT::EnablePDEV(GPdevRecord*, DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV,
                                LPWSTR, HANDLE) {
  return Refuse<BOOL>(FALSE);
}

BOOL GErrorDeviceNT::ResetPDEV(GDeviceNT*) { return Refuse<BOOL>(FALSE); }

// Returns 0 without going through Refuse, so the last error stays as it was, and the real device
// is not told of the handle.
GStatus GErrorDeviceNT::CompletePDEV(HDEV) { return 0; }

// The real device's status comes back unchanged. real_ is kept afterwards, since the object itself
// is freed only by the destructor.
GStatus GErrorDeviceNT::DisablePDEV() { return real_ ? real_->DisablePDEV() : 0; }

// A null surface handle is itself the DDI's sign of failure; no last error is set here.
HSURF GErrorDeviceNT::EnableSurface() { return nullptr; }

void GErrorDeviceNT::DisableSurface() {
  if (real_) real_->DisableSurface();
}

BOOL GErrorDeviceNT::StartDocOnSurface(SURFOBJ*, LPWSTR, DWORD) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::StartDoc(LPWSTR, DWORD) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::EndDocOnSurface(SURFOBJ*, FLONG) { return Refuse<BOOL>(FALSE); }

// The real device ends its document first and its result is returned, but the last error is then
// set to out of memory even if that result is TRUE.
BOOL GErrorDeviceNT::EndDoc(FLONG fl) { return Refuse<BOOL>(real_ ? real_->EndDoc(fl) : FALSE); }

BOOL GErrorDeviceNT::StartPage(SURFOBJ*) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::SendPageOnSurface(SURFOBJ*) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::SendPage() { return Refuse<BOOL>(real_ ? real_->SendPage() : FALSE); }

BOOL GErrorDeviceNT::TextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                             MIX) {
  return Refuse<BOOL>(FALSE);
}

int GErrorDeviceNT::StrokePath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  // In the DDI's path calls -1 is DDI_ERROR, whereas 0 would ask GDI to draw the path itself
  // through simpler calls. The two fill operations below answer -1 for the same reason.
  return Refuse(-1);
}

int GErrorDeviceNT::FillPath(PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return Refuse(-1); }

int GErrorDeviceNT::StrokeAndFillPath(PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                                      FLONG) {
  return Refuse(-1);
}

// The DDI's paint call has no third answer, so plain 0 is its failure.
int GErrorDeviceNT::Paint(CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) { return Refuse(0); }

BOOL GErrorDeviceNT::BitBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                            ROP4) {
  return Refuse<BOOL>(FALSE);
}

BOOL GErrorDeviceNT::StretchBltOnSurface(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                         RECTL*, RECTL*, POINTL*, ULONG) {
  return Refuse<BOOL>(FALSE);
}

BOOL GErrorDeviceNT::StretchBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                                POINTL*, ULONG) {
  return Refuse<BOOL>(FALSE);
}

BOOL GErrorDeviceNT::CopyBits(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::RealizeBrushOnSurface(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  return Refuse<BOOL>(FALSE);
}

BOOL GErrorDeviceNT::RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  return Refuse<BOOL>(FALSE);
}

ULONG GErrorDeviceNT::EscapeOnSurface(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return Refuse<ULONG>(0); }

ULONG GErrorDeviceNT::Escape(ULONG, ULONG, PVOID, ULONG, PVOID) { return Refuse<ULONG>(0); }

ULONG GErrorDeviceNT::DrawEscapeOnSurface(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return Refuse<ULONG>(0); }

ULONG GErrorDeviceNT::DrawEscape(ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return Refuse<ULONG>(0); }

ULONG GErrorDeviceNT::FontManagementOnSurface(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  return Refuse<ULONG>(0);
}

ULONG GErrorDeviceNT::FontManagement(FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return Refuse<ULONG>(0); }

BOOL GErrorDeviceNT::StartBandingOnSurface(SURFOBJ*, POINTL*) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::StartBanding(POINTL*) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::NextBandOnSurface(SURFOBJ*, POINTL*) { return Refuse<BOOL>(FALSE); }

BOOL GErrorDeviceNT::NextBand(POINTL*) { return Refuse<BOOL>(FALSE); }

// On success the returned object owns the device passed in, so the caller must put it in place of
// its old pointer and not delete that device separately. An error device is itself a GDeviceNT:
// passing one wraps it again, and teardown then runs through both layers.
GDevice* GOSFactoryNT::CreateErrorDevice(GDevice* device) {
  if (!device) return nullptr;
  GDeviceNT* real = dynamic_cast<GDeviceNT*>(device);
  // Only an NT device can be stood in for; anything else stays as it is.
  return real ? new GErrorDeviceNT(real) : device;
}
