// The PCL command-template interpreter.
#include "engine/pcl5e/pcl_formatter.h"

#include <cstdint>

namespace {

// Turns a PCL or GL/2 command template into bytes: plain characters pass through, "#" starts a
// two-digit hex byte and "%" a directive. Run walks the template at cursor_ and hands directives
// to Evaluate, EmitDirect or SkipTo, which move cursor_ past what they used. Expressions are
// postfix, worked on a small stack of GReal values with the variables A to H, so the variables
// must be set before a run. Output goes through PutByte to the stream or buffer. The first status
// other than kPclTemplateOk ends the run, and bytes already put stay out.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsVariable(char c) { return c >= 'A' && c <= 'H'; }
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// More digits than this cannot be held exactly while a number is read.
constexpr int kMaxNumberDigits = 18;

// Four fraction digits is all the fixed-point format knows.
constexpr int kFractionDigits = 4;
// Must stay ten to the power of kFractionDigits, since EmitValue splits the scaled fraction into
// that many digits.
constexpr int32_t kFractionScale = 10000;

}  // namespace

GPclFormatter::GPclFormatter() = default;

void GPclFormatter::SetVariable(char name, int32_t value) {
  if (IsVariable(name)) variables_[name - 'A'] = value;
}

int32_t GPclFormatter::GetVariable(char name) const { return IsVariable(name) ? variables_[name - 'A'] : 0; }

// Values fill A, B, C and so on in order, and surplus ones are dropped. Variables beyond the list
// keep what they held before: {300, 50} sets A and B and leaves C to H alone.
void GPclFormatter::SetVariables(std::initializer_list<int32_t> values) {
  int index = 0;
  for (int32_t value : values) {
    if (index == kVariableCount) break;
    variables_[index++] = value;
  }
}

int16_t GPclFormatter::RunToStream() {
  mode_ = kStreamMode;
  if (!stream_) {
    // Run, which normally clears the count, is not reached here, so an earlier run's count would
    // otherwise remain.
    byteCount_ = 0;
    return kPclTemplateNoTarget;
  }
  return Run();
}

// A null buffer or negative capacity becomes room for 0 bytes: nothing is stored, but the bytes
// are still counted, so byteCount_ ends as the size the template needs.
int16_t GPclFormatter::RunToBuffer(uint8_t* buffer, int32_t capacity) {
  mode_ = kBufferMode;
  buffer_ = buffer;
  capacity_ = buffer ? capacity : 0;
  if (capacity_ < 0) capacity_ = 0;
  int16_t status = Run();
  // A template error takes precedence over a full buffer.
  if (status == kPclTemplateOk && byteCount_ > capacity_) return kPclTemplateBufferFull;
  return status;
}

void GPclFormatter::PutByte(uint8_t byte) {
  if (mode_ == kStreamMode) {
    PdlPutByte(stream_, byte);
  } else if (byteCount_ < capacity_) {
    buffer_[byteCount_] = byte;
  }
  // Counts bytes that found no room too; RunToBuffer detects the overflow from this.
  ++byteCount_;
}

