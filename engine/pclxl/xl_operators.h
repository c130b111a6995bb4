// The operator functions of the PCL XL stream library: one function per operator and variant,
// each writing the attributes of its operator in order (value, then id) and then the tag.  Data
// that follows an operator (image rows, font and glyph data, point lists) is the caller's,
// except for VendorUnique 0x71781003 and the scan-line writers, which write their own.
#pragma once

#include <cstdint>

#include "engine/core/real.h"
#include "engine/pclxl/xl_macros.h"
#include "engine/pclxl/xl_stream.h"

#define XL_ROW(name, coordinate, tag, ...) XL_SIGNATURE(name, coordinate, __VA_ARGS__);
#define XL_BARE_ROW(name, tag) void XL##name(XLStream* stream);
#include "engine/pclxl/xl_operators.def"
#undef XL_ROW
#undef XL_BARE_ROW

// VendorUnique 0x71781003: VUAttr2, VUAttr1 and VUDataLength = length, the tag, then the
// length bytes of data raw, without an embedded-data header.
void XLVendorUnique1003(XLStream* stream, uint8_t attribute2, uint16_t attribute1, const uint8_t* data,
                        uint32_t length);

// Entries of the table behind XLVendorUniqueLevel.
constexpr uint16_t kXLVendorUniqueEntries = 30;

// VendorUnique with the extension number of table entry index and the attributes that the
// entry's level asks for: below 5 VUAttr5; below 4 VUAttr4 to VUAttr1; below 3 VUAttr6; below 2
// VUAttr8 and VUAttr7; at 2 VUAttr9.  An index outside the table records kXLOperatorUndefined
// and writes nothing.
void XLVendorUniqueLevel(XLStream* stream, uint16_t index, uint32_t attribute5, uint16_t attribute4,
                         uint16_t attribute3, uint16_t attribute2, uint16_t attribute1, uint8_t attribute6,
                         GReal attribute8, GReal attribute7, uint16_t attribute9);

// ---- Scan lines

// One ScanLineRel with its line as one embedded block: the byte 3, first and second start
// values, the count of x pairs, the pair type (0: values as bytes, when all are below 256; 2:
// 16-bit) and the 2 x count values.
void XLScanLineRel(XLStream* stream, uint16_t first, uint16_t second, const uint16_t* values, uint16_t count);
// The ScanLineRel tag, the block header and the line header with pair type 2; the caller writes
// the 2 x count 16-bit values.
void XLScanLineRelHeader(XLStream* stream, uint16_t first, uint16_t second, uint16_t count);

// A scan batch gathers lines in a caller-owned array of 16-bit words to send them in one
// BeginScan, ScanLineRel, EndScan.  Its first five words are the header: capacity, next free
// word, first entry word, data bytes so far and number of lines.  The array must hold at least
// max(capacity, 1) words.
enum XLScanBatchHeader {
  kXLBatchCapacity,
  kXLBatchNext,
  kXLBatchFirst,
  kXLBatchBytes,
  kXLBatchLines,
  kXLBatchHeaderWords
};
// A capacity below 10 disables the batch: every line then goes out on its own.
void XLScanBatchInit(uint16_t* batch, uint16_t capacity);
// Stores a line, flushing the batch first when it is too full; a line larger than the whole
// batch goes out on its own.
void XLScanBatchAdd(XLStream* stream, uint16_t first, uint16_t second, const uint16_t* values, uint16_t count,
                    uint16_t* batch);
// Writes the stored lines (nothing for an empty or disabled batch) and empties the batch.
void XLScanBatchFlush(XLStream* stream, uint16_t* batch);
