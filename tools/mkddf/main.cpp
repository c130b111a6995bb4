// mkddf [--pdl pcl5e|pclxl|postscript] OUT: builds the driver data file of the Corvane 9100 series
// and writes it to OUT; --pdl names the generator of its printer (PCL 5e, the shipped model's, by
// default).
#include "tools/lib/corvane9100.h"

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: mkddf [--pdl pcl5e|pclxl|postscript] OUT\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "--pdl") {
      std::cerr << "mkddf: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    if (arg == "--pdl") ++i;
  }
  Corvane9100Pdl pdl = Corvane9100Pdl::kPcl5e;
  int next = 1;
  if (argc == 4 && std::strcmp(argv[1], "--pdl") == 0) {
    if (std::strcmp(argv[2], "pclxl") == 0) {
      pdl = Corvane9100Pdl::kPclXl;
    } else if (std::strcmp(argv[2], "postscript") == 0) {
      pdl = Corvane9100Pdl::kPostScript;
    } else if (std::strcmp(argv[2], "pcl5e") != 0) {
      std::cerr << "mkddf: unknown page-description language " << argv[2] << "\n";
      return 2;
    }
    next = 3;
  }
  if (argc != next + 1) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  if (!WriteCorvane9100DataFile(argv[next], error, pdl)) {
    std::cerr << "mkddf: " << error << "\n";
    return 1;
  }
  return 0;
}