// A character that is no hex digit counts as 0, so "#G1" gives byte 1.
int GPclFormatter::HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int16_t GPclFormatter::Run() {
  byteCount_ = 0;
  // The stack is emptied once a run, not once an expression: a value one directive leaves behind
  // can be used by the next.
  depth_ = 0;
  const char* start = cursor_;
  if (!start) return kPclTemplateNoTarget;
  int16_t status = kPclTemplateOk;
  while (status == kPclTemplateOk && *cursor_) {
    char c = *cursor_;
    if (c == '#') {
      if (!cursor_[1] || !cursor_[2]) {
        status = kPclTemplateTruncated;
        break;
      }
      // "#1B" gives 1 * 16 + 11 = 27, the escape character.
      PutByte(static_cast<uint8_t>(HexDigit(cursor_[1]) * 16 + HexDigit(cursor_[2])));
      cursor_ += 3;
      continue;
    }
    if (c != '%') {
      PutByte(static_cast<uint8_t>(c));
      ++cursor_;
      continue;
    }
    int32_t result = 0;
    switch (cursor_[1]) {
      case '\0':
        status = kPclTemplateTruncated;
        break;
      case '%':
        PutByte('%');
        cursor_ += 2;
        break;
      // Taken before EmitDirect sees it, so a direct literal cannot begin with 0: "%05" is a zero
      // byte and then the character 5.
      case '0':
        PutByte(0);
        cursor_ += 2;
        break;
      case 'f':
        status = Evaluate(&result);
        break;
      case 'i':
        status = Evaluate(&result);
        // A zero condition resumes behind the matching "%e"; otherwise the loop simply runs on
        // into the first branch.
        if (status == kPclTemplateOk && result == 0) SkipTo('e');
        break;
      // Reached only when the first branch has just been run, so the alternative up to "%E" is
      // passed over.
      case 'e':
        cursor_ += 2;
        SkipTo('E');
        break;
      case 'E':
        cursor_ += 2;
        break;
      default:
        status = EmitDirect();
        break;
    }
  }
  // Restored on success and failure alike, so the same template can run again with other
  // variables.
  cursor_ = start;
  return status;
}

int16_t GPclFormatter::Push(GReal value) {
  if (depth_ >= kStackSize) return kPclTemplateStackFull;
  stack_[depth_++] = value;
  return kPclTemplateOk;
}

int16_t GPclFormatter::Pop(GReal* value) {
  if (depth_ <= 0) return kPclTemplateStackEmpty;
  *value = stack_[--depth_];
  return kPclTemplateOk;
}

// A number runs over digits and points; its value is all its digits as one integer, divided by
// ten to the number of digits behind the point.
int16_t GPclFormatter::ReadNumber(const char** text, const char* end, GReal* value) {
  const char* p = *text;
  int64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool point = false;
  for (; p != end && (IsDigit(*p) || *p == '.'); ++p) {
    if (*p == '.') {
      if (point) return kPclTemplateBadNumber;
      point = true;
      continue;
    }
    // Eighteen digits stay below the int64_t limit; leading zeros count towards them.
    if (++digitCount > kMaxNumberDigits) return kPclTemplateBadNumber;
    digits = digits * 10 + (*p - '0');
    if (point) ++fractionDigits;
  }
  // "2.50" is read as 250 with two fraction digits, then divided by 100.
  GReal scale = 1;
  for (int i = 0; i < fractionDigits; ++i) scale *= GReal(10);
  *value = GReal(static_cast<float>(digits)) / scale;
  *text = p;
  return kPclTemplateOk;
}

int16_t GPclFormatter::EvaluateToken(char token) {
  GReal a, b;
  int16_t status = kPclTemplateOk;
  switch (token) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '<':
    case '=':
    case '>':
      if (depth_ < 2) return kPclTemplateStackEmpty;
      // The right operand was pushed last and comes off first: "A 2 -" is A - 2.
      status = Pop(&b);
      if (status == kPclTemplateOk) status = Pop(&a);
      if (status != kPclTemplateOk) return status;
      if (token == '+') return Push(a + b);
      if (token == '-') return Push(a - b);
      if (token == '*') return Push(a * b);
      if (token == '/') {
        if (b == GReal(0)) return kPclTemplateDivideByZero;
        return Push(a / b);
      }
      if (token == '<') return Push(GReal(a < b ? 1 : 0));
      if (token == '=') return Push(GReal(a == b ? 1 : 0));
      return Push(GReal(a > b ? 1 : 0));
    case '!':
      status = Pop(&a);
      if (status != kPclTemplateOk) return status;
      return Push(GReal(a == GReal(0) ? 1 : 0));
    case 'i':
      status = Pop(&a);
      if (status != kPclTemplateOk) return status;
      if (!a.IsFinite()) return kPclTemplateNotANumber;
      return Push(Trunc(a));
    default:
      if (IsVariable(token)) return Push(GReal(variables_[token - 'A']));
      // Letters after H name no variable; silently skipping them would print a wrong number.
      if (IsUpperLetter(token)) return kPclTemplateBadVariable;
      // Blanks, commas and other characters separate tokens.
      return kPclTemplateOk;
  }
}

