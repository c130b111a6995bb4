// The destination manager's three callbacks.  libjpeg calls them from C; none of them
// throws or allocates outside the compressor's pools.
#include "engine/graphics/jpeg_destination.h"

// jpeglib.h names FILE without including its header.
#include <cstdio>

#include <jpeglib.h>

namespace {

struct GJpegDestination {
  jpeg_destination_mgr manager;  // first: libjpeg sees only this part
  JOCTET* buffer;
  GJpegOutputCallback callback;
  void* argument;
};

GJpegDestination* DestinationOf(j_compress_ptr compressor) {
  return reinterpret_cast<GJpegDestination*>(compressor->dest);
}

void InitDestination(j_compress_ptr compressor) {
  GJpegDestination* destination = DestinationOf(compressor);
  destination->buffer = static_cast<JOCTET*>((*compressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(compressor),
                                                                             JPOOL_IMAGE, kJpegDestinationBufferBytes));
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kJpegDestinationBufferBytes;
}

boolean EmptyOutputBuffer(j_compress_ptr compressor) {
  GJpegDestination* destination = DestinationOf(compressor);
  destination->callback(destination->argument, destination->buffer, kJpegDestinationBufferBytes);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kJpegDestinationBufferBytes;
  return TRUE;
}

void TermDestination(j_compress_ptr compressor) {
  GJpegDestination* destination = DestinationOf(compressor);
  const size_t pending = kJpegDestinationBufferBytes - destination->manager.free_in_buffer;
  if (pending > 0) destination->callback(destination->argument, destination->buffer, pending);
}

}  // namespace

void AttachJpegDestination(jpeg_compress_struct* compressor, GJpegOutputCallback callback, void* argument) {
  // Always a block of our own size: a manager installed before might be a smaller one.
  GJpegDestination* destination = static_cast<GJpegDestination*>((*compressor->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(compressor), JPOOL_PERMANENT, sizeof(GJpegDestination)));
  compressor->dest = &destination->manager;
  destination->manager.init_destination = InitDestination;
  destination->manager.empty_output_buffer = EmptyOutputBuffer;
  destination->manager.term_destination = TermDestination;
  destination->buffer = nullptr;
  destination->callback = callback;
  destination->argument = argument;
}
