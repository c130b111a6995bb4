// The document and device property operations of the UI driver instance: DEVMODEs in and out
// through the DEVMODE object, how much the user may change, and the property sheets run over
// the UI modules' pages.
//
// A DEVMODE that comes in by pointer alone is taken to hold dmSize + dmDriverExtra bytes, the
// only size its caller gives; nothing past that is read.  A DEVMODE that goes out is written
// within the size the caller was told (1172, or 220 for public-only DEVMODEs) and within cbOut
// when the request names one.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "engine/devices/devmode_format.h"
#include "engine/devices/driver_devmode.h"
#include "engine/services/os_version.h"
#include "engine/services/osfactry.h"
#include "engine/services/provider.h"
#include "os/win32/basics.h"
#include "os/win32/modules.h"
#include "os/win32/winspool.h"
#include "ui/core/caller_handle_swap.h"
#include "ui/core/common_property_sheet_ui.h"
#include "ui/core/devmode_tail.h"
#include "ui/core/ui_driver_instance.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kDiscoveryCapability = 0x10000;
constexpr uint32_t kWindows2000 = 0x50000;
constexpr DWORD kTailMode = DM_OUT_BUFFER | DM_IN_BUFFER | 0x1000;
constexpr DWORD kAdvancedMode = DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER;
constexpr WORD kSheetFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
constexpr ULONG_PTR kDeviceSheetIcon = 64082;
constexpr const char16_t* kWriteProbeName = u"RegWriteTest";
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kInsufficientBuffer = 122;
constexpr DWORD kPublishingProbeSize = 8;

size_t IncomingSize(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(devmode);
  return size_t(devmode::GetLittle16(bytes, devmode::kSize)) + devmode::GetLittle16(bytes, devmode::kDriverExtraAt);
}

bool RunsInExplorer() {
  WCHAR path[261] = {0};
  DWORD length = GetModuleFileNameW(nullptr, path, 260);
  std::u16string upper(path, std::min<DWORD>(length, 260));
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  }
  return upper.find(u"EXPLORER.EXE") != std::u16string::npos;
}

// The sheets that this instance's own requests open run over this instance: the header rides
// first in a record that names it.
struct DocumentSheetRequest {
  DOCUMENTPROPERTYHEADER header;
  GUIDriverInstance* instance;
};

struct DeviceSheetRequest {
  DEVICEPROPERTYHEADER header;
  GUIDriverInstance* instance;
};

LONG DocumentSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* request = info ? reinterpret_cast<DocumentSheetRequest*>(info->lParamInit) : nullptr;
  return request ? request->instance->DocumentPropertySheets(info, lParam) : -1;
}

LONG DeviceSheet(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* request = info ? reinterpret_cast<DeviceSheetRequest*>(info->lParamInit) : nullptr;
  return request ? request->instance->DevicePropertySheets(info, lParam) : -1;
}

}  // namespace

GUIHostData* GUIDriverInstance::CreateUIData() {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return nullptr;
  auto* host = new (std::nothrow) GUIHostData{};
  if (!host) return nullptr;
  host->size = sizeof(GUIHostData);
  host->driverObject = this;
  host->platformVersion = new (std::nothrow) GOSVersionInfo;
  host->settings = host->platformVersion ? CreateJobSettings() : nullptr;
  if (!host->settings) {
    DestroyUIData(host);
    return nullptr;
  }
  factory->GetPlatformVersion(host->platformVersion);
  host->configuration = GetConfiguration();
  host->moduleHandle = static_cast<HINSTANCE>(factory->GetModuleHandle());
  host->result = 2;
  if (auto* discovery = DynCast<GValueAttribute>(host->settings->FindByKey(keys::pages::kAutoConfiguration))) {
    discovery->SetValue(GProviderRegistry::Instance().CountSupporting(kDiscoveryCapability) ? 1 : 0);
  }
  return host;
}

void GUIDriverInstance::DestroyUIData(GUIHostData* host) {
  if (!host) return;
  delete host->platformVersion;
  deviceutil::DeleteUnheld(host->settings);
  delete host;
}

int GUIDriverInstance::WriteOutput(DEVMODEW* out, DWORD cbOut) {
  GDriverDevMode* devMode = GetDevMode();
  if (!out || !devMode) return 0;
  size_t room = GetDevModeSize(0);
  if (cbOut) room = std::min<size_t>(room, cbOut);
  return devMode->CopyTo(out, room);
}

