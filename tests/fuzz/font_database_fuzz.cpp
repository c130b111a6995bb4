// libFuzzer target: any byte string loaded as a font file of the downloaded-font database, over
// the platform's TrueType pool, then saved again.  Damage must fail the load, never crash, hang
// or read outside the data.  Built and run by scripts/fuzz.
#include "engine/fonts/ftdtabse.h"
#include "engine/fonts/ttflpool.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "winnt/os_factory_nt.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The kernel factory, recorded as the instance as the driver's start records it.
class FuzzFactory : public GOSFactoryNT {
 public:
  FuzzFactory() { SetInstance(this); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFactory* factory = new FuzzFactory;
  static const std::string folder = fuzzseeds::ScratchFolder("trv_fontdatabase_fuzz");
  (void)factory;
  if (folder.empty()) return 0;
  if (!GTTFontFilePoolNT::CreateInstance()) return 0;
  const std::string path = folder + "/fonts";
  const std::string again = folder + "/again";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    GFontDatabase database(nullptr);
    const RWWString name(std::u16string(path.begin(), path.end()));
    if (database.LoadFromFile(name)) {
      // What was read is written as it was read: every record is marked saved by nobody, so only
      // the counts go out.
      (void)database.SaveToFile(RWWString(std::u16string(again.begin(), again.end())));
    }
  }
  GTTFontFilePool::DestroyInstance();
  std::remove(path.c_str());
  std::remove(again.c_str());
  return 0;
}
