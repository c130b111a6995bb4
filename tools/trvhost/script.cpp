// Reader of trvhost's job scripts: splits each line into a command word and its arguments,
// checks them against the command table and converts the values.
#include "tools/trvhost/script.h"

#include "os/win32k/script_line.h"

#include <cstring>
#include <string>
#include <utility>

namespace trvhost {

namespace {

// Turns the text of a job script into checked commands for the player. A line passes from
// ReadScriptLine through the splitter to BuildCommand, which looks its word up in CommandTable and
// stores each argument at the index its parameter has in the table. ReadScript does this for a
// whole text at once. ScriptStream does it line by line and keeps a count and digest of the lines
// read, so that a script altered between an earlier check and the run ends the job with a message.
// The first mistake ends the reading in both.
constexpr int64_t kUint32Max = 0xFFFFFFFFll;
// DrvEscape's output buffer is the host's; keep it to a size a test can reason about.
constexpr int64_t kMaximumEscapeOutput = 65536;

// Job scripts write raw bytes and 0x numbers.
constexpr ScriptSyntax kSyntax{true, true};

// A line folded into the digest of the lines before it, eight bytes at a step (64 bits: two
// different scripts meet the same digest by chance about once in 2^64).
uint64_t Mix(uint64_t value) {
  // Each step, a shift folded in by xor or a product with an odd constant, can be undone, so two
  // different values never mix to the same one.
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// The length goes in first, so that moving a line break changes the digest: the lines "ab" and "c"
// do not fold like "a" and "bc". It also tells a line ending in zero bytes from a shorter one,
// whose tail is padded with zeros.
uint64_t FoldLine(uint64_t digest, const std::string& line) {
  uint64_t folded = Mix(digest ^ (uint64_t{line.size()} + 0x9E3779B97F4A7C15ull));
  size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    uint64_t word = 0;
    // Copied rather than read through a cast, since the text need not be aligned. The word follows
    // the machine's byte order, so digests compare just between machines of the same order.
    std::memcpy(&word, line.data() + at, 8);
    folded = Mix(folded ^ word);
  }
  uint64_t tail = 0;
  // At most seven bytes are left: a line of 19 bytes gives two words and a tail of 3. A length
  // divisible by eight copies nothing and folds a zero tail.
  std::memcpy(&tail, line.data() + at, line.size() - at);
  return Mix(folded ^ tail ^ 0xFF);
}

// The pointer leads into the static table, so a command may keep it for as long as the program
// runs.
const CommandSpec* FindCommand(const std::string& word) {
  for (const CommandSpec& spec : CommandTable()) {
    if (word == spec.word) return &spec;
  }
  return nullptr;
}

// The index serves for the command's values too, which BuildCommand sizes to match the parameters.
// -1 when the command has no such parameter.
int FindParam(const CommandSpec& spec, const std::string& name) {
  for (size_t i = 0; i < spec.params.size(); ++i) {
    if (name == spec.params[i].name) return static_cast<int>(i);
  }
  return -1;
}

// Stores one argument and checks it alone against its parameter. After a failure the value may be
// left marked present and half filled, so the caller must drop the command.
bool SetValue(const ParamSpec& param, const ScriptToken& token, ScriptValue* value, std::string* error) {
  const std::string name = param.name;
  // Catches a repeat however it was written, by name or by position, since both end at the same
  // value.
  if (value->present) {
    *error = "argument " + name + " is given twice";
    return false;
  }
  value->present = true;
  value->text = token.value;
  // Text leaves before the range check, so the 0, 0 bounds of text parameters in the table have no
  // effect.
  if (param.type == ParamType::kText) return true;
  // A quoted number is refused: x="300" is a mistake where x=300 is not.
  if (token.quoted || !ParseScriptInteger(token.value, kSyntax, &value->integer)) {
    *error = "argument " + name + " must be " + (param.type == ParamType::kFlag ? "0 or 1" : "an integer") + ", not '" +
             token.value + "'";
    return false;
  }
  // Both bounds are allowed values. They are 64 bits wide, so that 0xFFFFFFFF fits without turning
  // negative. A flag given as 2 fails here, with the range 0 to 1.
  if (value->integer < param.minimum || value->integer > param.maximum) {
    *error = "argument " + name + " is out of range (" + std::to_string(param.minimum) + " to " +
             std::to_string(param.maximum) + ")";
    return false;
  }
  return true;
}

// Needs at least one token; ReadScriptLine turns lines without tokens away before the call.
bool BuildCommand(const std::vector<ScriptToken>& tokens, ScriptCommand* command, std::string* error) {
  const ScriptToken& head = tokens.front();
  if (!head.key.empty() || head.quoted) {
    *error = "a line must begin with a command word";
    return false;
  }
  const CommandSpec* spec = FindCommand(head.value);
  if (!spec) {
    *error = "unknown command '" + head.value + "'";
    return false;
  }
  command->word = spec->word;
  command->spec = spec;
  // One value for each parameter, all absent at first, so that the indexes of FindParam are valid
  // here.
  command->values.assign(spec->params.size(), ScriptValue());
  size_t nextPositional = 0;
  for (size_t t = 1; t < tokens.size(); ++t) {
    const ScriptToken& token = tokens[t];
    int index = -1;
    ScriptToken effective = token;
    if (!token.key.empty()) {
      index = FindParam(*spec, token.key);
      if (index < 0) {
        *error = "unknown argument '" + token.key + "' for " + spec->word;
        return false;
      }
    } else {
      // A bare word equal to a flag's name switches that flag on. Quotes make it a plain value:
      // text "underline" draws the word, while text underline sets the flag and then lacks its
      // text.
      int flag = token.quoted ? -1 : FindParam(*spec, token.value);
      if (flag >= 0 && spec->params[flag].type == ParamType::kFlag) {
        index = flag;
        effective.value = "1";
      } else {
        // A value without a name goes to the next parameter that is no flag and has no value yet.
        // In text "Hello" x=300 y=4300 100 the word fills text, then x and y are passed over as
        // present and 100 becomes the size.
        while (nextPositional < spec->params.size() &&
               (spec->params[nextPositional].type == ParamType::kFlag || command->values[nextPositional].present)) {
          ++nextPositional;
        }
        if (nextPositional >= spec->params.size()) {
          *error = "too many arguments for " + std::string(spec->word);
          return false;
        }
        index = static_cast<int>(nextPositional++);
      }
    }
    if (!SetValue(spec->params[index], effective, &command->values[index], error)) return false;
  }
  for (size_t i = 0; i < spec->params.size(); ++i) {
    // A flag written name=0 is off, as if it were not written.
    ScriptValue& value = command->values[i];
    // Done after all the tokens, so that close=0 followed by close is still refused as given
    // twice. From here on a present flag means one that is on.
    if (spec->params[i].type == ParamType::kFlag && value.present && value.integer == 0) value = ScriptValue();
    if (spec->params[i].required && !command->values[i].present) {
      *error = std::string(spec->word) + " needs argument " + spec->params[i].name;
      return false;
    }
  }
  return true;
}

}  // namespace

// Built once, at the first call, and never changed, which keeps the pointers that commands hold
// into it valid.
const std::vector<CommandSpec>& CommandTable() {
  using T = ParamType;
  // A parameter lists its name, type, whether it is required, its lowest and highest value and its
  // help text. The order of the parameters is part of the script language, because values without
  // names fill them in turn: moving one changes what existing scripts mean. Rules that join
  // arguments, such as path needing pen= or fill=, are not checked by BuildCommand.
  static const std::vector<CommandSpec> table = {
      {"start-doc",
       {{"name", T::kText, false, 0, 0, "the document's name, in the job header (cut at 80 characters)"},
        {"job", T::kInteger, false, 0, kUint32Max,
         "the spooler's job id handed to the driver (default: the spooler's)"}},
       false,
       "starts a document (DrvStartDoc)",
       "start-doc name=\"Quarterly report\""},
      {"start-page", {}, false, "starts a page of the open document (DrvStartPage)", "start-page"},
      {"send-page",
       {},
       false,
       "ends the page and sends it, band by band when the driver bands (DrvSendPage)",
       "send-page"},
      {"end-doc",
       {{"abort", T::kFlag, false, 0, 1, "the document ends aborted (ED_ABORTDOC)"}},
       false,
       "ends the document; what the driver spooled is appended to OUT (DrvEndDoc)",
       "end-doc"},
      {"escape",
       {{"code", T::kInteger, true, 0, kUint32Max, "the escape's number, decimal or 0x hex"},
        {"data", T::kText, false, 0, 0, "the input bytes (default: none)"},
        {"out", T::kInteger, false, 0, kMaximumEscapeOutput, "the size of the output buffer in bytes (default: 0)"}},
       false,
       "calls DrvEscape; trvhost prints the answer, what it means, and the output bytes",
       "escape code=0x303EB8EF data=\"sample\\0\""},
      {"spooler-cancel",
       {},
       false,
       "the spooler cancels the job, as a user deleting it from the queue",
       "spooler-cancel"},
      {"path",
       {{"points", T::kText, true, 0, 0, "the figure's points \"x,y x,y ...\" (at least two)"},
        {"close", T::kFlag, false, 0, 1, "the figure is closed"},
        {"curve", T::kFlag, false, 0, 1,
         "the points after the first are Bezier curves, three points each (two control points and the end)"},
        {"fill", T::kInteger, false, 0, 0xFFFFFF, "fills with this colour 0xRRGGBB"},
        {"pen", T::kInteger, false, 0, 0xFFFFFF, "strokes with this colour 0xRRGGBB"},
        {"width", T::kInteger, false, 0, 1000, "the pen's width in pixels (default: 1, a cosmetic pen)"},
        {"hatch", T::kInteger, false, 0, 5,
         "fills with a hatch: 0 horizontal, 1 vertical, 2 and 3 diagonal, 4 cross, 5 diagonal cross"},
        {"style", T::kText, false, 0, 0, "dashes: up to 16 lengths \"on,off,...\" in pixels"},
        {"winding", T::kFlag, false, 0, 1, "fills by the winding rule (default: alternate)"},
        {"region", T::kFlag, false, 0, 1,
         "paints the filled figure's region through DrvPaint, as FillRgn does (needs fill=, no pen=)"},
        {"mix", T::kInteger, false, 0, 0xFFFF,
         "the foreground and background raster operations (default: 0x0D0D, copy)"},
        {"clip", T::kText, false, 0, 0, "clips to rectangles \"left,top,right,bottom ...\""}},
       true,
       "draws a figure: filled (DrvFillPath), stroked (DrvStrokePath) or both; it needs pen= or fill=",
       "path points=\"300,1200 1500,1200 1500,2000\" close fill=0x808080 pen=0 width=6"},
      {"bitmap",
       {{"file", T::kText, true, 0, 0, "a PNG file, relative to the script's folder"},
        {"x", T::kInteger, true, -32768, 32767, "the left edge in pixels"},
        {"y", T::kInteger, true, -32768, 32767, "the top edge in pixels"},
        {"w", T::kInteger, false, 1, 32767, "the width in pixels (default: the picture's; another stretches it)"},
        {"h", T::kInteger, false, 1, 32767, "the height in pixels (default: the picture's)"},
        {"rle", T::kInteger, false, 4, 8, "sends the picture run-length encoded, 4 or 8 bits a pixel"},
        {"mode", T::kText, false, 0, 0,
         "the stretch mode: blackonwhite, whiteonblack, coloroncolor (default) or halftone"},
        {"clip", T::kText, false, 0, 0, "clips to rectangles \"left,top,right,bottom ...\""}},
       true,
       "draws a picture at its size (DrvBitBlt) or stretched (DrvStretchBlt); its transparent parts leave what "
       "lies beneath as it is, on every model, clipped away from the picture (partly transparent parts let it "
       "through on a share of rows as large as their transparency)",
       "bitmap file=\"sample.png\" x=2800 y=2400 w=1440 h=960"},
      {"text",
       {{"text", T::kText, true, 0, 0, "the characters, UTF-8"},
        {"x", T::kInteger, true, -32768, 32767, "where the text starts, in pixels"},
        {"y", T::kInteger, true, -32768, 32767, "the baseline, in pixels"},
        {"size", T::kInteger, false, 1, 4096,
         "the character height in pixels (default: 50; 100 is 12 points at 600 dpi)"},
        {"font", T::kText, false, 0, 0,
         "a TrueType file (a name with a slash, relative to the script's folder) or a family that fontconfig "
         "knows, \"DejaVu Serif\", with a style after a colon as fontconfig writes it: \"DejaVu Sans:bold\", "
         "\"DejaVu Serif:italic\", \"DejaVu Sans:bold:italic\" (default: DejaVu Sans)"},
        {"color", T::kInteger, false, 0, 0xFFFFFF, "the text's colour 0xRRGGBB (default: 0, black)"},
        {"opaque", T::kInteger, false, 0, 0xFFFFFF, "paints the text's box in this colour first"},
        {"underline", T::kFlag, false, 0, 1, "underlines the text"},
        {"mirror", T::kText, false, 0, 0,
         "mirrors the text as a flipping world transform does: x left to right (it runs leftwards from x), "
         "y top to bottom (it hangs upside down from the baseline), xy both (turned half round)"},
        {"clip", T::kText, false, 0, 0, "clips to rectangles \"left,top,right,bottom ...\""}},
       true,
       "draws a line of text (DrvTextOut)",
       "text \"Hello\" x=300 y=4300 size=100 font=\"DejaVu Serif\""},
  };
  return table;
}

// A name the command does not have answers like an argument that was not given, so a misspelt name
// in a caller goes unnoticed. The reference into the values lasts as long as the command is
// neither changed nor destroyed.
const ScriptValue& ScriptCommand::Value(const char* name) const {
  static const ScriptValue kMissing;
  if (!spec) return kMissing;
  int index = FindParam(*spec, name);
  return index < 0 || static_cast<size_t>(index) >= values.size() ? kMissing : values[index];
}

// The error is written just for a mistake. A line without tokens leaves the command as it was,
// while a mistake in the arguments leaves it partly filled.
LineRead ReadScriptLine(const std::string& line, int lineNumber, ScriptCommand* command, ScriptError* error) {
  // A script saved on Windows ends its lines in "\r\n"; only such a line is copied.
  const bool carriageReturn = !line.empty() && line.back() == '\r';
  std::string trimmed;
  if (carriageReturn) trimmed.assign(line, 0, line.size() - 1);
  const std::string& bare = carriageReturn ? trimmed : line;
  std::vector<ScriptToken> tokens;
  std::string message;
  if (!SplitScriptLine(bare, kSyntax, &tokens, &message)) {
    *error = ScriptError{lineNumber, message};
    return LineRead::kMistake;
  }
  if (tokens.empty()) return LineRead::kNothing;
  *command = ScriptCommand();
  command->line = lineNumber;
  if (!BuildCommand(tokens, command, &message)) {
    *error = ScriptError{lineNumber, message};
    return LineRead::kMistake;
  }
  return LineRead::kCommand;
}

// On a mistake the commands before it stay in the list. File names are left as the script writes
// them; ScriptStream is what resolves them.
bool ReadScript(const std::string& text, std::vector<ScriptCommand>* commands, ScriptError* error) {
  commands->clear();
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break counts too, and a break at the very end adds no empty line:
    // "a\nb" and "a\nb\n" both have two lines.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines are counted as well, so that messages name the line an editor shows.
    ++lineNumber;
    ScriptCommand command;
    const LineRead read = ReadScriptLine(line, lineNumber, &command, error);
    if (read == LineRead::kMistake) return false;
    if (read == LineRead::kCommand) commands->push_back(std::move(command));
  }
  return true;
}

