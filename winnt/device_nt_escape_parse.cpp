// Reading and answering the escape buffers.
#include "winnt/device_nt_escape.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/escape_record.h"
#include "os/kit/rwbyteorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The device query answers that do not depend on the device.
constexpr uint32_t kQueryAllMedia = 0xFFFF;
constexpr uint32_t kQueryVersionPair = 0x80008;
constexpr uint32_t kQueryPostScriptLevel = 3;
constexpr uint32_t kQueryPostScriptFull = 15;

}  // namespace

// A null buffer fails before the bounded read is tried; otherwise the reader gets cjIn as its
// limit and takes the word at offset 0, low byte first.
bool ReadEscapeWord16(const void* in, uint32_t cjIn, uint16_t* value) {
  return in && byteorder::ReadLittle16(static_cast<const uint8_t*>(in), cjIn, 0, value);
}

bool ReadEscapeWord32(const void* in, uint32_t cjIn, uint32_t* value) {
  return in && byteorder::ReadLittle32(static_cast<const uint8_t*>(in), cjIn, 0, value);
}

// There is no null or size check here, so the caller must already know that out has room for four
// bytes.
void WriteEscapeWord32(uint32_t value, void* out) { byteorder::StoreLittle32(static_cast<uint8_t*>(out), value); }

// Gives the document attribute key under which a name escape's text belongs, or 0 for a code that
// is not a name escape. NameEscapeCap switches over the same three codes, so a new name escape
// needs a case in both.
int32_t NameEscapeKey(uint32_t code) {
  switch (code) {
    case kEscapeDomainName:
      return keys::document::kDomainName;
    case kEscapeComputerName:
      return keys::document::kComputerName;
    case kEscapeUserName:
      return keys::document::kUserName;
    default:
      return 0;
  }
}

uint32_t NameEscapeCap(uint32_t code) {
  switch (code) {
    case kEscapeDomainName:
      return kDomainNameCap;
    case kEscapeComputerName:
      return kComputerNameCap;
    case kEscapeUserName:
      return kUserNameCap;
    default:
      return 0;
  }
}

// A null or empty buffer gives an empty name. A buffer of 6 bytes holding five letters and a NUL
// gives the five letters, while a buffer with no NUL in the bytes looked at gives exactly
// min(cjIn, cap) characters.
RWCString EscapeName(const void* in, uint32_t cjIn, uint32_t cap) {
  if (!in || cjIn == 0) return RWCString();
  const char* text = static_cast<const char*>(in);
  // The sender's size is length + 1; a name without its NUL inside that size is cut there
  // rather than read past the buffer.  Only the first cap bytes are ever looked at.
  const uint32_t looked = cjIn < cap ? cjIn : cap;
  const void* end = std::memchr(text, '\0', looked);
  size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : looked;
  return RWCString(std::string(text, length));
}

// The data starts after a leading 16-bit word, and its length comes from cjIn rather than from
// that word: 10 bytes in give 8 bytes out. The result points into the caller's buffer, so it must
// not outlive it. With two bytes or fewer there is no data and the default record is returned.
GEscapeBytes PassThroughBytes(const void* in, uint32_t cjIn) {
  GEscapeBytes bytes;
  if (!in || cjIn <= 2) return bytes;
  bytes.data = static_cast<const uint8_t*>(in) + 2;
  bytes.length = cjIn - 2;
  return bytes;
}

// A record with another marker is refused, and on false neither on nor color is written.
bool ParseWatermarkEscape(const void* in, uint32_t cjIn, uint32_t* on, uint32_t* color) {
  GPrivateEscapeRecord record;
  if (!DecodePrivateRecord(in, cjIn, &record) || record.marker != kWatermarkRecordMarker) return false;
  *on = record.value;
  *color = record.extra;
  return true;
}

