// Attach and detach of the UI library.
#include "winnt40/ui_process.h"

#include "engine/devices/drvrsrvr.h"
#include "engine/services/error_report.h"
#include "engine/services/provider.h"
#include "os/win32/basics.h"
#include "os/win32/modules.h"
#include "os/win32/runtime_locale.h"
#include "os/win32/system_info.h"
#include "ui/core/network_registry_agent_provider.h"
#include "ui/core/os_factory_ui.h"
#include "ui/core/user_new_handler.h"
#include "winnt40/document_event_table.h"
#include "winnt40/keep_alive.h"

#include <cstdlib>
#include <new>
#include <string>

namespace {

// Primary languages whose system locale takes the ANSI code page for every category.
constexpr LANGID kPrimaryLanguageMask = 0x3FF;
constexpr LANGID kLanguageChinese = 0x04;
constexpr LANGID kLanguageJapanese = 0x11;
constexpr LANGID kLanguageKorean = 0x12;
constexpr DWORD kModulePathBytes = 260;

typedef DWORD (*GetAppFlagsFunction)();

struct ProcessState {
  HMODULE module = nullptr;
  GDocumentEventTable* table = nullptr;
  GLock* tableLock = nullptr;
  GNRAProvider* provider = nullptr;
  uint32_t appFlags = 0;
};

ProcessState state;
GUIProcessObserver observer = nullptr;
GDriverServerMaker serverMaker = nullptr;

void Step(const char* name) {
  if (observer) observer(name);
}

// In this library a fatal report ends the process: nothing could carry on after it.  Its
// warnings (a fallback the sheet took, such as a DEVMODE's settings that cannot be read) go to
// a listening debugger, as the rendering library's do, so that a host can say why.
struct FatalReports {
  FatalReports() {
    SetAbortStep([] { std::_Exit(EXIT_FAILURE); });
    SetErrorObserver([](const ErrorReport& report) {
      if (report.severity != kSeverityWarning) return;
      const std::string text = "TRVUIE: warning " + std::to_string(report.errorId) + " (" + report.source +
                               "): " + (report.detail.empty() ? report.message : report.detail) + "\n";
      OutputDebugStringA(text.c_str());
    });
  }
} fatalReports;

// The runtime's own exit list: what the process keeps until the library goes.
struct ExitList {
  ~ExitList() {
    GDriverServer::DestroyRecorded();
    GOSFactory::DestroyRecorded();
  }
} exitList;

void SetRuntimeLocale() {
  LANGID primary = GetSystemDefaultLangID() & kPrimaryLanguageMask;
  bool eastAsian = primary == kLanguageChinese || primary == kLanguageJapanese || primary == kLanguageKorean;
  RuntimeSetLocale(eastAsian ? RUNTIME_LC_ALL : RUNTIME_LC_CTYPE, ".ACP");
}

// TRVAFX32.DLL is taken only from the UI library's own folder: a bare name would let the
// module search find one in the current directory.
uint32_t ReadApplicationFlags(HMODULE module) {
  char path[kModulePathBytes] = {0};
  DWORD length = GetModuleFileNameA(module, path, kModulePathBytes);
  if (length == 0 || length >= kModulePathBytes) return 0;
  std::string sibling(path, length);
  size_t cut = sibling.rfind('/');
  if (cut == std::string::npos) return 0;
  sibling = sibling.substr(0, cut + 1) + kAppFlagsModule;
  HMODULE flagsModule = LoadLibraryA(sibling.c_str());
  if (!flagsModule) return 0;
  auto getAppFlags = reinterpret_cast<GetAppFlagsFunction>(GetProcAddress(flagsModule, "GetAppFlags"));
  uint32_t flags = getAppFlags ? getAppFlags() : 0;
  FreeLibrary(flagsModule);
  return flags;
}

// Undoes the first steps of an attach that failed, so that nothing of it stays behind.
BOOL FailAttach(bool madeFactory) {
  uirt::RemoveNewHandler();
  if (GOSFactory* factory = GOSFactory::Instance()) factory->SetModuleHandle(nullptr);
  if (madeFactory) GOSFactory::DestroyRecorded();
  state = ProcessState();
  return FALSE;
}

}  // namespace

BOOL AttachProcess(HMODULE module) {
  Step("module");
  state.module = module;
  Step("factory");
  bool madeFactory = GOSFactory::Instance() == nullptr;
  GOSFactoryUI* factory = GOSFactoryUI::Create();
  if (!factory) {
    state = ProcessState();
    return FALSE;
  }
  Step("new handler");
  uirt::InstallNewHandler(uirt::kDefaultReserveSize);
  Step("module handle");
  factory->SetModuleHandle(module);
  Step("driver server");
  if (serverMaker) {
    serverMaker();
  } else {
    GDriverServer::Create();
  }
  if (!GDriverServer::Instance()) return FailAttach(madeFactory);
  Step("document-event table");
  state.table = new (std::nothrow) GDocumentEventTable;
  if (!state.table) {
    GDriverServer::DestroyRecorded();
    return FailAttach(madeFactory);
  }
  Step("table lock");
  factory->CreateLockOnce(state.tableLock);
  Step("provider");
  state.provider = new (std::nothrow) GNRAProvider;
  // Whether the name was free is not asked: the provider is only one way to the agent.
  if (state.provider) GProviderRegistry::Instance().Register(state.provider, RWWString(kNRAProviderName));
  Step("locale");
  SetRuntimeLocale();
  Step("keep-alive");
  GKeepAlive::Instance().Start(module);
  Step("application flags");
  state.appFlags = ReadApplicationFlags(module);
  // Every UI driver instance starts from the process's flags.
  factory->SetApplicationFlags(state.appFlags);
  return TRUE;
}

BOOL DetachProcess() {
  Step("document-event table");
  delete state.table;
  state.table = nullptr;
  Step("table lock");
  delete state.tableLock;
  state.tableLock = nullptr;
  Step("driver server");
  if (GDriverServer* server = GDriverServer::Instance()) {
    server->ReleaseCached();
    server->ReleaseAll();
  }
  Step("provider");
  GProviderRegistry::Instance().Unregister(RWWString(kNRAProviderName));
  delete state.provider;
  state.provider = nullptr;
  Step("module");
  state.module = nullptr;
  Step("new handler");
  uirt::RemoveNewHandler();
  return TRUE;
}

GDocumentEventTable* DocumentEventTable() { return state.table; }
GLock* DocumentEventTableLock() { return state.tableLock; }
uint32_t ApplicationFlags() { return state.appFlags; }
HMODULE UIModule() { return state.module; }

GUIProcessObserver SetUIProcessObserver(GUIProcessObserver newObserver) {
  GUIProcessObserver previous = observer;
  observer = newObserver;
  return previous;
}

GDriverServerMaker SetDriverServerMaker(GDriverServerMaker maker) {
  GDriverServerMaker previous = serverMaker;
  serverMaker = maker;
  return previous;
}
