// The engine's status: 0 for success, a small code otherwise.
#pragma once

#include <cstdint>

typedef uint16_t GStatus;
constexpr GStatus kStatusOk = 0;
