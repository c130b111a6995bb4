// libFuzzer target: any byte string as a DEVMODE an application passes (the size is the
// memory that holds it), merged, validated and handed back, against a device with the
// printer model's values in both blob forms.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/devmode_fuzz.cpp \
//     $(ls engine/core/*.cpp | grep -v -E 'docchan|msfntlst|ownchan|pjl|printer|spoollck') \
//     engine/fonts/device_font_description.cpp engine/graphics/lzw.cpp engine/graphics/bit_stream.cpp \
//     engine/devices/devmode*.cpp engine/devices/driver_devmode.cpp engine/services/zlib_codec.cpp \
//     engine/services/stream_wrapper.cpp engine/services/osfactry.cpp engine/services/lock.cpp \
//     engine/services/error_report.cpp engine/services/os_version.cpp engine/services/platform_device.cpp \
//     engine/services/dynamic_library.cpp engine/services/string_convert.cpp \
//     os/kit/*.cpp os/win32k/*.cpp os/spooler/*.cpp -lz -ldl -o devmode_fuzz
#include "engine/devices/driver_devmode.h"
#include "tests/support/model_owner.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int16_t flag : {0, 1}) {
    devmodetest::ModelOwner owner(flag);
    GDriverDevMode dm(&owner, nullptr);
    // A copy of exactly the given size, so that a read past it is seen.
    std::vector<uint8_t> incoming(data, data + size);
    uint32_t failing = 0;
    dm.Validate(incoming.data(), incoming.size(), 1, failing);
    dm.LoadFromDevMode(incoming.data(), incoming.size());
    std::vector<uint8_t> back(size % 1200);
    dm.CopyTo(back.data(), back.size());
  }
  return 0;
}
