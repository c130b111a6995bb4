// The provider link base.
#include "engine/devices/device_link.h"

GProviderLink::~GProviderLink() = default;
