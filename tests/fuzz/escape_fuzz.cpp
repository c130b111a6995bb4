// The escape payload readers on arbitrary buffers: the input is an exact-size copy, so any read
// past cjIn or write past cjOut is caught.
#include "engine/core/escape_record.h"
#include "winnt/device_nt_escape.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The first byte sets the output size and the rest is the payload, so one input varies both
// lengths independently.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Gives 0 to 15 bytes, so answers also meet buffers too small for them; a first byte of 0x1F
  // gives 15.
  const uint32_t cjOut = data[0] % 16;
  std::vector<uint8_t> input(data + 1, data + size);
  const uint32_t cjIn = static_cast<uint32_t>(input.size());
  // An empty vector's data() may be non-null, so the zero-length case is passed as an explicit
  // null.
  const void* in = input.empty() ? nullptr : input.data();
  std::vector<uint8_t> output(cjOut);
  void* out = output.empty() ? nullptr : output.data();

  // Zeroed because both words are used further down even when the payload is too short to fill
  // them.
  uint16_t word16 = 0;
  uint32_t word32 = 0;
  (void)ReadEscapeWord16(in, cjIn, &word16);
  (void)ReadEscapeWord32(in, cjIn, &word32);
  (void)EscapeName(in, cjIn, kUserNameCap);
  const GEscapeBytes bytes = PassThroughBytes(in, cjIn);
  // Touching the last byte exposes a length that runs past the payload; the test keeps length - 1
  // from wrapping at zero.
  if (bytes.length) (void)bytes.data[bytes.length - 1];
  uint32_t on = 0;
  uint32_t color = 0;
  (void)ParseWatermarkEscape(in, cjIn, &on, &color);
  (void)IsManualDuplexFirstHalfRequest(in, cjIn);
  int16_t requested = 0;
  if (ParseCopyCountEscape(in, cjIn, out, cjOut, &requested)) WriteCopyCountAnswer(requested, out);
  (void)WriteTechnologyAnswer(EscapeName(in, cjIn, cjIn), out, cjOut);
  GPrivateEscapeRecord record;
  (void)DecodePrivateRecord(in, cjIn, &record);
  (void)ClassifyEscapeQuery(word32);
  (void)IsPrivateEscapeSupported(word16, true, (cjOut & 1) != 0);
  // The form escapes: the record read, its name checked, the texts made of it, the answers written.
  GVdpFormRecord form;
  if (ReadVdpFormRecord(in, cjIn, &form)) {
    (void)IsAcceptableVdpFormName(form.name);
    (void)VdpBeginText(form.name, form.intent, form.box);
    std::string text;
    (void)VdpPlaceText(form.name, form.matrix, &text);
    (void)VdpDeleteText(form.name);
    // This writes into the buffer that `in` points to, so the later EscapeName call reads the
    // payload as changed here.
    if (form.name.size() < kVdpNameField) WriteVdpFormName(input.data(), form.name);
  }
  std::vector<uint8_t> answer(cjIn);
  (void)WriteVdpEndAnswer(answer.empty() ? nullptr : answer.data(), cjIn, form.name.substr(0, kVdpNameField - 1));
  (void)WriteVdpQueryAnswer(word16, out, cjOut);
  WriteProcSetNameAnswer(EscapeName(in, cjIn, cjIn), out, cjOut);
  // The word is taken as signed sixteenths, so 0xFFFFFFF8 becomes -8 / 16 = -0.5.
  std::string number;
  (void)VdpFormatNumber(static_cast<double>(static_cast<int32_t>(word32)) / 16.0, &number);
  return 0;
}
