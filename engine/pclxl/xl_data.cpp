// The PCL XL stream library's embedded data: block headers, whole blocks, and raw values and
// runs written without any tag.
#include "engine/pclxl/xl_put.h"
#include "engine/pclxl/xl_stream.h"

namespace {

// Largest length that the one-byte embedded-data header carries.
constexpr uint32_t kShortBlockLimit = 256;

// Length in bytes of count elements of size bytes; a block longer than a 32-bit length can
// describe is cut to whole elements that fit, so header and data always agree.
uint32_t BlockElements(uint32_t count, uint32_t size) {
  // Division rounds down, so the byte length computed from the result cannot wrap: for 4-byte
  // elements the cap is 1073741823, or 4294967292 bytes. For single bytes the cap is UINT32_MAX
  // and nothing is cut.
  uint32_t most = UINT32_MAX / size;
  return count < most ? count : most;
}

// Blocks take the 32-bit header even when they are short. A count of 0 still writes a header, with
// length 0, and never reads values.
template <typename Encoding, typename T>
void PutBlock(XLStream* stream, const T* values, uint32_t count) {
  count = BlockElements(count, Encoding::kSize);
  XLWriteEmbeddedData32(stream, count * Encoding::kSize);
  xlput::PutElements<Encoding>(stream, values, count);
}

// The value is encoded in full before Put sees it, so a flush falls before the value and not
// inside it, unless the whole buffer is smaller than the value.
template <typename Encoding, typename T>
void PutOne(XLStream* stream, T value) {
  uint8_t bytes[Encoding::kSize];
  Encoding::Encode(bytes, value);
  xlput::Put(stream, bytes, Encoding::kSize);
}

}  // namespace

void XLWriteEmbeddedData(XLStream* stream, uint32_t length) {
  // 255 is the last length to take the one-byte form; 256 would become 0 in the narrowing cast
  // below.
  if (length >= kShortBlockLimit) {
    XLWriteEmbeddedData32(stream, length);
    return;
  }
  xlput::PutByte(stream, kXLEmbeddedData8);
  xlput::PutByte(stream, static_cast<uint8_t>(length));
}

// The length is little-endian even when big-endian elements follow, so the BE writers swap only
// their data.
void XLWriteEmbeddedData32(XLStream* stream, uint32_t length) {
  xlput::PutByte(stream, kXLEmbeddedData32);
  xlput::PutLE32(stream, length);
}

void XLWriteDataBytes(XLStream* stream, const uint8_t* values, uint32_t count) {
  PutBlock<xlput::Byte>(stream, values, count);
}
void XLWriteDataUInt16(XLStream* stream, const uint16_t* values, uint32_t count) {
  PutBlock<xlput::LE16>(stream, values, count);
}
void XLWriteDataUInt16BE(XLStream* stream, const uint16_t* values, uint32_t count) {
  PutBlock<xlput::BE16>(stream, values, count);
}
void XLWriteDataUInt32(XLStream* stream, const uint32_t* values, uint32_t count) {
  PutBlock<xlput::LE32>(stream, values, count);
}
void XLWriteDataUInt32BE(XLStream* stream, const uint32_t* values, uint32_t count) {
  PutBlock<xlput::BE32>(stream, values, count);
}
// For GReal the non-template Encode overload is chosen, which stores the bits of the value as a
// float: 1.0 goes out as 00 00 80 3F. The generic one would cast to an integer.
void XLWriteDataReal32(XLStream* stream, const GReal* values, uint32_t count) {
  PutBlock<xlput::LE32>(stream, values, count);
}
void XLWriteDataReal32BE(XLStream* stream, const GReal* values, uint32_t count) {
  PutBlock<xlput::BE32>(stream, values, count);
}

void XLWriteRawUByte(XLStream* stream, uint8_t value) { xlput::PutByte(stream, value); }
void XLWriteRawUInt16(XLStream* stream, uint16_t value) { PutOne<xlput::LE16>(stream, value); }
void XLWriteRawUInt16BE(XLStream* stream, uint16_t value) { PutOne<xlput::BE16>(stream, value); }
void XLWriteRawUInt32(XLStream* stream, uint32_t value) { PutOne<xlput::LE32>(stream, value); }
void XLWriteRawUInt32BE(XLStream* stream, uint32_t value) { PutOne<xlput::BE32>(stream, value); }
void XLWriteRawReal32(XLStream* stream, GReal value) { PutOne<xlput::LE32>(stream, value); }
void XLWriteRawReal32BE(XLStream* stream, GReal value) { PutOne<xlput::BE32>(stream, value); }

// Raw runs skip the BlockElements cut because no byte length is computed for them; PutElements
// counts in elements.
void XLWriteRawBytes(XLStream* stream, const uint8_t* values, uint32_t count) {
  xlput::PutElements<xlput::Byte>(stream, values, count);
}
// Each 16-bit value becomes one byte and its high half is dropped, so 0x1234 goes out as 34.
// Callers that need the full value must keep to 0-255.
void XLWriteRawLowBytes(XLStream* stream, const uint16_t* values, uint32_t count) {
  xlput::PutElements<xlput::Byte>(stream, values, count);
}
void XLWriteRawUInt16s(XLStream* stream, const uint16_t* values, uint32_t count) {
  xlput::PutElements<xlput::LE16>(stream, values, count);
}
void XLWriteRawUInt16sBE(XLStream* stream, const uint16_t* values, uint32_t count) {
  xlput::PutElements<xlput::BE16>(stream, values, count);
}
void XLWriteRawUInt32s(XLStream* stream, const uint32_t* values, uint32_t count) {
  xlput::PutElements<xlput::LE32>(stream, values, count);
}
void XLWriteRawUInt32sBE(XLStream* stream, const uint32_t* values, uint32_t count) {
  xlput::PutElements<xlput::BE32>(stream, values, count);
}
void XLWriteRawReal32s(XLStream* stream, const GReal* values, uint32_t count) {
  xlput::PutElements<xlput::LE32>(stream, values, count);
}
// If a flush fails partway, the run stops there and only stream->error tells the caller.
void XLWriteRawReal32sBE(XLStream* stream, const GReal* values, uint32_t count) {
  xlput::PutElements<xlput::BE32>(stream, values, count);
}
