// libFuzzer target: any byte string shown as a DEVMODE by trvsettings --show: the public fields,
// the private header and the settings tree of a blob that may be cut, longer than its room or
// not zlib at all.
#include "tools/lib/devmode_show.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::ostringstream out;
  std::string error;
  (void)DescribeDevMode(bytes, out, error);  // either answer is fine; only a crash is not
  return 0;
}
