// What a DEVMODE needs of the device it belongs to: names, colour capability, application
// flags, the printer attributes and default settings (through GSettingsSource), and the
// device's translations between Windows form and source numbers and its own media and trays.
// The device-instance base implements it; tests use a double built after the printer model.
#pragma once

#include "engine/core/settings_source.h"
#include "os/kit/rwwstring.h"

#include <cstdint>

class GDevModeOwner : public GSettingsSource {
 public:
  ~GDevModeOwner() override;
  virtual RWWString GetPrinterName() const = 0;
  virtual RWWString GetDriverName() const = 0;
  // 0 monochrome, 1 colour, 2 colour printed in grey on request (the device's own scale).
  virtual int GetColorCapability() const = 0;
  // The application flags the device keeps (bit 0x80 forces monochrome defaults; 0x100 and
  // 0x40000 hand out public-only DEVMODEs).
  virtual uint32_t GetApplicationFlags() const = 0;
  // Windows paper size (dmPaperSize) of a media id, and back; 1 when known.
  virtual int FormFromMedia(int32_t media, int16_t& form) const = 0;
  virtual int MediaFromForm(int16_t form, int32_t& media) const = 0;
  // The media id the locale starts with (Letter or A4).
  virtual int32_t GetLocaleDefaultMedia() const = 0;
  // Windows source number (dmDefaultSource) of a tray id, and back; 1 when known.
  virtual int SourceFromTray(int32_t tray, int16_t& source) const = 0;
  virtual int TrayFromSource(int16_t source, int32_t& tray) const = 0;
  // The custom paper sizes the printer takes, in tenths of a millimetre (from the media of
  // paper ids 17385, the smallest, and 17384, the largest, at the settings' resolution).
  virtual void GetCustomSizeLimits(int16_t& minWidth, int16_t& minLength, int16_t& maxWidth,
                                   int16_t& maxLength) const = 0;
  // The Windows forms list: the form name of a media, and the media of a form name in an
  // orientation (0 portrait, 1 landscape); 1 when found.
  virtual int FormNameFromMedia(int32_t media, RWWString& name) const = 0;
  virtual int MediaFromFormName(const RWWString& name, int landscape, int32_t& media) const = 0;
  // Whether the device takes the paper of the Windows paper size at the orientation (degrees)
  // and resolution; with checkLimits the printer's custom size limits apply.  An owner without
  // its own rule takes every paper size it can map.
  virtual int IsPaperUsable(int16_t form, int32_t orientation, int16_t x, int16_t y, int checkLimits) const;
};