// A missing buffer counts as the request. When there is a buffer it must decode, and its value
// alone decides; the marker is not compared here.
bool IsManualDuplexFirstHalfRequest(const void* in, uint32_t cjIn) {
  if (!in) return true;
  GPrivateEscapeRecord record;
  return DecodePrivateRecord(in, cjIn, &record) && record.value == kManualDuplexFirstHalfDone;
}

// Both buffers must be exactly four bytes, though the count is just the low 16 bits of the input,
// read as signed: FF FF 00 00 gives -1. The out buffer is not written here, but checking it now
// lets WriteCopyCountAnswer store its four bytes without a check of its own.
bool ParseCopyCountEscape(const void* in, uint32_t cjIn, const void* out, uint32_t cjOut, int16_t* requested) {
  uint16_t word = 0;
  if (!out || cjIn != 4 || cjOut != 4 || !ReadEscapeWord16(in, cjIn, &word)) return false;
  *requested = static_cast<int16_t>(word);
  return true;
}

void WriteCopyCountAnswer(int16_t count, void* out) {
  // Widening through int32_t keeps the sign, so -1 is stored as 0xFFFFFFFF and not as 0x0000FFFF.
  WriteEscapeWord32(static_cast<uint32_t>(static_cast<int32_t>(count)), out);
}

// Returns 1 once the name and its NUL are written. With no buffer, or one too small, nothing is
// written and the length without the NUL comes back: a 10-character name needs cjOut of 11, and
// with 10 the result is 10.
uint32_t WriteTechnologyAnswer(const RWCString& technology, void* out, uint32_t cjOut) {
  const size_t length = technology.length();
  if (!out || length + 1 > cjOut) return static_cast<uint32_t>(length);
  std::memcpy(out, technology.data(), length);
  static_cast<char*>(out)[length] = '\0';
  return 1;
}

namespace {

GDeviceQueryAnswer Answered(uint32_t word) { return GDeviceQueryAnswer{1, true, word}; }

// Without known media bits the answer is the fixed all-media word. Otherwise each of the 16 bits
// moves up one place, so mediaBits 0x5 answers 0xA. Bit 0 of such an answer stays clear, and bit
// 15 lands in bit 16, which is why the answer is 32 bits wide.
uint32_t MediaAnswer(const GDeviceQueryFacts& facts) {
  if (!facts.hasCapabilities || !facts.hasMediaBits) return kQueryAllMedia;
  uint32_t answer = 0;
  for (int bit = 0; bit < 16; ++bit) {
    if (facts.mediaBits & (1u << bit)) answer |= 1u << (bit + 1);
  }
  return answer;
}

// The first flag is the gate: without it the answer is 0 whatever the second flag says. The second
// flag then picks the larger of the two answers.
uint32_t PostScriptAnswer(const GDeviceQueryFacts& facts) {
  if (!facts.hasCapabilities || !facts.isPostScript || !facts.postScriptFlag1) return 0;
  return facts.postScriptFlag2 ? kQueryPostScriptFull : kQueryPostScriptLevel;
}

}  // namespace

GDeviceQueryAnswer DeviceQueryAnswer(uint16_t number, const GDeviceQueryFacts& facts) {
  switch (number) {
    case 1:
      return Answered(MediaAnswer(facts));
    case 2:
      return Answered(kQueryVersionPair);
    case 3:
      return Answered(PostScriptAnswer(facts));
    case 4:
      return Answered(kQueryAllMedia);
    case 5:
      return Answered(1);
    case 6:
      // Differs from the answer for an unknown number in its second field alone, so the two cases
      // cannot be merged.
      return GDeviceQueryAnswer{0, false, 0};
    case 7:
      return Answered(7);
    default:
      return GDeviceQueryAnswer{0, true, 0};
  }
}

