// Type 1 fonts built from glyph outlines: charstrings, the Type 1 encryptions, the Private shell
// and the eexec sections.  The printer receives each font as an eexec part that defines it, then
// its glyphs in further eexec parts that add charstrings to its CharStrings dictionary.
#include "engine/postscript/pslib_type1.h"

#include "engine/postscript/pslib_writer.h"
#include "os/kit/rwbyteorder.h"

#include <cstring>

namespace {

// Charstring commands.
constexpr uint8_t kRlineto = 5;
constexpr uint8_t kHlineto = 6;
constexpr uint8_t kVlineto = 7;
constexpr uint8_t kRrcurveto = 8;
constexpr uint8_t kClosepath = 9;
constexpr uint8_t kHsbw = 13;
constexpr uint8_t kEndchar = 14;
constexpr uint8_t kEscape = 12;
// Shares its value with kVlineto; the escape byte sent just before it is what makes 7 mean this
// command.
constexpr uint8_t kSbw = 7;  // after kEscape
constexpr uint8_t kRmoveto = 21;
constexpr uint8_t kHmoveto = 22;
constexpr uint8_t kVmoveto = 4;

constexpr uint16_t kLineRecord = 1;
// Tested as a bit, while kLineRecord is compared as a whole value: type 0x81 is a cubic record,
// not a line record.
constexpr uint16_t kCubicBit = 0x80;
constexpr size_t kOutlineHeaderBytes = 10;
constexpr size_t kContourHeaderBytes = 16;
constexpr size_t kRecordHeaderBytes = 4;
constexpr size_t kPointBytes = 8;
constexpr size_t kHexLine = 64;
constexpr int kZeroLines = 8;

// The integer part of a 16.16 number (its high word, signed).
int32_t Whole(const uint8_t* at) { return int16_t(byteorder::LoadLittle16(at + 2)); }

struct Point {
  int32_t x;
  int32_t y;
};

// Taking the high word rounds down below zero too: -0.5 is stored as 0xFFFF8000, whose high word
// reads as -1.
Point ReadPoint(const uint8_t* at) { return {Whole(at), Whole(at + 4)}; }

// Builds the commands, tracking the current point so that every step is relative.
class CharstringBuilder {
 public:
  // Keeps a reference, so the vector must outlive the builder; commands are appended after
  // whatever it already holds.
  explicit CharstringBuilder(std::vector<uint8_t>& out) : out_(out) {}
  void Number(int32_t value) { (void)PslibEncodeCharstringNumber(value, out_); }
  void Command(uint8_t command) { out_.push_back(command); }
  void Start(Point sideBearing, int32_t advance) {
    Number(sideBearing.x);
    Number(sideBearing.y);
    Number(advance);
    Number(0);
    Command(kEscape);
    Command(kSbw);
    // After sbw the interpreter stands at the side bearing, so the first move counts from there:
    // (50, 0) to (60, 20) writes 10 20 rmoveto. Left at the origin, the glyph would be shifted by
    // its side bearing.
    at_ = sideBearing;
  }
  // dy vmoveto / dx hmoveto / dx dy rmoveto (and the same for the lines).
  void Step(Point to, uint8_t vertical, uint8_t horizontal, uint8_t both) {
    const int32_t dx = to.x - at_.x;
    const int32_t dy = to.y - at_.y;
    // A step of no length lands here too and writes a 0 with the vertical command, so a contour
    // still opens with a move.
    if (dx == 0) {
      Number(dy);
      Command(vertical);
    } else if (dy == 0) {
      Number(dx);
      Command(horizontal);
    } else {
      Number(dx);
      Number(dy);
      Command(both);
    }
    at_ = to;
  }
  void MoveTo(Point to) { Step(to, kVmoveto, kHmoveto, kRmoveto); }
  void LineTo(Point to) { Step(to, kVlineto, kHlineto, kRlineto); }
  // Each pair is relative to the point before it, not to the start: from (0, 0) over (10, 0) and
  // (20, 10) to (20, 30) the operands are 10 0 10 10 0 20.
  void CurveTo(Point c1, Point c2, Point end) {
    Number(c1.x - at_.x);
    Number(c1.y - at_.y);
    Number(c2.x - c1.x);
    Number(c2.y - c1.y);
    Number(end.x - c2.x);
    Number(end.y - c2.y);
    Command(kRrcurveto);
    at_ = end;
  }
  // A quadratic segment from the current point over the control point to the end, as the cubic
  // that draws the same curve.
  void QuadraticTo(Point control, Point end) {
    // Each cubic control point lies two thirds of the way from an end to the quadratic control.
    // From (0, 0) over (30, 60) to (60, 0) they are (20, 40) and (40, 40). The division drops
    // fractions, but the end point is kept exact, so the error does not add up.
    const Point c1 = {(at_.x + 2 * control.x) / 3, (at_.y + 2 * control.y) / 3};
    const Point c2 = {(end.x + 2 * control.x) / 3, (end.y + 2 * control.y) / 3};
    CurveTo(c1, c2, end);
  }
  // Closing a path leaves the current point where it is: the next move starts from here.
  void Close() { Command(kClosepath); }

