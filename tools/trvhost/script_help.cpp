// The job-script language as --help shows it, written from the reader's own command table.
#include "tools/trvhost/script.h"

#include <string>

namespace trvhost {

namespace {

// Answers an empty string for text and flag parameters, so ScriptHelp can append the result
// without testing the type. Each bound picks its own notation: 0 and 0xFFFFFF give " (0 to
// 0xFFFFFF)".
std::string Range(const ParamSpec& param) {
  if (param.type != ParamType::kInteger) return std::string();
  auto number = [](int64_t value) {
    // Colours and escape codes read better in hex.
    if (value >= 0xFFFF) {
      static const char digits[] = "0123456789ABCDEF";
      std::string hex;
      // The lowest four bits come out first, so each digit goes in at the front. Values below
      // 0xFFFF, negative ones included, never get here, so at least four digits result: 65535
      // gives "FFFF", while 65534 stays decimal.
      for (uint64_t v = static_cast<uint64_t>(value); v != 0; v >>= 4) hex.insert(hex.begin(), digits[v & 15]);
      return "0x" + hex;
    }
    return std::to_string(value);
  };
  return " (" + number(param.minimum) + " to " + number(param.maximum) + ")";
}

std::string Usage(const CommandSpec& spec) {
  std::string line = spec.word;
  for (const ParamSpec& param : spec.params) {
    // A flag shows its bare name because the word alone sets it. An optional flag "close" becomes
    // " [close]", a required text "file" becomes " file=...".
    std::string word = param.type == ParamType::kFlag ? param.name : std::string(param.name) + "=...";
    line += param.required ? " " + word : " [" + word + "]";
  }
  return line;
}

}  // namespace

std::string ScriptHelp() {
  std::string text =
      "The script: one call a line, a command word and its arguments; # starts a comment.  An argument is\n"
      "name=value, or given by position in the order below; a value is a bare word, a decimal or 0x hex\n"
      "integer, or a \"quoted string\" with the escapes \\\\ \\\" \\n \\r \\t \\0 and \\xHH.  A flag is written as "
      "its\n"
      "name alone (or name=1; name=0 leaves it off).\n"
      "Coordinates and sizes are device pixels at the job's resolution, from the top left of the printable\n"
      "area: at 600 dpi Letter's printable area is 4900 x 6400 pixels; a script written for 600 dpi prints\n"
      "at half size with resolution=1200.  trvhost --verbose prints the page the settings make.  Colours\n"
      "are 0xRRGGBB.  Files are found relative to the script's folder.\n"
      "A job is start-doc, then for each page start-page, drawing, send-page, and end-doc at the end.\n"
      "\nCommands:\n";
  for (const CommandSpec& spec : CommandTable()) {
    text += "  " + Usage(spec) + "\n";
    // The row's strings must not be null, since std::string is built from them; the empty defaults
    // only leave the line short.
    text += "      " + std::string(spec.summary) + "\n";
    // Table order matters here, as positional arguments fill the parameters in that order.
    for (const ParamSpec& param : spec.params) {
      text += "      " + std::string(param.name) + ": " + param.help + Range(param) +
              (param.required ? ", required" : "") + "\n";
    }
    text += "      e.g. " + std::string(spec.example) + "\n";
  }
  return text;
}

}  // namespace trvhost