// To be called once for a command: with a relative folder a second call would put the folder in
// front again.
void ResolveScriptFile(const std::string& folder, ScriptCommand* command) {
  if (folder.empty() || !command->spec) return;
  // A font without a slash is a family name, not a file.
  const char* name = command->word == "bitmap" ? "file" : command->word == "text" ? "font" : nullptr;
  if (!name) return;
  // Not tested for -1, because the table gives bitmap a file and text a font. Renaming either
  // there means renaming it here.
  const int index = FindParam(*command->spec, name);
  ScriptValue& value = command->values[static_cast<size_t>(index)];
  if (!value.present || value.text.empty() || value.text[0] == '/') return;
  // With the folder "jobs", the font "fonts/a.ttf" becomes "jobs/fonts/a.ttf", while "DejaVu
  // Serif" stays as it is.
  if (command->word == "text" && value.text.find('/') == std::string::npos) return;
  value.text = folder + "/" + value.text;
}

// Hands out a copy, so the caller may move parts out of the command without harming the list.
// False here means the end and leaves the error untouched.
bool CommandList::Next(ScriptCommand* command, ScriptError* /*error*/) {
  if (next_ >= commands_.size()) return false;
  *command = commands_[next_++];
  return true;
}

// The stream is held by reference and must outlive this object.
ScriptStream::ScriptStream(std::istream& input, std::string folder) : input_(input), folder_(std::move(folder)) {}