GEscapeSupportKind ClassifyEscapeQuery(uint32_t code) {
  // Just the low word names the escape, so anything a caller has in the high word does not change
  // the class.
  switch (code & 0xFFFF) {
    case kEscapeQuerySupport:
    case kEscapeGetTechnology:
    case kEscapeDeviceQuery:
    case kEscapePclXlPassThrough:
      return GEscapeSupportKind::kSupported;
    case kEscapeSetCopyCount:
      return GEscapeSupportKind::kCopyCount;
    case kEscapePassThrough:
      return GEscapeSupportKind::kPassThrough;
    default:
      return GEscapeSupportKind::kPrivate;
  }
}

// Either of the two flag bits is enough to refuse, but a PostScript device is never refused here.
bool PageFlagsRefusePassThrough(uint32_t pageFlags, bool isPostScript) {
  return !isPostScript && (pageFlags & 0x6) != 0;
}

bool IsPrivateEscapeSupported(uint16_t code, bool isPostScript, bool rawDataRefused) {
  if (!isPostScript) return false;
  switch (code) {
    case kEscapePostScriptData:
      return !rawDataRefused;
    case kEscapeEpsPrinting:
    case 36:
    case kEscapePostScriptIgnore:
    case 42:
    case 513:
    case 514:
    case kEscapeBeginPath:
    case kEscapeClipToPath:
    case kEscapeEndPath:
    case 4100:
    case 4101:
    case 4105:
    case kEscapeVdpBeginForm:
    case kEscapeVdpEndForm:
    case kEscapeVdpPlaceForm:
    case kEscapeVdpDeleteForm:
    case kEscapeVdpQueryForms:
      return true;
    default:
      // Both ends of this range are included; 4105 is listed above, while 4106 falls outside and
      // is unsupported.
      return code >= 4107 && code <= 4116;
  }
}

namespace {

// The procedures the begin text defines ahead of the form: STORE copies what follows in the job,
// up to the end mark, into the form's file; nfexec runs a form through the printer's own
// execform unless the job defined QX_execform.  The last line's "/" takes the form's name.
struct StoreLine {
  int blanks;
  const char* text;
};
// VdpBeginText puts a newline between these lines but none after the last, and then appends the
// form's name. The "/" entry must therefore stay last, or the name would not become a PostScript
// literal name.
const StoreLine kStoreLines[] = {
    {12, "/STORE % <pathname> store -"},
    {12, "{"},
    {16, "/tempstr 2024 string def"},
    {16, "/tmpfile exch (w)file def"},
    {16, "/srcfile currentfile 0 (%%VDP_ENDFORM) /SubFileDecode filter def"},
    {16, "{"},
    {20, "srcfile tempstr readstring"},
    {20, "{tmpfile exch writestring}"},
    {20, "{dup length 0 ne"},
    {24, "{tmpfile exch writestring}"},
    {24, "{pop}ifelse"},
    {24, "tmpfile flushfile tmpfile closefile"},
    {24, "srcfile closefile exit"},
    {20, "}ifelse"},
    {16, "}loop"},
    {12, "} bind def"},
    {12, ""},
    {12, "/nfexec { /Form findresource /QX_execform where {pop QX_execform}"},
    {16, "{execform}ifelse } bind def"},
    {12, ""},
    {12, "/"},
};

const char kVdpFolder[] = "%disk0%QX_VDP1.0/";
const char kVdpGeneratedPrefix[] = "QXVDPFORM";

// The text builders below put a name unescaped into a PostScript string and after a "/".
// Parentheses, blanks, slashes and percent signs would end or change those tokens, so none of them
// is in this set.
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// The begin text's STORE and run, and the delete text, all take the path from here, so they agree
// on the file. The name "A" gives %disk0%QX_VDP1.0/A.ps.
std::string FormFile(const std::string& name) { return kVdpFolder + name + ".ps"; }

}  // namespace

// The mark must match the string given to SubFileDecode in kStoreLines, because that filter stops
// copying when it meets it. The text is not a printf format, so both percent signs are sent.
const char kVdpEndText[] = "%%VDP_ENDFORM\n";

