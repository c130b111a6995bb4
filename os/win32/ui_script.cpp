// Reader of the UI script: splits each line into an action word and its arguments and checks
// them against what the action takes.
#include "os/win32/ui_script.h"

#include "os/win32k/script_line.h"
#include "os/win32k/utf.h"

#include <algorithm>
#include <limits>
#include <map>

namespace {

// The Win32 button ids IDOK to IDNO; ReadAnswer stores one of them in UiAction::answer.
constexpr INT kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7;

// Both the splitting of a line and the parsing of its integers use this one object, so the two
// steps follow the same rules.
constexpr ScriptSyntax kSyntax{};

// The arguments of one line after its action word, taken by the action's reader one by one;
// whatever is left over is an error.
class Arguments {
 public:
  Arguments(std::string action, std::vector<ScriptToken> positional, std::map<std::string, ScriptToken> named)
      : action_(std::move(action)), positional_(std::move(positional)), named_(std::move(named)) {}

  bool Has(size_t index) const { return index < positional_.size(); }
  bool HasNamed(const char* name) const { return named_.count(name) != 0; }
  // Does not check the index: call Has(index) first. Looking at a token here does not mark it as
  // taken, so Done still counts it as left over until Integer or Text reads it.
  const ScriptToken& At(size_t index) const { return positional_[index]; }

  // The positional argument as an integer within the bounds.
  bool Integer(size_t index, const char* what, int64_t minimum, int64_t maximum, int64_t* value) {
    if (!Has(index)) return Fail(action_ + " needs " + what);
    // The mark is the highest index taken plus one, not a count, so an action has to read its
    // positions without gaps. After positions 0 and 1 it stands at 2, and a third token makes Done
    // fail because 2 < 3.
    used_ = std::max(used_, index + 1);
    return Check(positional_[index], what, minimum, maximum, value);
  }
  // An absent name counts as success and leaves *value alone, so the caller's default stands. A
  // name that was found is removed from the map, which is how Done can tell the unknown ones.
  bool NamedInteger(const char* name, int64_t minimum, int64_t maximum, int64_t* value) {
    auto found = named_.find(name);
    if (found == named_.end()) return true;
    // Copied before the erase, which destroys the map's own token; Check still needs the value for
    // its messages.
    ScriptToken token = found->second;
    named_.erase(found);
    return Check(token, name, minimum, maximum, value);
  }
  // Takes a bare word and a quoted string alike; a caller that must tell them apart looks at
  // At(index).quoted first.
  bool Text(size_t index, const char* what, std::string* value) {
    if (!Has(index)) return Fail(action_ + " needs " + what);
    used_ = std::max(used_, index + 1);
    *value = positional_[index].value;
    return true;
  }
  // Like NamedInteger, succeeds without touching *value when the name is absent.
  bool NamedText(const char* name, std::string* value) {
    auto found = named_.find(name);
    if (found == named_.end()) return true;
    *value = found->second.value;
    named_.erase(found);
    return true;
  }
  // Everything given was taken.
  bool Done() {
    // Call this only after the action's reader has succeeded: what is still in the map by then was
    // asked for by nobody. With several unknown names the message shows the first in the map's
    // sorted order.
    if (!named_.empty()) return Fail("unknown argument '" + named_.begin()->first + "' for " + action_);
    if (used_ < positional_.size()) return Fail("too many arguments for " + action_);
    return true;
  }
  // Returns false so that a reader can fail and return in one statement. The first message is
  // kept; later ones are dropped.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  bool Check(const ScriptToken& token, const char* what, int64_t minimum, int64_t maximum, int64_t* value) {
    // A quoted number is refused even if its digits are good, so click "5" fails where click 5
    // reads.
    if (token.quoted || !ParseScriptInteger(token.value, kSyntax, value)) {
      return Fail(std::string(what) + " must be an integer, not '" + token.value + "'");
    }
    // The number is already in *value when the bounds are tested, so after a failure it may hold
    // the refused number; the callers give up the whole action then.
    if (*value < minimum || *value > maximum) {
      return Fail(std::string(what) + " is out of range (" + std::to_string(minimum) + " to " +
                  std::to_string(maximum) + ")");
    }
    return true;
  }

  std::string action_;
  std::vector<ScriptToken> positional_;
  // Holds the named arguments not yet taken; it shrinks as they are read.
  std::map<std::string, ScriptToken> named_;
  size_t used_ = 0;
  std::string error_;
};

