// The PCL command-template interpreter: literals, expressions, formats, direct directives,
// conditionals, and what malformed templates come to.  Expected bytes are written by hand.
#include "engine/pcl5e/pcl_formatter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Values for the template variables A to H, in that order. A case lists only the leading ones it
// needs and the rest stay 0: {300, 0, 0, 600} sets A to 300 and D to 600.
struct Vars {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
};

// Collects what the stream hands over; empties the stream as the generator's callback does.
class CollectingCallback : public PdlFlushCallback {
 public:
  // The length is passed to append explicitly, so zero bytes in binary output survive. Write
  // position and free count are reset together: the stream must see an empty buffer of full size,
  // or it would have no room for the next bytes.
  void Flush(PdlStream* stream, void*, const uint8_t* data, int32_t length) override {
    bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    stream->writePosition = stream->buffer;
    stream->free = stream->size;
  }
  // Grows over all flushes until a caller clears it, so output longer than one stream buffer is
  // still compared as a whole.
  std::string bytes;
};

class PclFormatterTest : public ::testing::Test {
 protected:
  // The fatal assertion returns before SetStream, so the formatter is never bound to a null
  // stream. Each test gets a fresh fixture, hence a stream with no error and a formatter with no
  // variables left from another test.
  void SetUp() override {
    stream_ = PdlCreateStream(kPdlStreamSize, &callback_, nullptr);
    ASSERT_NE(stream_, nullptr);
    formatter_.SetStream(stream_);
  }
  void TearDown() override { PdlDestroyStream(stream_); }

  // Replaces all eight variables at once, so nothing from the case before leaks into the next one.
  void Set(const Vars& v) { formatter_.SetVariables({v.a, v.b, v.c, v.d, v.e, v.f, v.g, v.h}); }

  // Runs into the stream and answers the bytes that reached the callback.
  std::string RunStream(const char* text, int16_t* status) {
    // Clearing first limits the answer to this run's bytes, since the callback only appends.
    callback_.bytes.clear();
    *status = formatter_.RunToStream(text);
    // Short output stays in the stream's buffer until that is full; without this flush the
    // callback would have seen nothing yet.
    PdlFlushStream(stream_);
    return callback_.bytes;
  }

  // Runs into a buffer with guard bytes behind the capacity.
  std::string RunBuffer(const char* text, int32_t capacity, int16_t* status) {
    // The 16 extra bytes also keep the vector non-empty at capacity 0, so that case tests a real
    // pointer with no room rather than a null one.
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity) + 16, 0xEE);
    formatter_.SetTemplate(text);
    *status = formatter_.RunToBuffer(buffer.data(), capacity);
    // Everything from the capacity onward must still hold the fill value, whatever status the run
    // ended with.
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
    }
    // The byte count includes bytes that did not fit, so it has to be capped before it is used as
    // a length: 4 bytes produced into a capacity of 3 leave 3 to compare.
    int32_t kept = std::min(formatter_.GetByteCount(), capacity);
    return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(kept));
  }

  // The stream is given this object's address in SetUp, so the callback must live as long as the
  // stream does; TearDown destroys the stream before the members go.
  CollectingCallback callback_;
  PdlStream* stream_ = nullptr;
  GPclFormatter formatter_;
};

// A template that must run to its end without a fault. The expected bytes are a std::string, not a
// C string, because many of them contain zero bytes.
struct OutputCase {
  const char* name;
  const char* text;
  Vars vars;
  std::string expected;
};

