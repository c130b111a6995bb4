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

// Makes the relative file names of a read script (bitmap file=, text font= naming a file)
// relative to `folder`, the script's own, so that a script plays from any working folder.
void ResolveScriptFiles(const std::string& folder, std::vector<ScriptCommand>* commands);

// Reads a whole script.  Answers false with the first error (its line and what is wrong);
// nothing is played from a script that does not read cleanly.
bool ReadScript(const std::string& text, std::vector<ScriptCommand>* commands, ScriptError* error);

// "line N: message", or the message alone without a line.
std::string DescribeError(const ScriptError& error);

}  // namespace trvhost
