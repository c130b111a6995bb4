// libFuzzer target: any byte string read as a tagged settings stream (a DEVMODE blob from any
// application), the first byte choosing the compact or the wide form, against fixed defaults;
// whatever reads is written back.  By hand:
//   clang++ -std=c++17 -I. -fsanitize=fuzzer,address,undefined tests/fuzz/settings_fuzz.cpp \
//     $(ls engine/core/*.cpp | grep -v -E 'docchan|msfntlst|ownchan|pjl|printer|spoollck') \
//     engine/fonts/device_font_description.cpp engine/services/stream_wrapper.cpp engine/services/osfactry.cpp \
//     engine/services/lock.cpp engine/services/error_report.cpp engine/services/os_version.cpp \
//     engine/services/platform_device.cpp os/kit/*.cpp -o settings_fuzz
#include "engine/core/attribute_composite.h"
#include "engine/core/custom_size.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/form_tray.h"
#include "engine/core/range_attribute.h"
#include "engine/core/settings_source.h"
#include "engine/core/settings_stream.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/services/stream_wrapper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

GAttributeComposite* Composite(int32_t key, std::initializer_list<MPersistentObject*> children, bool state = false) {
  GAttributeComposite* composite = state ? new GState(key) : new GAttributeComposite(key);
  for (MPersistentObject* child : children) composite->AddChild(child);
  return composite;
}

class FixedDevice : public GSettingsSource {
 public:
  FixedDevice() : printer_(Composite(0, {Composite(375, {new GValueAttribute(3, 1)})})) {}
  GAttributeComposite* CreateDefaultSettings() override {
    GEnumAttribute* choices = new GEnumAttribute(700);
    for (int16_t v = 1; v <= 3; ++v) choices->AddChild(new GValueAttribute(v, 0));
    return Composite(
        360, {Composite(362,
                        {new GValueAttribute(0, 5), new GStringAttribute("A4", 9), new GRangeAttribute(1, 10, 1, 5, 12),
                         choices},
                        true),
              Composite(363, {new GValueAttribute(300, 41)}, true), Composite(378, {new GValueAttribute(0, 11)}),
              Composite(276, {new GValueAttribute(0, 12)}), new GFormToTrayDatabase(510),
              Composite(63, {new GValueAttribute(3, 13)}), Composite(701, {new GStringAttribute("a", 14)}),
              new GValueAttribute(0, keys::settings::kPrinterOptions)});
  }
  GAttributeComposite* GetPrinterAttributes() const override { return printer_.get(); }

 private:
  std::unique_ptr<GAttributeComposite> printer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int mode = data[0] & 1 ? kSettingsWide : kSettingsCompact;
  FixedDevice device;
  GInputStreamWrapper input(data + 1, size - 1, kStreamBinary);
  GSettingsStreamer streamer;
  std::unique_ptr<MPersistentObject> tree(streamer.Read(*input.GetStream(), input, &device, mode));
  if (!tree) return 0;
  std::vector<char> memory(1 << 20);
  GOutputStreamWrapper output(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
  int written = streamer.Write(tree.get(), *output.GetStream(), output, mode);
  (void)written;  // a tree may hold more than one record's 16-bit length; only crashes matter
  return 0;
}