 private:
  std::vector<uint8_t>& out_;
  Point at_ = {0, 0};
};

// One record's points: lines, cubic curves in threes, or a quadratic B-spline.
void AddRecord(CharstringBuilder& builder, uint16_t type, const uint8_t* points, uint32_t count) {
  if (type == kLineRecord) {
    for (uint32_t i = 0; i < count; ++i) builder.LineTo(ReadPoint(points + i * kPointBytes));
  } else if (type & kCubicBit) {
    // A remainder of one or two points draws nothing: 7 points give two curves.
    for (uint32_t i = 0; i + 3 <= count; i += 3) {
      builder.CurveTo(ReadPoint(points + i * kPointBytes), ReadPoint(points + (i + 1) * kPointBytes),
                      ReadPoint(points + (i + 2) * kPointBytes));
    }
  } else {
    // Every point but the last is off the curve; between two of them the curve passes their
    // midpoint.  A record of one point has no control point and so no curve.
    for (uint32_t i = 0; i + 1 < count; ++i) {
      const Point control = ReadPoint(points + i * kPointBytes);
      Point end = ReadPoint(points + (i + 1) * kPointBytes);
      // With points (10, 20), (30, 20) and (40, 0), the first curve ends at the midpoint (20, 20);
      // the second takes (30, 20) as control and ends on the last point itself.
      if (i + 2 < count) end = {(control.x + end.x) / 2, (control.y + end.y) / 2};
      builder.QuadraticTo(control, end);
    }
  }
}

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

size_t PslibEncodeCharstringNumber(int32_t value, std::vector<uint8_t>& out) {
  // The result lies in 32..246 (0 becomes 139), clear of the command codes, which are below 32.
  if (value >= -107 && value <= 107) {
    out.push_back(uint8_t(value + 139));
    return 1;
  }
  if (value >= 108 && value <= 1131) {
    // 1000 leaves 892 after the offset: 3 * 256 + 124, so the bytes are 250 and 124.
    out.push_back(uint8_t(247 + (value - 108) / 256));
    out.push_back(uint8_t((value - 108) % 256));
    return 2;
  }
  if (value >= -1131 && value <= -108) {
    // The lead byte ends at 254 (-1131 gives 254, 255), which keeps 255 free to mark the long
    // form.
    out.push_back(uint8_t(251 + (-value - 108) / 256));
    out.push_back(uint8_t((-value - 108) % 256));
    return 2;
  }
  out.push_back(255);
  byteorder::AppendBig32(out, uint32_t(value));
  return 5;
}

// The key moves on with the cipher byte, which the decrypting side also has, and wraps at 16 bits.
// With the eexec key 0xD971, the plain byte 0x47 gives 0x47 ^ 0xD9 = 0x9E.
uint8_t PslibEncryptByte(uint8_t plain, uint16_t& key) {
  const uint8_t cipher = uint8_t(plain ^ (key >> 8));
  key = uint16_t((cipher + key) * 52845u + 22719u);
  return cipher;
}

// Adds no lead bytes: the plain text must already start with them. The starting key alone decides
// between hex and raw output.
std::string PslibEncrypt(const std::string& plain, uint16_t key) {
  uint16_t r = key;
  std::string out;
  const bool hex = key == kPslibEexecKey;
  out.reserve(hex ? 2 * plain.size() : plain.size());
  for (char c : plain) {
    const uint8_t cipher = PslibEncryptByte(uint8_t(c), r);
    if (hex) {
      out.push_back(kHexDigits[cipher >> 4]);
      out.push_back(kHexDigits[cipher & 15]);
    } else {
      out.push_back(char(cipher));
    }
  }
  return out;
}

std::string PslibDecrypt(const std::string& cipher, uint16_t key) {
  uint16_t r = key;
  std::string out;
  out.reserve(cipher.size());
  for (char c : cipher) {
    const uint8_t byte = uint8_t(c);
    out.push_back(char(byte ^ (r >> 8)));
    // Must use the cipher byte, as PslibEncryptByte does; the plain byte would spoil everything
    // after the first. The lead bytes stay in the result.
    r = uint16_t((byte + r) * 52845u + 22719u);
  }
  return out;
}

// Two layers: the .notdef charstring is encrypted with its own key, placed in the plain text, and
// the whole is then encrypted again for eexec. Both layers need their own lead bytes.
std::string PslibBuildPrivateShell() {
  // .notdef: nothing drawn and no width.
  std::vector<uint8_t> notdef(kPslibLeadBytes, kPslibLeadBytes + 4);
  (void)PslibEncodeCharstringNumber(0, notdef);
  (void)PslibEncodeCharstringNumber(0, notdef);
  notdef.push_back(kHsbw);
  notdef.push_back(kEndchar);
  std::string plain(reinterpret_cast<const char*>(kPslibLeadBytes), 4);
  plain +=
      "dup/Private 8 dict dup begin/RD{string currentfile exch readstring pop}def/ND{\r\n"
      "def}def/NP{put}def/BlueValues[-250 0 2200 2200]def/MinFeature{16 16}def\r\n"
      "/password 5839 def/Subrs 43 array def 2 index/CharStrings 256 dict dup begin\r\n";
  // The count covers the encrypted bytes, lead bytes included: 4 + two numbers + two commands = 8.
  // RD reads exactly that many after a single blank, so neither may change alone.
  plain += "/.notdef " + std::to_string(notdef.size()) + " RD ";
  plain += PslibEncrypt(std::string(notdef.begin(), notdef.end()), kPslibCharstringKey);
  plain += " ND end end put put dup/FontName get exch definefont pop mark currentfile\r\n";
  plain += "closefile ";
  return PslibEncrypt(plain, kPslibEexecKey);
}

void PslibWriteEexecHex(PslibWriter& writer, const std::string& hex) {
  std::string text;
  // Room for the hex, a CRLF per line, the zero lines and the 13 bytes of the last line. For 130
  // digits the first part is 130 + 4 + 2, three lines of 64, 64 and 2.
  text.reserve(hex.size() + hex.size() / kHexLine * 2 + 2 + kZeroLines * (kHexLine + 2) + 13);
  for (size_t at = 0; at < hex.size(); at += kHexLine) {
    text.append(hex, at, kHexLine);
    text += "\r\n";
  }
  for (int i = 0; i < kZeroLines; ++i) {
    text.append(kHexLine, '0');
    text += "\r\n";
  }
  // Removes the mark that the encrypted text pushed before closefile, along with anything above
  // it, such as what the zeros left.
  text += "cleartomark\r\n";
  PslibWriteBytes(writer, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// The section must already begin with the lead bytes; only the tail is added here, and its size is
// not checked against kPslibSectionMaxBytes.
void PslibWriteEexecSection(PslibWriter& writer, const std::string& section) {
  std::string plain;
  plain.reserve(section.size() + std::strlen(kPslibSectionTail));
  plain.append(section).append(kPslibSectionTail);
  PslibWriteString(writer, "currentfile eexec\r\n");
  PslibWriteEexecHex(writer, PslibEncrypt(plain, kPslibEexecKey));
}

// Use the output only after kBuilt: a malformed contour is found while building, so the vector may
// then hold the start of a charstring.
PslibOutlineResult PslibBuildCharstring(const uint8_t* outline, size_t size, int32_t advance,
                                        std::vector<uint8_t>& charstring) {
  charstring.clear();
  if (!outline || size == 0) return PslibOutlineResult::kNoOutline;
  if (size < kOutlineHeaderBytes) return PslibOutlineResult::kMalformed;
  const Point sideBearing = {int16_t(byteorder::LoadLittle16(outline + 2)),
                             int16_t(byteorder::LoadLittle16(outline + 8))};
  if (advance < 0) advance = int16_t(byteorder::LoadLittle16(outline + 4));
  charstring.assign(kPslibLeadBytes, kPslibLeadBytes + 4);
  CharstringBuilder builder(charstring);
  builder.Start(sideBearing, advance);
  size_t at = kOutlineHeaderBytes;
  // An outline that is a header alone skips this loop and still gives kBuilt: a glyph with an
  // advance and no marks, such as a space.
  while (at < size) {
    if (size - at < kContourHeaderBytes) return PslibOutlineResult::kMalformed;
    const uint32_t contourBytes = byteorder::LoadLittle32(outline + at);
    // The lower bound also refuses a size of 0, which would keep the loop on the same contour
    // forever.
    if (contourBytes < kContourHeaderBytes || contourBytes > size - at) return PslibOutlineResult::kMalformed;
    const size_t end = at + contourBytes;
    builder.MoveTo(ReadPoint(outline + at + 8));
    size_t record = at + kContourHeaderBytes;
    while (record < end) {
      if (end - record < kRecordHeaderBytes) return PslibOutlineResult::kMalformed;
      const uint16_t type = byteorder::LoadLittle16(outline + record);
      const uint16_t count = byteorder::LoadLittle16(outline + record + 2);
      const size_t points = record + kRecordHeaderBytes;
      // Compared with the bytes left in the contour, so a record cannot run into the next one;
      // 65535 points need 524280 bytes, which cannot overflow.
      if (size_t(count) * kPointBytes > end - points) return PslibOutlineResult::kMalformed;
      AddRecord(builder, type, outline + points, count);
      record = points + size_t(count) * kPointBytes;
    }
    builder.Close();
    at = end;
  }
  builder.Command(kEndchar);
  return PslibOutlineResult::kBuilt;
}

// Encryption keeps the length, so the plain size is the count RD needs: code 5 with 30 bytes
// starts "/G05 30 RD ". The text holds raw bytes, zeros possibly among them, so handle it by size,
// not as a C string.
std::string PslibCharstringEntry(uint8_t code, const std::vector<uint8_t>& charstring) {
  std::string text = PslibFormat("/G%02X %u RD ", {code, int64_t(charstring.size())});
  text += PslibEncrypt(std::string(charstring.begin(), charstring.end()), kPslibCharstringKey);
  text += " ND ";
  return text;
}
