// The driver instance as the UI library builds it over the shared one: the application flags
// come from the process (TRVAFX32) and may shorten DEVMODEs to their public part, a DEVMODE
// never sets the flags or the time zone, the printer-wide settings items are stored in
// printer data when asked, new defaults take values from printer data, custom sizes are
// written into the spooler's forms database, and file names lie in the library's folder.
#pragma once

#include "engine/devices/driver_instance.h"

class GUserDriverInstance : public GDriverInstance {
 public:
  // 1172, or the public part's 220 while the device's flags shorten DEVMODEs; with `trim`
  // the user's stored DEVMODE of the printer is then cut to its public part as well.
  size_t GetDevModeSize(int trim);

  // GDevice.
  // The process's application flags, less the shortening bits when the switch forbids them.
  void ClearAppFlags() override;
  // Writes the media's user form into the spooler and gives the media the form's id (its
  // number + 0x3FFF), replacing a same-named entry of the list; 0 when the form cannot be
  // written or found, the media then still the caller's.
  int AddCustomMedia(GCustomMediaSize* media, MPersistentObject* list) override;
  // Deletes the media's form from the spooler and refills the list from the forms left
  // (the media deleted with it); 0, and the list untouched, when the spooler refuses.
  int RemoveCustomMedia(GCustomMediaSize* media, MPersistentObject* list) override;
  // The file name of printer attribute 401 in the library's folder.
  RWWString GetFileNameAttribute() override;

  // GDriverInstance.
  // Item 365's attributes named by printer attribute 950 take their printer-data values;
  // printer attribute 958 tells whether the OEM code page is a far-east one.
  void ApplyPrinterDataSettings(GAttributeComposite* settings) override;

 protected:
  // The flags and the time zone are the process's, never a DEVMODE's.
  void TakeDevModeJobValues(const uint8_t* devmode) override;
  int StorePrinterWideItems(MPersistentObject* const (&items)[3]) override;
};
