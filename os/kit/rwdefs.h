// Basic types of the collection kit layer.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint16_t RWClassID;
typedef unsigned RWspace;  // stored sizes, in bytes
typedef int RWBoolean;

// Ids from 0x8000 up belong to the kit's own classes; the collectable base answers this one.
constexpr RWClassID RW_COLLECTABLE_ID = 0x8000;
// The kit's marker for "no position" in ordered containers.
constexpr size_t RW_NPOS = static_cast<size_t>(-1);
