// The private tail that the document-properties call of mode 0x100A leaves behind the public
// part of the caller's DEVMODE in place of the private part: a signature and its length.  It
// overwrites the private header, so the rendering library takes the private part as absent and
// prints with its defaults.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kDevModeTailSignature = 0x51585158;  // "XQXQ"
constexpr size_t kDevModeTailSize = 152;

// Writes the tail at dmSize and sets dmDriverExtra to 1172 - dmSize, never below the tail's
// size.  0, writing nothing, when the buffer of `size` bytes cannot hold the public part and
// the tail.
[[nodiscard]] int WriteDevModeTail(uint8_t* devmode, size_t size);
