// The PCL XL stream library: the one writer of PCL XL bytes.  It encodes operator tags,
// attribute ids and every data type of the protocol in its little-endian binding into the
// buffer of a page-description stream, and hands full buffers to the stream's flush callback.
//
// Errors are kept in the stream rather than returned: once one is recorded, every writer is a
// no-op for the rest of the stream's life, while XLFlushStream still hands over what was
// buffered before it.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/real.h"
#include "engine/graphics/pdl_stream.h"
#include "engine/pclxl/xl_names.h"

using XLStream = PdlStream;
// Flush(stream, argument, buffer, used bytes): the callback writes the used part wherever it
// likes and sets the stream's write position back to the buffer start and its free count back
// to the size.
using XLFlushCallback = PdlFlushCallback;

// Error codes kept in a stream's error field.
constexpr int16_t kXLNoError = 0;
constexpr int16_t kXLInitializationFailed = -1;
constexpr int16_t kXLOperatorUndefined = -2;
constexpr int16_t kXLAttributeUndefined = -3;
constexpr int16_t kXLOutOfMemory = -4;
constexpr int16_t kXLZeroBufferSize = -5;
constexpr int16_t kXLBufferOverflowed = -6;
constexpr int16_t kXLFlushFailed = -7;
constexpr int16_t kXLNoCallback = -8;

// Data-type tags of the protocol.
enum XLDataTag : uint8_t {
  kXLUByte = 0xC0,
  kXLUInt16 = 0xC1,
  kXLUInt32 = 0xC2,
  kXLSInt16 = 0xC3,
  kXLSInt32 = 0xC4,
  kXLReal32 = 0xC5,
  kXLUByteArray = 0xC8,
  kXLUInt16Array = 0xC9,
  kXLUInt32Array = 0xCA,
  kXLSInt16Array = 0xCB,
  kXLSInt32Array = 0xCC,
  kXLReal32Array = 0xCD,
  kXLUByteXY = 0xD0,
  kXLUInt16XY = 0xD1,
  kXLUInt32XY = 0xD2,
  kXLSInt16XY = 0xD3,
  kXLSInt32XY = 0xD4,
  kXLReal32XY = 0xD5,
  kXLUByteBox = 0xE0,
  kXLUInt16Box = 0xE1,
  kXLUInt32Box = 0xE2,
  kXLSInt16Box = 0xE3,
  kXLSInt32Box = 0xE4,
  kXLReal32Box = 0xE5,
  kXLAttributePrefix = 0xF8,
  kXLEmbeddedData32 = 0xFA,
  kXLEmbeddedData8 = 0xFB,
};

// The library's identification text; nothing reads it.
extern const char kXLLibraryIdentification[];

// Validity tables, indexed by value: an entry holds the value itself when it is a valid
// operator tag (attribute id), 0 when not.
extern const std::array<uint8_t, 256> kXLOperatorTable;
extern const std::array<uint8_t, 256> kXLAttributeTable;

// ---- Stream management

// A new stream with a buffer of size bytes, or null when there is no callback, the size is not
// positive or memory is short; nothing stays allocated on failure.
XLStream* XLCreateStream(int32_t size, XLFlushCallback* callback, void* argument);
// Frees the stream without flushing and answers the count of every byte written since creation.
uint32_t XLDestroyStream(XLStream* stream);
// Hands the used part of the buffer (even when empty) to the callback and empties the buffer,
// whatever the error field says.  Does nothing when the stream has no callback.
void XLFlushStream(XLStream* stream);
// The fixed text of an error code.
const char* XLErrorText(int32_t code);

// ---- Structure

// ") QX-PCL XL;<class>;<revision>;Comment<comment>" and a line feed.
void XLWriteStreamHeader(XLStream* stream, uint16_t protocolClass, uint16_t protocolRevision, const char* comment,
                         uint16_t commentLength);
// Records kXLOperatorUndefined (even after an earlier error) and writes nothing for a tag
// outside the operator table.
void XLWriteOperator(XLStream* stream, uint32_t tag);
// 0xF8 and the id; records kXLAttributeUndefined (even after an earlier error) and writes
// nothing for an id outside the attribute table.
void XLWriteAttribute(XLStream* stream, uint32_t id);

// ---- Tagged values: the type's tag, then the value, little-endian

void XLWriteUByte(XLStream* stream, uint8_t value);
void XLWriteUInt16(XLStream* stream, uint16_t value);
void XLWriteSInt16(XLStream* stream, int16_t value);
void XLWriteUInt32(XLStream* stream, uint32_t value);
void XLWriteSInt32(XLStream* stream, int32_t value);
void XLWriteReal32(XLStream* stream, GReal value);