LONG GUIDriverInstance::DocumentPropertiesCore(DOCUMENTPROPERTYHEADER* header) {
  if (!header) return 0;
  const DWORD mode = header->fMode;
  if (mode == 0 || !header->pdmOut) return LONG(GetDevModeSize(1));
  DEVMODEW* in = (mode & (DM_IN_BUFFER | DM_IN_PROMPT)) ? header->pdmIn : nullptr;
  // A DEVMODE that cannot be taken leaves the printer's default, which goes out instead.
  static_cast<void>(AttachDevMode(in, IncomingSize(in)));
  LONG result = 1;
  if (mode & (DM_OUT_BUFFER | DM_OUT_DEFAULT)) result = WriteOutput(header->pdmOut, header->cbOut);
  if (mode == kTailMode) {
    // The tail goes only where this caller's buffer has room for it: a caller told 220 bytes
    // has none, and its buffer ends there.
    size_t room = GetDevModeSize(0);
    if (header->cbOut) room = std::min<size_t>(room, header->cbOut);
    // Without room the private part written above stays as it is.
    static_cast<void>(WriteDevModeTail(reinterpret_cast<uint8_t*>(header->pdmOut), room));
  }
  return result;
}

LONG GUIDriverInstance::DocumentPropertiesFromArgs(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                                   DEVMODEW* in, DWORD mode) {
  DocumentSheetRequest request{{WORD(sizeof(DOCUMENTPROPERTYHEADER)), 0, printer, deviceName, in, out, 0, mode}, this};
  if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesCore(&request.header);
  DWORD result = 0;
  // The sheet's own failures leave the result at 0, which the callers take as cancelled.
  static_cast<void>(CommonPropertySheetUIW(window, DocumentSheet, reinterpret_cast<LPARAM>(&request), &result));
  return LONG(result);
}

LONG GUIDriverInstance::DocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                                           DWORD mode) {
  if (mode == 0 || !out) return LONG(GetDevModeSize(1));
  LONG result = DocumentPropertiesFromArgs(window, printer, deviceName, out, in, mode);
  if (result > 0) return IDOK;
  return result == 0 ? IDCANCEL : result;
}

LONG GUIDriverInstance::AdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                                   DEVMODEW* in) {
  if (!out) return LONG(GetDevModeSize(1));
  return DocumentPropertiesFromArgs(window, printer, deviceName, out, in, kAdvancedMode) > 0 ? TRUE : FALSE;
}

uint32_t GUIDriverInstance::DocumentSheetAccess(DWORD mode) {
  if (mode & DM_NOPERMISSION) return kUIAccessReadOnly;
  if (mode & DM_ADVANCED) return kUIAccessNoPrinterWide;
  if (mode & DM_USER_DEFAULT) return 0;
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return kUIAccessNoPrinterWide;
  GOSVersionInfo platform;
  factory->GetPlatformVersion(&platform);
  const bool remote = IsRemotePrinter() != 0;
  const bool modern = platform.major >= kWindows2000;
  uint32_t access = remote && !modern ? kUIAccessNoPrinterWide : 0;
  if (remote && !(modern && RunsInExplorer())) return access | kUIAccessNoPrinterWide;
  const RWWString probe(kWriteProbeName);
  if (factory->SetPrinterDataInt(this, probe, 1) == 1) return access;
  if (!OpenAdminHandle()) return kUIAccessNoPrinterWide;
  UseAdminHandle(1);
  if (factory->SetPrinterDataInt(this, probe, 1) == 1) return access;
  UseAdminHandle(0);
  static_cast<void>(CloseAdminHandle());
  return kUIAccessNoPrinterWide;
}

int GUIDriverInstance::StartSheet(PROPSHEETUI_INFO* info, uint32_t sheetKind) {
  // One sheet at a time: what an earlier request left behind goes first.
  EndSheet();
  sheetData_ = CreateUIData();
  if (!sheetData_) return 0;
  sheetHost_ = new (std::nothrow) GCPSOSUI;
  if (!sheetHost_) {
    EndSheet();
    return 0;
  }
  sheetData_->propertySheet = info->hComPropSheet;
  sheetData_->addPage = info->pfnComPropSheet;
  sheetData_->sheetKind = sheetKind;
  return 1;
}

