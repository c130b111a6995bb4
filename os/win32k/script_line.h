// The words of one line of a host program's script (trvhost's job scripts, trvuihost's UI
// scripts): bare words, quoted strings with escapes and name=value arguments; '#' starts a
// comment.  What the words mean is each program's own business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptToken {
  std::string key;  // empty for a positional argument
  std::string value;
  bool quoted = false;
};

struct ScriptSyntax {
  // Job scripts carry raw bytes, so their strings also take \r and \0.
  bool controlEscapes = false;
  // Job scripts write flags and handles as 0x... numbers.
  bool hexIntegers = false;
};

// Splits `line` into tokens; a malformed line leaves a message in `error` and answers false.
bool SplitScriptLine(const std::string& line, const ScriptSyntax& syntax, std::vector<ScriptToken>* tokens,
                     std::string* error);

// A signed decimal (or, where the syntax allows, 0x hexadecimal) number that fits in 64 bits.
bool ParseScriptInteger(const std::string& text, const ScriptSyntax& syntax, int64_t* value);