// With A = 1430, "%f25 2/A+25/i25*100/%F2" runs 12.5, 1442.5, 57.7, cut to 57, 1425, 14.25 and
// prints "14.25".
int16_t GPclFormatter::Evaluate(int32_t* result) {
  const char* p = cursor_ + 2;
  while (*p && *p != '%') {
    if (IsDigit(*p)) {
      GReal number;
      int16_t status = ReadNumber(&p, nullptr, &number);
      if (status == kPclTemplateOk) status = Push(number);
      if (status != kPclTemplateOk) return status;
      continue;
    }
    int16_t status = EvaluateToken(*p);
    if (status != kPclTemplateOk) return status;
    ++p;
  }
  if (!*p || !p[1]) return kPclTemplateTruncated;
  char format = p[1];
  char digit = 0;
  if (format != 's') {
    digit = p[2];
    if (!digit) return kPclTemplateTruncated;
    if (!IsDigit(digit)) return kPclTemplateBadDigit;
  }
  GReal v;
  int16_t status = Pop(&v);
  if (status != kPclTemplateOk) return status;
  // Checked before ToLong, so a value outside the 32-bit range ends the run instead of printing a
  // wrong number.
  if (!v.FitsLong()) return kPclTemplateNotANumber;
  int32_t n = v.ToLong();
  if (format != 's') {
    status = EmitValue(n, v, format, digit);
    if (status != kPclTemplateOk) return status;
  }
  // The format "s" carries no digit, so it is one character shorter than the others.
  cursor_ = p + (format == 's' ? 2 : 3);
  *result = n;
  return kPclTemplateOk;
}