// Builds a string from numeric byte values, which suits the encoded numbers above 127 that are
// easier to read in decimal.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Expressions are postfix: "720D*A/" with D = 600 and A = 300 is 720 * 600 / 300 = 1440. Formats
// cut and do not round, and %F gives at most four fraction digits: 7 / 20000 = 0.00035 prints as
// 0.0003. The frame case adds C - 1 before dividing by C, which rounds up: (4800 * 720 + 599) /
// 600 is cut to 5760. The logical page case announces 10 data bytes and sends 2 + 2 + 1 + 1 + 2 +
// 2.
const std::vector<OutputCase>& OutputCases() {
  // The %G cases double the value, add 1 for a negative one, and write base-64 digits, lowest
  // first: 63 is added to each digit but the last, which gets 191. So 100 becomes 200 = 8 + 3 *
  // 64, bytes 71 and 194; -1 becomes 3, byte 194. The digit after G is the number of fraction
  // bits: 1.5 with one bit is 3, doubled 6, byte 197. In conditionals, a skipped part must count
  // nested %i and %E, or the inner %e would end the outer skip.
  static const std::vector<OutputCase> cases = {
      // Literals.
      {"escape and letter", "#1BE", {}, "\x1B\x45"},
      {"lower-case hex", "#1bE", {}, "\x1B\x45"},
      {"non-hex digit counts 0", "#1G", {}, "\x10"},
      {"NUL byte", "#00", {}, std::string(1, '\0')},
      {"percent", "%%", {}, "%"},
      {"zero byte", "a%0b", {}, std::string("a\0b", 3)},
      {"plain text", "PCL", {}, "PCL"},
      // Expressions.
      {"fixed 1440.0", "%f720D*A/%F1", {300, 0, 0, 600}, "1440.0"},
      {"only four fraction digits", "%fA 20000/%F7", {7}, "0.0003"},
      {"negative decimal", "%fA%A0", {-12}, "-12"},
      {"subtraction from zero", "%f0C-%A0", {0, 0, 5}, "-5"},
      {"less 1 < 2", "%fA 2<%A0", {1}, "1"},
      {"less 2 < 2", "%fA 2<%A0", {2}, "0"},
      {"less 3 < 2", "%fA 2<%A0", {3}, "0"},
      {"less -3 < 2", "%fA 2<%A0", {-3}, "1"},
      {"equal", "%fA 3=%A0", {3}, "1"},
      {"greater", "%fA 3>%A0", {3}, "0"},
      {"not of zero", "%fA!%A0", {0}, "1"},
      {"not of seven", "%fA!%A0", {7}, "0"},
      {"integer part", "%f7 2/i 2*%A0", {}, "6"},
      {"without integer part", "%f7 2/ 2*%A0", {}, "7"},
      {"number with point", "%f2.%A0", {}, "2"},
      {"decimal fraction", "%f0.46%F4", {}, "0.4600"},
      {"large number", "%f20000%A0", {}, "20000"},
      {"other letters separate", "%fA,B x+%A0", {2, 3}, "5"},
      {"top value is printed", "%f1 2 3%A0", {}, "3"},
      {"every variable", "%fA B+C+D+E+F+G+H+%A0", {1, 2, 3, 4, 5, 6, 7, 8}, "36"},
      // Padding and signs.
      {"pad to four", "%fA%A4", {5}, "0005"},
      {"zeros before the sign", "%fA%A4", {-5}, "00-5"},
      {"never cut", "%fA%A4", {12345}, "12345"},
      {"pad seven", "%fA%A7", {-12345}, "0-12345"},
      {"digit 8 prints nothing", "x%fA%A8y", {5}, "xy"},
      {"digit 9 prints nothing", "x%fA%A9y", {5}, "xy"},
      {"most negative", "%fA%A0", {INT32_MIN}, "-2147483648"},
      {"fixed negative half", "%f0 1 2/-%F4", {}, "-0.5000"},
      {"fixed negative", "%f0 5 2/-%F2", {}, "-2.50"},
      {"fixed no digits", "%f3%F0", {}, "3."},
      {"fixed truncates", "%f2 3/%F3", {}, "0.666"},
      // GL/2 encoded numbers.
      {"PE zero", "%fA%G0", {0}, Bytes({191})},
      {"PE one", "%fA%G0", {1}, Bytes({193})},
      {"PE minus one", "%fA%G0", {-1}, Bytes({194})},
      {"PE minus three", "%fA%G0", {-3}, Bytes({198})},
      {"PE sixty-four", "%fA%G0", {64}, Bytes({63, 193})},
      {"PE hundred", "%fA%G0", {100}, Bytes({71, 194})},
      {"PE fraction bits", "%f3 2/%G1", {}, Bytes({197})},
      {"PE three bytes", "%fA%G0", {2048}, Bytes({63, 63, 192})},
      // Binary.
      {"big-endian two", "%fC%I2", {0, 0, 0x1234}, "\x12\x34"},
      {"little-endian one", "%fC%H1", {0, 0, 0x1234}, "\x34"},
      {"big-endian all", "%fC%I0", {0, 0, 0x1234}, std::string("\0\0\x12\x34", 4)},
      {"big-endian four", "%fC%I4", {0, 0, 0x01020304}, "\x01\x02\x03\x04"},
      {"little-endian all", "%fC%H0", {0, 0, 0x01020304}, "\x04\x03\x02\x01"},
      {"little-endian three", "%fC%H3", {0, 0, 0x01020304}, "\x04\x03\x02"},
      {"any letter is little-endian", "%fC%X2", {0, 0, 0x01020304}, "\x04\x03"},
      {"big-endian bad count", "a%fC%I5b", {0, 0, 0x01020304}, "ab"},
      {"negative big-endian", "%fA%I2", {-2}, "\xFF\xFE"},
      {"s prints nothing", "a%fA%sb", {5}, "ab"},
      // Direct directives.
      {"direct variable", "%B%I2", {0, 0x0102}, "\x01\x02"},
      {"direct literal", "%12%A0", {}, "12"},
      {"direct padded", "%A%A3", {7}, "007"},
      {"direct literal point", "%1.9%A0", {}, "1"},
      {"direct fixed", "%5%F2", {}, "5.00"},
      {"direct PE", "%A%G0", {-1}, Bytes({194})},
      {"direct s is binary", "%7%s2", {}, std::string("\x07\x00", 2)},
      // Conditionals.
      {"then", "%iA%sX%eY%E", {1}, "X"},
      {"else", "%iA%sX%eY%E", {0}, "Y"},
      {"empty else", "<%iA%sX%e%E>", {0}, "<>"},
      {"nested then then", "%iA%s[%iB%sX%eY%E]%eZ%E", {1, 1}, "[X]"},
      {"nested then else", "%iA%s[%iB%sX%eY%E]%eZ%E", {1, 0}, "[Y]"},
      {"outer false skips inner", "%iA%s[%iB%sX%eY%E]%eZ%E", {0, 1}, "Z"},
      {"outer false inner false", "%iA%s[%iB%sX%eY%E]%eZ%E", {0, 0}, "Z"},
      {"nested in else", "%iA%sX%e%iB%sY%eZ%E%E.", {0, 0}, "Z."},
      {"nested in skipped else", "%iA%sX%e%iB%sY%eZ%E%E.", {1, 0}, "X."},
      {"percent in skipped part", "%iA%s%%i%eN%E", {0}, "N"},
      {"condition prints by format", "%iA%A0!%e?%E", {3}, "3!"},
      {"compare in condition", "%iA 2<%sS%eL%E", {5}, "L"},
      // Defined results of unbalanced conditionals.
      {"no else ends the template", "a%i0%sX", {}, "a"},
      {"stray else skips to the end", "Y%eZ", {}, "Y"},
      {"stray end is nothing", "Y%EZ", {}, "YZ"},
      // Generator templates.
      {"page end", "#1B&l%fA%A0X#0C", {1}, "\x1B&l1X\x0C"},
      {"frame", "#1B*c%fA720*C+1-C/%A0x%fB720*D+1-D/%A0Y", {4800, 6600, 600, 600}, "\x1B*c5760x7920Y"},
      {"job start", "#1BE#1B&u%fA%A0D#1B*t%fA%A0R", {600}, "\x1B\x45\x1B&u600D\x1B*t600R"},
      {"negative top offset", "#1B&l-%fA%A0Z", {25}, "\x1B&l-25Z"},
      {"logical page",
       "#1B&a10W%fF%I2%fG%I2%fA%I1#00%fB720*D/%I2%fC720*E/%I2#1B&l0E#1B&a0L",
       {0, 4800, 6400, 600, 600, 100, 50},
       std::string("\x1B&a10W\x00\x64\x00\x32\x00\x00\x16\x80\x1E\x00\x1B&l0E\x1B&a0L", 26)},
  };
  return cases;
}

