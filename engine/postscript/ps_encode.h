// The encoding rules of the PostScript writer, each a pure function from bytes or a value to
// bytes in the caller's buffer: numbers, operator names, hex, ASCII85 and the quoting of the
// tagged binary protocol.  Each states the most it can write, so that the writer can size
// its scratch space; none of them writes more.
#pragma once

#include "engine/core/real.h"

#include <cstddef>
#include <cstdint>

// A procset operator name of one to four characters packed into 32 bits, first character in
// the lowest byte: PsPackOperator("AP") is 0x5041.  Longer names keep their first four.
constexpr uint32_t PsPackOperator(const char* name) {
  uint32_t packed = 0;
  for (int i = 0; i < 4 && name[i] != '\0'; ++i) {
    packed |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  }
  return packed;
}

// The characters of a packed operator: 4 when the highest byte is set, else 3 when the third
// is, else 2 when the second is, else 1, so the value 0 gives one zero byte (white space to an
// interpreter).  Answers the count; at most kPsOperatorMaxSize.
constexpr size_t kPsOperatorMaxSize = 4;
size_t PsFormatOperator(uint32_t packed, char* out);

// Decimal integer and one blank: "-12 ".  At most kPsIntMaxSize ("-2147483648 ").
constexpr size_t kPsIntMaxSize = 12;
size_t PsFormatInt(int32_t value, char* out);

// A real with a sign place and four decimals, for font matrices and bounding boxes: a blank
// or "-", the integer part, then "." and the fraction padded to four digits when it is not
// zero, then a blank: 12.5 -> " 12.5000 ", 0.25 -> " .2500 ", -3 -> "-3 ".  The fraction is
// (magnitude - integer part) x 10000 truncated, computed in single precision.  Answers the
// count, or 0 when the value is not finite or its integer part does not fit in 32 bits.
// At most kPsRealMaxSize.
constexpr size_t kPsRealMaxSize = 17;
size_t PsFormatRealNumber(GReal value, char* out);

// A real for coordinates, rotation and scale: "-" only for negative values, the integer part
// unless it is 0, the fraction as above unless it is 0, "0" when both are 0, then a blank:
// 12.5 -> "12.5000 ", -0.25 -> "-.2500 ", 0 -> "0 ".  Answers 0 for values that are not
// finite or beyond 32 bits.  At most kPsRealMaxSize.
size_t PsFormatReal(GReal value, char* out);

// Two upper-case digits per byte, high nibble first.  Writes exactly 2 x count.
size_t PsEncodeHex(const uint8_t* bytes, size_t count, uint8_t* out);

// Hex digits continuing a line whose length in digits is *column: after every byte that takes
// the line past 76 digits (that is, at 78) CRLF ends the line and the column starts again at 0.
// *column is updated for the next call.  At most PsHexRunMaxSize(count).
constexpr size_t PsHexRunMaxSize(size_t count) { return 2 * count + 2 * (count / 39 + 1); }
size_t PsEncodeHexRun(const uint8_t* bytes, size_t count, int32_t* column, uint8_t* out);

// The group of up to three bytes that an ASCII85 run carries from one call to the next, first
// byte in the most significant position.
struct PsAscii85Group {
  uint32_t count = 0;
  uint32_t value = 0;
};

// ASCII85 of the bytes after the pending group: "z" for a group of four zero bytes, otherwise
// five characters from '!' to 'u'.  A line is ended with CRLF as soon as a finished group
// brings it to 65 characters or more, so lines hold 65 to 69 characters; the line count
// starts at 0 with each call.  With final set, 1 to 3 pending bytes are padded with zeros and
// the first count + 1 characters of their group are written.  No "~>".
// At most PsAscii85MaxSize(count).
constexpr size_t PsAscii85MaxSize(size_t count) {
  return (5 * (count / 4 + 1) + 4) + 3 * ((5 * (count / 4 + 1) + 4) / 65 + 1);
}
size_t PsEncodeAscii85(const uint8_t* bytes, size_t count, bool final, PsAscii85Group* group, uint8_t* out);

// The quoting of the tagged binary protocol: 01 03 04 05 11 13 14 1B 1C are written as 01 and
// the byte exclusive-or 0x40, every other byte as it is.  At most 2 x count.
bool PsNeedsQuoting(uint8_t byte);
size_t PsQuoteBinary(const uint8_t* bytes, size_t count, uint8_t* out);

// Text from the settings or the host (a paper type's name, a font's name) as one PostScript
// string object, parentheses included, that the interpreter reads back as exactly those bytes
// and as nothing else: "(", ")" and "\" are escaped with a backslash, every byte outside the
// printable ASCII range (control bytes, line ends, ESC, bytes of two-byte text) as a backslash
// and three octal digits, so that no byte of the text can end the string, run as code, make a
// line that a spooler takes for a comment, or reach the printer's I/O layer as a control code.
// At most PsStringLiteralMaxSize(count) bytes.
constexpr size_t PsStringLiteralMaxSize(size_t count) { return 4 * count + 2; }
size_t PsEncodeStringLiteral(const uint8_t* bytes, size_t count, uint8_t* out);
