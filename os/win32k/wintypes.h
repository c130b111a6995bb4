// The host layer's types are the base types every layer shares.
#pragma once

#include "os/base/wintypes.h"
