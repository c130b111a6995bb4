// What the escapes of the NT device read from their input and write to their output, as
// functions of the buffers and of plain facts about the device.  Every reader stays inside
// cjIn bytes of the input and every writer inside cjOut bytes of the output.
#pragma once

#include "os/kit/rwcstring.h"

#include <cstdint>
#include <string>

// Escapes answered by the device itself (the private ones are in engine/core/escape_record.h).
constexpr uint32_t kEscapeQuerySupport = 8;      // QUERYESCSUPPORT
constexpr uint32_t kEscapeSetCopyCount = 17;     // SETCOPYCOUNT
constexpr uint32_t kEscapePassThrough = 19;      // PASSTHROUGH
constexpr uint32_t kEscapeGetTechnology = 20;    // GETTECHNOLOGY
constexpr uint32_t kEscapeDeviceQuery = 0x1003;  // the numbered device queries
constexpr uint32_t kEscapePclXlPassThrough = 0x4A51;

// A run of bytes inside an escape's input; length 0 when there is none.
struct GEscapeBytes {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// The first little-endian word of the input; false when in is null or shorter than the word.
bool ReadEscapeWord16(const void* in, uint32_t cjIn, uint16_t* value);
bool ReadEscapeWord32(const void* in, uint32_t cjIn, uint32_t* value);
// A little-endian 32-bit answer into an output the caller has checked holds 4 bytes.
void WriteEscapeWord32(uint32_t value, void* out);

// The longest name, in bytes, that each name escape keeps: the sender's own limits.  A user
// name has at most 42 characters, up to 84 bytes in a double-byte code page; computer and
// domain names are read as at most 32 bytes.  Without a cap a hostile name goes into the job
// header twice at any length.
constexpr uint32_t kUserNameCap = 84;
constexpr uint32_t kComputerNameCap = 32;
constexpr uint32_t kDomainNameCap = 32;

// The job-settings key a name escape fills, 0 for any other code.
int32_t NameEscapeKey(uint32_t code);
// The cap of a name escape, 0 for any other code.
uint32_t NameEscapeCap(uint32_t code);
// The name a name escape carries: its narrow characters up to the first NUL, or all cjIn
// bytes when no NUL comes inside them, cut after `cap` bytes.
RWCString EscapeName(const void* in, uint32_t cjIn, uint32_t cap);

// PASSTHROUGH: the raw bytes after the 16-bit count (which is not read).
GEscapeBytes PassThroughBytes(const void* in, uint32_t cjIn);

// 0x303EB8ED: true, with the on/off word and the colour, for a 12-byte record that starts
// with the watermark marker; anything else is ignored.
bool ParseWatermarkEscape(const void* in, uint32_t cjIn, uint32_t* on, uint32_t* color);
// 0x303EB8EE: true when the first half is to be ended: no input at all, or a 12-byte record
// whose request is 1.
bool IsManualDuplexFirstHalfRequest(const void* in, uint32_t cjIn);

// SETCOPYCOUNT: true, with the requested count, when both buffers are given and both sizes
// are exactly 4.
bool ParseCopyCountEscape(const void* in, uint32_t cjIn, const void* out, uint32_t cjOut, int16_t* requested);
// The count in force, sign-extended to 32 bits, into a 4-byte output.
void WriteCopyCountAnswer(int16_t count, void* out);

// GETTECHNOLOGY: 1 when the text and its NUL fit cjOut (and were copied); else the text's
// length without the NUL, with nothing written.
uint32_t WriteTechnologyAnswer(const RWCString& technology, void* out, uint32_t cjOut);

// What the numbered device queries need to know about the device.
struct GDeviceQueryFacts {
  bool hasCapabilities = false;  // printer attributes item 112
  bool hasMediaBits = false;     // its bit set 133
  uint16_t mediaBits = 0;        // bits 0..15 of that set
  bool isPostScript = false;
  bool postScriptFlag1 = false;
  bool postScriptFlag2 = false;
};
struct GDeviceQueryAnswer {
  int result = 0;        // 1 answered, 0 not
  bool written = false;  // whether the output word is written
  uint32_t word = 0;
};
GDeviceQueryAnswer DeviceQueryAnswer(uint16_t number, const GDeviceQueryFacts& facts);

// How QUERYESCSUPPORT answers a code (by its low 16 bits).
enum class GEscapeSupportKind {
  kSupported,    // always 1
  kCopyCount,    // the largest copy count
  kPassThrough,  // depends on the job: PassThroughSupported
  kPrivate,      // the private escapes of the generator decide
};
GEscapeSupportKind ClassifyEscapeQuery(uint32_t code);
// Whether a page filter rearranges or repeats pages (page flags 0x2, 0x4), so that raw bytes
// cannot follow the drawing; the PostScript generator takes them anyway.
bool PageFlagsRefusePassThrough(uint32_t pageFlags, bool isPostScript);

// The private escapes of a PostScript printer.
constexpr uint16_t kEscapeEpsPrinting = 33;       // EPSPRINTING: the pending device-transform value
constexpr uint16_t kEscapePostScriptData = 37;    // POSTSCRIPT_DATA
constexpr uint16_t kEscapePostScriptIgnore = 38;  // POSTSCRIPT_IGNORE
constexpr uint16_t kEscapeBeginPath = 4096;
constexpr uint16_t kEscapeClipToPath = 4097;
constexpr uint16_t kEscapeEndPath = 4098;
constexpr uint16_t kEscapeOpenChannel = 4110;
constexpr uint16_t kEscapeDownloadHeader = 4111;
constexpr uint16_t kEscapeCloseChannel = 4112;
constexpr uint16_t kEscapePostScriptPassThrough = 4115;
constexpr uint16_t kEscapeEpsEnd = 4113;
// The variable-data form escapes.
constexpr uint16_t kEscapeVdpBeginForm = 22609;
constexpr uint16_t kEscapeVdpEndForm = 22610;
constexpr uint16_t kEscapeVdpPlaceForm = 22611;
constexpr uint16_t kEscapeVdpDeleteForm = 22613;
constexpr uint16_t kEscapeVdpQueryForms = 22614;
// Font-management modes.
constexpr uint32_t kFontModeQuery = 8;
constexpr uint32_t kFontModeFaceName = 513;
constexpr uint32_t kFontModeDownloadFace = 514;

// Whether a PostScript printer's device answers the private escape; 37 is refused when the
// device keeps raw PostScript out (rawDataRefused).  Every code answers false without PostScript.
bool IsPrivateEscapeSupported(uint16_t code, bool isPostScript, bool rawDataRefused);

// The 76-byte record of the form escapes (little-endian): its size word, the form name at 4
// (NUL-terminated in 34 bytes), the intent at 38, the bounding box at 40 and the placement
// matrix of six 32-bit floats at 52.
constexpr uint32_t kVdpRecordSize = 76;
constexpr uint32_t kVdpNameOffset = 4;
constexpr uint32_t kVdpNameField = 34;
constexpr uint32_t kVdpNameLongest = 32;
constexpr uint32_t kVdpEndMarkOffset = 36;
constexpr uint16_t kVdpEndMark = 0x600;
struct GVdpFormRecord {
  std::string name;         // the bytes before the NUL, at most the 34 of the field
  bool terminated = false;  // a NUL ends the name inside its field
  uint16_t intent = 0;
  uint16_t box[4] = {0, 0, 0, 0};  // lower-left x, y, upper-right x, y
  float matrix[6] = {0, 0, 0, 0, 0, 0};
};
// True, with the fields, for an input of at least 76 bytes whose size word is 76.
bool ReadVdpFormRecord(const void* in, uint32_t cjIn, GVdpFormRecord* record);
// A name the printer's disk may take as it is: 1 to 32 letters, digits, "_", "-" and ".",
// without "..".  Anything else could name another file or end the PostScript string it goes in.
bool IsAcceptableVdpFormName(const std::string& name);
// "QXVDPFORM" and the counter in decimal.
std::string VdpGeneratedFormName(uint16_t counter);
// Writes the name and its NUL into the name field of a record the caller checked holds 76 bytes
// (the name fits: at most 33 characters).
void WriteVdpFormName(void* record, const std::string& name);
// The end's answer: size 76, the stored name at 4 and 0x600 at 36, the other bytes untouched.
// False, with nothing written, when out is missing or shorter than 76 bytes.
bool WriteVdpEndAnswer(void* out, uint32_t cjOut, const std::string& name);
// The capability word's low half into the output's first 16-bit word; false when it has no room.
bool WriteVdpQueryAnswer(uint16_t word, void* out, uint32_t cjOut);

// One number of a placement: sign (blank or "-"), integer part, and four decimals of the fraction
// when it has any, then a blank.  False for a value whose integer part exceeds 32 bits or that is
// not a number.
bool VdpFormatNumber(double value, std::string* text);
// The texts the forms send to the printer.
std::string VdpBeginText(const std::string& name, uint16_t intent, const uint16_t box[4]);
// False when a matrix value cannot be written (the text is then not sent).
bool VdpPlaceText(const std::string& name, const float matrix[6], std::string* text);
std::string VdpDeleteText(const std::string& name);
extern const char kVdpEndText[];

// DOWNLOADHEADER: the procset name with its NUL when the output holds it, else the output's first
// byte set to 0; an empty output gets nothing.
void WriteProcSetNameAnswer(const RWCString& name, void* out, uint32_t cjOut);
