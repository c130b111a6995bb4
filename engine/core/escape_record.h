// The private escapes that the UI library sends to the rendering library from its document
// events, and the 12-byte records that two of them carry.  Both libraries build with this one
// header so that the codes, the layout and the guard markers cannot drift apart.
#pragma once

#include <cstdint>

// Escape codes.  The three name escapes carry a narrow, NUL-terminated name.
constexpr uint32_t kEscapeDomainName = 0x303EB8EB;
constexpr uint32_t kEscapeComputerName = 0x303EB8EC;
constexpr uint32_t kEscapeWatermark = 0x303EB8ED;
constexpr uint32_t kEscapeManualDuplexFirstHalf = 0x303EB8EE;
constexpr uint32_t kEscapeUserName = 0x303EB8EF;

// Size of a private record: three little-endian 32-bit words.
constexpr uint32_t kPrivateRecordSize = 12;

// First word of a watermark record; the receiver takes the record only when it matches.
constexpr uint32_t kWatermarkRecordMarker = 0x4B4D5457;
// First word of a manual-duplex record (written by the sender, not checked by the receiver).
constexpr uint32_t kManualDuplexRecordMarker = 0x5844554D;

// The one request a manual-duplex record carries: the first half has been printed.
constexpr uint32_t kManualDuplexFirstHalfDone = 1;

struct GPrivateEscapeRecord {
  uint32_t marker = 0;
  uint32_t value = 0;  // watermark: 1 drawing starts, 0 drawing ended; duplex: the request
  uint32_t extra = 0;  // watermark: COLORREF 0x00BBGGRR of the text; duplex: 0
};

// Watermark drawing on or off, with the colour of its text.
GPrivateEscapeRecord MakeWatermarkRecord(uint32_t on, uint32_t color);
// The end of the first half of a manual-duplex job.
GPrivateEscapeRecord MakeManualDuplexRecord();

// Writes the record's kPrivateRecordSize bytes, little-endian, into out.
void EncodePrivateRecord(const GPrivateEscapeRecord& record, uint8_t* out);
// Reads a record; false (and nothing read) unless data is given and size is exactly
// kPrivateRecordSize.
bool DecodePrivateRecord(const void* data, uint32_t size, GPrivateEscapeRecord* record);
