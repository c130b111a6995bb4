// trvhost's job-script reader on arbitrary text: it answers a command list or an error with a
// line, and never reads outside the input.
#include "tools/trvhost/script.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<trvhost::ScriptCommand> commands;
  trvhost::ScriptError error;
  if (trvhost::ReadScript(text, &commands, &error)) {
    for (const trvhost::ScriptCommand& command : commands) {
      for (const trvhost::ParamSpec& param : command.spec->params) (void)command.Value(param.name);
    }
  } else {
    (void)trvhost::DescribeError(error);
  }
  return 0;
}
