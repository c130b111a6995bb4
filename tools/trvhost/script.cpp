// Reader of trvhost's job scripts: splits each line into a command word and its arguments,
// checks them against the command table and converts the values.
#include "tools/trvhost/script.h"

#include <limits>

namespace trvhost {

namespace {

constexpr int64_t kUint32Max = 0xFFFFFFFFll;
// DrvEscape's output buffer is the host's; keep it to a size a test can reason about.
constexpr int64_t kMaximumEscapeOutput = 65536;

struct Token {
  std::string key;  // empty for a positional argument
  std::string value;
  bool quoted = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The body of a quoted string starting after its opening quote; `pos` ends after the
// closing quote.
bool ReadQuoted(const std::string& line, size_t* pos, std::string* out, std::string* error) {
  size_t i = *pos;
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"') {
      *pos = i;
      return true;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (i >= line.size()) break;
    char e = line[i++];
    switch (e) {
      case '\\': out->push_back('\\'); break;
      case '"': out->push_back('"'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case '0': out->push_back('\0'); break;
      case 'x': {
        int high = i < line.size() ? HexDigit(line[i]) : -1;
        int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        if (high < 0 || low < 0) {
          *error = "\\x needs two hex digits";
          return false;
        }
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + e + " in a quoted string";
        return false;
    }
  }
  *error = "unterminated quoted string";
  return false;
}

// A bare word: up to a space, a comment or the end; quotes and '=' inside it are errors.
bool ReadBare(const std::string& line, size_t* pos, std::string* out, bool allowEquals, std::string* error) {
  size_t i = *pos;
  while (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
    char c = line[i];
    if (c == '"') {
      *error = "a quote inside a word";
      return false;
    }
    if (c == '=' && !allowEquals) break;
    out->push_back(c);
    ++i;
  }
  *pos = i;
  return true;
}

bool SplitLine(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  for (char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      *error = "a control character in the line (write it as \\xHH in a quoted string)";
      return false;
    }
  }
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] == '#') return true;
    Token token;
    if (line[pos] == '"') {
      ++pos;
      if (!ReadQuoted(line, &pos, &token.value, error)) return false;
      token.quoted = true;
    } else {
      std::string word;
      if (!ReadBare(line, &pos, &word, false, error)) return false;
      if (pos < line.size() && line[pos] == '=') {
        if (word.empty()) {
          *error = "'=' without an argument name";
          return false;
        }
        token.key = word;
        ++pos;
        if (pos < line.size() && line[pos] == '"') {
          ++pos;
          if (!ReadQuoted(line, &pos, &token.value, error)) return false;
          token.quoted = true;
        } else {
          if (!ReadBare(line, &pos, &token.value, true, error)) return false;
          if (token.value.empty()) {
            *error = "argument " + token.key + " has no value";
            return false;
          }
        }
      } else {
        token.value = word;
      }
    }
    if (pos < line.size() && !IsSpace(line[pos]) && line[pos] != '#') {
      *error = "arguments must be separated by spaces";
      return false;
    }
    tokens->push_back(token);
  }
}

bool ParseInteger(const std::string& text, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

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

bool SetValue(const ParamSpec& param, const Token& token, ScriptValue* value, std::string* error) {
  const std::string name = param.name;
  if (value->present) {
    *error = "argument " + name + " is given twice";
    return false;
  }
  value->present = true;
  value->text = token.value;
  if (param.type == ParamType::kText) return true;
  if (token.quoted || !ParseInteger(token.value, &value->integer)) {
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

bool BuildCommand(const std::vector<Token>& tokens, ScriptCommand* command, std::string* error) {
  const Token& head = tokens.front();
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
    const Token& token = tokens[t];
    int index = -1;
    Token effective = token;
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
    std::vector<Token> tokens;
    std::string message;
    if (!SplitLine(line, &tokens, &message)) {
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
