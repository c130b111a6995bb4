// The device face of the OS services.
#include "engine/platform/platdev.h"

GPlatformDevice::~GPlatformDevice() = default;
