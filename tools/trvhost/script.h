// The job script that trvhost plays: a small text journal of DDI calls, one call a line.
//
//   # comment (to the end of the line, outside quotes)
//   start-doc name="Quarterly report"      DrvStartDoc (no name: the driver names it)
//   start-page                             DrvStartPage
//   send-page                              DrvSendPage (or the bands, when the driver bands)
//   end-doc                                DrvEndDoc; "end-doc abort" ends it aborted
//   escape code=0x13 data="\x1bE" out=4    DrvEscape with input bytes and an output size
//   spooler-cancel                         the spooler cancels the job (host event)
//   path points="10,10 90,10 50,80" close fill=0xFF0000 pen=0 width=3 hatch=2 winding
//        mix=0x0D0D clip="0,0,60,60 0,60,40,90"
//                                          DrvFillPath, DrvStrokePath or DrvStrokeAndFillPath
//   bitmap file="logo.png" x=100 y=200 w=300 h=150 clip=...
//                                          DrvBitBlt (or DrvStretchBlt with another size)
//   text "Hello" x=100 y=300 size=50 font="/path/font.ttf" color=0 clip=...
//                                          DrvTextOut in a TrueType font (DejaVu Sans)
//
// A line is a command word followed by arguments.  An argument is positional or key=value;
// positional arguments fill the command's parameters in order.  A value is a bare word, a
// decimal or 0x-hex integer (with an optional sign), or a double-quoted string with the
// escapes \\ \" \n \r \t \0 and \xHH.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace trvhost {

enum class ParamType {
  kInteger,  // a 64-bit integer within the parameter's bounds
  kText,     // a bare word or a quoted string (bytes, any value)
  kFlag,     // a positional word equal to the parameter's name, or name=0|1
};

struct ParamSpec {
  const char* name;
  ParamType type;
  bool required;
  int64_t minimum;
  int64_t maximum;
  // What the argument means, its unit and its default, for --help.
  const char* help = "";
};

struct CommandSpec {
  const char* word;
  std::vector<ParamSpec> params;
  // Drawing commands are played again for every band when the driver bands the page.
  bool drawing = false;
  // What the command does, and a line that uses it, for --help.
  const char* summary = "";
  const char* example = "";
};

// The commands the reader knows, in table order.
const std::vector<CommandSpec>& CommandTable();

struct ScriptValue {
  bool present = false;
  int64_t integer = 0;
  std::string text;
};

// One command of the script with its parameters in the order of its table row.
struct ScriptCommand {
  int line = 0;
  std::string word;
  std::vector<ScriptValue> values;

  // The value of a parameter by name; a missing name is a programming error and answers an
  // empty value.
  const ScriptValue& Value(const char* name) const;
  const CommandSpec* spec = nullptr;
};

struct ScriptError {
  int line = 0;  // 0 when no line is to blame
  std::string message;
};

// The script language for --help: every command of the table with its arguments (type,
// range, default, meaning) and an example, so that the help cannot leave out what the reader
// takes.
std::string ScriptHelp();

// Makes the relative file name of a read command (bitmap file=, text font= naming a file)
// relative to `folder`, the script's own, so that a script plays from any working folder.
void ResolveScriptFile(const std::string& folder, ScriptCommand* command);

// What one line of a script holds.
enum class LineRead {
  kCommand,  // a command, in *command
  kNothing,  // a blank line or a comment
  kMistake,  // a line that does not read, said in *error with its line number
};

// Reads one line (without its '\n'; a '\r' before it is dropped), line number `lineNumber`.
LineRead ReadScriptLine(const std::string& line, int lineNumber, ScriptCommand* command, ScriptError* error);

// Reads a whole script.  Answers false with the first error (its line and what is wrong);
// nothing is played from a script that does not read cleanly.
bool ReadScript(const std::string& text, std::vector<ScriptCommand>* commands, ScriptError* error);

// Where a player takes its commands from, one at a time.
class CommandSource {
 public:
  virtual ~CommandSource() = default;
  // The next command in *command: true; false at the script's end, or at what stops it (a
  // line that does not read, a file that cannot be read) with *error saying so.  *error is
  // left untouched at a clean end.
  virtual bool Next(ScriptCommand* command, ScriptError* error) = 0;
  // Reads what is left and answers how the script differs from the one checked ("" when it is
  // the same, or when nothing was checked): asked when a line failed, which may be a line the
  // check never saw.
  virtual std::string ChangedSinceCheck() { return std::string(); }
};

// The commands of a script read whole (tests, benchmarks).
class CommandList : public CommandSource {
 public:
  explicit CommandList(const std::vector<ScriptCommand>& commands) : commands_(commands) {}
  bool Next(ScriptCommand* command, ScriptError* error) override;

 private:
  const std::vector<ScriptCommand>& commands_;
  size_t next_ = 0;
};

// What a pass over a script read: its count of lines and a digest of their bytes.  trvhost
// checks a script in one pass and plays it in a second; the second must read what the first
// read, or lines that were never checked would play (a script appended to) and a script cut
// short would print part of its job as if it were all of it.
struct ScriptFingerprint {
  int lines = 0;
  uint64_t digest = 0;
  bool operator==(const ScriptFingerprint& other) const { return lines == other.lines && digest == other.digest; }
};

// A script read from a stream a line at a time: a job of any length costs the memory of its
// longest line, not of its commands (about 470 bytes each, held, made a 10,000-page job cost
// 128 MB).  A UTF-8 byte order mark before the first line is skipped, as editors write it.
class ScriptStream : public CommandSource {
 public:
  // `folder`: the script's own, against which its relative file names are taken ("" leaves
  // them as they are).
  ScriptStream(std::istream& input, std::string folder);
  // The stream is to read again what an earlier pass read (`checked`): no line beyond its last
  // is read, and a stream that ends before it, goes on past it or holds other bytes stops with
  // a mistake that says so (Next), its commands never handed out past the end checked.
  void ExpectSame(const ScriptFingerprint& checked) {
    expected_ = checked;
    expecting_ = true;
  }
  // What the stream has read so far (the lines NextLine gave).
  const ScriptFingerprint& Read() const { return read_; }
  // The next line's bytes, without its '\n': false at the end, or when the stream cannot be
  // read (Unreadable()).
  bool NextLine(std::string* line);
  // The number of the line NextLine gave last (1 for the first).
  int LineNumber() const { return lineNumber_; }
  // The stream failed before its end.
  bool Unreadable() const { return unreadable_; }
  // The next command, its file names resolved; a stream that fails is a mistake at the line
  // after the last one read.
  bool Next(ScriptCommand* command, ScriptError* error) override;
  std::string ChangedSinceCheck() override;

 private:
  // The mistake that says how the stream differs from the one expected; "" while it does not.
  std::string Difference() const;

  std::istream& input_;
  std::string folder_;
  std::string line_;
  int lineNumber_ = 0;
  bool unreadable_ = false;
  ScriptFingerprint read_;
  ScriptFingerprint expected_;
  bool expecting_ = false;
  // The stream went on past the last line expected.
  bool grew_ = false;
};

// "line N: message", or the message alone without a line.
std::string DescribeError(const ScriptError& error);

}  // namespace trvhost
