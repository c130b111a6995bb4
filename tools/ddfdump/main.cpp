// ddfdump FILE: prints the driver data file, or any object stream, as an indented tree.
#include "tools/lib/object_dump.h"

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ddfdump FILE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "ddfdump: cannot open " << argv[1] << "\n";
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string error;
  if (!DumpObjectStream(bytes, std::cout, error)) {
    std::cerr << "ddfdump: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  return 0;
}
