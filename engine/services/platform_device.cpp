// The device face of the OS services.
#include "engine/services/platform_device.h"

GPlatformDevice::~GPlatformDevice() = default;
