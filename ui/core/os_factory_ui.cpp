// The UI library's OS-services factory.
#include "ui/core/os_factory_ui.h"

#include "engine/devices/device.h"
#include "engine/platform/printer_info.h"
#include "engine/services/identity.h"
#include "os/win32/winspool.h"
#include "ui/core/ui_driver_instance.h"

#include <new>
#include <vector>

// Supplies the printer handles, UI driver instances and data file name that the shared user-mode
// factory leaves open. Creation goes through the base class's single instance slot, so a factory
// of another type found there comes back as null through the dynamic_cast. The data file lookup
// tries the device's handle first and opens the printer by name only when that is null.
GOSFactoryUI* GOSFactoryUI::Create() {
  if (GOSFactory::Instance()) return dynamic_cast<GOSFactoryUI*>(GOSFactory::Instance());
  GOSFactoryUI* factory = new (std::nothrow) GOSFactoryUI;
  SetInstance(factory);
  return factory;
}

GDevice* GOSFactoryUI::CreateUIInstance(const GPrinterIdentity* identity) {
  if (!identity) return nullptr;
  return new (std::nothrow) GUIDriverInstance(identity->GetPrinterHandle(), identity->GetPrinterName(),
                                              identity->GetDriverName(), identity->GetPortName());
}

HANDLE GOSFactoryUI::GetPrinterHandle(GDevice* device) {
  if (!device || !device->AsUIInstance()) return nullptr;
  return device->GetDevicePrinterHandle();
}

RWWString GOSFactoryUI::GetPrinterDataFileName(GPlatformDevice* device) {
  GDevice* instance = dynamic_cast<GDevice*>(device);
  if (!instance) return RWWString();
  HANDLE printer = GetPrinterHandle(instance);
  bool opened = false;
  if (!printer) {
    if (instance->GetPrinterName().isNull() || !OpenPrinterW(instance->GetPrinterName().data(), &printer, nullptr)) {
      return RWWString();
    }
    opened = true;
  }
  RWWString dataFile;
  DWORD needed = 0;
  // The size query fails by design; only the size it reports matters.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  // A size below the fixed record, such as the 0 kept when the query reports nothing, cannot hold
  // pDataFile.
  if (needed >= sizeof(DRIVER_INFO_2W)) {
    std::vector<BYTE> memory(needed);
    if (GetPrinterDriverW(printer, nullptr, 2, memory.data(), needed, &needed)) {
      const auto* record = reinterpret_cast<const DRIVER_INFO_2W*>(memory.data());
      dataFile = NameInside(memory, record->pDataFile);
    }
  }
  // Only a handle opened here is closed; the device keeps its own.
  if (opened) ClosePrinter(printer);
  return dataFile;
}
