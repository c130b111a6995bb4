// Scan lines of the PCL XL stream library: single ScanLineRel lines, their header for callers
// that write the values themselves, and the scan batch that sends many lines at once.
#include "engine/pclxl/xl_operators.h"

namespace {

// The byte that opens the data of a ScanLineRel.
constexpr uint8_t kScanDataStart = 3;
// Pair types: each value one byte, or 16-bit.
constexpr uint8_t kBytePairs = 0;
constexpr uint8_t kWordPairs = 2;
// Bytes of a line's own header: two start values, the count and the pair type.
constexpr uint32_t kLineHeaderBytes = 7;
// Words a stored line takes besides its values: start values, count and pair type.
constexpr uint16_t kLineHeaderWords = 4;
constexpr uint16_t kSmallestBatch = 10;
// The data bytes of a full batch (about two per word) must fit its 16-bit byte count.
constexpr uint16_t kLargestBatch = 32767;

bool ValuesFitBytes(const uint16_t* values, uint32_t valueCount) {
  for (uint32_t i = 0; i < valueCount; ++i) {
    if (values[i] > 255) return false;
  }
  return true;
}

void WriteLineHeader(XLStream* stream, uint16_t first, uint16_t second, uint16_t count, uint8_t pairType) {
  XLWriteRawUInt16(stream, first);
  XLWriteRawUInt16(stream, second);
  XLWriteRawUInt16(stream, count);
  XLWriteRawUByte(stream, pairType);
}

void WriteValues(XLStream* stream, const uint16_t* values, uint32_t valueCount, uint8_t pairType) {
  if (pairType == kBytePairs) {
    XLWriteRawLowBytes(stream, values, valueCount);
    return;
  }
  XLWriteRawUInt16s(stream, values, valueCount);
}

bool BatchEnabled(const uint16_t* batch) { return batch && batch[kXLBatchCapacity] >= kSmallestBatch; }

void WriteAlone(XLStream* stream, uint16_t first, uint16_t second, const uint16_t* values, uint16_t count) {
  XLBeginScan(stream);
  XLScanLineRel(stream, first, second, values, count);
  XLEndScan(stream);
}

}  // namespace

void XLScanLineRel(XLStream* stream, uint16_t first, uint16_t second, const uint16_t* values, uint16_t count) {
  uint32_t valueCount = 2u * count;
  uint8_t pairType = ValuesFitBytes(values, valueCount) ? kBytePairs : kWordPairs;
  uint32_t valueBytes = pairType == kBytePairs ? valueCount : 2u * valueCount;
  XLWriteOperator(stream, kXLScanLineRel);
  XLWriteEmbeddedData(stream, 1 + kLineHeaderBytes + valueBytes);
  XLWriteRawUByte(stream, kScanDataStart);
  WriteLineHeader(stream, first, second, count, pairType);
  WriteValues(stream, values, valueCount, pairType);
}

void XLScanLineRelHeader(XLStream* stream, uint16_t first, uint16_t second, uint16_t count) {
  XLWriteOperator(stream, kXLScanLineRel);
  XLWriteEmbeddedData(stream, 1 + kLineHeaderBytes + 4u * count);
  XLWriteRawUByte(stream, kScanDataStart);
  WriteLineHeader(stream, first, second, count, kWordPairs);
}

void XLScanBatchInit(uint16_t* batch, uint16_t capacity) {
  if (!batch) return;
  if (capacity < kSmallestBatch) {
    batch[kXLBatchCapacity] = 0;
    return;
  }
  batch[kXLBatchCapacity] = capacity < kLargestBatch ? capacity : kLargestBatch;
  batch[kXLBatchNext] = kXLBatchHeaderWords;
  batch[kXLBatchFirst] = kXLBatchHeaderWords;
  batch[kXLBatchBytes] = 1;
  batch[kXLBatchLines] = 0;
}

void XLScanBatchAdd(XLStream* stream, uint16_t first, uint16_t second, const uint16_t* values, uint16_t count,
                    uint16_t* batch) {
  uint32_t need = 2u * count + kLineHeaderWords;
  auto freeWords = [batch]() -> uint32_t {
    return BatchEnabled(batch) ? uint32_t{batch[kXLBatchCapacity]} - batch[kXLBatchNext] : 0;
  };
  if (need >= freeWords()) XLScanBatchFlush(stream, batch);
  if (need >= freeWords()) {
    WriteAlone(stream, first, second, values, count);
    return;
  }
  uint32_t valueCount = 2u * count;
  uint8_t pairType = ValuesFitBytes(values, valueCount) ? kBytePairs : kWordPairs;
  uint16_t* entry = batch + batch[kXLBatchNext];
  entry[0] = first;
  entry[1] = second;
  entry[2] = count;
  entry[3] = pairType;
  for (uint32_t i = 0; i < valueCount; ++i) entry[kLineHeaderWords + i] = values[i];
  batch[kXLBatchNext] = static_cast<uint16_t>(batch[kXLBatchNext] + need);
  uint32_t lineBytes = kLineHeaderBytes + (pairType == kBytePairs ? valueCount : 2u * valueCount);
  batch[kXLBatchBytes] = static_cast<uint16_t>(batch[kXLBatchBytes] + lineBytes);
  ++batch[kXLBatchLines];
}

void XLScanBatchFlush(XLStream* stream, uint16_t* batch) {
  if (!BatchEnabled(batch) || batch[kXLBatchLines] == 0) return;
  XLBeginScan(stream);
  // The line count belongs to ScanLineRel, so it sits between the BeginScan and ScanLineRel tags.
  if (batch[kXLBatchLines] > 1) {
    XLWriteUInt16(stream, batch[kXLBatchLines]);
    XLWriteAttribute(stream, kXLNumberOfScanLines);
  }
  XLWriteOperator(stream, kXLScanLineRel);
  XLWriteEmbeddedData(stream, batch[kXLBatchBytes]);
  XLWriteRawUByte(stream, kScanDataStart);
  const uint16_t* entry = batch + batch[kXLBatchFirst];
  for (uint16_t line = 0; line < batch[kXLBatchLines]; ++line) {
    uint16_t count = entry[2];
    uint8_t pairType = static_cast<uint8_t>(entry[3]);
    WriteLineHeader(stream, entry[0], entry[1], count, pairType);
    WriteValues(stream, entry + kLineHeaderWords, 2u * count, pairType);
    entry += kLineHeaderWords + 2u * count;
  }
  XLScanBatchInit(batch, batch[kXLBatchCapacity]);
  XLEndScan(stream);
}
