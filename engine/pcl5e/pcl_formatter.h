// The interpreter of PCL command templates: literal bytes, "%" directives, postfix expressions
// over eight integer variables, number formats and nested conditionals.
//
// Templates come from the generator and from the printer's data (paper-size commands, media
// names, font selection strings), so a malformed one ends the run with a status instead of
// reading or writing out of bounds.
#pragma once

#include "engine/core/real.h"
#include "engine/graphics/pdl_stream.h"

#include <cstdint>
#include <initializer_list>

// Statuses of a template run (0 = every byte was produced).
enum GPclTemplateStatus : int16_t {
  kPclTemplateOk = 0,
  kPclTemplateNoTarget = 1301,    // no template, or stream mode without a stream
  kPclTemplateStackEmpty = 1302,  // an operator or a format found too few values
  kPclTemplateStackFull = 1303,   // more values than the stack holds
  kPclTemplateDivideByZero = 1304,
  kPclTemplateNotANumber = 1305,   // NaN, infinity or beyond 32 bits where an integer is taken
  kPclTemplateTruncated = 1306,    // the template ends inside a literal, directive or format
  kPclTemplateBadDigit = 1307,     // the format's digit is not a decimal digit
  kPclTemplateBadNumber = 1308,    // a second point, or more digits than a number can have
  kPclTemplateBadVariable = 1309,  // a letter beyond H, or a direct directive naming nothing
  kPclTemplateBufferFull = 1310,   // buffer mode: the output did not fit
};

// Room for the longest decimal text: a sign and ten digits, or seven digits of padding.
constexpr int kPclDecimalRoom = 12;
// The one decimal writer of PCL numbers: the digits of n, a minus sign first when negative, with
// zeros before the sign up to width characters (the printer's convention).  Writes at most
// kPclDecimalRoom bytes (width at most 11) and answers the count.
int PclDecimalText(int32_t n, int width, char* out);

class GPclFormatter {
 public:
  static constexpr int kStackSize = 100;
  static constexpr int kVariableCount = 8;

  GPclFormatter();
  GPclFormatter(const GPclFormatter&) = delete;
  GPclFormatter& operator=(const GPclFormatter&) = delete;

  void SetStream(PdlStream* stream) { stream_ = stream; }
  PdlStream* GetStream() const { return stream_; }
  void SetTemplate(const char* text) { cursor_ = text; }
  const char* GetTemplate() const { return cursor_; }

  // Variables "A" to "H"; other names are ignored (and read as 0).  They keep their values
  // from one run to the next.
  void SetVariable(char name, int32_t value);
  int32_t GetVariable(char name) const;
  // Sets A, B, ... in order from the list (at most eight values are taken).
  void SetVariables(std::initializer_list<int32_t> values);

  // Runs the current template into the stream.  On a status other than 0 the run stops at the
  // fault; what came before it has been written.  The template stays current either way.
  [[nodiscard]] int16_t RunToStream();
  [[nodiscard]] int16_t RunToStream(const char* text) {
    SetTemplate(text);
    return RunToStream();
  }
  // Runs the current template into the caller's buffer of capacity bytes.  Nothing is written
  // past the capacity; when the output does not fit, the run goes on counting and answers
  // kPclTemplateBufferFull, so that GetByteCount tells the size needed.
  [[nodiscard]] int16_t RunToBuffer(uint8_t* buffer, int32_t capacity);
  // Bytes the last run produced (counted even when a failed stream dropped them).
  int32_t GetByteCount() const { return byteCount_; }

 private:
  enum Mode : int32_t { kBufferMode = 0, kStreamMode = 1 };

  int16_t Run();
  // Reads the expression after "%f" or "%i" and its format, prints the value and answers its
  // integer part in *result.
  int16_t Evaluate(int32_t* result);
  int16_t EvaluateToken(char token);
  int16_t ReadNumber(const char** text, const char* end, GReal* value);
  int16_t EmitValue(int32_t n, GReal v, char format, char digit);
  int16_t EmitDirect();
  void EmitDecimal(int32_t n, int width);
  void SkipTo(char target);
  static int HexDigit(char c);
  void PutByte(uint8_t byte);
  int16_t Push(GReal value);
  int16_t Pop(GReal* value);

  const char* cursor_ = nullptr;
  PdlStream* stream_ = nullptr;
  uint8_t* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t byteCount_ = 0;
  int32_t mode_ = kStreamMode;
  int32_t variables_[kVariableCount] = {};
  GReal stack_[kStackSize];
  int32_t depth_ = 0;
};