// Runs every case into the stream and then into a buffer; both targets must give the same bytes
// and status.
TEST_F(PclFormatterTest, OutputTable) {
  for (const OutputCase& c : OutputCases()) {
    SCOPED_TRACE(c.name);
    Set(c.vars);
    int16_t status = -1;
    EXPECT_EQ(RunStream(c.text, &status), c.expected);
    EXPECT_EQ(status, kPclTemplateOk);
    // The count is that of the stream run, and it has to be read here because RunBuffer below
    // starts a new run.
    EXPECT_EQ(formatter_.GetByteCount(), static_cast<int32_t>(c.expected.size()));
    // RunToStream makes its argument the current template and leaves it so after the run.
    EXPECT_EQ(formatter_.GetTemplate(), c.text);
    // The longest expected output is 26 bytes, so a capacity of 64 never brings in the buffer-full
    // status.
    EXPECT_EQ(RunBuffer(c.text, 64, &status), c.expected);
    EXPECT_EQ(status, kPclTemplateOk);
  }
}

// A template that must stop with a particular status. Output before the fault is kept, not taken
// back, so a caller that sees a fault may already have sent part of a command.
struct FaultCase {
  const char* name;
  const char* text;
  Vars vars;
  int16_t status;
  std::string before;  // the bytes produced before the fault
};

