// The object a device-object provider makes for one device: it brings what it learns of the
// printer (its configuration, its model) into the printer attributes.
#pragma once

#include "engine/core/status.h"
#include "os/kit/rwcstring.h"
#include "os/kit/rwwstring.h"

class GPlatformDevice;
class GProvider;
class MPersistentObject;

// A provider's CreateForDevice answers an object that is both a persistent object (what the
// registry hands out) and a link; the device updates through the link.
class GProviderLink {
 public:
  GProviderLink(GProvider* provider, GPlatformDevice* device, const RWWString& portName)
      : provider_(provider), device_(device), portName_(portName) {}
  virtual ~GProviderLink();
  GProviderLink(const GProviderLink&) = delete;
  GProviderLink& operator=(const GProviderLink&) = delete;

  // Whether the provider knows the printer's model.
  virtual int HasModel() const = 0;
  virtual const RWCString& GetDescription() const { return description_; }
  virtual const RWCString& GetModelName() const { return model_; }
  // Brings the provider's findings into the printer attributes (apply: make them current);
  // 0 on success.
  virtual GStatus Update(MPersistentObject* printerAttributes, int apply) = 0;

  GProvider* GetProvider() const { return provider_; }
  GPlatformDevice* GetDevice() const { return device_; }
  const RWWString& GetPortName() const { return portName_; }

 protected:
  void SetDescription(const RWCString& text) { description_ = text; }
  void SetModelName(const RWCString& model) { model_ = model; }

 private:
  GProvider* provider_;
  GPlatformDevice* device_;
  RWWString portName_;
  RWCString description_;
  RWCString model_;
};