bool ScriptStream::NextLine(std::string* line) {
  // Both states are final: after growth or a read error no further line is given.
  if (grew_ || unreadable_) return false;
  if (expecting_ && lineNumber_ >= expected_.lines) {
    // The last line expected is read: one byte more means the script grew since, and nothing
    // of it is taken (a line added could be of any length).
    if (input_.peek() != std::char_traits<char>::eof()) grew_ = true;
    unreadable_ = input_.bad();
    return false;
  }
  // Fails at the plain end of the input too; the bad bit tells a read error from that end.
  if (!std::getline(input_, *line)) {
    unreadable_ = input_.bad();
    return false;
  }
  ++lineNumber_;
  if (lineNumber_ == 1 && line->compare(0, 3, "\xef\xbb\xbf") == 0) line->erase(0, 3);
  // After the mark, which a copy of the script's lines does not keep.
  read_.lines = lineNumber_;
  // A carriage return is still in the line here, so a change of line endings counts as a change of
  // the script.
  read_.digest = FoldLine(read_.digest, *line);
  return true;
}

// Has a meaning once NextLine has answered false; in the middle of the script the count is still
// short of the expected one. An empty answer means no difference.
std::string ScriptStream::Difference() const {
  if (!expecting_) return std::string();
  const std::string checked = std::to_string(expected_.lines) + (expected_.lines == 1 ? " line" : " lines");
  // Asked first, because the lines read so far may match the check exactly when lines were added
  // behind them.
  if (grew_) {
    return "the script goes on past line " + std::to_string(expected_.lines) +
           ", where it ended when it was checked: it was written to after the check, and its added lines were "
           "never checked";
  }
  if (read_.lines < expected_.lines) {
    return "the script ends at line " + std::to_string(read_.lines) + ", but it had " + checked +
           " when it was checked: it was cut short after the check";
  }
  if (!(read_ == expected_)) {
    return "the script's lines changed after it was checked (it has its " + checked + ", with other bytes)";
  }
  return std::string();
}

