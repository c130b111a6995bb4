// DrvEnableDriver and DrvDisableDriver: the runtime and the driver's singletons (OS-services
// factory, new handler, driver server, TrueType font-file pool, font-id lock, spooler provider)
// in start-up order, and back.
#include "winnt/ddi_entry.h"

#include "engine/devices/drvrsrvr.h"
#include "engine/fonts/ftdtabse.h"
#include "engine/services/spooler_provider.h"
#include "winnt/ddi_guard.h"
#include "winnt/kernel_start.h"
#include "winnt/newhndlr.h"
#include "winnt/os_factory_nt.h"
#include "winnt/truetype_font_file_pool_nt.h"

#include <new>

namespace {

GSpoolerProvider* gSpoolerProvider = nullptr;

// Font ids start at 0 each time the driver is loaded.
kmrt::RuntimeInitialiser fontIdInitialiser(&GFontDatabase::ResetFontIds);

// result becomes TRUE once the OS-services factory, the driver server and the font-file pool
// exist, the singletons without which no PDEV can be served: an exception before then must not
// pass for success.
void StartDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded, BOOL& result) {
  kmrt::RuntimeStart();
  // The engine's record has two 32-bit fields and a pointer; on this build the pointer is
  // wider than in the engine's 12-byte layout, so the record must hold a whole pointer too.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < kDrvEnableDataMinimumSize || cj < sizeof(DRVENABLEDATA) ||
      !pded) {
    return;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  pded->c = kDdiFunctionCount;
  pded->pdrvfn = DdiFunctionTable();

  GOSFactoryNT* factory = GOSFactoryNT::Create();
  if (!factory) return;
  factory->SetEngineVersion(iEngineVersion);

  kmrt::NewHandlerServices services = kmrt::SetNewHandlerServices(kmrt::NewHandlerServices{});
  services.freeMemory = &GDriverServer::FreeInstanceMemory;
  services.setCritical = &GDriverServer::SetInstanceCritical;
  kmrt::SetNewHandlerServices(services);
  kmrt::InstallNewHandler(kmrt::kDefaultReserveSize);

  if (!GDriverServer::Create()) return;
  kmrt::atexit(&GDriverServer::DestroyRecorded);
  (void)GTTFontFilePoolNT::CreateInstance();  // the singleton is asked for below
  GFontDatabase::CreateLock();
  if (!GTTFontFilePool::GetInstance()) return;
  result = TRUE;

  gSpoolerProvider = new (std::nothrow) GSpoolerProvider;
  if (gSpoolerProvider) {
    // A name already taken leaves the registered provider in place; the answer is not needed.
    (void)GProviderRegistry::Instance().Register(gSpoolerProvider, RWWString(kBasicSpoolerName));
  }
}

}  // namespace

extern "C" BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  return GuardedEntry<BOOL>(FALSE, [&](BOOL& result) { StartDriver(iEngineVersion, cj, pded, result); });
}

extern "C" void DrvDisableDriver() {
  // Unloading goes on whatever failed; nothing is left to report to.
  GuardedEntry([] {
    if (GDriverServer* server = GDriverServer::Instance()) {
      server->ReleaseCached();
      server->ReleaseAll();
    }
    GFontDatabase::DestroyLock();
    GTTFontFilePool::DestroyInstance();
    GProviderRegistry& providers = GProviderRegistry::Instance();
    if (gSpoolerProvider && providers.Find(RWWString(kBasicSpoolerName)) == gSpoolerProvider) {
      providers.Unregister(RWWString(kBasicSpoolerName));
    }
    delete gSpoolerProvider;
    gSpoolerProvider = nullptr;
    kmrt::RemoveNewHandler();
    kmrt::RuntimeExit();
  });
}
