// The stream library's run-length encoder (PCL XL CompressMode 1): PackBits-style runs of at
// most 127 bytes, the row padded with zero bytes to a multiple of 4 (the printer's default
// PadBytesMultiple) and the padding written as one run.
#pragma once

#include "engine/pclxl/xl_stream.h"

#include <cstdint>

// Encodes the row straight into the stream and sets `written` to the bytes written.  With a
// non-zero limit a row whose encoding would reach the limit is not written at all and
// `written` is 0 (the row does not fit); a limit of 0 means none.  Worst case: the length plus
// one control byte per 127 bytes, plus 2 for the padding.
void XLEncodeRLE(XLStream* stream, uint32_t limit, const uint8_t* data, uint32_t length, uint32_t* written);

// The number of bytes XLEncodeRLE writes for the row without a limit.
void XLRLESize(const uint8_t* data, uint32_t length, uint32_t* size);
