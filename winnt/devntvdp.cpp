// The NT device's operations of the PostScript output: variable-data forms recorded on the
// printer's disk and downloaded-font names.  This driver's generators do not record forms, so
// none of them is served and every operation answers that nothing was done.
#include "winnt/devicent.h"

int GDeviceNT::VdpFindForm(uint32_t) { return 0; }
int GDeviceNT::VdpRecordData(const void*, ULONG) { return 0; }
int GDeviceNT::GetDownloadedFontName(FONTOBJ*, char* name, ULONG size) {
  if (name && size) name[0] = '\0';
  return 0;
}
int GDeviceNT::DownloadFont(FONTOBJ*, STROBJ*) { return 0; }
int GDeviceNT::VdpBeginForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpEndForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpPlaceForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpDeleteForm(const void*, ULONG) { return 0; }
int GDeviceNT::VdpStoreForm(uint32_t) { return 0; }
int GDeviceNT::VdpRemoveForm(uint32_t) { return 0; }
void GDeviceNT::VdpResetForms() { ResetVdpState(); }
int GDeviceNT::VdpFormCount() { return int(vdpEntries_); }