constexpr int64_t kMaximumControlId = 0xFFFF;
// The largest signed 16-bit value, so a coordinate fits the half of a mouse message's lParam that
// the player packs it into.
constexpr int64_t kMaximumCoordinate = 32767;
constexpr int64_t kMaximumSteps = 100;
// One day, 86,400,000 milliseconds, which fits the DWORD the player casts it to.
constexpr int64_t kMaximumWait = 24 * 60 * 60 * 1000;

// The control id is the first positional argument of the actions that call this, so their own
// arguments start at index 1.
bool ReadControl(Arguments& args, UiAction* action) {
  int64_t id = 0;
  if (!args.Integer(0, "a control id", 0, kMaximumControlId, &id)) return false;
  action->control = INT(id);
  return true;
}

bool ReadKey(Arguments& args, UiAction* action) {
  // Key names and their Win32 virtual-key codes. The lookup is exact, so "Enter" with a capital is
  // not found.
  static const std::map<std::string, int64_t> keys = {
      {"backspace", 0x08}, {"tab", 0x09},      {"enter", 0x0D}, {"escape", 0x1B}, {"space", 0x20},
      {"pageup", 0x21},    {"pagedown", 0x22}, {"end", 0x23},   {"home", 0x24},   {"left", 0x25},
      {"up", 0x26},        {"right", 0x27},    {"down", 0x28},  {"delete", 0x2E}, {"f1", 0x70}};
  if (!args.Has(1)) return args.Fail("key needs a key");
  const ScriptToken& key = args.At(1);
  auto named = keys.find(key.value);
  // Only a bare word names a key; a quoted "enter" falls through to the unknown key message.
  if (!key.quoted && named != keys.end()) {
    action->number = named->second;
    // The text is not needed, but reading it marks position 1 as taken; without this Done would
    // report too many arguments.
    std::string ignored;
    return args.Text(1, "a key", &ignored);
  }
  // Whatever does not begin with a digit is an unknown key, a signed number such as -1 included.
  // The rest goes to Integer, which checks the form and the range 1 to 254.
  if (key.quoted || key.value.empty() || key.value[0] < '0' || key.value[0] > '9') {
    return args.Fail("unknown key '" + key.value + "'");
  }
  return args.Integer(1, "a key", 1, 254, &action->number);
}

bool ReadAnswer(Arguments& args, UiAction* action) {
  static const std::map<std::string, INT> answers = {{"ok", kIdOk},       {"cancel", kIdCancel}, {"abort", kIdAbort},
                                                     {"retry", kIdRetry}, {"ignore", kIdIgnore}, {"yes", kIdYes},
                                                     {"no", kIdNo}};
  // Stays "ok" when the line has no answer=, since NamedText then leaves it alone.
  std::string answer = "ok";
  if (!args.NamedText("answer", &answer)) return false;
  auto found = answers.find(answer);
  if (found == answers.end()) return args.Fail("unknown answer '" + answer + "' (ok cancel abort retry ignore yes no)");
  action->answer = found->second;
  return true;
}

// A plain file name: letters, digits, '-', '_' and '.', not starting with '.', ending in ".png".
bool IsPlainPngName(const std::string& name) {
  // The shortest name that passes has five characters, as in "a.png". The length test also keeps
  // size() - 4 in the last line from wrapping below zero.
  if (name.size() < 5 || name.size() > 200 || name[0] == '.') return false;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '-' && c != '_' && c != '.') return false;
  }
  // The comparison is exact, so a name ending in ".PNG" is refused.
  return name.compare(name.size() - 4, 4, ".png") == 0;
}

// A file's name without its folder.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Without the cast, bytes of UTF-8 letters would be negative where char is signed and count as
    // control characters: 0xC3 would be -61, below 0x20.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

bool ReadFileDialog(Arguments& args, UiAction* action) {
  action->kind = UiActionKind::kFileDialog;
  std::string text;
  // Only the bare word cancels; a quoted "cancel" is read as a file of that name.
  if (args.Has(0) && !args.At(0).quoted && args.At(0).value == "cancel") {
    action->cancel = true;
    // Marks the word as taken. File names, folder= or filter= given after it stay untaken, and
    // Done refuses the line.
    return args.Text(0, "cancel", &text);
  }
  if (!args.Has(0)) return args.Fail("file-dialog needs the names of the files chosen, or cancel");
  // Takes the positional arguments to the last one, so Done can only find named ones left over.
  for (size_t index = 0; args.Has(index); ++index) {
    if (!args.Text(index, "a file name", &text)) return false;
    if (!IsPlainName(text)) return args.Fail("a file is named without its folder, not '" + text + "'");
    action->names.push_back(Utf8ToUtf16(text));
  }
  // The variable still holds the last file name, which would become the folder on a line without
  // folder=.
  text.clear();
  if (!args.NamedText("folder", &text)) return false;
  action->folder = Utf8ToUtf16(text);
  // Without filter= the number keeps its default 0, which stands for the dialog's own filter.
  return args.NamedInteger("filter", 1, 100, &action->number);
}

