// The 12-byte private escape records.
#include "engine/core/escape_record.h"

#include "os/kit/rwbyteorder.h"

using byteorder::LoadLittle32;
using byteorder::StoreLittle32;

// Builds the two kinds of private record and converts records to and from their 12-byte form.
// Encoding and decoding use the same offsets, 0, 4 and 8, so they must change together.
GPrivateEscapeRecord MakeWatermarkRecord(uint32_t on, uint32_t color) {
  GPrivateEscapeRecord record;
  record.marker = kWatermarkRecordMarker;
  record.value = on;
  record.extra = color;
  return record;
}

GPrivateEscapeRecord MakeManualDuplexRecord() {
  GPrivateEscapeRecord record;
  record.marker = kManualDuplexRecordMarker;
  record.value = kManualDuplexFirstHalfDone;
  return record;
}

// The caller provides room for 12 bytes at out.
void EncodePrivateRecord(const GPrivateEscapeRecord& record, uint8_t* out) {
  StoreLittle32(out, record.marker);
  StoreLittle32(out + 4, record.value);
  StoreLittle32(out + 8, record.extra);
}

bool DecodePrivateRecord(const void* data, uint32_t size, GPrivateEscapeRecord* record) {
  // Only the size is checked here; comparing the marker is left to the caller.
  if (!data || size != kPrivateRecordSize || !record) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  record->marker = LoadLittle32(bytes);
  record->value = LoadLittle32(bytes + 4);
  record->extra = LoadLittle32(bytes + 8);
  return true;
}
