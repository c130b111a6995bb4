// mkres SOURCE OUT: compiles a readable resource source (tools/mkres/resource_source.h) into the
// bundle file a module carries beside it, or that stands alone as a resource module.
#include "os/win32/resource_bundle.h"
#include "tools/mkres/resource_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>

// Turns one resource source into one bundle file. Options are looked at first, then the source is
// read whole, and the output is opened only once the bundle has been encoded, so a malformed
// source leaves an existing OUT as it was. The exit status is 0 for success, help or version, 1
// when reading or writing fails, and 2 for a wrong command line.
int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: mkres SOURCE OUT\n       mkres --version\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", "mkres", TRV_DRIVER_VERSION);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "mkres: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  ResourceBundle bundle;
  std::string error;
  if (!ReadResourceSource(argv[1], bundle, error)) {
    std::fprintf(stderr, "mkres: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = EncodeBundle(bundle);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a late failure such as a full disk shows in the test
  // below.
  out.close();
  if (!out) {
    std::fprintf(stderr, "mkres: %s cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
