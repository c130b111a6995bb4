// A libjpeg destination manager of our own: compressed bytes gather in a 4096-byte buffer
// from the compressor's image pool and go to a callback each time it fills, and the rest
// when the compression ends.
#pragma once

#include <cstddef>
#include <cstdint>

struct jpeg_compress_struct;

typedef void (*GJpegOutputCallback)(void* argument, const uint8_t* bytes, size_t count);

constexpr size_t kJpegDestinationBufferBytes = 4096;

// Installs the destination on a created compressor, before jpeg_start_compress.
void AttachJpegDestination(jpeg_compress_struct* compressor, GJpegOutputCallback callback, void* argument);