// False stands for the end as well as for a failure. The error is written just for a failure, so
// the caller should pass an empty one and look at it afterwards.
bool ScriptStream::Next(ScriptCommand* command, ScriptError* error) {
  while (NextLine(&line_)) {
    const LineRead read = ReadScriptLine(line_, lineNumber_, command, error);
    if (read == LineRead::kMistake) {
      // The check found no mistake: the line is not the one checked.
      if (expecting_) error->message += "; the script changed after it was checked";
      return false;
    }
    if (read == LineRead::kNothing) continue;
    ResolveScriptFile(folder_, command);
    return true;
  }
  // A read error comes before the comparison, which would otherwise report the unread rest as a
  // script cut short. The line named is the one that could not be read.
  if (unreadable_) {
    *error = ScriptError{lineNumber_ + 1, "the script cannot be read any further"};
  } else if (const std::string difference = Difference(); !difference.empty()) {
    *error = ScriptError{0, difference};
  }
  return false;
}

// Reads what is left without parsing it, so that the digest covers the whole script even when the
// job stopped early. This uses up the stream: Next gives no command afterwards.
std::string ScriptStream::ChangedSinceCheck() {
  if (!expecting_) return std::string();
  // No further than the lines checked (NextLine stops there): bounded by the check's reading.
  while (NextLine(&line_)) {
  }
  // With the rest unread nothing can be said about a change, so none is reported.
  if (unreadable_) return std::string();
  return Difference();
}

std::string DescribeError(const ScriptError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}

}  // namespace trvhost
