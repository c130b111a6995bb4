// The Eng spooler services marshal the spooler's records into caller buffers the way the
// Windows services do: fixed records first, then their strings, sizes reported on a short
// buffer so the caller can retry.
#include "os/win32k/engprint.h"

#include "os/spooler/spooler.h"
#include "os/win32k/engdebug.h"
#include "os/win32k/utf.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Packs records at the front of a buffer and strings (and blobs) from behind them.
class Packer {
 public:
  // fixedSize is the room for the records, so strings start right behind them. With a null buffer
  // nothing is written and Size tells how much a real pass would need.
  Packer(LPBYTE buffer, size_t fixedSize) : buffer_(buffer), next_(fixedSize) {}
  // Places a string and answers its address (null when only measuring).
  LPWSTR String(const std::u16string& text) {
    size_t at = Align(next_, alignof(char16_t));
    // Advanced before the buffer test, so measuring and filling reach the same size. The
    // terminator is counted: "A4" takes 6 bytes.
    next_ = at + (text.size() + 1) * sizeof(char16_t);
    if (!buffer_) return nullptr;
    LPWSTR place = reinterpret_cast<LPWSTR>(buffer_ + at);
    std::memcpy(place, text.data(), text.size() * sizeof(char16_t));
    place[text.size()] = 0;
    return place;
  }
  PVOID Blob(const std::vector<uint8_t>& bytes) {
    // An empty blob takes no room, not even padding, and its pointer is null.
    if (bytes.empty()) return nullptr;
    size_t at = Align(next_, 8);
    next_ = at + bytes.size();
    if (!buffer_) return nullptr;
    std::memcpy(buffer_ + at, bytes.data(), bytes.size());
    return buffer_ + at;
  }
  size_t Size() const { return next_; }

 private:
  // Rounds up to a multiple of a: 41 to 2 gives 42, 42 to 8 gives 48. It works on offsets, so the
  // addresses are aligned only if the buffer itself is.
  static size_t Align(size_t n, size_t a) { return (n + a - 1) / a * a; }
  LPBYTE buffer_;
  size_t next_;
};

// Lets a BOOL service record its error and return FALSE in one statement.
BOOL Fail(DWORD error) {
  EngSetLastError(error);
  return FALSE;
}

std::u16string NameOf(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

void FillForm(FORM_INFO_1* record, const FormRecord& form, Packer& packer) {
  // Placed before the null test because the measuring pass, which has no record, must count the
  // string too.
  LPWSTR name = packer.String(form.name);
  if (!record) return;
  record->Flags = form.flags;
  record->pName = name;
  record->Size = form.size;
  record->ImageableArea = form.imageableArea;
}

struct Device {
  HANDLE printer;
  // A copy kept for the device's life; EngGetPrinterDataFileName hands out a pointer into it.
  std::u16string dataFile;
};

struct Devices {
  std::mutex lock;
  // The key is the address of the Device itself. Holding it through a unique_ptr keeps that
  // address fixed until the entry is erased.
  std::map<HDEV, std::unique_ptr<Device>> table;
};

Devices& DeviceTable() {
  static Devices devices;
  return devices;
}

// Atomic, so the resolver can be replaced while another thread is in EngCheckAbort.
std::atomic<EngSurfaceDeviceResolver>& Resolver() {
  static std::atomic<EngSurfaceDeviceResolver> resolver{nullptr};
  return resolver;
}

}  // namespace

// Returns the error code itself and does not set the last error, unlike the BOOL services below.
DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD cjSize, LPDWORD pcjNeeded) {
  if (!pValueName) return ERROR_INVALID_PARAMETER;
  return Spooler::GetPrinterData(hPrinter, NameOf(pValueName), pType, pData, cjSize, pcjNeeded);
}

// Here pType carries the name of the value; its data type is dwType.
DWORD EngSetPrinterData(HANDLE hPrinter, LPWSTR pType, DWORD dwType, LPBYTE lpbPrinterData,
                        DWORD cjPrinterData) {
  if (!pType) return ERROR_INVALID_PARAMETER;
  return Spooler::SetPrinterData(hPrinter, NameOf(pType), dwType, lpbPrinterData, cjPrinterData);
}

// Runs FillForm twice, once to measure and once to write. The needed size is stored before the
// buffer is judged, so a caller can ask with a null buffer, allocate and call again.
BOOL EngGetForm(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                LPDWORD pcbNeeded) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pFormName || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  FormRecord form;
  DWORD status = Spooler::GetForm(hPrinter, NameOf(pFormName), form);
  if (status != ERROR_SUCCESS) return Fail(status);
  Packer measure(nullptr, sizeof(FORM_INFO_1));
  FillForm(nullptr, form, measure);
  *pcbNeeded = static_cast<DWORD>(measure.Size());
  if (!pForm || cbBuf < measure.Size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer packer(pForm, sizeof(FORM_INFO_1));
  FillForm(reinterpret_cast<FORM_INFO_1*>(pForm), form, packer);
  return TRUE;
}