// One row serves both the help text and the check of action words.
struct UiActionHelp {
  const char* word;
  const char* usage;
  const char* meaning;
};

// Every action the reader takes, as --help shows it; a word missing here is refused.
const UiActionHelp kUiActions[] = {
    {"click", "click ID", "a click on a control: the pointer moves onto its centre, the left button goes down and up"},
    {"check", "check ID on|off",
     "a check box or radio button made on or off as a user looks first: clicked only when it is not so already"},
    {"set", "set ID \"TEXT\" | set ID data=N",
     "a list's item chosen (by text or data) or a field's text typed and left, as a user looks first: only when "
     "the control does not show it already"},
    {"select", "select ID \"TEXT\" | select ID data=N",
     "chooses an item of a combo box or list box by its text or by its item data"},
    {"type", "type ID \"TEXT\"",
     "an edit field (or a combo box's edit) gets the focus, then the text, as much as the field's limit takes"},
    {"leave", "leave ID", "the focused field hands the focus on to the next control (tab)"},
    {"spin", "spin ID N", "N clicks on an up-down control: N > 0 on its upper arrow, N < 0 on its lower one"},
    {"scroll", "scroll ID line|page N | scroll ID thumb POS",
     "N clicks on a scroll bar's arrow or track, or its thumb dragged to POS"},
    {"key", "key ID NAME",
     "a key pressed on a control: up down left right home end pageup pagedown space enter "
     "escape tab backspace delete f1, or a number 1 to 254"},
    {"point", "point ID X Y", "the pointer moves to X, Y pixels of a control (0: the dialog)"},
    {"click-at", "click-at ID X Y", "a click at X, Y pixels of a control (a picture reads where it was hit)"},
    {"draw", "draw ID", "the control is painted again"},
    {"wait", "wait MS", "the host's clock moves on MS milliseconds; timers that ran out fire"},
    {"answer-boxes", "answer-boxes [answer=ok|cancel|abort|retry|ignore|yes|no]",
     "from here every message box gets the answer (default: ok), as a user who reads none; the script then "
     "names no box with expect-box"},
    {"expect-box", "expect-box ID|text=\"TEXT\" [answer=ok|cancel|abort|retry|ignore|yes|no]",
     "the next message box shows string ID (or the text) and gets the answer (default: ok); before the first "
     "action, a box the sheet shows as it opens"},
    {"file-dialog", "file-dialog \"NAME\"... [folder=DIR] [filter=N] | file-dialog cancel",
     "the next file dialog's answer: files among those it offers (in DIR, which trvuihost finds "
     "beside the script), or Cancel"},
    {"tab", "tab N | tab \"TITLE\"", "a click on a property sheet's tab, by number from 1 or by title"},
    {"ok", "ok", "a click on the dialog's OK button"},
    {"cancel", "cancel", "a click on the dialog's Cancel button"},
    {"snapshot", "snapshot \"NAME.png\"", "a PNG picture of the dialog (a sheet with its current page)"},
};

// A new action needs a row in the table as well as a branch in ReadArguments; with the branch
// alone its word is refused here.
bool IsUiActionWord(const std::string& word) {
  for (const UiActionHelp& action : kUiActions) {
    if (word == action.word) return true;
  }
  return false;
}

