// The UI script's reader on arbitrary text: it answers actions or an error with a line, and
// never reads outside the input.
#include "os/win32/ui_script.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<UiAction> actions;
  UiScriptError error;
  if (!ReadUiScript(text, &actions, &error)) (void)DescribeUiScriptError(error);
  return 0;
}
