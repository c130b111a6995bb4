// The encoding rules of the PostScript writer.
#include "engine/postscript/ps_encode.h"

#include <charconv>
#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Integer and four-digit fraction of a magnitude, in single precision as the engine's reals
// are: 72 / 600 is 0.12f, whose fraction 0.12f x 10000 rounds to 1200 in float (a product in
// double would give 1199).  False when the integer part is beyond 32 bits.
bool SplitMagnitude(GReal magnitude, uint32_t* whole, uint32_t* fraction) {
  // Tested first, so the conversions below only see values that fit; on false neither output is
  // set, and both real formatters return 0 before touching their buffer.
  if (!magnitude.IsFinite() || !magnitude.FitsLong()) return false;
  GReal integerPart = Trunc(magnitude);
  *whole = static_cast<uint32_t>(integerPart.ToLong());
  GReal scaled = (magnitude - integerPart) * GReal(10000);
  // The largest fraction below 1 in float, times 10000, rounds to 9999.999: four digits.
  *fraction = static_cast<uint32_t>(scaled.ToLong());
  return true;
}

// Ten places hold the largest 32-bit value, 4294967295, so the conversion can't run out of room.
char* PutUnsigned(char* out, uint32_t value) { return std::to_chars(out, out + 10, value).ptr; }

// "." and the fraction padded with leading zeros to four digits.
char* PutFraction(char* out, uint32_t fraction) {
  *out++ = '.';
  // This digit isn't reduced modulo 10, so the fraction must stay below 10000: 75 gives ".0075".
  out[0] = static_cast<char>('0' + fraction / 1000);
  out[1] = static_cast<char>('0' + fraction / 100 % 10);
  out[2] = static_cast<char>('0' + fraction / 10 % 10);
  out[3] = static_cast<char>('0' + fraction % 10);
  return out + 4;
}

}  // namespace

size_t PsFormatOperator(uint32_t packed, char* out) {
  size_t length = 1;
  if (packed & 0xFF000000u) {
    length = 4;
  } else if (packed & 0x00FF0000u) {
    length = 3;
  } else if (packed & 0x0000FF00u) {
    length = 2;
  }
  // Shifting takes the lowest byte first whatever the machine's byte order: 0x5041 gives "AP".
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>((packed >> (8 * i)) & 0xFF);
  return length;
}

size_t PsFormatInt(int32_t value, char* out) {
  // One place is held back for the blank; the longest number, "-2147483648", fills the other 11
  // exactly.
  char* end = std::to_chars(out, out + kPsIntMaxSize - 1, value).ptr;
  *end++ = ' ';
  return static_cast<size_t>(end - out);
}

size_t PsFormatRealNumber(GReal value, char* out) {
  bool negative = value < GReal(0);
  uint32_t whole = 0;
  uint32_t fraction = 0;
  if (!SplitMagnitude(negative ? -value : value, &whole, &fraction)) return 0;
  char* p = out;
  *p++ = negative ? '-' : ' ';
  // A zero integer part is dropped only when a fraction follows, so 0 still prints a digit.
  if (fraction == 0 || whole != 0) p = PutUnsigned(p, whole);
  if (fraction != 0) p = PutFraction(p, fraction);
  *p++ = ' ';
  return static_cast<size_t>(p - out);
}

size_t PsFormatReal(GReal value, char* out) {
  bool negative = value < GReal(0);
  uint32_t whole = 0;
  uint32_t fraction = 0;
  if (!SplitMagnitude(negative ? -value : value, &whole, &fraction)) return 0;
  char* p = out;
  // The sign comes from the value before truncation, so -0.00001 gives "-0 ".
  if (negative) *p++ = '-';
  if (whole != 0) p = PutUnsigned(p, whole);
  if (fraction != 0) p = PutFraction(p, fraction);
  if (whole == 0 && fraction == 0) *p++ = '0';
  *p++ = ' ';
  return static_cast<size_t>(p - out);
}

// The output must not overlap the input: out[0] is written before the low nibble of bytes[0] is
// read.
size_t PsEncodeHex(const uint8_t* bytes, size_t count, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = static_cast<uint8_t>(kHexDigits[bytes[i] >> 4]);
    out[2 * i + 1] = static_cast<uint8_t>(kHexDigits[bytes[i] & 0x0F]);
  }
  return 2 * count;
}

