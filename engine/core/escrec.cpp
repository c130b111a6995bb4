// The 12-byte private escape records.
#include "engine/core/escrec.h"

namespace {

// Makes the watermark and manual-duplex records and turns records into 12 bytes and back. Words
// are written and read byte by byte with shifts, so the result does not depend on the machine's
// byte order or on alignment.
void PutWord(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
  uint32_t value = 0;
  // Runs from the highest byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258.
  for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

}  // namespace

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

void EncodePrivateRecord(const GPrivateEscapeRecord& record, uint8_t* out) {
  PutWord(out, record.marker);
  PutWord(out + 4, record.value);
  PutWord(out + 8, record.extra);
}

bool DecodePrivateRecord(const void* data, uint32_t size, GPrivateEscapeRecord* record) {
  if (!data || size != kPrivateRecordSize || !record) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  record->marker = GetWord(bytes);
  record->value = GetWord(bytes + 4);
  record->extra = GetWord(bytes + 8);
  return true;
}