// The buffer may be longer than the record, but the size word at its start must equal the record
// size exactly. On false the caller's record is left as it was.
bool ReadVdpFormRecord(const void* in, uint32_t cjIn, GVdpFormRecord* record) {
  uint16_t size = 0;
  if (!in || cjIn < kVdpRecordSize || !ReadEscapeWord16(in, cjIn, &size) || size != kVdpRecordSize) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(in);
  const char* name = reinterpret_cast<const char*>(bytes + kVdpNameOffset);
  const void* end = std::memchr(name, '\0', kVdpNameField);
  // When no NUL is found the name is the whole field, and this flag is how the caller can tell
  // that from a properly ended name.
  record->terminated = end != nullptr;
  record->name.assign(name, end ? static_cast<size_t>(static_cast<const char*>(end) - name) : kVdpNameField);
  (void)byteorder::ReadLittle16(bytes, cjIn, 38, &record->intent);
  for (uint32_t i = 0; i < 4; ++i) (void)byteorder::ReadLittle16(bytes, cjIn, 40 + 2 * i, &record->box[i]);
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t word = 0;
    (void)byteorder::ReadLittle32(bytes, cjIn, 52 + 4 * i, &word);
    // Copies the bit pattern of the word, already put in host byte order, instead of converting
    // its integer value.
    std::memcpy(&record->matrix[i], &word, sizeof word);
  }
  return true;
}

// A dot is an allowed character, so the ".." test has to be separate: "form.v1" passes and "a..b"
// does not. VdpBeginText, VdpPlaceText and VdpDeleteText do not check the name again.
bool IsAcceptableVdpFormName(const std::string& name) {
  if (name.empty() || name.size() > kVdpNameLongest || name.find("..") != std::string::npos) return false;
  for (char c : name) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

// The counter is not padded: 7 gives QXVDPFORM7, and the largest, 65535, gives 14 characters.
std::string VdpGeneratedFormName(uint16_t counter) { return kVdpGeneratedPrefix + std::to_string(counter); }

// A longer name is cut to leave room for the NUL. Bytes of the field after the NUL keep their old
// contents, and the caller must ensure that the record reaches to the end of the field.
void WriteVdpFormName(void* record, const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), kVdpNameField - 1);
  uint8_t* field = static_cast<uint8_t*>(record) + kVdpNameOffset;
  std::memcpy(field, name.data(), length);
  field[length] = 0;
}

bool WriteVdpEndAnswer(void* out, uint32_t cjOut, const std::string& name) {
  // This check has to come first, because WriteVdpFormName and the stores below have no bounds of
  // their own. Parts of the record other than the name, the end mark and the size word are left
  // untouched.
  if (!out || cjOut < kVdpRecordSize) return false;
  uint8_t* bytes = static_cast<uint8_t*>(out);
  WriteVdpFormName(out, name);
  byteorder::StoreLittle16(bytes + kVdpEndMarkOffset, kVdpEndMark);
  byteorder::StoreLittle16(bytes, static_cast<uint16_t>(kVdpRecordSize));
  return true;
}

bool WriteVdpQueryAnswer(uint16_t word, void* out, uint32_t cjOut) {
  if (!out || cjOut < 2) return false;
  byteorder::StoreLittle16(static_cast<uint8_t*>(out), word);
  return true;
}

