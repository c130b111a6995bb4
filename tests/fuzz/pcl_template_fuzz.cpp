// libFuzzer target: any byte string run as a PCL command template, into a small caller's buffer
// and into a small stream.  The first 32 bytes set the eight variables.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/pcl_template_fuzz.cpp \
//     engine/pcl5e/pcl_formatter.cpp engine/pcl5e/pclstrm.cpp engine/core/real.cpp \
//     os/kit/rwfile.cpp os/kit/rwvstream.cpp -o pcl_template_fuzz
#include "engine/graphics/pdl_stream.h"
#include "engine/pcl5e/pcl_formatter.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

class CountingCallback : public PdlFlushCallback {
 public:
  void Flush(PdlStream*, void*, const uint8_t*, int32_t length) override { total += length; }
  int64_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GPclFormatter formatter;
  const char names[] = "ABCDEFGH";
  for (int i = 0; i < 8 && size >= 4; ++i, data += 4, size -= 4) {
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    formatter.SetVariable(names[i], value);
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  formatter.SetTemplate(text.c_str());
  uint8_t buffer[16];
  int16_t status = formatter.RunToBuffer(buffer, sizeof buffer);
  if (formatter.GetTemplate() != text.c_str()) __builtin_trap();
  (void)status;  // every status is a defined outcome here; only crashes matter

  CountingCallback callback;
  PdlStream* stream = PdlCreateStream(8, &callback, nullptr);
  if (!stream) return 0;
  formatter.SetStream(stream);
  status = formatter.RunToStream();
  (void)status;
  PdlFlushStream(stream);
  PdlDestroyStream(stream);
  return 0;
}
