// mkddf OUT: builds the driver data file of the Corvane 9100 series and writes it to OUT.
#include "tools/lib/corvane9100.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mkddf OUT\n";
    return 2;
  }
  std::string error;
  if (!WriteCorvane9100DataFile(argv[1], error)) {
    std::cerr << "mkddf: " << error << "\n";
    return 1;
  }
  return 0;
}
