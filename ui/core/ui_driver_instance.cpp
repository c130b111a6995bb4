// The UI driver instance: its printer handles, the write probe, the default DEVMODE it
// publishes, rebinding and the process that uses it, and the configuration the providers and
// the UI modules bring in.
#include "ui/core/ui_driver_instance.h"

#include "engine/core/attribute_composite.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/identity.h"
#include "engine/services/osfactry.h"
#include "os/win32/basics.h"
#include "os/win32/modules.h"
#include "os/win32/winspool.h"
#include "ui/core/ui_module.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kHostPathUnits = 260;
constexpr const char16_t* kWriteProbeName = u"RegWriteTestStr";

std::u16string HostProcessPath() {
  WCHAR path[kHostPathUnits + 1] = {0};
  DWORD length = GetModuleFileNameW(nullptr, path, kHostPathUnits);
  return std::u16string(path, length < kHostPathUnits ? length : kHostPathUnits);
}

}  // namespace

GUIDriverInstance::GUIDriverInstance(HANDLE printer, const RWWString& printerName, const RWWString& driverName,
                                     const RWWString& portName)
    : callerPrinter_(printer) {
  SetPrinterName(printerName);
  SetDriverName(driverName);
  SetPortName(portName);
  RefreshHostProcess();
}

GUIDriverInstance::~GUIDriverInstance() {
  EndSheet();
  // Always 1: a handle that does not close is forgotten all the same.
  static_cast<void>(CloseAdminHandle());
}

HANDLE GUIDriverInstance::GetPrinterHandle() const { return useAdmin_ == 1 ? adminPrinter_ : callerPrinter_; }

void GUIDriverInstance::GetPrinterHandles(RWWString& printerName, HANDLE& printer, HDEV& device) const {
  printerName = GetPrinterName();
  printer = callerPrinter_;
  device = nullptr;
}

int GUIDriverInstance::OpenAdminHandle() {
  if (adminPrinter_) static_cast<void>(CloseAdminHandle());
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (GetPrinterName().isNull() || !OpenPrinterW(GetPrinterName().data(), &adminPrinter_, &defaults)) {
    adminPrinter_ = nullptr;
    return 0;
  }
  return 1;
}

int GUIDriverInstance::CloseAdminHandle() {
  // A handle the spooler does not close is of no further use to this instance either.
  if (adminPrinter_) static_cast<void>(ClosePrinter(adminPrinter_));
  adminPrinter_ = nullptr;
  useAdmin_ = 0;
  return 1;
}

void GUIDriverInstance::UseAdminHandle(int flag) {
  if (flag != 1) {
    useAdmin_ = 0;
    return;
  }
  if (adminPrinter_) useAdmin_ = 1;
}

int GUIDriverInstance::TestRegistryWrite() {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return 0;
  const RWWString probe(kWriteProbeName);
  if (factory->SetPrinterDataString(this, probe, probe) == 1) return 1;
  if (adminPrinter_ || !OpenAdminHandle()) return 0;
  UseAdminHandle(1);
  if (factory->SetPrinterDataString(this, probe, probe) == 1) return 1;
  UseAdminHandle(0);
  static_cast<void>(CloseAdminHandle());
  return 0;
}

BOOL GUIDriverInstance::PublishDevMode() {
  GDriverDevMode* devMode = GetDevMode();
  HANDLE printer = GetPrinterHandle();
  if (!devMode || !devMode->GetBuffer() || !printer) return FALSE;
  DWORD needed = 0;
  // The size query fails by design; only the size it reports matters.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return FALSE;
  std::vector<BYTE> memory(needed);
  if (!GetPrinterW(printer, 2, memory.data(), needed, &needed)) return FALSE;
  PRINTER_INFO_2W info;
  std::memcpy(&info, memory.data(), sizeof info);
  info.pDevMode = reinterpret_cast<DEVMODEW*>(devMode->GetBuffer());
  info.pSecurityDescriptor = nullptr;
  std::memcpy(memory.data(), &info, sizeof info);
  SetLastError(0);
  return SetPrinterW(printer, 2, memory.data(), 0);
}

void GUIDriverInstance::Rebind(const GPrinterIdentity& identity) {
  // The handle first: what the device reloads below is read from the new printer's data.
  callerPrinter_ = identity.GetPrinterHandle();
  const bool otherPrinter = !(identity.GetPrinterName() == GetPrinterName());
  GDevice::Invalidate(identity);
  if (otherPrinter) DropDevMode();
  RefreshHostProcess();
}

void GUIDriverInstance::RefreshHostProcess() {
  std::u16string path = HostProcessPath();
  if (path == hostPath_) return;
  hostPath_ = path;
  GUserDriverInstance::ClearAppFlags();
}

GPrinterIdentity* GUIDriverInstance::CopyIdentity() const {
  return new GPrinterIdentity(callerPrinter_, GetPrinterName(), nullptr, GetDriverName(), GetPortName());
}

GStatus GUIDriverInstance::UpdateFromConfiguration(int flag) {
  GStatus status = GDevice::UpdateFromProviders(flag);
  if (status != kStatusOk || flag != 0) return status;
  if (!GetJobSettings()) SetJobSettings(CreateJobSettings());
  if (!GetJobSettings()) return status;
  GOSFactory* factory = GOSFactory::Instance();
  GUIData data{};
  data.size = sizeof data;
  data.driverObject = this;
  data.settings = GetJobSettings();
  data.configuration = GetConfiguration();
  data.moduleHandle = factory ? static_cast<HINSTANCE>(factory->GetModuleHandle()) : nullptr;
  std::u16string driver = GetDriverName().std(), printer = GetPrinterName().std(), port = GetPortName().std();
  data.driverName = driver.data();
  data.printerName = printer.data();
  data.portName = port.data();
  GUIModuleList modules;
  return modules.ConfigToSettings(&data) ? 1 : status;
}

uint16_t GUIDriverInstance::RegisterExtension(const char* extensionName, uint32_t remove) {
  RWWString name;
  std::u16string wide;
  GOSFactory* factory = GOSFactory::Instance();
  if (extensionName && *extensionName && factory &&
      factory->AnsiToWide(extensionName, std::strlen(extensionName), wide)) {
    name = RWWString(wide);
  }
  // The write probe only where something may be written: a query writes nothing at all.
  if (!name.isNull() && !IsRemotePrinter()) static_cast<void>(TestRegistryWrite());
  // An installation starts from the printer's published default DEVMODE: a DEVMODE object kept
  // from an earlier call holds the settings it was made with, not those stored since, and the
  // settings strings of extensions installed in between would be lost.
  if (!name.isNull()) DropDevMode();
  // Without the printer's DEVMODE the job settings are made from the defaults.
  static_cast<void>(AttachDevMode(nullptr, 0));
  SetJobSettings(CreateJobSettings());
  int status = CheckExtension(name, remove ? 1 : 0);
  // Nobody asks whether the default was published; the extension stands registered either way.
  if (!name.isNull() && status == 0 && StoreSettingsInDevMode(GetJobSettings(), 1)) static_cast<void>(PublishDevMode());
  if (adminPrinter_) {
    UseAdminHandle(0);
    static_cast<void>(CloseAdminHandle());
  }
  return static_cast<uint16_t>(status);
}
