// What the settings stream needs of a device: its default settings and its printer
// attributes, from which the reader builds the tree it merges every stream against.  The
// device base implements it; tests use small doubles.
#pragma once

class GAttributeComposite;

class GSettingsSource {
 public:
  virtual ~GSettingsSource();
  // A new default-settings composite (the job settings, key 360) owned by the caller, or null.
  virtual GAttributeComposite* CreateDefaultSettings() = 0;
  // The printer peripheral's attribute composite, kept by the device; null when it has none.
  virtual GAttributeComposite* GetPrinterAttributes() const = 0;
};
