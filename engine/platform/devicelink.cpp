// The provider link base.
#include "engine/platform/devicelink.h"

GProviderLink::~GProviderLink() = default;
