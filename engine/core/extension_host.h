// What the extension table needs of the device that holds it: the settings composite that
// names the extensions and the page-description-language generator of the job.
#pragma once

class MPersistentObject;

class GExtensionHost {
 public:
  virtual ~GExtensionHost() = default;
  // The device's settings composite, or null when the device has none.
  virtual MPersistentObject* GetExtensionHostSettings() const = 0;
  // The job's page-description-language generator, or null.
  virtual MPersistentObject* FindExtensionHostGenerator() const = 0;
};
