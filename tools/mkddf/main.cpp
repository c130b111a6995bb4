// mkddf [--pdl pcl5e|pclxl|postscript|pclxl-colour|postscript-colour] OUT: builds the driver data
// file of the Corvane 9100 series and writes it to OUT; --pdl names the generator of its printer
// (PCL 5e, the shipped model's, by default), and a name ending in -colour makes the printer a
// colour one.
#include "tools/lib/corvane9100.h"

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: mkddf [--pdl pcl5e|pclxl|postscript|pclxl-colour|postscript-colour] OUT\n       mkddf --version\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "mkddf " << TRV_DRIVER_VERSION << "\n";
      return 0;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg != "--pdl") {
      std::cerr << "mkddf: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    if (arg == "--pdl") ++i;
  }
  struct Variant {
    const char* name;
    Corvane9100Pdl pdl;
    Corvane9100Colour colour;
  };
  static const Variant kVariants[] = {
      {"pcl5e", Corvane9100Pdl::kPcl5e, Corvane9100Colour::kMonochrome},
      {"pclxl", Corvane9100Pdl::kPclXl, Corvane9100Colour::kMonochrome},
      {"postscript", Corvane9100Pdl::kPostScript, Corvane9100Colour::kMonochrome},
      {"pclxl-colour", Corvane9100Pdl::kPclXl, Corvane9100Colour::kColour},
      {"postscript-colour", Corvane9100Pdl::kPostScript, Corvane9100Colour::kColour},
  };
  const Variant* variant = &kVariants[0];
  int next = 1;
  if (argc == 4 && std::strcmp(argv[1], "--pdl") == 0) {
    variant = nullptr;
    for (const Variant& known : kVariants) {
      if (std::strcmp(argv[2], known.name) == 0) variant = &known;
    }
    if (!variant) {
      std::cerr << "mkddf: unknown page-description language " << argv[2] << "\n" << kUsage;
      return 2;
    }
    next = 3;
  }
  if (argc != next + 1) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  if (!WriteCorvane9100DataFile(argv[next], error, variant->pdl, variant->colour)) {
    std::cerr << "mkddf: " << error << "\n";
    return 1;
  }
  return 0;
}
