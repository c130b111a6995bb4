// The PCL XL stream library's tagged values: scalars, points, boxes and arrays.
#include "engine/pclxl/xl_put.h"
#include "engine/pclxl/xl_stream.h"

namespace {

using xlput::Put;
using xlput::PutByte;
using xlput::PutLE16;
using xlput::PutLE32;

// Encodes typed values as a tag byte followed by the little-endian payload, all through the put
// helpers the stream library shares. Scalars, points and boxes carry a single tag for the whole
// group, while arrays first go through PutArrayHeader, which adds a tagged element count. Signed
// integers are cast to the unsigned type of the same width, which keeps their bit pattern, and
// reals pass as 32-bit patterns. The functions return nothing, as errors stay in the stream.
void PutReal(XLStream* stream, GReal value) { PutLE32(stream, xlput::RealBits(value)); }

// The array's tag and its count as a tagged uint16.
void PutArrayHeader(XLStream* stream, uint8_t tag, uint16_t count) {
  // For a byte array of 3 elements the header is C8 C1 03 00: the array's tag, then the count with
  // a tag of its own.
  PutByte(stream, tag);
  PutByte(stream, kXLUInt16);
  PutLE16(stream, count);
}

}  // namespace

void XLWriteUByte(XLStream* stream, uint8_t value) {
  PutByte(stream, kXLUByte);
  PutByte(stream, value);
}

// The low byte goes first: 0x1234 becomes C1 34 12.
void XLWriteUInt16(XLStream* stream, uint16_t value) {
  PutByte(stream, kXLUInt16);
  PutLE16(stream, value);
}

void XLWriteSInt16(XLStream* stream, int16_t value) {
  PutByte(stream, kXLSInt16);
  // The cast keeps the two's complement bits, so -2 is written as FE FF.
  PutLE16(stream, static_cast<uint16_t>(value));
}

// Always four value bytes, however small the value: 0x12345 becomes C2 45 23 01 00.
void XLWriteUInt32(XLStream* stream, uint32_t value) {
  PutByte(stream, kXLUInt32);
  PutLE32(stream, value);
}

void XLWriteSInt32(XLStream* stream, int32_t value) {
  PutByte(stream, kXLSInt32);
  PutLE32(stream, static_cast<uint32_t>(value));
}

// The real goes out in the same byte order as a 32-bit integer, so the tag alone tells a reader
// which of the two it is.
void XLWriteReal32(XLStream* stream, GReal value) {
  PutByte(stream, kXLReal32);
  PutReal(stream, value);
}

// One tag covers both coordinates, with x before y; a second tag would start a new value.
void XLWriteUByteXY(XLStream* stream, uint8_t x, uint8_t y) {
  PutByte(stream, kXLUByteXY);
  PutByte(stream, x);
  PutByte(stream, y);
}

void XLWriteUInt16XY(XLStream* stream, uint16_t x, uint16_t y) {
  PutByte(stream, kXLUInt16XY);
  PutLE16(stream, x);
  PutLE16(stream, y);
}

// Each coordinate is converted by itself: (-1, 2) becomes D3 FF FF 02 00.
void XLWriteSInt16XY(XLStream* stream, int16_t x, int16_t y) {
  PutByte(stream, kXLSInt16XY);
  PutLE16(stream, static_cast<uint16_t>(x));
  PutLE16(stream, static_cast<uint16_t>(y));
}

// Nine bytes in all: the tag and two 4-byte coordinates.
void XLWriteUInt32XY(XLStream* stream, uint32_t x, uint32_t y) {
  PutByte(stream, kXLUInt32XY);
  PutLE32(stream, x);
  PutLE32(stream, y);
}

void XLWriteSInt32XY(XLStream* stream, int32_t x, int32_t y) {
  PutByte(stream, kXLSInt32XY);
  PutLE32(stream, static_cast<uint32_t>(x));
  PutLE32(stream, static_cast<uint32_t>(y));
}

