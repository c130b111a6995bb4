// The CRC-32 (zlib's crc32) of a held page's items, taken 64 bytes a step by carry-less
// multiplication where the processor has it: a page raster's held rows are checked as they are
// written and as they are read back, and zlib's byte-at-a-time tables cost about one
// instruction a byte, as much as coding the rows.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of `size` more bytes after those `crc` was taken of (0 at first); the same value as
// zlib's crc32(crc, bytes, size).
uint32_t ItemChecksum(uint32_t crc, const uint8_t* bytes, size_t size);
