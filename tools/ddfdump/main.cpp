// ddfdump FILE: prints the driver data file, or any object stream, as an indented tree.
// ddfdump --devmode FILE: prints a DEVMODE (what trvuihost and trvsettings write, what trvhost's
// --devmode takes): its public fields by name, then the settings blob inflated and printed as
// a tree.
#include "tools/lib/devmode_show.h"
#include "tools/lib/host_files.h"
#include "tools/lib/object_dump.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: ddfdump FILE\n       ddfdump --devmode FILE\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "--devmode") {
      std::cerr << "ddfdump: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  const bool devMode = argc == 3 && std::strcmp(argv[1], "--devmode") == 0;
  const bool plain = argc == 2 && std::strncmp(argv[1], "--", 2) != 0;
  if (!plain && !devMode) {
    std::cerr << kUsage;
    return 2;
  }
  const char* path = argv[argc - 1];
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!hostfiles::ReadFile(path, &bytes, &reason)) {
    std::cerr << "ddfdump: cannot open " << path << ": " << reason << "\n";
    return 1;
  }
  std::string error;
  if (devMode ? !DescribeDevMode(bytes, std::cout, error) : !DumpObjectStream(bytes, std::cout, error)) {
    std::cerr << "ddfdump: " << path << ": " << error << "\n";
    return 1;
  }
  return 0;
}