void XLWriteReal32XY(XLStream* stream, GReal x, GReal y) {
  PutByte(stream, kXLReal32XY);
  PutReal(stream, x);
  PutReal(stream, y);
}

void XLWriteUByteBox(XLStream* stream, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  PutByte(stream, kXLUByteBox);
  // The braced list fixes the order on the wire as left, top, right, bottom. The other box writers
  // follow the same order.
  for (uint8_t v : {left, top, right, bottom}) PutByte(stream, v);
}

void XLWriteUInt16Box(XLStream* stream, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
  PutByte(stream, kXLUInt16Box);
  for (uint16_t v : {left, top, right, bottom}) PutLE16(stream, v);
}

void XLWriteSInt16Box(XLStream* stream, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  PutByte(stream, kXLSInt16Box);
  // The loop keeps the signed type and casts only at the write, so a left edge of -1 goes out as
  // FF FF.
  for (int16_t v : {left, top, right, bottom}) PutLE16(stream, static_cast<uint16_t>(v));
}

// A box of this type takes 17 bytes: the tag and four 4-byte edges.
void XLWriteUInt32Box(XLStream* stream, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
  PutByte(stream, kXLUInt32Box);
  for (uint32_t v : {left, top, right, bottom}) PutLE32(stream, v);
}

void XLWriteSInt32Box(XLStream* stream, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PutByte(stream, kXLSInt32Box);
  for (int32_t v : {left, top, right, bottom}) PutLE32(stream, static_cast<uint32_t>(v));
}

void XLWriteReal32Box(XLStream* stream, GReal left, GReal top, GReal right, GReal bottom) {
  PutByte(stream, kXLReal32Box);
  for (GReal v : {left, top, right, bottom}) PutReal(stream, v);
}

// The header is written even for a count of 0, so an empty array still appears in the stream as a
// value.
void XLWriteUByteArray(XLStream* stream, const uint8_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLUByteArray, count);
  xlput::PutElements<xlput::Byte>(stream, values, count);
}

// The tag and element writer are those of a byte array, and the count is in elements, not source
// bytes. An element of 0x0134 goes out as 34, so values above 255 lose their high byte.
void XLWriteUByteArrayFromUInt16(XLStream* stream, const uint16_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLUByteArray, count);
  xlput::PutElements<xlput::Byte>(stream, values, count);
}

// Negative elements keep only their low byte too: -1 goes out as FF.
void XLWriteUByteArrayFromSInt16(XLStream* stream, const int16_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLUByteArray, count);
  xlput::PutElements<xlput::Byte>(stream, values, count);
}

// The count stays in elements although each takes two bytes: 3 elements make 4 header bytes and 6
// value bytes.
void XLWriteUInt16Array(XLStream* stream, const uint16_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLUInt16Array, count);
  xlput::PutElements<xlput::LE16>(stream, values, count);
}

void XLWriteSInt16Array(XLStream* stream, const int16_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLSInt16Array, count);
  xlput::PutElements<xlput::LE16>(stream, values, count);
}

// The 16-bit count limits one array to 65535 elements, or 262144 bytes with its header.
void XLWriteUInt32Array(XLStream* stream, const uint32_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLUInt32Array, count);
  xlput::PutElements<xlput::LE32>(stream, values, count);
}

void XLWriteSInt32Array(XLStream* stream, const int32_t* values, uint16_t count) {
  PutArrayHeader(stream, kXLSInt32Array, count);
  xlput::PutElements<xlput::LE32>(stream, values, count);
}

void XLWriteReal32Array(XLStream* stream, const GReal* values, uint16_t count) {
  PutArrayHeader(stream, kXLReal32Array, count);
  // The elements go through the 32-bit element writer and not through PutReal, so a change to
  // PutReal alone would leave arrays as they are.
  xlput::PutElements<xlput::LE32>(stream, values, count);
}
