// mkddf [--pdl pcl5e|pclxl|postscript] OUT: builds the driver data file of the Corvane 9100 series
// and writes it to OUT; --pdl names the generator of its printer (PCL 5e, the shipped model's, by
// default).
#include "tools/lib/corvane9100.h"

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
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
    std::cerr << "usage: mkddf [--pdl pcl5e|pclxl|postscript] OUT\n";
    return 2;
  }
  std::string error;
  if (!WriteCorvane9100DataFile(argv[next], error, pdl)) {
    std::cerr << "mkddf: " << error << "\n";
    return 1;
  }
  return 0;
}
