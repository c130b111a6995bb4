// libFuzzer target: any byte string read as a font-list file, each record turned into a
// device-font description and a listing name.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/font_list_fuzz.cpp \
//     engine/core/font_list_file.cpp engine/fonts/device_font_description.cpp engine/core/persistent.cpp
//     engine/core/counted.cpp \
//     engine/core/composite.cpp engine/core/child_operations.cpp engine/core/child_vector.cpp engine/core/unit_lock.cpp
//     \ os/kit/*.cpp -o fontlist_fuzz
#include "engine/core/font_list_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GFontListHeader header;
  ReadFontListFile(data, size, &header, [data, size](const GFontListRecord& record) {
    if (record.bytes < data || record.bytes + record.length > data + size) __builtin_trap();
    if (record.symbolSetCodes.empty() || record.symbolSetCodes.size() > kFontListMaxSymbolSets) __builtin_trap();
    GDeviceFontDescription description = MakeDeviceFontDescription(record, 4);
    RWCString listed = FontListingName(record);
    if (listed.length() < description.GetName().length()) __builtin_trap();
  });
  return 0;
}