void GUIDriverInstance::EndSheet() {
  if (sheetHost_ && sheetData_) static_cast<void>(sheetHost_->Destroy(sheetData_));
  delete sheetHost_;
  sheetHost_ = nullptr;
  DestroyUIData(sheetData_);
  sheetData_ = nullptr;
}

LONG GUIDriverInstance::DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : lParam);
  if (!header) return -1;
  if (!info) return DocumentPropertiesCore(header);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      DEVMODEW* in = (header->fMode & DM_IN_BUFFER) ? header->pdmIn : nullptr;
      // A DEVMODE that cannot be taken leaves the printer's default for the sheet.
      static_cast<void>(AttachDevMode(in, IncomingSize(in)));
      if (!StartSheet(info, kUISheetDocument)) return 0;
      sheetData_->access = DocumentSheetAccess(header->fMode);
      int16_t run = sheetHost_->Run(sheetData_, 0);
      info->Result = 0;
      return run != 0 ? 1 : 0;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* sheetHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (!sheetHeader) return 0;
      sheetHeader->Flags = (header->fMode & DM_USER_DEFAULT) ? WORD(kSheetFlags | PSUIHDRF_DEFTITLE) : kSheetFlags;
      sheetHeader->pTitle = header->pszPrinterName;
      GOSFactory* factory = GOSFactory::Instance();
      sheetHeader->hInst = factory ? static_cast<HINSTANCE>(factory->GetModuleHandle()) : nullptr;
      sheetHeader->IconID = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      EndSheet();
      if (GetAdminHandle()) {
        UseAdminHandle(0);
        static_cast<void>(CloseAdminHandle());
      }
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* outcome = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (!outcome) return 0;
      if (outcome->Result == CPSUI_OK && sheetData_) {
        // Written back whatever is stored: the output DEVMODE holds what the sheet shows.
        static_cast<void>(StoreSettingsInDevMode(sheetData_->settings, sheetData_->access == 0 ? 1 : 0));
        if ((header->fMode & (DM_OUT_BUFFER | DM_OUT_DEFAULT)) && header->pdmOut) {
          static_cast<void>(WriteOutput(header->pdmOut, header->cbOut));
        }
      }
      info->Result = ULONG_PTR(outcome->Result);
      return 1;
    }
    default:
      return 0;
  }
}

void GUIDriverInstance::UpdatePublishing() {
  if (!OpenAdminHandle()) return;
  UseAdminHandle(1);
  HANDLE printer = GetPrinterHandle();
  std::vector<BYTE> buffer(kPublishingProbeSize);
  DWORD needed = 0;
  BOOL read = GetPrinterW(printer, 7, buffer.data(), DWORD(buffer.size()), &needed);
  if (!read && GetLastError() == kInsufficientBuffer && needed >= sizeof(PRINTER_INFO_7W)) {
    buffer.assign(needed, 0);
    read = GetPrinterW(printer, 7, buffer.data(), needed, &needed);
  }
  if (read && buffer.size() >= sizeof(PRINTER_INFO_7W) &&
      reinterpret_cast<const PRINTER_INFO_7W*>(buffer.data())->dwAction != DSPRINT_PENDING) {
    PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
    // A directory that does not take the update leaves the printer's settings stored all the same.
    static_cast<void>(SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&update), 0));
  }
  UseAdminHandle(0);
  static_cast<void>(CloseAdminHandle());
}