int PclDecimalText(int32_t n, int width, char* out) {
  // Room for the ten digits and sign of the lowest int32_t, whose magnitude is taken in 64 bits
  // because its negation would overflow 32.
  char reversed[11];
  int length = 0;
  int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
  do {
    reversed[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) reversed[length++] = '-';
  int count = 0;
  // The printer's convention: the zeros stand before the sign.
  for (int pad = length; pad < width && count < kPclDecimalRoom - length; ++pad) out[count++] = '0';
  while (length > 0) out[count++] = reversed[--length];
  // No terminator is written, so callers must use the count. Width 5 turns -42 into "00-42".
  return count;
}

void GPclFormatter::EmitDecimal(int32_t n, int width) {
  char text[kPclDecimalRoom];
  const int count = PclDecimalText(n, width, text);
  for (int i = 0; i < count; ++i) PutByte(static_cast<uint8_t>(text[i]));
}

int16_t GPclFormatter::EmitValue(int32_t n, GReal v, char format, char digit) {
  int d = digit - '0';
  switch (format) {
    case 'A':
      // The digit is a minimum width; 8 and 9 print nothing.
      if (d <= 7) EmitDecimal(n, d);
      return kPclTemplateOk;
    case 'F': {
      // A value between -1 and 0 has the integer part 0 but keeps its sign.
      if (n == 0 && v < GReal(0)) PutByte('-');
      EmitDecimal(n, 0);
      PutByte('.');
      GReal fraction = v - GReal(n);
      if (fraction < GReal(0)) fraction = -fraction;
      int32_t scaled = (fraction * GReal(kFractionScale)).ToLong();
      // Keeps the fraction within four digits; 10000 would come out as "0000".
      if (scaled >= kFractionScale) scaled = kFractionScale - 1;
      if (scaled < 0) scaled = 0;
      char digits[kFractionDigits];
      // Filled from the right to keep leading zeros: 0.0625 becomes 625 and then "0625".
      for (int i = kFractionDigits - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
      }
      // Digits are cut, not rounded, and the point stays even when d is 0.
      for (int i = 0; i < d && i < kFractionDigits; ++i) PutByte(static_cast<uint8_t>(digits[i]));
      return kPclTemplateOk;
    }
    // Scales by 2 to the power d, puts the sign in the lowest bit and writes base-64 digits,
    // lowest first. Only the last digit is based at 191, which marks the end: 100 with d = 0 gives
    // w = 200, then bytes 71 and 194.
    case 'G': {
      GReal scaled = v;
      for (int i = 0; i < d; ++i) scaled *= GReal(2);
      if (!scaled.FitsLong()) return kPclTemplateNotANumber;
      int64_t m = scaled.ToLong();
      uint64_t w = m >= 0 ? static_cast<uint64_t>(m) * 2 : static_cast<uint64_t>(-m) * 2 + 1;
      for (; w >= 64; w /= 64) PutByte(static_cast<uint8_t>(63 + w % 64));
      PutByte(static_cast<uint8_t>(191 + w));
      return kPclTemplateOk;
    }
    case 's':
      return kPclTemplateOk;
    // Other letters write raw bytes, "I" highest first and the rest lowest first: 258 in two bytes
    // is 1, 2 or 2, 1. Digits 0 and 4 mean four bytes, and 5 to 9 none.
    default: {
      int count = (d == 0 || d == 4) ? 4 : (d <= 3 ? d : 0);
      uint32_t bits = static_cast<uint32_t>(n);
      for (int i = 0; i < count; ++i) {
        int shift = format == 'I' ? 8 * (count - 1 - i) : 8 * i;
        PutByte(static_cast<uint8_t>(bits >> shift));
      }
      return kPclTemplateOk;
    }
  }
}

// "%text%Fd": the text is a decimal literal or one variable letter.
int16_t GPclFormatter::EmitDirect() {
  const char* text = cursor_ + 1;
  const char* close = text;
  while (*close && *close != '%') ++close;
  if (!*close || !close[1] || !close[2]) return kPclTemplateTruncated;
  // "s" prints nothing only behind an expression; here it is one more binary letter.
  char format = close[1] == 's' ? 'H' : close[1];
  char digit = close[2];
  if (!IsDigit(digit)) return kPclTemplateBadDigit;
  GReal value;
  if (IsDigit(*text)) {
    const char* p = text;
    int16_t status = ReadNumber(&p, close, &value);
    if (status != kPclTemplateOk) return status;
    // Something other than digits and a point stood before the closing "%".
    if (p != close) return kPclTemplateBadVariable;
  } else if (close - text == 1 && IsVariable(*text)) {
    value = GReal(variables_[*text - 'A']);
  } else {
    return kPclTemplateBadVariable;
  }
  if (!value.FitsLong()) return kPclTemplateNotANumber;
  // Only the integer is printed, whatever the format: F shows ".0000" and G encodes n.
  int32_t n = value.ToLong();
  int16_t status = EmitValue(n, GReal(n), format, digit);
  if (status != kPclTemplateOk) return status;
  cursor_ = close + 3;
  return kPclTemplateOk;
}

void GPclFormatter::SkipTo(char target) {
  int level = 0;
  const char* p = cursor_;
  while (*p) {
    // Passed as a pair, so the second "%" of an escaped percent sign is not taken for the start of
    // a directive.
    if (p[0] == '%' && p[1] == '%') {
      p += 2;
      continue;
    }
    if (p[0] == '%' && p[1] == 'i') {
      ++level;
      p += 2;
      continue;
    }
    // Inside a nested condition only its own "%E" counts, so an inner "%e" cannot end the outer
    // skip.
    if (p[0] == '%' && p[1] == (level > 0 ? 'E' : target)) {
      p += 2;
      if (level == 0) break;
      --level;
      continue;
    }
    ++p;
  }
  // Without a match this is the end of the template, and the run finishes normally.
  cursor_ = p;
}