std::string Repeat(const char* piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// The strings built here are static because the table keeps only their c_str() pointers.
TEST_F(PclFormatterTest, MalformedTemplatesEndWithAStatus) {
  // One hundred values is the most the stack takes. The next string has one more and starts with a
  // literal x, which shows that the overflow comes after output has begun.
  static const std::string hundred = "%f" + Repeat("1 ", 100) + "%A0";
  static const std::string hundredOne = "x%f" + Repeat("1 ", 101) + "%A0";
  // Four factors of just under 1e18 make about 1e72, far above the largest float, about 3.4e38.
  // Each factor has 18 digits, the longest number accepted: the nineteen-digit case below is a bad
  // number.
  static const std::string huge =
      "%f999999999999999999 999999999999999999*999999999999999999*"
      "999999999999999999*";
  static const std::string infinite = huge + "%A0";
  static const std::string infiniteTruncated = huge + "i%A0";
  // substr(2) drops the second copy's %f, so both products stand in one expression and the minus
  // subtracts infinity from infinity, which is NaN.
  static const std::string notANumber = huge + huge.substr(2) + "-%A0";
  // Zero by zero counts as a division by zero, not as NaN. The %G9 case fits 32 bits until it is
  // scaled: 2000000000 * 512 does not. A direct directive takes one variable letter or one
  // unsigned number, so "AB", "12x" and "-3" all name no variable.
  const FaultCase cases[] = {
      {"operator on empty stack", "%f+%A0", {}, kPclTemplateStackEmpty, ""},
      {"operator on one value", "%f1+%A0", {}, kPclTemplateStackEmpty, ""},
      {"not on empty stack", "%f!%A0", {}, kPclTemplateStackEmpty, ""},
      {"empty expression", "X%f%A0", {}, kPclTemplateStackEmpty, "X"},
      {"empty condition", "X%i%sY%eZ%E", {}, kPclTemplateStackEmpty, "X"},
      {"more than 100 values", hundredOne.c_str(), {}, kPclTemplateStackFull, "x"},
      {"division by zero", "ab%fA 0/%A0", {5}, kPclTemplateDivideByZero, "ab"},
      {"zero by zero", "%f0 0/%A0", {}, kPclTemplateDivideByZero, ""},
      {"infinity", infinite.c_str(), {}, kPclTemplateNotANumber, ""},
      {"infinity at i", infiniteTruncated.c_str(), {}, kPclTemplateNotANumber, ""},
      {"NaN", notANumber.c_str(), {}, kPclTemplateNotANumber, ""},
      {"beyond 32 bits", "%f3000000000%A0", {}, kPclTemplateNotANumber, ""},
      {"PE beyond 32 bits", "%f2000000000%G9", {}, kPclTemplateNotANumber, ""},
      {"direct beyond 32 bits", "%3000000000%A0", {}, kPclTemplateNotANumber, ""},
      {"percent at the end", "AB%", {}, kPclTemplateTruncated, "AB"},
      {"hash at the end", "AB#", {}, kPclTemplateTruncated, "AB"},
      {"hash with one digit", "AB#1", {}, kPclTemplateTruncated, "AB"},
      {"expression without format", "A%fB", {1, 2}, kPclTemplateTruncated, "A"},
      {"format without letter", "%fB%", {1, 2}, kPclTemplateTruncated, ""},
      {"format without digit", "%fB%A", {1, 2}, kPclTemplateTruncated, ""},
      {"direct without close", "Z%B", {}, kPclTemplateTruncated, "Z"},
      {"direct without digit", "%B%I", {}, kPclTemplateTruncated, ""},
      {"letter beyond H", "%fI%A0", {}, kPclTemplateBadVariable, ""},
      {"letter Z among others", "%fA Z+%A0", {1}, kPclTemplateBadVariable, ""},
      {"direct naming nothing", "%Q%A0", {}, kPclTemplateBadVariable, ""},
      {"direct two letters", "%AB%A0", {}, kPclTemplateBadVariable, ""},
      {"direct literal with tail", "%12x%A0", {}, kPclTemplateBadVariable, ""},
      {"direct negative literal", "%-3%A0", {}, kPclTemplateBadVariable, ""},
      {"stray s", "%s", {}, kPclTemplateTruncated, ""},
      {"bad format digit", "%fA%Ax", {}, kPclTemplateBadDigit, ""},
      {"bad fixed digit", "%fA%F-", {}, kPclTemplateBadDigit, ""},
      {"direct bad digit", "%A%Ax", {}, kPclTemplateBadDigit, ""},
      {"number with two points", "%f1.2.3%A0", {}, kPclTemplateBadNumber, ""},
      {"direct with two points", "%1.2.3%A0", {}, kPclTemplateBadNumber, ""},
      {"nineteen digits", "%f1234567890123456789%A0", {}, kPclTemplateBadNumber, ""},
      {"fault after output", "#1B&l%fA 0/%A0X", {1}, kPclTemplateDivideByZero, "\x1B&l"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.vars);
    int16_t status = -1;
    EXPECT_EQ(RunStream(c.text, &status), c.before);
    EXPECT_EQ(status, c.status);
    // A fault also leaves the failed template current, so a caller can report it.
    EXPECT_EQ(formatter_.GetTemplate(), c.text);
    // RunBuffer takes its length from the byte count, so this also checks that counting stops at
    // the fault.
    EXPECT_EQ(RunBuffer(c.text, 64, &status), c.before);
    EXPECT_EQ(status, c.status);
  }
  // A hundred values are still allowed.
  int16_t status = -1;
  // Only the top value is printed; the other 99 are dropped without a fault.
  EXPECT_EQ(RunStream(hundred.c_str(), &status), "1");
  EXPECT_EQ(status, kPclTemplateOk);
}

// A full buffer does not stop the run: the interpreter goes on counting, so a caller can allocate
// the size reported and run again.
TEST_F(PclFormatterTest, BufferIsNeverOverrun) {
  int16_t status = -1;
  EXPECT_EQ(RunBuffer("#1BE#1BE", 3, &status), "\x1B\x45\x1B");
  EXPECT_EQ(status, kPclTemplateBufferFull);
  // The count tells the caller the size needed.
  EXPECT_EQ(formatter_.GetByteCount(), 4);
  EXPECT_EQ(RunBuffer("%fA%A0", 0, &status), "");
  EXPECT_EQ(status, kPclTemplateBufferFull);
  formatter_.SetTemplate("abc");
  // A null buffer counts as having no room, whatever capacity is passed, and the count is still
  // worked out: a way to ask for the size alone.
  EXPECT_EQ(formatter_.RunToBuffer(nullptr, 100), kPclTemplateBufferFull);
  EXPECT_EQ(formatter_.GetByteCount(), 3);
  // An exact fit is not an overflow, and no terminating zero is added.
  EXPECT_EQ(RunBuffer("abcd", 4, &status), "abcd");
  EXPECT_EQ(status, kPclTemplateOk);
}

// A missing template and a missing stream share one status. Neither run starts, so the unbound
// formatter's count stays 0.
TEST_F(PclFormatterTest, NoTemplateOrNoStream) {
  formatter_.SetTemplate(nullptr);
  uint8_t buffer[4];
  EXPECT_EQ(formatter_.RunToBuffer(buffer, 4), kPclTemplateNoTarget);
  GPclFormatter unbound;
  EXPECT_EQ(unbound.RunToStream("abc"), kPclTemplateNoTarget);
  EXPECT_EQ(unbound.GetByteCount(), 0);
}

TEST_F(PclFormatterTest, VariablesPersistAndRunsRepeat) {
  formatter_.SetVariable('A', 300);
  formatter_.SetVariable('D', 600);
  // A letter outside A to H is ignored when set and reads as 0, not as the 9 given here.
  formatter_.SetVariable('Z', 9);
  EXPECT_EQ(formatter_.GetVariable('A'), 300);
  EXPECT_EQ(formatter_.GetVariable('Z'), 0);
  int16_t status = -1;
  const char* text = "%f720D*A/%F1";
  std::string first = RunStream(text, &status);
  EXPECT_EQ(status, kPclTemplateOk);
  // An equal second result shows that no values are left on the stack by the first run and that
  // the variables are not used up.
  std::string second = RunStream(text, &status);
  EXPECT_EQ(status, kPclTemplateOk);
  EXPECT_EQ(first, "1440.0");
  EXPECT_EQ(second, first);
  // Only A changes; D keeps its 600 from above: 720 * 600 / 150 = 2880.
  formatter_.SetVariable('A', 150);
  EXPECT_EQ(RunStream(text, &status), "2880.0");
}

TEST_F(PclFormatterTest, LongOutputFlushesThroughTheStream) {
  // 600 runs of 23 bytes fill the 8192-byte buffer more than once.
  std::string expected;
  callback_.bytes.clear();
  for (int i = 0; i < 600; ++i) {
    formatter_.SetVariables({i, i * 3});
    // Each run adds 20 bytes, 15 for the position and 5 for the command after it, so 600 runs come
    // to 12000. The largest value, 599 * 3 = 1797, fits the five padded digits.
    ASSERT_EQ(formatter_.RunToStream("#1B*p%fA%A5x%fB%A5Y#1B*c0T"), kPclTemplateOk);
    char piece[64];
    std::snprintf(piece, sizeof piece, "\x1B*p%05dx%05dY\x1B*c0T", i, i * 3);
    expected += piece;
  }
  // Checked before the explicit flush: these bytes can only have arrived because the stream
  // emptied itself when full.
  EXPECT_GE(callback_.bytes.size(), 8192u);
  PdlFlushStream(stream_);
  EXPECT_EQ(callback_.bytes, expected);
  // The stream's total runs on across flushes, although the callback resets the write position
  // each time.
  EXPECT_EQ(stream_->total, static_cast<int32_t>(expected.size()));
}

// The interpreter does not report a failed stream: the bytes are dropped, yet the status is ok and
// the count is 2. Callers have to look at the stream's own error.
TEST_F(PclFormatterTest, FailedStreamStillCountsBytes) {
  PdlSetStreamError(stream_, 5);
  int16_t status = -1;
  EXPECT_EQ(RunStream("#1BE", &status), "");
  EXPECT_EQ(status, kPclTemplateOk);
  EXPECT_EQ(formatter_.GetByteCount(), 2);
}

}  // namespace

