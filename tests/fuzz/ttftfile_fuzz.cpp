// The font-file fuzz target: each input opened as a TrueType font and read every way the driver
// reads one (tests/fuzz/ttftfile_input.h).  Built and run by scripts/fuzz, which first replays
// the inputs of tests/fixtures/fuzz/ttftfile.
#include "tests/fuzz/ttftfile_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::PlayFontFile(data, size);
  return 0;
}
