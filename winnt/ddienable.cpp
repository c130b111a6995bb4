// DrvEnableDriver and DrvDisableDriver: the runtime and the driver's singletons (OS-services
// factory, new handler, driver server, font-id lock, spooler provider) in start-up order, and back.
#include "winnt/ddientry.h"

#include "engine/fonts/ftdtabse.h"
#include "engine/platform/drvrsrvr.h"
#include "engine/platform/spoolprv.h"
#include "winnt/kmstart.h"
#include "winnt/newhndlr.h"
#include "winnt/osfactnt.h"

#include <new>

namespace {

GSpoolerProvider* gSpoolerProvider = nullptr;

// Font ids start at 0 each time the driver is loaded.
kmrt::RuntimeInitialiser fontIdInitialiser(&GFontDatabase::ResetFontIds);

// The singletons without which no PDEV can be served.
bool SingletonsExist() { return GOSFactory::Instance() && GDriverServer::Instance(); }

BOOL StartDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  kmrt::RuntimeStart();
  // The engine's record has two 32-bit fields and a pointer; on this build the pointer is
  // wider than in the engine's 12-byte layout, so the record must hold a whole pointer too.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < kDrvEnableDataMinimumSize || cj < sizeof(DRVENABLEDATA) ||
      !pded) {
    return FALSE;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  pded->c = kDdiFunctionCount;
  pded->pdrvfn = DdiFunctionTable();

  GOSFactoryNT* factory = GOSFactoryNT::Create();
  if (!factory) return FALSE;
  factory->SetEngineVersion(iEngineVersion);

  kmrt::NewHandlerServices services = kmrt::SetNewHandlerServices(kmrt::NewHandlerServices{});
  services.freeMemory = &GDriverServer::FreeInstanceMemory;
  services.setCritical = &GDriverServer::SetInstanceCritical;
  kmrt::SetNewHandlerServices(services);
  kmrt::InstallNewHandler(kmrt::kDefaultReserveSize);

  if (!GDriverServer::Create()) return FALSE;
  kmrt::atexit(&GDriverServer::DestroyRecorded);
  GFontDatabase::CreateLock();

  gSpoolerProvider = new (std::nothrow) GSpoolerProvider;
  if (gSpoolerProvider) {
    // A name already taken leaves the registered provider in place; the answer is not needed.
    (void)GProviderRegistry::Instance().Register(gSpoolerProvider, RWWString(kBasicSpoolerName));
  }
  return TRUE;
}

}  // namespace

extern "C" BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  try {
    return StartDriver(iEngineVersion, cj, pded);
  } catch (...) {
    // An exception before the factory and the server exist must not pass for success.
    return SingletonsExist() ? TRUE : FALSE;
  }
}

extern "C" void DrvDisableDriver() {
  try {
    if (GDriverServer* server = GDriverServer::Instance()) {
      server->ReleaseCached();
      server->ReleaseAll();
    }
    GFontDatabase::DestroyLock();
    GProviderRegistry& providers = GProviderRegistry::Instance();
    if (gSpoolerProvider && providers.Find(RWWString(kBasicSpoolerName)) == gSpoolerProvider) {
      providers.Unregister(RWWString(kBasicSpoolerName));
    }
    delete gSpoolerProvider;
    gSpoolerProvider = nullptr;
    kmrt::RemoveNewHandler();
    kmrt::RuntimeExit();
  } catch (...) {
    // Unloading goes on whatever failed; nothing is left to report to.
  }
}
