// module file: QXRENDER.DLL
// The rendering side of the Tallow Stamp extension (pageextension.cpp names it): the module the
// rendering library loads for it.  At document start it hands back one PJL line naming itself
// with the extension's settings string as the job carries it, "@PJL COMMENT TLSTAMP stamp=on";
// it asks for no other event.  It needs nothing of the program that loads it.
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The driver's interface to a module, as the extension table fills it.
typedef uint16_t (*QueryFunction)(uint16_t interfaceId, void** functions);
struct ModuleInterface {
  uint16_t (*initialize)(QueryFunction query, uint32_t* mask, void* handle);
  void (*terminate)(void* handle);
  uint16_t (*getData)(uint32_t event, const uint8_t** data, uint16_t* length, void* handle);
  void (*freeData)(const uint8_t* data, void* handle);
};
typedef uint16_t (*GetSettingsFunction)(char* buffer, uint16_t size, const char* name, void* handle);

constexpr uint16_t kModuleInterface = 2;
constexpr uint16_t kDriverInterface = 50;
constexpr uint32_t kDocumentStartPjl = 32;
constexpr char kIdentifier[] = "TLSTAMP";

std::string line;

uint16_t Initialize(QueryFunction query, uint32_t* mask, void* handle) {
  void* functions[3] = {};
  if (!query || query(kDriverInterface, functions) != 0 || !functions[1]) return 1;
  char buffer[51] = {};
  const uint16_t status = reinterpret_cast<GetSettingsFunction>(functions[1])(buffer, 50, kIdentifier, handle);
  line = std::string("@PJL COMMENT ") + kIdentifier + " " +
         (status == 0 || status == 11 ? std::string(buffer) : std::string("(no settings)"));
  *mask = kDocumentStartPjl;
  return 0;
}

void Terminate(void*) { line.clear(); }

uint16_t GetData(uint32_t event, const uint8_t** data, uint16_t* length, void*) {
  if (event != kDocumentStartPjl || line.empty()) return 1;
  *data = reinterpret_cast<const uint8_t*>(line.data());
  *length = static_cast<uint16_t>(line.size());
  return 0;
}

}  // namespace

// The driver enables every module it loads; this one needs nothing done.
extern "C" uint32_t EnableAddon(uint32_t) { return 1; }

extern "C" void DisableAddon(uint32_t) {}

extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, ModuleInterface* table) {
  if (interfaceId != kModuleInterface || !table) return 5;
  table->initialize = &Initialize;
  table->terminate = &Terminate;
  table->getData = &GetData;
  table->freeData = nullptr;
  return 0;
}
