// What the settings stream needs of a device: its default settings and its printer
// attributes, from which the reader builds the tree it merges every stream against.  The
// device base implements it; tests use small doubles.
#pragma once

class GAttributeComposite;
class MPersistentObject;

class GSettingsSource {
 public:
  virtual ~GSettingsSource();
  // A new default-settings composite (the job settings, key 360) owned by the caller, or null.
  virtual GAttributeComposite* CreateDefaultSettings() = 0;
  // The printer peripheral's attributes, kept by the device; null when it has none.  A device
  // answers its printer's configuration composite, a double may answer an attribute
  // composite: the reader only searches it by key.
  virtual MPersistentObject* GetPrinterAttributes() const = 0;
};
