// The extension table of a device: up to four extension modules named in the printer's
// settings take part in a job.  At document start they are loaded and asked which job events
// they want; what they hand back at document and page boundaries becomes PJL lines (composite
// 985), raw PDL lines (composite 986) or pass-through commands beside the page commands.
#pragma once

#include "engine/core/extension_host.h"
#include "os/kit/rwcstring.h"

#include <cstdint>

class GCommand;
class GDynamicLibrary;
class GExtensionTable;

constexpr int kExtensionSlots = 4;

// Job events an extension asks for in its mask; each is the code handed to GetData.
enum : uint32_t {
  kExtensionEventNone = 16,
  kExtensionEventDocumentStartPjl = 32,
  kExtensionEventDocumentEndPjl = 64,
  kExtensionEventDocumentStartPdl = 128,
  kExtensionEventDocumentEndPdl = 256,
  kExtensionEventPageStart = 512,
  kExtensionEventPageEnd = 1024,
  kExtensionEventPageStartVariant1 = 2048,
  kExtensionEventPageEndVariant1 = 4096,
};

// The settings keys of one extension.
enum : int32_t {
  kExtensionSettingsKey = 368,
  kExtensionListKey = 987,
  kExtensionOwnSettingsKey = 367,
  kExtensionOwnSettingsListKey = 997,
  kExtensionSlotKey = 995,
  kExtensionTextAKey = 988,
  kExtensionNameKey = 989,
  kExtensionTextBKey = 990,
  // 991 names the library that gives the extension's property pages in the UI, 992 the module
  // the rendering side loads when flag 8 is set.  The installer's record calls 991 the
  // extension's library and the rendering table's entry calls it a plain text; reading it as
  // the UI-side library keeps flag 8 meaning the same to both sides and the renderer unchanged.
  kExtensionUIModuleKey = 991,
  kExtensionModuleKey = 992,
  kExtensionTextDKey = 993,
  kExtensionTextEKey = 994,
  kExtensionFlagsKey = 996,
  kExtensionSettingsStringKey = 998,
};

// Flag bit of an entry: a module is loaded for the extension.
constexpr int32_t kExtensionLoadsModule = 8;

// One extension's settings.  Texts longer than their field are cut so that the terminating
// zero always fits.
struct GExtensionEntry {
  char textA[40];
  char name[40];
  char textB[32];
  int32_t flags;
  char uiModuleName[30];  // the UI side's library, which the renderer only keeps
  char moduleName[30];
  char textD[40];
  char textE[60];
};

// The module's entry points, filled by its "QXExt_QueryInterface" with interface id 2.  The
// handle is the table the module was initialised with; it passes it back to the QXDrv_ exports.
typedef uint16_t (*GExtensionQueryFunction)(uint16_t interfaceId, void** functions);
typedef uint16_t (*GExtensionInitialize)(GExtensionQueryFunction query, uint32_t* mask, void* handle);
typedef void (*GExtensionTerminate)(void* handle);
typedef uint16_t (*GExtensionGetData)(uint32_t event, const uint8_t** data, uint16_t* length, void* handle);
typedef void (*GExtensionFreeData)(const uint8_t* data, void* handle);
typedef uint16_t (*GExtensionModuleQuery)(uint16_t interfaceId, struct GExtensionInterface* table);

struct GExtensionInterface {
  GExtensionInitialize initialize;
  GExtensionTerminate terminate;
  GExtensionGetData getData;
  GExtensionFreeData freeData;
};

constexpr uint16_t kExtensionModuleInterfaceId = 2;

// What the job-value queries read: the job in progress as the last hook saw it.
struct GJobValueContext {
  GExtensionHost* device = nullptr;
  MPersistentObject* settings = nullptr;
  GCommand* command = nullptr;
  MPersistentObject* generator = nullptr;
  GExtensionEntry* entries[kExtensionSlots] = {};
  RWCString settingsStrings[kExtensionSlots];
  uint16_t count = 0;
};

// How a library installs extensions for a printer and removes them again.  The rendering
// library keeps no registry of its own and sets none; the UI library sets its installer when it
// loads.
class GExtensionInstaller {
 public:
  virtual ~GExtensionInstaller() = default;
  virtual int Install(GExtensionHost* device, const char* name) = 0;
  virtual int Remove(GExtensionHost* device, const char* name) = 0;
};

class GExtensionTable {
 public:
  explicit GExtensionTable(GExtensionHost* owner);
  GExtensionTable(const GExtensionTable&) = delete;
  GExtensionTable& operator=(const GExtensionTable&) = delete;
  ~GExtensionTable();

  // Through the library's installer; without one (the rendering side) 1, and nothing is kept.
  int RegisterExtension(const char* name);
  int UnregisterExtension(const char* name);
  // The installer the library's extension calls go to; null for none.  Not owned.
  static void SetInstaller(GExtensionInstaller* installer);
  // Finds composite 368 in the device's settings; 1 when the device has a settings composite.
  int FindExtensionSettings();

  void StartDocument(GCommand* command);
  void EndDocument(GCommand* command);
  // Answer the command to send on: the page command itself, or a new command composite that
  // holds it together with the extensions' pass-through commands.
  GCommand* AddPageStartData(GCommand* command, int variant);
  GCommand* AddPageEndData(GCommand* command, int variant);

  // The job-value item, read from source when given (see job_value.h).
  uint16_t GetValue(uint16_t item, uint16_t* result, MPersistentObject* source);
  GJobValueContext* GetContext() const { return context_; }
  uint16_t GetCount() const { return count_; }
  uint32_t GetEventMask(int slot) const { return masks_[slot]; }
  const GExtensionEntry* GetEntry(int slot) const { return entries_[slot]; }

  // The table that a module's handle names, or null when it names no live table: modules
  // hand the handle back to the exports, and a stale or foreign one must not be followed.
  static GExtensionTable* FromHandle(void* handle);

 private:
  void ClearDocument();
  void ReadEntries();
  void ReadSettingsStrings();
  void LoadModules();
  void InitializeModules();
  void AddLines(GCommand* command, int32_t key, uint32_t event);
  void FreeDocument();
  bool Takes(int slot, uint32_t event) const;
  GCommand* MakePassThrough(int slot, uint32_t event);

  GExtensionEntry* entries_[kExtensionSlots] = {};
  GExtensionInterface* interfaces_[kExtensionSlots] = {};
  GDynamicLibrary* modules_[kExtensionSlots] = {};
  uint32_t masks_[kExtensionSlots] = {};
  GExtensionHost* owner_;
  GExtensionQueryFunction query_;
  MPersistentObject* extensionSettings_ = nullptr;
  uint16_t count_ = 0;
  GJobValueContext* context_;
};

// The renderer's exports for extension modules: plain C symbols.
extern "C" {
uint16_t QXDrv_QueryInterface(uint16_t interfaceId, void** functions);
uint16_t QXDrv_GetValue(uint16_t item, uint16_t* result, void* handle);
uint16_t QXDrv_GetExtSettings(char* buffer, uint16_t size, const char* name, void* handle);
uint16_t QXDrv_SetExtSettings(void* a, void* b, void* c, void* d);
}

constexpr uint16_t kExtensionApiInterfaceId = 50;
// Answers of the exports.
enum : uint16_t {
  kExtensionOk = 0,
  kExtensionBadArgument = 1,
  kExtensionTruncated = 2,
  kExtensionUnsupported = 5,
  kExtensionNotFound = 10,
  kExtensionShort = 11,
  kExtensionUnknownName = 100,  // no loaded extension has the identifier
};
