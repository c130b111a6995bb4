// Reader of trvhost's job scripts: splits each line into a command word and its arguments,
// checks them against the command table and converts the values.
#include "tools/trvhost/script.h"

#include "os/win32k/script_line.h"

namespace trvhost {

namespace {

constexpr int64_t kUint32Max = 0xFFFFFFFFll;
// DrvEscape's output buffer is the host's; keep it to a size a test can reason about.
constexpr int64_t kMaximumEscapeOutput = 65536;

// Job scripts write raw bytes and 0x numbers.
constexpr ScriptSyntax kSyntax{true, true};


const CommandSpec* FindCommand(const std::string& word) {
  for (const CommandSpec& spec : CommandTable()) {
    if (word == spec.word) return &spec;
  }
  return nullptr;
}

int FindParam(const CommandSpec& spec, const std::string& name) {
  for (size_t i = 0; i < spec.params.size(); ++i) {
    if (name == spec.params[i].name) return static_cast<int>(i);
  }
  return -1;
}

bool SetValue(const ParamSpec& param, const ScriptToken& token, ScriptValue* value, std::string* error) {
  const std::string name = param.name;
  if (value->present) {
    *error = "argument " + name + " is given twice";
    return false;
  }
  value->present = true;
  value->text = token.value;
  if (param.type == ParamType::kText) return true;
  if (token.quoted || !ParseScriptInteger(token.value, kSyntax, &value->integer)) {
    *error = "argument " + name + " must be " + (param.type == ParamType::kFlag ? "0 or 1" : "an integer") +
             ", not '" + token.value + "'";
    return false;
  }
  if (value->integer < param.minimum || value->integer > param.maximum) {
    *error = "argument " + name + " is out of range (" + std::to_string(param.minimum) + " to " +
             std::to_string(param.maximum) + ")";
    return false;
  }
  return true;
}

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
      int flag = token.quoted ? -1 : FindParam(*spec, token.value);
      if (flag >= 0 && spec->params[flag].type == ParamType::kFlag) {
        index = flag;
        effective.value = "1";
      } else {
        while (nextPositional < spec->params.size() &&
               (spec->params[nextPositional].type == ParamType::kFlag ||
                command->values[nextPositional].present)) {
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
    if (spec->params[i].required && !command->values[i].present) {
      *error = std::string(spec->word) + " needs argument " + spec->params[i].name;
      return false;
    }
  }
  return true;
}

}  // namespace

const std::vector<CommandSpec>& CommandTable() {
  static const std::vector<CommandSpec> table = {
      {"start-doc",
       {{"name", ParamType::kText, false, 0, 0}, {"job", ParamType::kInteger, false, 0, kUint32Max}}},
      {"start-page", {}},
      {"send-page", {}},
      {"end-doc", {{"abort", ParamType::kFlag, false, 0, 1}}},
      {"escape",
       {{"code", ParamType::kInteger, true, 0, kUint32Max},
        {"data", ParamType::kText, false, 0, 0},
        {"out", ParamType::kInteger, false, 0, kMaximumEscapeOutput}}},
      {"spooler-cancel", {}},
      // Drawing: device coordinates in pixels, colours 0xRRGGBB.
      {"path",
       {{"points", ParamType::kText, true, 0, 0},
        {"close", ParamType::kFlag, false, 0, 1},
        {"fill", ParamType::kInteger, false, 0, 0xFFFFFF},
        {"pen", ParamType::kInteger, false, 0, 0xFFFFFF},
        {"width", ParamType::kInteger, false, 0, 1000},
        {"hatch", ParamType::kInteger, false, 0, 5},
        {"style", ParamType::kText, false, 0, 0},
        {"winding", ParamType::kFlag, false, 0, 1},
        {"mix", ParamType::kInteger, false, 0, 0xFFFF},
        {"clip", ParamType::kText, false, 0, 0}},
       true},
      {"bitmap",
       {{"file", ParamType::kText, true, 0, 0},
        {"x", ParamType::kInteger, true, -32768, 32767},
        {"y", ParamType::kInteger, true, -32768, 32767},
        {"w", ParamType::kInteger, false, 1, 32767},
        {"h", ParamType::kInteger, false, 1, 32767},
        {"rle", ParamType::kInteger, false, 4, 8},
        {"mode", ParamType::kText, false, 0, 0},
        {"clip", ParamType::kText, false, 0, 0}},
       true},
      {"text",
       {{"text", ParamType::kText, true, 0, 0},
        {"x", ParamType::kInteger, true, -32768, 32767},
        {"y", ParamType::kInteger, true, -32768, 32767},
        {"size", ParamType::kInteger, false, 1, 4096},
        {"font", ParamType::kText, false, 0, 0},
        {"color", ParamType::kInteger, false, 0, 0xFFFFFF},
        {"opaque", ParamType::kInteger, false, 0, 0xFFFFFF},
        {"underline", ParamType::kFlag, false, 0, 1},
        {"clip", ParamType::kText, false, 0, 0}},
       true},
  };
  return table;
}

const ScriptValue& ScriptCommand::Value(const char* name) const {
  static const ScriptValue kMissing;
  if (!spec) return kMissing;
  int index = FindParam(*spec, name);
  return index < 0 || static_cast<size_t>(index) >= values.size() ? kMissing : values[index];
}

bool ReadScript(const std::string& text, std::vector<ScriptCommand>* commands, ScriptError* error) {
  commands->clear();
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<ScriptToken> tokens;
    std::string message;
    if (!SplitScriptLine(line, kSyntax, &tokens, &message)) {
      *error = ScriptError{lineNumber, message};
      return false;
    }
    if (tokens.empty()) continue;
    ScriptCommand command;
    command.line = lineNumber;
    if (!BuildCommand(tokens, &command, &message)) {
      *error = ScriptError{lineNumber, message};
      return false;
    }
    commands->push_back(std::move(command));
  }
  return true;
}

std::string DescribeError(const ScriptError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}

}  // namespace trvhost
