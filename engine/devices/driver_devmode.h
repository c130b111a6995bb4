// The DEVMODE of a driver instance: it starts from the printer's default DEVMODE when that one
// is ours and of this format, and hands out a public-only copy to applications that ask for it.
#pragma once

#include "engine/devices/devmode.h"
#include "os/base/wintypes.h"

class GDriverDevMode : public GDevMode {
 public:
  // With a printer handle the printer's default DEVMODE is adopted when it passes
  // CheckHeader; otherwise defaults are built.  Settings missing after that come from the
  // device's defaults.
  GDriverDevMode(GDevModeOwner* owner, HANDLE printer);

  int CopyTo(void* target, size_t size) const override;
  // With the form source (dmDefaultSource 15) the form name stands for the media.
  void StoreSettings(const GAttributeComposite& settings, uint8_t* buffer) const override;
  void LoadSettings(const uint8_t* buffer, GAttributeComposite& settings) const override;
  int IsDriverBound() const override { return 1; }
  uint16_t GetSpecVersion() const override { return 0x401; }

  // Reads the printer's level-2 information and adopts its DEVMODE; 1 when adopted.
  int AdoptPrinterDefault(HANDLE printer);
  // Adopts a default DEVMODE held in `size` bytes of memory; 1 when adopted.
  int AdoptDevMode(const void* devmode, size_t size);
  // Whether a DEVMODE of `size` bytes has exactly this driver's header.
  static int CheckHeader(const void* devmode, size_t size);

 private:
  void Start();
  // With the form source, the paper of the DEVMODE's form name.
  void LoadFormName(const uint8_t* buffer, GAttributeComposite& settings) const;
};