// Sets the action's kind and takes the arguments that kind knows. It does not look for surplus
// ones: ReadLine calls Done for that after this has succeeded.
bool ReadArguments(const std::string& word, Arguments& args, UiAction* action) {
  std::string text;
  int64_t value = 0;
  if (!IsUiActionWord(word)) return args.Fail("unknown action '" + word + "'");
  if (word == "click" || word == "leave" || word == "draw") {
    action->kind = word == "click"   ? UiActionKind::kClick
                   : word == "leave" ? UiActionKind::kLeave
                                     : UiActionKind::kDraw;
    return ReadControl(args, action);
  }
  if (word == "check") {
    action->kind = UiActionKind::kCheck;
    if (!ReadControl(args, action) || !args.Text(1, "on or off", &text)) return false;
    if (text != "on" && text != "off") return args.Fail("check takes on or off");
    action->number = text == "on" ? 1 : 0;
    return true;
  }
  if (word == "select" || word == "set") {
    action->kind = word == "select" ? UiActionKind::kSelect : UiActionKind::kSet;
    if (!ReadControl(args, action)) return false;
    bool hasText = args.Has(1) || args.HasNamed("text");
    // The two flags are equal when both forms are given or neither is, so this one test refuses
    // both cases.
    if (hasText == args.HasNamed("data")) return args.Fail("select needs an item's text or data=, one of them");
    if (args.HasNamed("data")) {
      action->byData = true;
      // The bounds are the whole 64-bit range, so any integer that parses is accepted as item
      // data.
      return args.NamedInteger("data", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                               &action->number);
    }
    // A positional text and text= together pass the test above, because they set the same flag.
    if (args.Has(1) && args.HasNamed("text")) return args.Fail("select takes the item's text once");
    if (!(args.Has(1) ? args.Text(1, "an item's text", &text) : args.NamedText("text", &text))) return false;
    action->text = Utf8ToUtf16(text);
    return true;
  }
  if (word == "type") {
    action->kind = UiActionKind::kType;
    if (!ReadControl(args, action) || !args.Text(1, "the text to type", &text)) return false;
    action->text = Utf8ToUtf16(text);
    return true;
  }
  if (word == "spin") {
    action->kind = UiActionKind::kSpin;
    if (!ReadControl(args, action) || !args.Integer(1, "a number of steps", -kMaximumSteps, kMaximumSteps, &value)) {
      return false;
    }
    // Zero lies inside the bounds of -100 to 100, so it has to be refused separately.
    if (value == 0) return args.Fail("spin needs a number of steps other than 0");
    action->number = value;
    return true;
  }
  if (word == "scroll") {
    action->kind = UiActionKind::kScroll;
    if (!ReadControl(args, action) || !args.Text(1, "line, page or thumb", &text)) return false;
    if (text == "thumb") {
      action->scroll = UiScrollKind::kThumb;
      // Here zero is a valid position. The bounds are those of a signed 16-bit value; the player
      // compares the position with the bar's real range when it plays the action.
      return args.Integer(2, "a thumb position", -kMaximumCoordinate - 1, kMaximumCoordinate, &action->number);
    }
    if (text != "line" && text != "page") return args.Fail("scroll by line, page or thumb, not '" + text + "'");
    action->scroll = text == "line" ? UiScrollKind::kLine : UiScrollKind::kPage;
    if (!args.Integer(2, "a number of clicks", -kMaximumSteps, kMaximumSteps, &value)) return false;
    if (value == 0) return args.Fail("scroll needs a number of clicks other than 0");
    action->number = value;
    return true;
  }
  if (word == "key") {
    action->kind = UiActionKind::kKey;
    return ReadControl(args, action) && ReadKey(args, action);
  }
  if (word == "point" || word == "click-at") {
    action->kind = word == "point" ? UiActionKind::kPoint : UiActionKind::kClickAt;
    int64_t x = 0, y = 0;
    // Negative coordinates read without error here; the player refuses a point outside the
    // control's client area, whose size is known only then.
    if (!ReadControl(args, action) || !args.Integer(1, "x", -kMaximumCoordinate, kMaximumCoordinate, &x) ||
        !args.Integer(2, "y", -kMaximumCoordinate, kMaximumCoordinate, &y)) {
      return false;
    }
    action->x = INT(x);
    action->y = INT(y);
    return true;
  }
  if (word == "wait") {
    action->kind = UiActionKind::kWait;
    return args.Integer(0, "a time in milliseconds", 0, kMaximumWait, &action->number);
  }
  if (word == "answer-boxes") {
    action->kind = UiActionKind::kAnswerBoxes;
    return ReadAnswer(args, action);
  }
  if (word == "expect-box") {
    action->kind = UiActionKind::kExpectBox;
    // As with select, equal flags mean that both forms or neither were given.
    if (args.Has(0) == args.HasNamed("text")) return args.Fail("expect-box needs a string id or text=, one of them");
    if (args.Has(0)) {
      // Ids start at 1 because a number of 0 tells the player to use the text instead.
      if (!args.Integer(0, "a string id", 1, kMaximumControlId, &action->number)) return false;
    } else {
      if (!args.NamedText("text", &text)) return false;
      // An empty text would match any box, since the player also accepts a box whose text merely
      // contains the expected one.
      if (text.empty()) return args.Fail("expect-box needs a text that is not empty");
      action->text = Utf8ToUtf16(text);
    }
    return ReadAnswer(args, action);
  }
  if (word == "file-dialog") return ReadFileDialog(args, action);
  if (word == "tab") {
    action->kind = UiActionKind::kTab;
    if (!args.Has(0)) return args.Fail("tab needs a tab's number or title");
    // The quotes decide: tab 2 is the second tab, tab "2" the tab titled 2.
    if (args.At(0).quoted) {
      action->byTitle = true;
      if (!args.Text(0, "a tab's title", &text)) return false;
      action->text = Utf8ToUtf16(text);
      return true;
    }
    return args.Integer(0, "a tab's number", 1, 256, &action->number);
  }
  // Neither word takes arguments, so something like ok 5 is refused by Done.
  if (word == "ok" || word == "cancel") {
    action->kind = word == "ok" ? UiActionKind::kOk : UiActionKind::kCancel;
    return true;
  }
  if (word == "snapshot") {
    action->kind = UiActionKind::kSnapshot;
    if (!args.Text(0, "a file name", &text)) return false;
    // The player joins this name to its snapshot folder with a slash, so a name without separators
    // keeps the picture in that folder.
    if (!IsPlainPngName(text)) {
      return args.Fail("a snapshot is named by a plain file name ending in .png (letters, digits, '-', '_', '.')");
    }
    action->text = Utf8ToUtf16(text);
    return true;
  }
  // Reached only by a word that has a row in kUiActions but no branch above.
  return args.Fail("unknown action '" + word + "'");
}