LONG GUIDriverInstance::DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  auto* header = info ? reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit) : nullptr;
  if (!header) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      static_cast<void>(AttachDevMode(nullptr, 0));
      if (!StartSheet(info, kUISheetDevice)) return 0;
      sheetData_->access = (header->Flags & DPS_NOPERMISSION) ? kUIAccessReadOnly : kUIAccessNoPrinterWide;
      // The pages' count does not decide: the device sheet opens either way.
      static_cast<void>(sheetHost_->Run(sheetData_, 0));
      info->Result = 0;
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* sheetHeader = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (!sheetHeader) return 0;
      sheetHeader->Flags = kSheetFlags;
      sheetHeader->pTitle = header->pszPrinterName;
      GOSFactory* factory = GOSFactory::Instance();
      sheetHeader->hInst = factory ? static_cast<HINSTANCE>(factory->GetModuleHandle()) : nullptr;
      sheetHeader->IconID = kDeviceSheetIcon;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      EndSheet();
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* outcome = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (!outcome) return 0;
      if (outcome->Result == CPSUI_OK && sheetData_ && !(sheetData_->access & kUIAccessReadOnly) &&
          StoreSettingsInDevMode(sheetData_->settings, 1)) {
        // Nobody is told whether the default was published; the settings are stored either way.
        static_cast<void>(PublishDevMode());
#ifndef TRV_UI_NT40
        // NT 4.0 has no directory service to tell.
        UpdatePublishing();
#endif
      }
      info->Result = ULONG_PTR(outcome->Result);
      return 1;
    }
    default:
      return 0;
  }
}

BOOL GUIDriverInstance::PrinterProperties(HWND window, HANDLE printer) {
  DeviceSheetRequest request{{WORD(sizeof(DEVICEPROPERTYHEADER)), 0, printer, nullptr}, this};
  DWORD result = 1;
  static_cast<void>(CommonPropertySheetUIW(window, DeviceSheet, reinterpret_cast<LPARAM>(&request), &result));
  return result != 0 ? TRUE : FALSE;
}

BOOL GUIDriverInstance::ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  // Checked before the DEVMODE object is made anew: reading the printer's default would set the
  // last error, which an unknown mode must leave alone.
  if (mode != CDM_CONVERT && mode != CDM_DRIVER_DEFAULT) return FALSE;
  // The spooler names the printer without a handle.  The DEVMODE object is made, and the
  // DEVMODEs checked, over a handle opened for the conversion: without one the printer's forms
  // cannot be read, so the default DEVMODE would lose its form name (and DC_FIELDS asked
  // afterwards its DM_FORMNAME), and a DEVMODE naming a form would be refused as invalid.
  HANDLE printer = nullptr;
  const bool opened = printerName && OpenPrinterW(printerName, &printer, nullptr);
  const DWORD openError = opened || !printerName ? 0 : GetLastError();
  const std::unique_ptr<GCallerHandleSwap> swap(opened ? new GCallerHandleSwap(callerPrinter_, printer) : nullptr);
  DropDevMode();
  static_cast<void>(AttachDevMode(nullptr, 0));
  GDriverDevMode* devMode = GetDevMode();
  if (!devMode) return FALSE;
  if (!size) {
    SetLastError(kInvalidParameter);
    return FALSE;
  }
  if (mode == CDM_CONVERT) {
    // The output DEVMODE is read no further than the size the caller gives for it.
    size_t outBytes = *size > 0 ? size_t(*size) : 0;
    if (out && outBytes > devmode::kDriverExtraAt + 2) outBytes = std::min(outBytes, IncomingSize(out));
    uint32_t failing = 0;
    if (!in || !out || !devMode->Validate(in, IncomingSize(in), 0, failing) ||
        !devMode->Validate(out, outBytes, 0, failing)) {
      SetLastError(kInvalidParameter);
      return FALSE;
    }
  }
  if (*size < LONG(devMode->GetSize())) {
    *size = LONG(devMode->GetSize());
    SetLastError(kInsufficientBuffer);
    return FALSE;
  }
  // A printer that does not open fails here, after the checks of the DEVMODEs and the size, with
  // the error of its open.
  if (!opened) {
    if (openError) SetLastError(openError);
    return FALSE;
  }
  BOOL result = TRUE;
  DWORD error = 0;
  if (!devMode->AdoptPrinterDefault(printer)) {
    std::unique_ptr<GAttributeComposite> defaults(CreateDefaultSettings());
    if (!defaults || !StoreSettingsInDevMode(defaults.get(), 0)) result = FALSE;
  }
  if (result && mode == CDM_CONVERT && !devMode->LoadFromDevMode(in, IncomingSize(in))) {
    result = FALSE;
    error = kInvalidParameter;
  }
  if (result && out) {
    if (devMode->CopyTo(out, size_t(*size))) {
      *size = LONG(GetDevModeSize(0));
    } else {
      result = FALSE;
    }
  }
  // The handle is closed as the swap ends; one that does not close changes nothing of the
  // conversion.
  if (!result && error) SetLastError(error);
  return result;
}