size_t PsEncodeHexRun(const uint8_t* bytes, size_t count, int32_t* column, uint8_t* out) {
  uint8_t* p = out;
  int32_t at = *column;
  for (size_t i = 0; i < count; ++i) {
    *p++ = static_cast<uint8_t>(kHexDigits[bytes[i] >> 4]);
    *p++ = static_cast<uint8_t>(kHexDigits[bytes[i] & 0x0F]);
    at += 2;
    // From an even column, 76 digits leave the line open and the next byte ends it at 78. The
    // column outlives the call, so splitting the input differently moves no line break.
    if (at > 76) {
      *p++ = '\r';
      *p++ = '\n';
      at = 0;
    }
  }
  *column = at;
  return static_cast<size_t>(p - out);
}

size_t PsEncodeAscii85(const uint8_t* bytes, size_t count, bool final, PsAscii85Group* group, uint8_t* out) {
  uint8_t* p = out;
  size_t line = 0;
  uint32_t pending = group->count;
  uint32_t value = group->value;
  for (size_t i = 0; i < count; ++i) {
    value = (value << 8) | bytes[i];
    // Up to three bytes wait in value, so a group may span two calls.
    if (++pending < 4) continue;
    // Only a full group shortens to "z", which decodes to four bytes; a final single zero byte
    // becomes "!!" below.
    if (value == 0) {
      *p++ = 'z';
      ++line;
    } else {
      uint8_t digits[5];
      // Remainders yield the last digit first, hence the downward loop. Five digits suffice
      // because 85^5 exceeds 2^32: "Man " (0x4D616E20) gives "9jqo^".
      for (int k = 4; k >= 0; --k) {
        digits[k] = static_cast<uint8_t>(value % 85 + 33);
        value /= 85;
      }
      // A line that began with "%%" would read as a DSC comment: a blank, which the decoder
      // skips, goes first.
      if (line == 0 && digits[0] == '%') {
        *p++ = ' ';
        ++line;
      }
      std::memcpy(p, digits, 5);
      p += 5;
      line += 5;
    }
    pending = 0;
    value = 0;
    // Checked between groups only, so no group is split: 64 characters plus five end the line at
    // 69.
    if (line >= 65) {
      *p++ = '\r';
      *p++ = '\n';
      line = 0;
    }
  }
  if (final && pending > 0) {
    // With pending at least 1 the shift is at most 24 bits; a 32-bit shift would be undefined. The
    // single byte 0x41 becomes 0x41000000 and is written as "5l".
    uint32_t padded = value << (8 * (4 - pending));
    uint8_t digits[5];
    for (int k = 4; k >= 0; --k) {
      digits[k] = static_cast<uint8_t>(padded % 85 + 33);
      padded /= 85;
    }
    if (line == 0 && digits[0] == '%') *p++ = ' ';
    std::memcpy(p, digits, pending + 1);
    p += pending + 1;
    pending = 0;
    value = 0;
  }
  // After a final call both are 0, so the next run starts with an empty group.
  group->count = pending;
  group->value = value;
  return static_cast<size_t>(p - out);
}

bool PsNeedsQuoting(uint8_t byte) {
  switch (byte) {
    // The quote byte itself is listed, so a data byte 01 can't pass for the start of a quoted
    // pair.
    case 0x01:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x11:
    case 0x13:
    case 0x14:
    case 0x1B:
    case 0x1C:
      return true;
    default:
      return false;
  }
}

// No state is kept between bytes, so callers may cut the data anywhere.
size_t PsQuoteBinary(const uint8_t* bytes, size_t count, uint8_t* out) {
  uint8_t* p = out;
  for (size_t i = 0; i < count; ++i) {
    if (PsNeedsQuoting(bytes[i])) {
      *p++ = 0x01;
      *p++ = static_cast<uint8_t>(bytes[i] ^ 0x40);
    } else {
      *p++ = bytes[i];
    }
  }
  return static_cast<size_t>(p - out);
}

size_t PsEncodeStringLiteral(const uint8_t* bytes, size_t count, uint8_t* out) {
  size_t n = 0;
  out[n++] = '(';
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == '(' || byte == ')' || byte == '\\') {
      out[n++] = '\\';
      out[n++] = byte;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out[n++] = byte;
    } else {
      out[n++] = '\\';
      // Always three octal digits, so a digit after the byte isn't absorbed: 0x04 then "1" gives
      // "\0041".
      out[n++] = uint8_t('0' + (byte >> 6));
      out[n++] = uint8_t('0' + ((byte >> 3) & 7));
      out[n++] = uint8_t('0' + (byte & 7));
    }
  }
  out[n++] = ')';
  return n;
}