// Needs at least one token, as front() is undefined on an empty vector; ReadUiScript skips lines
// without tokens before calling.
bool ReadLine(const std::vector<ScriptToken>& tokens, UiAction* action, std::string* error) {
  const ScriptToken& head = tokens.front();
  // Refuses a line that starts with name=value or with a quoted string.
  if (!head.key.empty() || head.quoted) {
    *error = "a line must begin with an action";
    return false;
  }
  std::vector<ScriptToken> positional;
  std::map<std::string, ScriptToken> named;
  for (size_t t = 1; t < tokens.size(); ++t) {
    // Named arguments are set apart before positions are counted, so they may stand anywhere after
    // the action word: select data=23 2011 reads like select 2011 data=23.
    if (tokens[t].key.empty()) {
      positional.push_back(tokens[t]);
    } else if (!named.emplace(tokens[t].key, tokens[t]).second) {
      *error = "argument " + tokens[t].key + " is given twice";
      return false;
    }
  }
  Arguments args(head.value, std::move(positional), std::move(named));
  // Done runs only when the reader succeeded; after a failure, untaken arguments are to be
  // expected and say nothing.
  if (!ReadArguments(head.value, args, action) || !args.Done()) {
    *error = args.Error();
    return false;
  }
  return true;
}

}  // namespace

// Splits the text into lines and turns each into at most one action, stopping at the first error.
// On failure the actions are emptied, so a caller never gets half a script; on success *error is
// left as it was.
bool ReadUiScript(const std::string& text, std::vector<UiAction>* actions, UiScriptError* error) {
  actions->clear();
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline. Start then becomes size() + 1, which ends the loop too.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counted before empty lines are skipped, so the number matches what an editor shows.
    ++lineNumber;
    // Drops the carriage return of a CRLF line end, which would otherwise stay on the line's last
    // word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<ScriptToken> tokens;
    std::string message;
    if (!SplitScriptLine(line, kSyntax, &tokens, &message)) {
      *error = UiScriptError{lineNumber, message};
      actions->clear();
      return false;
    }
    if (tokens.empty()) continue;
    UiAction action;
    // The player names this line when the action fails as it is played.
    action.line = lineNumber;
    if (!ReadLine(tokens, &action, &message)) {
      *error = UiScriptError{lineNumber, message};
      actions->clear();
      return false;
    }
    actions->push_back(std::move(action));
  }
  return true;
}

std::string UiScriptHelp() {
  std::string text =
      "The UI script: one action of the user a line; # starts a comment.  ID is a control's number (0 to\n"
      "65535; the dialogs' templates in ui/resources/trvres.rc give them); a value is a bare word, a decimal\n"
      "integer or a \"quoted string\" with the escapes \\\\ \\\" \\n \\t and \\xHH.\n\nActions:\n";
  for (const UiActionHelp& action : kUiActions) {
    text += std::string("  ") + action.usage + "\n      " + action.meaning + "\n";
  }
  return text;
}

std::string DescribeUiScriptError(const UiScriptError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}
