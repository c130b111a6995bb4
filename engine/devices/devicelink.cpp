// The provider link base.
#include "engine/devices/devicelink.h"

GProviderLink::~GProviderLink() = default;
