// The NT device's operations of the PostScript output: variable-data forms recorded on the
// printer's disk, and downloaded fonts' names and faces (served by the text output's fonts).
// This driver's generators do not record forms, so no form operation is served and each
// answers that nothing was done.
#include "winnt/device_nt.h"

int GDeviceNT::VdpFindForm(uint32_t) { return 0; }
int GDeviceNT::VdpRecordData(const void*, ULONG) { return 0; }
int GDeviceNT::GetDownloadedFontName(FONTOBJ* pfo, char* name, ULONG size) {
  return GetDownloadFontName(pfo, name, size);
}
int GDeviceNT::DownloadFont(FONTOBJ* pfo, STROBJ*) { return DownloadFontNow(pfo); }
int GDeviceNT::VdpBeginForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpEndForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpPlaceForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpDeleteForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpStoreForm(uint32_t) { return 0; }
int GDeviceNT::VdpRemoveForm(uint32_t) { return 0; }
void GDeviceNT::VdpResetForms() { ResetVdpState(); }
int GDeviceNT::VdpFormCount() { return int(vdpEntries_); }