BOOL EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                  LPDWORD pcReturned) {
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  std::vector<FormRecord> forms;
  DWORD status = Spooler::EnumForms(hPrinter, forms);
  if (status != ERROR_SUCCESS) return Fail(status);
  // The records form an array at the front. With three forms the first string starts at 3 *
  // sizeof(FORM_INFO_1).
  size_t fixed = forms.size() * sizeof(FORM_INFO_1);
  Packer measure(nullptr, fixed);
  for (const FormRecord& form : forms) FillForm(nullptr, form, measure);
  *pcbNeeded = static_cast<DWORD>(measure.Size());
  if (!pForm || cbBuf < measure.Size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer packer(pForm, fixed);
  FORM_INFO_1* records = reinterpret_cast<FORM_INFO_1*>(pForm);
  // One packer serves all records, so the strings follow each other in the order of the forms.
  for (size_t i = 0; i < forms.size(); ++i) FillForm(&records[i], forms[i], packer);
  *pcReturned = static_cast<DWORD>(forms.size());
  return TRUE;
}

BOOL EngGetPrinter(HANDLE hPrinter, DWORD dwLevel, LPBYTE pPrinter, DWORD cbBuf,
                   LPDWORD pcbNeeded) {
  if (dwLevel != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  SpoolPrinterConfig config;
  DWORD status = Spooler::GetConfig(hPrinter, config);
  std::vector<uint8_t> devMode;
  // Asked only when the configuration was read; the test below then covers both calls.
  if (status == ERROR_SUCCESS) status = Spooler::GetDefaultDevMode(hPrinter, devMode);
  if (status != ERROR_SUCCESS) return Fail(status);
  // Used for both passes, so strings must be placed in the same order and before the null test;
  // otherwise the measured size would not match what is written.
  auto fill = [&](PRINTER_INFO_2* info, Packer& packer) {
    // A printer without a server name gets a null pointer and uses no room for it.
    LPWSTR server = config.serverName.empty() ? nullptr : packer.String(config.serverName);
    LPWSTR printer = packer.String(config.printerName);
    LPWSTR port = packer.String(config.portName);
    LPWSTR driver = packer.String(config.driverName);
    LPWSTR processor = packer.String(u"WinPrint");
    LPWSTR datatype = packer.String(u"RAW");
    PVOID mode = packer.Blob(devMode);
    if (!info) return;
    // Fields not set below read as zero instead of what the caller's buffer held. The strings
    // already placed lie behind the record and are untouched.
    std::memset(info, 0, sizeof *info);
    info->pServerName = server;
    info->pPrinterName = printer;
    info->pPortName = port;
    info->pDriverName = driver;
    info->pPrintProcessor = processor;
    info->pDatatype = datatype;
    info->pDevMode = static_cast<DEVMODEW*>(mode);
    info->Priority = 1;
    info->DefaultPriority = 1;
  };
  Packer measure(nullptr, sizeof(PRINTER_INFO_2));
  fill(nullptr, measure);
  *pcbNeeded = static_cast<DWORD>(measure.Size());
  if (!pPrinter || cbBuf < measure.Size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer packer(pPrinter, sizeof(PRINTER_INFO_2));
  fill(reinterpret_cast<PRINTER_INFO_2*>(pPrinter), packer);
  return TRUE;
}

BOOL EngWritePrinter(HANDLE hPrinter, PVOID pBuf, DWORD cjBuf, LPDWORD pcWritten) {
  DWORD written = 0;
  DWORD status = Spooler::WritePrinter(hPrinter, pBuf, cjBuf, &written);
  // Reported on failure too, so the caller can see how much went out before the error.
  if (pcWritten) *pcWritten = written;
  if (status != ERROR_SUCCESS) return Fail(status);
  return TRUE;
}

// Goes from the surface to its device through the resolver, then to the device's printer, and asks
// the spooler. A missing step, such as no resolver or an unknown device, counts as not aborted.
BOOL EngCheckAbort(SURFOBJ* pso) {
  EngSurfaceDeviceResolver resolver = Resolver().load();
  if (!pso || !resolver) return FALSE;
  HANDLE printer = EngHostDevicePrinter(resolver(pso));
  return printer && Spooler::IsAborted(printer) ? TRUE : FALSE;
}

// A null resolver makes EngCheckAbort answer FALSE.
void EngSetSurfaceDeviceResolver(EngSurfaceDeviceResolver resolver) { Resolver().store(resolver); }

// The pointer leads into the device's own string: the caller must not free it, and it is valid
// until EngHostDeleteDevice. The lock covers only the lookup.
LPWSTR EngGetPrinterDataFileName(HDEV hdev) {
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  auto found = devices.table.find(hdev);
  if (found == devices.table.end()) return nullptr;
  return &found->second->dataFile[0];
}

// Null when the printer's configuration cannot be read. The data file name is copied now, so a
// later change of the configuration does not reach this device.
HDEV EngHostCreateDevice(HANDLE hPrinter) {
  SpoolPrinterConfig config;
  if (Spooler::GetConfig(hPrinter, config) != ERROR_SUCCESS) return nullptr;
  auto device = std::make_unique<Device>();
  device->printer = hPrinter;
  device->dataFile = config.dataFile;
  // Taken before the move below, which leaves device empty.
  HDEV hdev = reinterpret_cast<HDEV>(device.get());
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  devices.table[hdev] = std::move(device);
  return hdev;
}

// Frees the device and with it the string EngGetPrinterDataFileName gave out, but does not close
// the printer handle. An unknown handle is ignored.
void EngHostDeleteDevice(HDEV hdev) {
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  devices.table.erase(hdev);
}

HANDLE EngHostDevicePrinter(HDEV hdev) {
  Devices& devices = DeviceTable();
  std::lock_guard<std::mutex> guard(devices.lock);
  auto found = devices.table.find(hdev);
  return found == devices.table.end() ? nullptr : found->second->printer;
}
