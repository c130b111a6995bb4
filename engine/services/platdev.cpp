// The device face of the OS services.
#include "engine/services/platdev.h"

GPlatformDevice::~GPlatformDevice() = default;
