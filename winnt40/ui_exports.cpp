// The UI library's exports.  Each marks the library as used, names the printer, asks the
// driver server for the UI instance that serves it, calls the instance's operation of the same
// name with the export's own arguments and hands the instance back; without an instance it
// answers the export's fallback.
#include "winnt40/ui_exports.h"
#include "engine/services/identity.h"
#include "engine/services/lock.h"
#include "engine/services/osfactry.h"
#include "os/win32/basics.h"
#include "os/win32/modules.h"
#include "os/win32/print_ui.h"
#include "ui/core/ui_instance.h"
#include "winnt40/document_event_table.h"
#include "winnt40/keep_alive.h"
#include "winnt40/ui_process.h"
#include "winnt40/ui_server.h"

#include <cstring>
#include <string>

namespace {

constexpr LONG kNoHeader = -1;
constexpr INT kEventUnanswered = -1;
constexpr uint32_t kExtensionUnanswered = 1;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kUpgradeInfoLevel = 1;
constexpr INT kEventNumberMask = 0xFFFF;

// The instance for the printer, held for one call and handed back after it.
class HeldInstance {
 public:
  HeldInstance(HANDLE printer, const RWWString& name) {
    instance_ = UIInstanceServer().Get(new GPrinterIdentity(printer, name, nullptr), &id_);
  }
  ~HeldInstance() {
    if (instance_) UIInstanceServer().Release(id_);
  }
  HeldInstance(const HeldInstance&) = delete;
  HeldInstance& operator=(const HeldInstance&) = delete;
  GUIInstance* operator->() const { return instance_; }
  explicit operator bool() const { return instance_ != nullptr; }

 private:
  GUIInstance* instance_ = nullptr;
  uint32_t id_ = 0;
};

RWWString NameOf(LPCWSTR name) { return name ? RWWString(name) : RWWString(); }

// The table lock's take and give, reported under the export layer's name.
class TableLock {
 public:
  TableLock() { AcquireReporting(DocumentEventTableLock(), kExportLayerSource, kTableAcquireLine); }
  ~TableLock() { ReleaseReporting(DocumentEventTableLock(), kExportLayerSource, kTableReleaseLine); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

// One property sheet keeps its instance from the initialising request to the destroying one,
// in the request's UserData.
template <class Operation>
LONG SheetRequest(PROPSHEETUI_INFO* info, LPARAM lParam, HANDLE printer, Operation operation) {
  GUIInstance* instance = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    uint32_t id = 0;
    instance = UIInstanceServer().Get(new GPrinterIdentity(printer, RWWString(), nullptr), &id);
    if (!instance) return 0;
    instance->SetServerId(id);
    info->UserData = reinterpret_cast<ULONG_PTR>(instance);
  } else {
    instance = reinterpret_cast<GUIInstance*>(info->UserData);
    if (!instance) return 0;
  }
  LONG result = (instance->*operation)(info, lParam);
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    // The sheet is gone: its UserData must not name the released instance.
    info->UserData = 0;
    UIInstanceServer().Release(instance->GetServerId());
  }
  return result;
}

// Removes the printer's entry after its device context is gone; the last one closes the
// document.
void EndDocumentEvents(HANDLE printer) {
  uint32_t id = 0;
  uint32_t open = 0;
  {
    TableLock hold;
    id = DocumentEventTable()->Remove(printer);
    open = DocumentEventTable()->Count();
  }
  if (id) UIInstanceServer().Release(id);
  if (open == 0) GKeepAlive::Instance().SetDocumentOpen(0);
}

}  // namespace

extern "C" {

BOOL DllMain(HMODULE module, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) return AttachProcess(module);
  if (reason == DLL_PROCESS_DETACH) return DetachProcess();
  return TRUE;
}

DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output, DEVMODEW* devMode) {
  GKeepAlive::Instance().Touch();
  HeldInstance instance(printer, NameOf(deviceName));
  if (!instance) return 0;
  return instance->DeviceCapabilities(printer, deviceName, index, output, devMode);
}

LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode) {
  GKeepAlive::Instance().Touch();
  HeldInstance instance(printer, NameOf(deviceName));
  if (!instance) return 0;
  return instance->DocumentProperties(window, printer, deviceName, out, in, mode);
}

LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in) {
  GKeepAlive::Instance().Touch();
  HeldInstance instance(printer, NameOf(deviceName));
  if (!instance) return 0;
  return instance->AdvancedDocumentProperties(window, printer, deviceName, out, in);
}

BOOL PrinterProperties(HWND window, HANDLE printer) {
  GKeepAlive::Instance().Touch();
  HeldInstance instance(printer, RWWString());
  if (!instance) return FALSE;
  return instance->PrinterProperties(window, printer);
}

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  GKeepAlive::Instance().Touch();
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
  if (!header) return kNoHeader;
  if (info) return SheetRequest(info, lParam, header->hPrinter, &GUIInstance::DocumentPropertySheets);
  HeldInstance instance(header->hPrinter, RWWString());
  if (!instance) return 0;
  return instance->DocumentPropertySheets(info, lParam);
}

BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  GKeepAlive::Instance().Touch();
  // Binding reads the printer's records, whose size queries set the last error; the caller
  // sees only what the conversion sets.
  const DWORD lastError = GetLastError();
  HeldInstance instance(nullptr, NameOf(printerName));
  if (!instance) return FALSE;
  SetLastError(lastError);
  return instance->ConvertDevMode(printerName, in, out, size, mode);
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  GKeepAlive::Instance().Touch();
  if (!info) return kNoHeader;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (!header) return kNoHeader;
  return SheetRequest(info, lParam, header->hPrinter, &GUIInstance::DevicePropertySheets);
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  GKeepAlive::Instance().Touch();
  if (!info) return FALSE;
  HeldInstance instance(info->hPrinter, RWWString());
  if (!instance) return FALSE;
  return instance->QueryPrintEx(info);
}

BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  GKeepAlive::Instance().Touch();
  auto* upgrade = reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(info);
  if (level != kUpgradeInfoLevel || !upgrade || !upgrade->pPrinterName || !upgrade->pOldDriverDirectory) {
    SetLastError(kInvalidParameter);
    return FALSE;
  }
  HeldInstance instance(nullptr, NameOf(upgrade->pPrinterName));
  if (!instance) return FALSE;
  return instance->UpgradePrinter(level, info);
}

BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
  GKeepAlive::Instance().Touch();
  HeldInstance instance(nullptr, NameOf(printerName));
  if (!instance) return FALSE;
  return instance->PrinterEvent(printerName, event, flags, lParam);
}

INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  GKeepAlive::Instance().Touch();
  if (!DocumentEventTable()) return kEventUnanswered;
  INT number = event & kEventNumberMask;
  GUIInstance* instance = nullptr;
  if (number == DOCUMENTEVENT_CREATEDCPRE) {
    uint32_t id = 0;
    instance = UIInstanceServer().Get(new GPrinterIdentity(printer, RWWString(), nullptr), &id);
    if (!instance) return kEventUnanswered;
    uint32_t replaced = 0;
    {
      TableLock hold;
      replaced = DocumentEventTable()->Store(printer, id);
    }
    // A second creation for the same printer handle: the instance whose id it replaces would
    // otherwise stay registered, unreachable, until the library goes.
    if (replaced && replaced != id) UIInstanceServer().Release(replaced);
    GKeepAlive::Instance().SetDocumentOpen(1);
  } else {
    uint32_t id = 0;
    {
      TableLock hold;
      id = DocumentEventTable()->Find(printer);
    }
    instance = id ? UIInstanceServer().Lookup(id) : nullptr;
    if (!instance) return kEventUnanswered;
  }
  INT result = instance->DocumentEvent(printer, dc, event, inputSize, input, outputSize, output);
  if (number == DOCUMENTEVENT_DELETEDC || (number == DOCUMENTEVENT_CREATEDCPRE && result == 0)) {
    EndDocumentEvents(printer);
  }
  return result;
}

// Pointers are taken at their natural width: the printer and extension names are narrow
// strings in the ANSI code page.
uint32_t QXDrv_RegisterExtension(const char* printerName, uint32_t, const char* extensionName, uint32_t remove) {
  std::u16string wide;
  GOSFactory* factory = GOSFactory::Instance();
  if (printerName && factory && !factory->AnsiToWide(printerName, std::strlen(printerName), wide)) wide.clear();
  HeldInstance instance(nullptr, wide.empty() ? RWWString() : RWWString(wide));
  if (!instance) return kExtensionUnanswered;
  return instance->RegisterExtension(extensionName, remove);
}

}  // extern "C"
