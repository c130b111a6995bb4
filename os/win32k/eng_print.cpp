// The Eng spooler services over the spooler; the records are packed by os/spooler/spool_records,
// which the user-mode spooler client shares.
#include "os/win32k/eng_print.h"

#include "os/spooler/spooler.h"
#include "os/win32k/eng_debug.h"
#include "os/win32k/utf.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Checks the arguments, passes the call to the spooler and shapes its answer: the printer data
// calls return the status itself, while the form, printer and write calls go through Fail, which
// stores it as the last error. Beside them a locked table ties each HDEV to a printer handle and a
// data file name. EngCheckAbort uses it to get from a surface, by way of the installed resolver,
// to the printer whose job it asks about.
BOOL Fail(DWORD error) {
  EngSetLastError(error);
  return FALSE;
}

std::u16string NameOf(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

struct Device {
  HANDLE printer;
  std::u16string dataFile;
};

struct Devices {
  std::mutex lock;
  // Held through unique_ptr, so a Device keeps its address as the map changes; that address is its
  // HDEV.
  std::map<HDEV, std::unique_ptr<Device>> table;
};

Devices& DeviceTable() {
  static Devices devices;
  return devices;
}

std::atomic<EngSurfaceDeviceResolver>& Resolver() {
  // Atomic, so a resolver can be installed while another thread is in EngCheckAbort.
  static std::atomic<EngSurfaceDeviceResolver> resolver{nullptr};
  return resolver;
}

}  // namespace

DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD cjSize,
                        LPDWORD pcjNeeded) {
  if (!pValueName) return ERROR_INVALID_PARAMETER;
  return Spooler::GetPrinterData(hPrinter, NameOf(pValueName), pType, pData, cjSize, pcjNeeded);
}

DWORD EngSetPrinterData(HANDLE hPrinter, LPWSTR pType, DWORD dwType, LPBYTE lpbPrinterData, DWORD cjPrinterData) {
  if (!pType) return ERROR_INVALID_PARAMETER;
  return Spooler::SetPrinterData(hPrinter, NameOf(pType), dwType, lpbPrinterData, cjPrinterData);
}

BOOL EngGetForm(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  // Tested first, so a wrong level is reported as such even when other arguments are null.
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pFormName || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  DWORD status = PackForm(hPrinter, NameOf(pFormName), pForm, cbBuf, pcbNeeded);
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

BOOL EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  DWORD status = PackForms(hPrinter, pForm, cbBuf, pcbNeeded, pcReturned);
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

BOOL EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (dwLevel != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  DWORD status = PackPrinterInfo2(hPrinter, pPrinter, cbBuf, pcbNeeded);
  return status == ERROR_SUCCESS ? TRUE : Fail(status);
}

BOOL EngWritePrinter(HANDLE hPrinter, PVOID pBuf, DWORD cjBuf, LPDWORD pcWritten) {
  DWORD written = 0;
  DWORD status = Spooler::WritePrinter(hPrinter, pBuf, cjBuf, &written);
  // Passed on before the status is tested, so the caller gets the count on failure too.
  if (pcWritten) *pcWritten = written;
  if (status != ERROR_SUCCESS) return Fail(status);
  return TRUE;
}

BOOL EngCheckAbort(SURFOBJ* pso) {
  // Read once, so the pointer tested is the pointer called.
  EngSurfaceDeviceResolver resolver = Resolver().load();
  if (!pso || !resolver) return FALSE;
  // An unknown device gives a null printer and so FALSE; the table's lock is released again before
  // the spooler is asked.
  HANDLE printer = EngHostDevicePrinter(resolver(pso));
  return printer && Spooler::IsAborted(printer) ? TRUE : FALSE;
}

void EngSetSurfaceDeviceResolver(EngSurfaceDeviceResolver resolver) { Resolver().store(resolver); }

LPWSTR EngGetPrinterDataFileName(HDEV hdev) {
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  auto found = devices.table.find(hdev);
  if (found == devices.table.end()) return nullptr;
  // Points into the device's own string, so EngHostDeleteDevice leaves it dangling; an empty name
  // gives an empty string, not null.
  return &found->second->dataFile[0];
}

HDEV EngHostCreateDevice(HANDLE hPrinter) {
  SpoolPrinterConfig config;
  if (Spooler::GetConfig(hPrinter, config) != ERROR_SUCCESS) return nullptr;
  auto device = std::make_unique<Device>();
  device->printer = hPrinter;
  device->dataFile = config.dataFile;
  // Taken before the move into the table, which leaves device null.
  HDEV hdev = reinterpret_cast<HDEV>(device.get());
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  devices.table[hdev] = std::move(device);
  return hdev;
}

void EngHostDeleteDevice(HDEV hdev) {
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  // Frees the Device with its file name but does not close the printer handle, which stays the
  // host's.
  devices.table.erase(hdev);
}

HANDLE EngHostDevicePrinter(HDEV hdev) {
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  auto found = devices.table.find(hdev);
  return found == devices.table.end() ? nullptr : found->second->printer;
}
