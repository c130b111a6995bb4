// The error device: stands in for an NT device that must not be used any more.  It lets the
// calls that tear a job or a PDEV down reach the device it replaces and fails every other DDI
// operation with ERROR_OUTOFMEMORY, so that GDI ends the job cleanly.
#pragma once

#include "winnt/device_nt.h"

// Presents the GDeviceNT interface over a device that is being given up, with one owned pointer as
// its only state of its own. Calls arrive through the base's virtual methods; an override either
// refuses them or passes them to real_. An operation that is not overridden runs GDeviceNT's body
// on this object's state and not on the real device's, so a virtual operation added to the base
// needs a decision here as well. The real device lives exactly as long as this object.
class GErrorDeviceNT : public GDeviceNT {
 public:
  // Takes the real device (owned; may be null).
  explicit GErrorDeviceNT(GDeviceNT* realDevice);
  ~GErrorDeviceNT() override;

  // Lends the pointer without giving up ownership: it may be null, and it dangles once this object
  // is destroyed.
  GDeviceNT* GetRealDevice() const { return real_; }

  // GPdlDevice.
  void SetUpJob() override {}
  // Forwarded although it is no teardown call, so the id stays that of the real device; 0 when
  // there is none.
  uint32_t GetServerId() override;
  // Every command is refused as if memory had run out.
  GStatus CheckStatus() override;

  // PDEV lifecycle: only the teardown reaches the real device.
  BOOL EnablePDEV(GPdevRecord* record, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                  ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                  HANDLE hDriver) override;
  // newDevice is left untouched, so no state is carried over to it.
  BOOL ResetPDEV(GDeviceNT* newDevice) override;
  GStatus CompletePDEV(HDEV hdev) override;
  // Gives 0 when there is no real device, as there is then nothing to disable.
  GStatus DisablePDEV() override;
  HSURF EnableSurface() override;
  void DisableSurface() override;

  BOOL StartDocOnSurface(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) override;
  // The name and job id are dropped, so no document is begun on the real device through this call.
  BOOL StartDoc(LPWSTR pwszDocName, DWORD dwJobId) override;
  BOOL EndDocOnSurface(SURFOBJ* pso, FLONG fl) override;
  // The flags reach the real device unchanged; without one the result is FALSE.
  BOOL EndDoc(FLONG fl) override;
  BOOL StartPage(SURFOBJ* pso) override;
  BOOL SendPageOnSurface(SURFOBJ* pso) override;
  // A page already under way can still be handed to the real device, whose result is returned.
  BOOL SendPage() override;

  BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
               BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) override;
  // The three path operations fail with -1, not 0; keep that difference when changing their return
  // values.
  int StrokePath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                 MIX mix) override;
  int FillPath(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) override;
  int StrokeAndFillPath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                        BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) override;
  int Paint(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) override;

  BOOL BitBlt(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
              POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) override;
  BOOL StretchBltOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                           ULONG iMode) override;
  BOOL StretchBlt(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                  POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) override;
  BOOL CopyBits(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) override;
  BOOL RealizeBrushOnSurface(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                             ULONG iHatch) override;
  BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                    ULONG iHatch) override;

  ULONG EscapeOnSurface(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) override;
  // Refused escapes leave pvOut unwritten, and support queries are not told apart from other
  // escapes: every iEsc value gets 0.
  ULONG Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) override;
  ULONG DrawEscapeOnSurface(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) override;
  ULONG DrawEscape(ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) override;
  ULONG FontManagementOnSurface(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                PVOID pvOut) override;
  ULONG FontManagement(FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) override;

  BOOL StartBandingOnSurface(SURFOBJ* pso, POINTL* pptl) override;
  BOOL StartBanding(POINTL* pptl) override;
  BOOL NextBandOnSurface(SURFOBJ* pso, POINTL* pptl) override;
  BOOL NextBand(POINTL* pptl) override;

 private:
  // Set once by the constructor and deleted by the destructor. It may be null, so each method that
  // forwards a call tests it first.
  GDeviceNT* real_;
};