// Writes a sign or blank, the number cut (not rounded) to four decimals, and a closing blank: 2
// gives " 2 ", 1.5 gives " 1.5000 " and -0.25 gives "-.2500 ". On failure the text is left empty.
bool VdpFormatNumber(double value, std::string* text) {
  text->clear();
  const double magnitude = std::fabs(value);
  // NaN passes any "too large" comparison, so it needs the finite test. The limit of 2^31 keeps
  // the whole part within a 32-bit unsigned long.
  if (!std::isfinite(value) || magnitude >= 2147483648.0) return false;
  const char sign = value < 0 ? '-' : ' ';
  const unsigned long whole = static_cast<unsigned long>(std::floor(magnitude));
  const unsigned long fraction = static_cast<unsigned long>(std::floor((magnitude - double(whole)) * 10000.0));
  // The fraction is printed as an integer, which loses its leading zeros. For 0.0625 it is 625,
  // and the "0" added here makes .0625 instead of .625.
  const char* padding = fraction <= 9 ? "000" : fraction <= 99 ? "00" : fraction <= 999 ? "0" : "";
  char buffer[30];
  int written = 0;
  if (fraction == 0) {
    written = std::snprintf(buffer, sizeof buffer, "%c%lu ", sign, whole);
  } else if (whole != 0) {
    written = std::snprintf(buffer, sizeof buffer, "%c%lu.%s%lu ", sign, whole, padding, fraction);
  } else {
    written = std::snprintf(buffer, sizeof buffer, "%c.%s%lu ", sign, padding, fraction);
  }
  if (written <= 0 || static_cast<size_t>(written) >= sizeof buffer) return false;
  text->assign(buffer, static_cast<size_t>(written));
  return true;
}

// The order matters: the procedures come first, then the form resource that uses the file, and the
// STORE call last, since from there on the job's data goes to the file until the end mark.
std::string VdpBeginText(const std::string& name, uint16_t intent, const uint16_t box[4]) {
  std::string text;
  for (size_t i = 0; i < sizeof kStoreLines / sizeof kStoreLines[0]; ++i) {
    if (i != 0) text += '\n';
    text.append(static_cast<size_t>(kStoreLines[i].blanks), ' ');
    text += kStoreLines[i].text;
  }
  text += name;
  text += "\n<<\n /FormType 1\n /Matrix [ 1 0 0 1 0 0 ]\n /FormIntent ";
  // An intent outside 1 to 3 is written as 0.
  text += std::to_string(intent >= 1 && intent <= 3 ? intent : 0);
  text += "\n  /PaintProc\n {\n    begin\n     1 dict begin\n     gsave\n     (";
  text += FormFile(name);
  text += ") run\n     grestore\n     end\n    end\n } bind\n /BBox [ ";
  for (int i = 0; i < 4; ++i) text += std::to_string(box[i]) + " ";
  text += "]\n>> /Form defineresource pop\n(";
  text += FormFile(name);
  text += ") STORE\n";
  // This stands after the STORE call, so it is copied into the form's file as its opening lines.
  // When PaintProc runs the file, the definition lands in the dictionary begun there, and a
  // showpage in the form does not eject the page.
  text += "\n  /showpage {} def\n";
  return text;
}

// The command is built in a local string, so text is unchanged if one of the six numbers cannot be
// written. The gsave and grestore keep the matrix from affecting what follows, and nfexec must
// already be defined by the begin text.
bool VdpPlaceText(const std::string& name, const float matrix[6], std::string* text) {
  std::string placed = "gsave\n[ ";
  for (int i = 0; i < 6; ++i) {
    std::string number;
    if (!VdpFormatNumber(matrix[i], &number)) return false;
    placed += number + " ";
  }
  placed += " ] concat\n/" + name + " nfexec\ngrestore\n";
  *text = placed;
  return true;
}

// A line that starts with "(" so that PostScript reads the file name as a string: a line starting
// with "%" would be a comment and delete nothing.
std::string VdpDeleteText(const std::string& name) { return "(" + FormFile(name) + ") deletefile\n"; }

void WriteProcSetNameAnswer(const RWCString& name, void* out, uint32_t cjOut) {
  if (!out || cjOut == 0) return;
  char* bytes = static_cast<char*>(out);
  // A name that does not fit gives an empty string, not a shortened one: five characters need
  // cjOut of 6.
  if (name.length() + 1 > cjOut) {
    bytes[0] = '\0';
    return;
  }
  std::memcpy(bytes, name.data(), name.length());
  bytes[name.length()] = '\0';
}
