// A standalone extension module for jobs printed by trvhost: it asks for the late page events
// and hands back bytes, "<EXT-START>" at each page start and "<EXT-END>" at each page end, this
// one followed by the printer memory the driver reports as job value 262 ("<MEMORY=16384>").
// It needs nothing of the program that loads it.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The driver's interface to a module, as the extension table fills it.
typedef uint16_t (*QueryFunction)(uint16_t interfaceId, void** functions);
struct ModuleInterface {
  uint16_t (*initialize)(QueryFunction query, uint32_t* mask, void* handle);
  void (*terminate)(void* handle);
  uint16_t (*getData)(uint32_t event, const uint8_t** data, uint16_t* length, void* handle);
  void (*freeData)(const uint8_t* data, void* handle);
};

// The driver's functions, as its query function hands them out.
typedef uint16_t (*GetValueFunction)(uint16_t item, uint16_t* result, void* handle);
constexpr uint16_t kDriverInterface = 50;
constexpr uint16_t kPrinterMemoryItem = 262;

constexpr uint16_t kModuleInterface = 2;
constexpr uint32_t kLatePageStart = 2048;
constexpr uint32_t kLatePageEnd = 4096;
constexpr char kStart[] = "<EXT-START>";
constexpr char kEnd[] = "<EXT-END>";

GetValueFunction getValue = nullptr;
char endText[64];

uint16_t Initialize(QueryFunction query, uint32_t* mask, void*) {
  *mask = kLatePageStart | kLatePageEnd;
  void* functions[3] = {};
  if (query && query(kDriverInterface, functions) == 0) getValue = reinterpret_cast<GetValueFunction>(functions[0]);
  return 0;
}

void Terminate(void*) {}

uint16_t GetData(uint32_t event, const uint8_t** data, uint16_t* length, void* handle) {
  const char* text = event == kLatePageStart ? kStart : event == kLatePageEnd ? kEnd : nullptr;
  if (!text) return 1;
  uint16_t memory = 0;
  if (event == kLatePageEnd && getValue && getValue(kPrinterMemoryItem, &memory, handle) == 0) {
    std::snprintf(endText, sizeof endText, "%s<MEMORY=%u>", kEnd, static_cast<unsigned>(memory));
    text = endText;
  }
  *data = reinterpret_cast<const uint8_t*>(text);
  *length = static_cast<uint16_t>(std::strlen(text));
  return 0;
}

// The bytes are the module's constants: nothing to give back.
void FreeData(const uint8_t*, void*) {}

}  // namespace

// The driver enables every module it loads; this one needs nothing done.
extern "C" uint32_t EnableAddon(uint32_t) { return 1; }

extern "C" void DisableAddon(uint32_t) {}

extern "C" uint16_t QXExt_QueryInterface(uint16_t interfaceId, ModuleInterface* table) {
  if (interfaceId != kModuleInterface || !table) return 5;
  table->initialize = &Initialize;
  table->terminate = &Terminate;
  table->getData = &GetData;
  table->freeData = &FreeData;
  return 0;
}
