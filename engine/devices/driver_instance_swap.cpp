// Moving a driver instance's DEVMODE object to another instance, and dropping it.
#include "engine/devices/driver_devmode.h"
#include "engine/devices/driver_instance.h"

#include <utility>

int GDriverInstance::ExchangeDevMode(GDriverInstance& other) {
  std::swap(devMode_, other.devMode_);
  int attached = devMode_ ? devMode_->AttachToDevice(&owner_) : 1;
  int otherAttached = other.devMode_ ? other.devMode_->AttachToDevice(&other.owner_) : 1;
  return attached && otherAttached ? 1 : 0;
}

void GDriverInstance::DropDevMode() {
  devMode_.reset();
  attachState_ = -1;
}