void XLWriteUByteXY(XLStream* stream, uint8_t x, uint8_t y);
void XLWriteUInt16XY(XLStream* stream, uint16_t x, uint16_t y);
void XLWriteSInt16XY(XLStream* stream, int16_t x, int16_t y);
void XLWriteUInt32XY(XLStream* stream, uint32_t x, uint32_t y);
void XLWriteSInt32XY(XLStream* stream, int32_t x, int32_t y);
void XLWriteReal32XY(XLStream* stream, GReal x, GReal y);

void XLWriteUByteBox(XLStream* stream, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
void XLWriteUInt16Box(XLStream* stream, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
void XLWriteSInt16Box(XLStream* stream, int16_t left, int16_t top, int16_t right, int16_t bottom);
void XLWriteUInt32Box(XLStream* stream, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
void XLWriteSInt32Box(XLStream* stream, int32_t left, int32_t top, int32_t right, int32_t bottom);
void XLWriteReal32Box(XLStream* stream, GReal left, GReal top, GReal right, GReal bottom);

// Arrays: the array's tag, the element count as a tagged uint16, then the elements.
void XLWriteUByteArray(XLStream* stream, const uint8_t* values, uint16_t count);
// ubyte arrays of the low byte of each 16-bit element.
void XLWriteUByteArrayFromUInt16(XLStream* stream, const uint16_t* values, uint16_t count);
void XLWriteUByteArrayFromSInt16(XLStream* stream, const int16_t* values, uint16_t count);
void XLWriteUInt16Array(XLStream* stream, const uint16_t* values, uint16_t count);
void XLWriteSInt16Array(XLStream* stream, const int16_t* values, uint16_t count);
void XLWriteUInt32Array(XLStream* stream, const uint32_t* values, uint16_t count);
void XLWriteSInt32Array(XLStream* stream, const int32_t* values, uint16_t count);
void XLWriteReal32Array(XLStream* stream, const GReal* values, uint16_t count);

// ---- Embedded data

// The header of an embedded data block only: 0xFB and one length byte below 256, else 0xFA and
// a 32-bit length.  The caller writes the bytes with the raw writers.
void XLWriteEmbeddedData(XLStream* stream, uint32_t length);
// Always 0xFA and the 32-bit length.
void XLWriteEmbeddedData32(XLStream* stream, uint32_t length);

// Whole blocks: a 0xFA header with the length in bytes, then the values in the byte order
// named (BE: big-endian, as TrueType and glyph data need).
void XLWriteDataBytes(XLStream* stream, const uint8_t* values, uint32_t count);
void XLWriteDataUInt16(XLStream* stream, const uint16_t* values, uint32_t count);
void XLWriteDataUInt16BE(XLStream* stream, const uint16_t* values, uint32_t count);
void XLWriteDataUInt32(XLStream* stream, const uint32_t* values, uint32_t count);
void XLWriteDataUInt32BE(XLStream* stream, const uint32_t* values, uint32_t count);
void XLWriteDataReal32(XLStream* stream, const GReal* values, uint32_t count);
void XLWriteDataReal32BE(XLStream* stream, const GReal* values, uint32_t count);

// ---- Raw values, without any tag

void XLWriteRawUByte(XLStream* stream, uint8_t value);
void XLWriteRawUInt16(XLStream* stream, uint16_t value);
void XLWriteRawUInt16BE(XLStream* stream, uint16_t value);
void XLWriteRawUInt32(XLStream* stream, uint32_t value);
void XLWriteRawUInt32BE(XLStream* stream, uint32_t value);
void XLWriteRawReal32(XLStream* stream, GReal value);
void XLWriteRawReal32BE(XLStream* stream, GReal value);

void XLWriteRawBytes(XLStream* stream, const uint8_t* values, uint32_t count);
// The low byte of each element.
void XLWriteRawLowBytes(XLStream* stream, const uint16_t* values, uint32_t count);
void XLWriteRawUInt16s(XLStream* stream, const uint16_t* values, uint32_t count);
void XLWriteRawUInt16sBE(XLStream* stream, const uint16_t* values, uint32_t count);
void XLWriteRawUInt32s(XLStream* stream, const uint32_t* values, uint32_t count);
void XLWriteRawUInt32sBE(XLStream* stream, const uint32_t* values, uint32_t count);
void XLWriteRawReal32s(XLStream* stream, const GReal* values, uint32_t count);
void XLWriteRawReal32sBE(XLStream* stream, const GReal* values, uint32_t count);

// Length of a zero-terminated string as a 16-bit count; longer strings count as 65535.
uint16_t XLStringLength(const char* text);