namespace {

// Templates glued from random pieces of the language: every run ends with some status, leaves
// the template current and writes nothing past a small buffer (the sanitizers watch the rest).
TEST_F(PclFormatterTest, RandomTemplatesStayInBounds) {
  // Some pieces are broken on purpose, such as a lone % or #, and gluing makes more faults:
  // "99999999" three times in a row is a 24-digit number, beyond the 18 digits accepted.
  const char* const pieces[] = {"%f", "%i", "%s", "%e", "%E", "%%", "%0", "%", "#", "#1B", "A",        "H",  "I",
                                "Z",  "0",  "7",  "12", ".",  "+",  "-",  "*", "/", "<",   "=",        ">",  "!",
                                "i",  " ",  "%A", "%F", "%G", "%I", "%H", "4", "9", "x",   "99999999", "%B%"};
  // A fixed seed gives the same 5000 templates each time, so a failure can be repeated. The high
  // 16 bits are used because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  // H is the largest 32-bit value, which puts results beyond 32 bits within easy reach of the
  // random arithmetic.
  formatter_.SetVariables({1, -2, 300, 600, 0, 64, -64, 0x7FFFFFFF});
  int ok = 0;
  for (int run = 0; run < 5000; ++run) {
    std::string text;
    int count = 1 + static_cast<int>(next() % 12);
    for (int i = 0; i < count; ++i) text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    int16_t status = -1;
    // Room for only 8 bytes makes longer outputs run into the guard check in RunBuffer.
    RunBuffer(text.c_str(), 8, &status);
    EXPECT_EQ(formatter_.GetTemplate(), text.c_str());
    std::string streamed = RunStream(text.c_str(), &status);
    if (status == kPclTemplateOk) ++ok;
    // Holds for faulty templates too: the count is exactly what reached the stream before the run
    // stopped.
    EXPECT_EQ(static_cast<int32_t>(streamed.size()), formatter_.GetByteCount()) << text;
  }
  // The mix is not all faults: plenty of the templates are well formed.
  EXPECT_GT(ok, 500);
}

}  // namespace
